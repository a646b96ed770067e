// One item of an attribute tree as a data file holds it: a JSON object of sub-items, its limits
// among them, of any type and size. The item is built from it as loading does, then given the
// values the entry names and numbers at the ends of the 64-bit range. Whatever the bytes, holding
// a value to the item's limits must neither crash nor overflow: the sanitizer build stops on
// either.
#include "core/MapAttributeItem.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <limits>

using SubItem = VRN::MapAttributeItem::Item::SubItem;

namespace
{

QVariantList Probes(const QVariantMap& raw)
{
    return {raw.value(SubItem::sValue),
            raw.value(SubItem::sRequestedValue),
            raw.value(SubItem::sValueMin),
            raw.value(SubItem::sValueMax),
            QVariant(std::numeric_limits<qlonglong>::max()),
            QVariant(std::numeric_limits<qlonglong>::min()),
            QVariant(std::numeric_limits<qulonglong>::max()),
            QVariant(0),
            QVariant(-1)};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    VRN::Fuzz::SilenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (!document.isObject())
    {
        return 0;
    }
    const QVariantMap raw = document.object().toVariantMap();
    const auto pItem = VRN::MapAttributeItem::Ptr_t::create(QStringLiteral("item"), raw);
    for (const QVariant& probe : Probes(raw))
    {
        pItem->SetValue(probe);
    }
    return 0;
}
