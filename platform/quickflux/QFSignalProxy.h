#pragma once

#include <QList>
#include <QObject>

#include <functional>

// Receives any signal of another object without knowing its signature at compile time. Each
// connected signal gets a slot number of its own past QObject's methods; the meta-call for that
// slot hands the signal's method index and raw argument pointers to the handler.
//
// Deliberately without Q_OBJECT: its slots exist only in qt_metacall.
class QFSignalProxy : public QObject
{
public:
    using Handler_t = std::function<void(int iSignalIndex, void** ppArgs)>;

    QFSignalProxy(const Handler_t& handler, QObject* pParent);
    ~QFSignalProxy() override;

    bool Connect(QObject* pSender, int iSignalIndex);

    int qt_metacall(QMetaObject::Call call, int iId, void** ppArgs) override;

private:
    Handler_t m_Handler;
    QList<int> m_SignalIndexes;
};
