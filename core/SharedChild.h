#pragma once

#include <QObject>
#include <QSharedPointer>
#include <QWeakPointer>

namespace VRN
{

// Parents an object that shared pointers own to pOwner, so it follows the owner to another
// thread, without handing the owner its lifetime: if shared pointers still hold the child when
// the owner is destroyed, the child leaves the owner first and lives on.
template <typename T>
void AttachSharedChild(const QSharedPointer<T>& pChild, QObject* pOwner)
{
    pChild->setParent(pOwner);
    const QWeakPointer<T> pWeak = pChild.toWeakRef();
    QObject::connect(
        pOwner, &QObject::destroyed, pChild.data(),
        [pWeak] {
            if (const QSharedPointer<T> pStrong = pWeak.toStrongRef())
            {
                pStrong->setParent(nullptr);
            }
        },
        Qt::DirectConnection);
}

} // namespace VRN
