#pragma once

#include "devices/zarn/ChargeDockDevice.h"

namespace VRN::Zarn
{

// The Kvel charge dock: watched and configured like the Corvid dock, but never updated.
class KvelChargeDockDevice : public ChargeDockDevice
{
    Q_OBJECT

public:
    static inline const QString s_sFamily = QStringLiteral("kvelChargeDock");
    static inline const QString s_sUpdatesNotSupported =
        QStringLiteral("The WD-KVEL charge dock does not support firmware updates");

    explicit KvelChargeDockDevice(const Connector::Ptr_t& pConnector);

    bool IsUpdateable() override;
    QString GetFwImageTargetString(quint16 wImage) override;
};

} // namespace VRN::Zarn
