/*
 * Implements the string sorter. All four properties live in one QCollator rather than in separate
 * fields. Each getter reads the collator, and each setter checks the collator's current value,
 * updates it, emits its signal and calls invalidate. compare takes the pair of role values from
 * RoleSorter::sourceData and collates them as text.
 */
#include "platform/sortfilterproxymodel/StringSorter.h"

namespace qqsfpm
{

StringSorter::StringSorter(QObject* pParent)
    : RoleSorter(pParent), m_Collator(DefaultLocale())
{
    // Set here after construction, so a new sorter is case-insensitive until told otherwise.
    m_Collator.setCaseSensitivity(Qt::CaseInsensitive);
}

StringSorter::~StringSorter() = default;

QLocale StringSorter::DefaultLocale()
{
    // Not the C locale: its collation is a plain code-point order without numeric mode.
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

Qt::CaseSensitivity StringSorter::caseSensitivity() const
{
    return m_Collator.caseSensitivity();
}

void StringSorter::setCaseSensitivity(Qt::CaseSensitivity sensitivity)
{
    if (m_Collator.caseSensitivity() == sensitivity)
    {
        return;
    }
    m_Collator.setCaseSensitivity(sensitivity);
    Q_EMIT caseSensitivityChanged();
    invalidate();
}

bool StringSorter::ignorePunctuation() const
{
    return m_Collator.ignorePunctuation();
}

void StringSorter::setIgnorePunctuation(bool bIgnore)
{
    if (m_Collator.ignorePunctuation() == bIgnore)
    {
        return;
    }
    m_Collator.setIgnorePunctuation(bIgnore);
    Q_EMIT ignorePunctuationChanged();
    invalidate();
}

QLocale StringSorter::locale() const
{
    return m_Collator.locale();
}

void StringSorter::setLocale(const QLocale& locale)
{
    // Uses QLocale equality, so setting an equal locale emits nothing and does not sort again.
    if (m_Collator.locale() == locale)
    {
        return;
    }
    m_Collator.setLocale(locale);
    Q_EMIT localeChanged();
    invalidate();
}

bool StringSorter::numericMode() const
{
    return m_Collator.numericMode();
}

void StringSorter::setNumericMode(bool bNumeric)
{
    if (m_Collator.numericMode() == bNumeric)
    {
        return;
    }
    m_Collator.setNumericMode(bNumeric);
    Q_EMIT numericModeChanged();
    invalidate();
}

int StringSorter::compare(const QModelIndex& sourceLeft, const QModelIndex& sourceRight,
                          const QQmlSortFilterProxyModel& proxyModel) const
{
    const QPair<QVariant, QVariant> values = sourceData(sourceLeft, sourceRight, proxyModel);
    // Every value is compared as text, so without numeric mode "10" sorts before "9". When the
    // role is missing, both values are invalid, both become empty strings, and the collator gives
    // 0.
    return m_Collator.compare(values.first.toString(), values.second.toString());
}

} // namespace qqsfpm
