#pragma once

#include <QModelIndex>
#include <QObject>

namespace qqsfpm
{

class QQmlSortFilterProxyModel;

// Base of the proxy's filters: a row stays when every enabled filter accepts it. An inverted
// filter accepts exactly the rows it would otherwise refuse.
class Filter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(bool inverted READ inverted WRITE setInverted NOTIFY invertedChanged)

public:
    explicit Filter(QObject* pParent = nullptr);
    ~Filter() override;

    bool enabled() const;
    void setEnabled(bool bEnabled);
    bool inverted() const;
    void setInverted(bool bInverted);

    bool filterAcceptsRow(const QModelIndex& sourceIndex, const QQmlSortFilterProxyModel& proxyModel) const;

Q_SIGNALS:
    void enabledChanged();
    void invertedChanged();
    // The rows this filter accepts may have changed: the proxy filters again.
    void invalidated();

protected:
    virtual bool filterRow(const QModelIndex& sourceIndex, const QQmlSortFilterProxyModel& proxyModel) const = 0;
    void invalidate();

private:
    bool m_bEnabled = true;
    bool m_bInverted = false;
};

} // namespace qqsfpm
