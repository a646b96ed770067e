#pragma once

#include "devices/zarn/ChargeDockController.h"

namespace VRN::Zarn
{

// The Kvel charge docks ("WD-KVEL"); they have no package controller and are never updated.
class KvelChargeDockController : public ChargeDockController
{
    Q_OBJECT

public:
    static inline const QString s_sExpectedDescription = QStringLiteral("WD-KVEL");

    KvelChargeDockController();
    ~KvelChargeDockController() override;

    QString GetFamily() const override;
    void CreateDevice(Connector::Ptr_t pConnector) override;
    QString GetExpectedDescription() const override;
};

} // namespace VRN::Zarn
