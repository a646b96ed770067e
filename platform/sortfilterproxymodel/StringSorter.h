#pragma once

#include "platform/sortfilterproxymodel/RoleSorter.h"

#include <QCollator>
#include <QLocale>

namespace qqsfpm
{

// A role sorter that compares the values as text with a collator. The collator's locale is
// pinned (American English unless set), so the order of a list, numeric mode included, does
// not change with the user's locale; case-insensitive by default.
class StringSorter : public RoleSorter
{
    Q_OBJECT
    Q_PROPERTY(Qt::CaseSensitivity caseSensitivity READ caseSensitivity WRITE setCaseSensitivity NOTIFY
                   caseSensitivityChanged)
    Q_PROPERTY(bool ignorePunctuation READ ignorePunctuation WRITE setIgnorePunctuation NOTIFY
                   ignorePunctuationChanged)
    Q_PROPERTY(QLocale locale READ locale WRITE setLocale NOTIFY localeChanged)
    Q_PROPERTY(bool numericMode READ numericMode WRITE setNumericMode NOTIFY numericModeChanged)

public:
    explicit StringSorter(QObject* pParent = nullptr);
    ~StringSorter() override;

    static QLocale DefaultLocale();

    Qt::CaseSensitivity caseSensitivity() const;
    void setCaseSensitivity(Qt::CaseSensitivity sensitivity);
    bool ignorePunctuation() const;
    void setIgnorePunctuation(bool bIgnore);
    QLocale locale() const;
    void setLocale(const QLocale& locale);
    bool numericMode() const;
    void setNumericMode(bool bNumeric);

Q_SIGNALS:
    void caseSensitivityChanged();
    void ignorePunctuationChanged();
    void localeChanged();
    void numericModeChanged();

protected:
    int compare(const QModelIndex& sourceLeft, const QModelIndex& sourceRight,
                const QQmlSortFilterProxyModel& proxyModel) const override;

private:
    QCollator m_Collator;
};

} // namespace qqsfpm
