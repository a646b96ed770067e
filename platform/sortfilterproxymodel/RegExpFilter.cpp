/*
 * Implements the regular-expression filter. The pattern and the case sensitivity are both held in
 * one QRegularExpression. Each setter returns early on an unchanged value; otherwise it updates
 * the expression, emits its signal and calls invalidate. filterRow turns the row's value into text
 * and searches it with the expression.
 */
#include "platform/sortfilterproxymodel/RegExpFilter.h"

namespace qqsfpm
{

RegExpFilter::RegExpFilter(QObject* pParent)
    : RoleFilter(pParent)
{
}

RegExpFilter::~RegExpFilter() = default;

QString RegExpFilter::pattern() const
{
    return m_RegExp.pattern();
}

void RegExpFilter::setPattern(const QString& sPattern)
{
    if (m_RegExp.pattern() == sPattern)
    {
        return;
    }
    m_RegExp.setPattern(sPattern);
    ApplyCaseSensitivity();
    Q_EMIT patternChanged();
    invalidate();
}

Qt::CaseSensitivity RegExpFilter::caseSensitivity() const
{
    return m_CaseSensitivity;
}

void RegExpFilter::setCaseSensitivity(Qt::CaseSensitivity sensitivity)
{
    if (m_CaseSensitivity == sensitivity)
    {
        return;
    }
    m_CaseSensitivity = sensitivity;
    ApplyCaseSensitivity();
    Q_EMIT caseSensitivityChanged();
    invalidate();
}

void RegExpFilter::ApplyCaseSensitivity()
{
    // setPatternOptions replaces every option at once, so the expression never carries more than
    // the case-insensitive flag.
    m_RegExp.setPatternOptions(m_CaseSensitivity == Qt::CaseInsensitive ? QRegularExpression::CaseInsensitiveOption
                                                                        : QRegularExpression::NoPatternOption);
}

bool RegExpFilter::filterRow(const QModelIndex& sourceIndex, const QQmlSortFilterProxyModel& proxyModel) const
{
    // isValid is checked first, so a pattern that does not compile keeps no row at all. A value
    // that is not text goes through toString, and an invalid value becomes an empty string. An
    // empty pattern matches at offset 0 of any string, so it keeps every row.
    return m_RegExp.isValid() && m_RegExp.match(sourceData(sourceIndex, proxyModel).toString()).hasMatch();
}

} // namespace qqsfpm
