/*
 * Connects any signal by its raw method index and forwards each emission, with the signal index
 * and argument pointers, to one handler.
 */
#include "platform/quickflux/QFSignalProxy.h"

QFSignalProxy::QFSignalProxy(const Handler_t& handler, QObject* pParent)
    : QObject(pParent), m_Handler(handler)
{
}

QFSignalProxy::~QFSignalProxy() = default;

bool QFSignalProxy::Connect(QObject* pSender, int iSignalIndex)
{
    // The n-th connected signal gets QObject's method count plus n as its slot; for example, the
    // third Connect uses relative slot 2. Connecting the same signal twice gives two slots and two
    // handler calls per emission.
    const int iSlot = QObject::staticMetaObject.methodCount() + static_cast<int>(m_SignalIndexes.size());
    if (!QMetaObject::connect(pSender, iSignalIndex, this, iSlot, Qt::DirectConnection))
    {
        return false;
    }
    m_SignalIndexes.append(iSignalIndex);
    return true;
}

int QFSignalProxy::qt_metacall(QMetaObject::Call call, int iId, void** ppArgs)
{
    // QObject's own methods take the id first; what remains is the relative slot number.
    iId = QObject::qt_metacall(call, iId, ppArgs);
    if (iId < 0 || call != QMetaObject::InvokeMetaMethod)
    {
        return iId;
    }
    if (iId < m_SignalIndexes.size())
    {
        m_Handler(m_SignalIndexes.at(iId), ppArgs);
    }
    return iId - static_cast<int>(m_SignalIndexes.size());
}
