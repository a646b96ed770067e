#pragma once

#include "platform/sortfilterproxymodel/RoleFilter.h"

#include <QRegularExpression>

namespace qqsfpm
{

// Keeps the rows whose value, as text, matches the regular expression pattern somewhere; an
// empty pattern keeps every row, an invalid one none.
class RegExpFilter : public RoleFilter
{
    Q_OBJECT
    Q_PROPERTY(QString pattern READ pattern WRITE setPattern NOTIFY patternChanged)
    Q_PROPERTY(Qt::CaseSensitivity caseSensitivity READ caseSensitivity WRITE setCaseSensitivity NOTIFY
                   caseSensitivityChanged)

public:
    explicit RegExpFilter(QObject* pParent = nullptr);
    ~RegExpFilter() override;

    QString pattern() const;
    void setPattern(const QString& sPattern);
    Qt::CaseSensitivity caseSensitivity() const;
    void setCaseSensitivity(Qt::CaseSensitivity sensitivity);

Q_SIGNALS:
    void patternChanged();
    void caseSensitivityChanged();

protected:
    bool filterRow(const QModelIndex& sourceIndex, const QQmlSortFilterProxyModel& proxyModel) const override;

private:
    void ApplyCaseSensitivity();

    QRegularExpression m_RegExp;
    Qt::CaseSensitivity m_CaseSensitivity = Qt::CaseSensitive;
};

} // namespace qqsfpm
