#pragma once

#include "devices/zarn/ChargeDockController.h"

namespace VRN::Zarn
{

// The Corvid charge docks ("WD-Corvid"), updated from the Corvid package controller.
class CorvidChargeDockController : public ChargeDockController
{
    Q_OBJECT

public:
    static inline const QString s_sExpectedDescription = QStringLiteral("WD-Corvid");

    explicit CorvidChargeDockController(const QSharedPointer<PacketController>& pPacketController);
    ~CorvidChargeDockController() override;

    QString GetFamily() const override;
    void CreateDevice(Connector::Ptr_t pConnector) override;
    QString GetExpectedDescription() const override;
};

} // namespace VRN::Zarn
