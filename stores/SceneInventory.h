#pragma once

#include "stores/Inventory.h"

namespace VRN
{

// The scenes of a show, each with the list of its channels. A scene's channel list is what
// persists scene membership; every change of it is announced on its own.
class SceneInventory : public Inventory
{
    Q_OBJECT

public:
    struct Item
    {
        static inline const QString s_szNameKey = QStringLiteral("name");
        static inline const QString s_szColor = QStringLiteral("color");
        static inline const QString s_szIndex = QStringLiteral("sceneIndex");
        static inline const QString s_szChannels = QStringLiteral("channels");
    };

    explicit SceneInventory(QObject* pParent = nullptr);
    ~SceneInventory() override;

    bool AddChannel(const QString& szSceneId, const QString& szChannelId);
    bool RemoveChannel(const QString& szSceneId, const QString& szChannelId);
    // The scene's channels in list order; empty for a scene not held.
    QStringList FindChannels(const QString& szSceneId) const;
    // The scenes, in id order, whose channel list holds the channel.
    QStringList FindScenes(const QString& szChannelId) const;

Q_SIGNALS:
    void sceneChannelAdded(QString szSceneUuid, QString szChanelUuid);
    void sceneChannelRemoved(QString szSceneUuid, QString szChanelUuid);

protected:
    void CreateCustomAttributes(const Attributes::Ptr_t& pAttributes) override;
};

} // namespace VRN
