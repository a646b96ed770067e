// An application-data or session file is read back into the stores it names. Whatever the
// bytes, loading must not crash, every store keeps its id and its own attributes, and what was
// loaded must survive being saved and loaded again.
#include "stores/AppStore.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace
{

const QString s_sSelected = QStringLiteral("selectedFirmwareVersion");

class FuzzStore : public VRN::Store
{
public:
    explicit FuzzStore(const QString& sId) : Store(sId, 1, nullptr), m_sId(sId) { Init(); }

    QString GetId() const override { return m_sId; }
    int GetVersion() const override { return 1; }

protected:
    void CreateStoreAttributes() override
    {
        GetStoreAttributes()->AddConfig(s_sSelected, VRN::AttributeItem::String);
    }

private:
    const QString m_sId;
};

bool WriteFile(const QString& sPath, const QByteArray& bytes)
{
    QFile file(sPath);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray ReadFile(const QString& sPath)
{
    QFile file(sPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    VRN::Fuzz::SilenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir s_Folder;
    static FuzzStore s_AppStore(QStringLiteral("appStore"));
    static FuzzStore s_Gateway(QStringLiteral("zarngatewaystore"));
    const VRN::AppStore::HydratorMap_t hydrators{{s_AppStore.GetId(), &s_AppStore},
                                                 {s_Gateway.GetId(), &s_Gateway}};
    const QString sInput = s_Folder.filePath(QStringLiteral("input.kxd"));
    const QString sSaved = s_Folder.filePath(QStringLiteral("saved.kxd"));
    VRN::Fuzz::Require(WriteFile(sInput, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))),
                       "input written");

    VRN::AppStore::LoadToHydrators(sInput, hydrators);
    VRN::Fuzz::Require(s_Gateway.GetStoreAttributes()->Contains(s_sSelected), "store keeps its attributes");
    VRN::Fuzz::Require(s_Gateway.GetStoreAttributes()->GetValue(QStringLiteral("storeId")) ==
                           QVariant(s_Gateway.GetId()),
                       "store keeps its id");

    // Compared as written: a missing and a null sub-item are both JSON null.
    VRN::Fuzz::Require(VRN::AppStore::SaveFromHydrators(sSaved, hydrators), "loaded state saved");
    const QByteArray saved = ReadFile(sSaved);
    VRN::Fuzz::Require(VRN::AppStore::LoadToHydrators(sSaved, hydrators), "saved state loaded");
    VRN::Fuzz::Require(VRN::AppStore::SaveFromHydrators(sSaved, hydrators), "state saved again");
    VRN::Fuzz::Require(ReadFile(sSaved) == saved, "state survives a save");
    return 0;
}
