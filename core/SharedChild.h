#pragma once

#include <QObject>
#include <QSharedPointer>
#include <QWeakPointer>

namespace VRN
{

// Shared ownership with a QObject parent for thread affinity.
//
// Objects that several holders keep alive (devices, connectors, packages, attribute trees) are
// owned by shared pointers only. Where such an object must follow another one to its thread
// (moveToThread moves children along), it also becomes that owner's QObject child, but the
// parent never decides its lifetime: if shared pointers still hold the child when the owner is
// destroyed, the child leaves the owner first and lives on; otherwise it goes with the last
// shared pointer, which also takes it out of the parent's children. Attribute items follow the
// same rule through AttributeItem::AttachToOwner.
template <typename T>
void AttachSharedChild(const QSharedPointer<T>& pChild, QObject* pOwner)
{
    pChild->setParent(pOwner);
    const QWeakPointer<T> pWeak = pChild.toWeakRef();
    QObject::connect(
        pOwner, &QObject::destroyed, pChild.data(),
        [pWeak, pOwner] {
            const QSharedPointer<T> pStrong = pWeak.toStrongRef();
            if (pStrong && pStrong->parent() == pOwner)
            {
                pStrong->setParent(nullptr);
            }
        },
        Qt::DirectConnection);
}

} // namespace VRN
