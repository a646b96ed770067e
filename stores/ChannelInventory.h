#pragma once

#include "stores/Inventory.h"

namespace VRN
{

// The channels of a show. Each channel also lists the scenes it belongs to; that list is kept
// for the views only, since the scenes' own channel lists are what is persisted. Channel slots
// are numbered upwards, and stored channels of an older format are brought up to date on restore.
class ChannelInventory : public Inventory
{
    Q_OBJECT

public:
    struct Item
    {
        static inline const QString s_szNameKey = QStringLiteral("name");
        static inline const QString s_szRxUnitDeviceIdKey = QStringLiteral("rxId");
        static inline const QString s_szRxChannelNumber = QStringLiteral("rxChannelNumber");
        static inline const QString s_szTxDeviceIdKey = QStringLiteral("txId");
        static inline const QString s_szGroupKey = QStringLiteral("group");
        static inline const QString s_szSlotIndexKey = QStringLiteral("slotIndex");
        static inline const QString s_szFrequencyKey = QStringLiteral("frequency");
        static inline const QString s_szSettingsLockKey = QStringLiteral("settingsLock");
        static inline const QString s_szUiTabIndexKey = QStringLiteral("uiTabIndex");
        static inline const QString s_szRxPanelVisible = QStringLiteral("rxPanelVisible");
        static inline const QString s_szRxFamily = QStringLiteral("rxFamily");
        static inline const QString s_szRxUnitDeviceUuidKey = QStringLiteral("rxUuid");
        static inline const QString s_szTxFamily = QStringLiteral("txFamily");
        static inline const QString s_szTxDeviceUuidKey = QStringLiteral("txUuid");
        static inline const QString s_szScenesKey = QStringLiteral("scenes");

        static inline const QString s_szNameDefault = QStringLiteral("");
        static inline const QString s_szRxUnitIdDefault = QStringLiteral("");
        static inline const QString s_szRxChannelfault = QStringLiteral("");
        static inline const QString s_szTxIdDefault = QStringLiteral("");
    };

    static inline const QString s_szSlotIndexMigratedMsg =
        QStringLiteral("Migrated legacy slotIndex valueType (UnsignedInteger -> Real) for channel:");

    explicit ChannelInventory(QObject* pParent = nullptr);
    ~ChannelInventory() override;

    bool Rehydrate(const QVariant& data) override;
    QVariant Dehydrate() const override;

    // One above the highest slot held, as a whole number; 1 for an empty inventory.
    double GetNextSlotIndex() const;
    bool AddScene(const QString& szSceneId, const QString& szChannelId);
    bool RemoveScene(const QString& szSceneId, const QString& szChannelId);

protected:
    void CreateCustomAttributes(const Attributes::Ptr_t& pAttributes) override;

private:
    void AnnounceScenes(const QString& szChannelId);
    static QVariantMap MigrateLegacySlotIndex(const QVariantMap& stored);
};

} // namespace VRN
