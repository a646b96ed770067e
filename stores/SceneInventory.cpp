/*
 * Gives a scene its name, colour, index and channel list, adds and removes channel ids in that
 * list, and answers which channels a scene holds and which scenes hold a channel. Both channel
 * signals are wired to hydratableDataChanged, so every announced membership change also marks the
 * inventory's persisted data as changed. The type is registered with the meta-type system when the
 * program loads.
 */
#include "stores/SceneInventory.h"

namespace VRN
{

SceneInventory::SceneInventory(QObject* pParent) : Inventory(pParent)
{
    // Signal-to-signal connections: listeners of hydratableDataChanged need not know about scenes.
    connect(this, &SceneInventory::sceneChannelAdded, this, &Inventory::hydratableDataChanged);
    connect(this, &SceneInventory::sceneChannelRemoved, this, &Inventory::hydratableDataChanged);
}

SceneInventory::~SceneInventory() = default;

void SceneInventory::CreateCustomAttributes(const Attributes::Ptr_t& pAttributes)
{
    pAttributes->AddConfig(Item::s_szNameKey, AttributeItem::String);
    pAttributes->AddConfig(Item::s_szColor, AttributeItem::String);
    // The default sceneIndex is whatever Size() returns when these attributes are built.
    pAttributes->AddProperty(Item::s_szIndex, AttributeItem::UnsignedInteger, Size());
    pAttributes->AddMapList(Item::s_szChannels);
}

bool SceneInventory::AddChannel(const QString& szSceneId, const QString& szChannelId)
{
    bool bChanged = false;
    // The signal follows bChanged, not the returned result, so a call that leaves the list as it
    // was announces nothing.
    const bool bDone = AddToList(szSceneId, Item::s_szChannels, szChannelId, bChanged);
    if (bChanged)
    {
        // Emitted after the list already holds the channel, so a handler that calls FindChannels
        // sees it.
        Q_EMIT sceneChannelAdded(szSceneId, szChannelId);
    }
    return bDone;
}

bool SceneInventory::RemoveChannel(const QString& szSceneId, const QString& szChannelId)
{
    bool bChanged = false;
    const bool bDone = RemoveFromList(szSceneId, Item::s_szChannels, szChannelId, bChanged);
    if (bChanged)
    {
        Q_EMIT sceneChannelRemoved(szSceneId, szChannelId);
    }
    return bDone;
}

QStringList SceneInventory::FindChannels(const QString& szSceneId) const
{
    const Attributes::Ptr_t pScene = GetItem(szSceneId);
    return pScene.isNull() ? QStringList() : pScene->GetIdsList(Item::s_szChannels);
}

QStringList SceneInventory::FindScenes(const QString& szChannelId) const
{
    QStringList scenes;
    // Reads every scene's whole channel list, so the cost grows with scenes times channels.
    for (const QString& szSceneId : GetItemIds())
    {
        if (FindChannels(szSceneId).contains(szChannelId))
        {
            scenes.append(szSceneId);
        }
    }
    return scenes;
}

} // namespace VRN

namespace
{

// Nothing in the application creates inventories; the type registry can, by the class name.
void RegisterSceneInventory()
{
    qRegisterMetaType<VRN::SceneInventory>();
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(RegisterSceneInventory)
