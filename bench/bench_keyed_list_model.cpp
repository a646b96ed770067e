// A keyed list model of N device rows (N = 100 and 5 000), each row a transmitter's raw attribute
// dictionary plus its "deviceId", takes 10 000 single-attribute changes the way a family store
// writes them: the row is found by its key, then the attribute's sub-item map is merged in with
// setProperties. Reports the cost per change for both sizes, once on the model alone and once
// with a sort proxy ordered by the device id attached, as the device list shows it.
//
// The cost per change must not grow with N: no change may scan the rows or the roles. What
// still grows is the memory a change touches outside the caches (5 000 rows of about 80 map
// nodes each no longer fit them), so a third size of 20 000 rows shows the trend: a scan would
// make it four times as slow as 5 000 rows.

#include "core/TransmitterDeviceAttributes.h"
#include "platform/sortfilterproxymodel/QQmlSortFilterProxyModel.h"
#include "platform/sortfilterproxymodel/StringSorter.h"
#include "stores/QSListModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace
{

constexpr int s_nChanges = 10000;
constexpr int s_nRounds = 5;
constexpr double s_dTargetMicroseconds = 20.0;
constexpr double s_dTargetRatio = 1.5;
const QString s_sKeyField = QStringLiteral("deviceId");
const QString s_sValue = QStringLiteral("value");

struct Change_t
{
    QString sDeviceId;
    QString sAttribute;
    QVariantMap subItemMap;
};

QString DeviceId(int i)
{
    return QStringLiteral("TX%1").arg(i, 6, 10, QLatin1Char('0'));
}

std::unique_ptr<QSListModel> BuildModel(int nRows)
{
    const VRN::DeviceAttributes::Ptr_t pTree =
        VRN::TransmitterDeviceAttributes::GetDefaultAttributesMap(QStringLiteral("LM60 Transmitter"));
    auto pModel = std::make_unique<QSListModel>(s_sKeyField);
    for (int i = 0; i < nRows; ++i)
    {
        QVariantMap row = pTree->GetMap();
        QVariantMap id = row.value(QStringLiteral("id")).toMap();
        id[s_sValue] = DeviceId(i);
        row[QStringLiteral("id")] = id;
        row[s_sKeyField] = DeviceId(i);
        pModel->append(row);
    }
    return pModel;
}

// Changes of the attributes that a running device reports most, spread over every row.
std::vector<Change_t> BuildChanges(const QSListModel& model)
{
    const QStringList attributes = {"lastRssi", "batteryVoltage", "heartbeatCounter", "mcuTemperature",
                                    "updateProgress", "batteryStateOfCharge"};
    std::mt19937 random(42);
    std::uniform_int_distribution<int> pickRow(0, model.count() - 1);
    std::vector<Change_t> changes;
    changes.reserve(s_nChanges);
    for (int i = 0; i < s_nChanges; ++i)
    {
        const QString sDeviceId = DeviceId(pickRow(random));
        const QString sAttribute = attributes.at(i % attributes.size());
        QVariantMap subItemMap = model.get(model.indexOf(s_sKeyField, sDeviceId)).value(sAttribute).toMap();
        subItemMap[s_sValue] = i;
        changes.push_back({sDeviceId, sAttribute, subItemMap});
    }
    return changes;
}

// The fastest of several rounds, in microseconds per change.
double MeasureChanges(QSListModel& model, const std::vector<Change_t>& changes)
{
    double dBest = 0.0;
    for (int round = 0; round < s_nRounds; ++round)
    {
        QElapsedTimer timer;
        timer.start();
        for (const Change_t& change : changes)
        {
            const int iRow = model.indexOf(s_sKeyField, change.sDeviceId);
            if (iRow >= 0 && iRow < model.count())
            {
                model.setProperties(iRow, {{change.sAttribute, change.subItemMap}});
            }
        }
        const double dMicroseconds = static_cast<double>(timer.nsecsElapsed()) / 1e3 / s_nChanges;
        dBest = round == 0 ? dMicroseconds : std::min(dBest, dMicroseconds);
    }
    return dBest;
}

bool LastChangesArrived(const QSListModel& model, const std::vector<Change_t>& changes)
{
    QHash<QString, QVariant> lastValues;
    for (const Change_t& change : changes)
    {
        lastValues.insert(change.sDeviceId + '/' + change.sAttribute, change.subItemMap.value(s_sValue));
    }
    for (auto it = lastValues.cbegin(); it != lastValues.cend(); ++it)
    {
        const QStringList parts = it.key().split('/');
        const QVariantMap row = model.get(model.indexOf(s_sKeyField, parts.at(0)));
        if (row.value(parts.at(1)).toMap().value(s_sValue) != it.value())
        {
            return false;
        }
    }
    return true;
}

struct Result_t
{
    double dModelOnly;
    double dWithProxy;
    bool bCorrect;
};

Result_t Run(int nRows)
{
    const std::unique_ptr<QSListModel> pModel = BuildModel(nRows);
    const std::vector<Change_t> changes = BuildChanges(*pModel);
    Result_t result{};
    result.dModelOnly = MeasureChanges(*pModel, changes);
    result.bCorrect = LastChangesArrived(*pModel, changes) && pModel->count() == nRows;

    qqsfpm::QQmlSortFilterProxyModel proxy;
    qqsfpm::StringSorter sorter;
    sorter.setRoleName(QStringLiteral("id"));
    sorter.setSubKey(s_sValue);
    sorter.setNumericMode(true);
    proxy.setSourceModel(pModel.get());
    proxy.appendSorter(&sorter);
    result.dWithProxy = MeasureChanges(*pModel, changes);
    result.bCorrect = result.bCorrect && proxy.count() == nRows;
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const Result_t small = Run(100);
    const Result_t large = Run(5000);
    const Result_t huge = Run(20000);
    const double dRatio = large.dModelOnly / small.dModelOnly;
    const bool bCorrect = small.bCorrect && large.bCorrect && huge.bCorrect;
    const bool bTargetMet = large.dModelOnly < s_dTargetMicroseconds && small.dModelOnly < s_dTargetMicroseconds &&
                            dRatio < s_dTargetRatio;

    std::printf("changes per run:                      %d (best of %d runs)\n", s_nChanges, s_nRounds);
    std::printf("per change, 100 rows:                 %.2f us\n", small.dModelOnly);
    std::printf("per change, 5000 rows:                %.2f us\n", large.dModelOnly);
    std::printf("5000 rows against 100 rows:           %.2fx\n", dRatio);
    std::printf("per change, 20000 rows:               %.2f us (%.2fx of 5000 rows)\n", huge.dModelOnly,
                huge.dModelOnly / large.dModelOnly);
    std::printf("with a sorted proxy, 100 rows:        %.2f us\n", small.dWithProxy);
    std::printf("with a sorted proxy, 5000 rows:       %.2f us\n", large.dWithProxy);
    std::printf("target (< %.0f us, < %.1fx):             %s\n", s_dTargetMicroseconds, s_dTargetRatio,
                bTargetMet ? "met" : "missed");
    std::printf("rows hold the last values written:    %s\n", bCorrect ? "yes" : "no");
    return bCorrect ? 0 : 1;
}
