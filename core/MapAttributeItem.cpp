#include "core/MapAttributeItem.h"

#include "core/Attributes.h"
#include "core/Utils.h"

#include <QDateTime>
#include <QTimerEvent>

#include <atomic>
#include <cmath>
#include <optional>
#include <type_traits>

namespace VRN
{

namespace
{

const QString s_sSubItemMissing = QStringLiteral("Cannot set sub-item value: sub-item does not exist");
const QString s_sSubItemExists = QStringLiteral("Cannot add sub-item: sub-item already exists");
const QString s_sUnknownAttributeType = QStringLiteral("Cannot create attribute item of unknown attribute type");
const QString s_sUnknownValueType = QStringLiteral("Unknown attribute type");

std::atomic<uint32_t> s_dwRequestTimeout{MapAttributeItem::s_dwDefaultRequestTimeout};

using SubItem = MapAttributeItem::Item::SubItem;

enum class NumberGroup_e
{
    Signed,
    Unsigned,
    Real,
    Text,
    Unchecked,
    Unknown
};

NumberGroup_e GroupOf(int nTypeId)
{
    switch (nTypeId)
    {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::Char:
        return NumberGroup_e::Signed;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return NumberGroup_e::Unsigned;
    case QMetaType::Double:
    case QMetaType::Float:
        return NumberGroup_e::Real;
    case QMetaType::QString:
        return NumberGroup_e::Text;
    case QMetaType::Bool:
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
    case QMetaType::QByteArray:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        return NumberGroup_e::Unchecked;
    default:
        return NumberGroup_e::Unknown;
    }
}

template <typename T>
std::optional<T> ReadLimit(const QVariant& limit)
{
    if (limit.isNull())
    {
        return std::nullopt;
    }
    return limit.value<T>();
}

// Clamps to the minimum, rounds to the nearest step counted from the minimum (a remainder of
// exactly half a step rounds down), then clamps to the maximum.
template <typename T>
T ApplyNumericLimits(T value, std::optional<T> min, std::optional<T> max, std::optional<T> step)
{
    if (min && value < *min)
    {
        value = *min;
    }
    if (step && *step != T(0))
    {
        const T base = min ? *min : T(0);
        T remainder;
        T halfStep;
        if constexpr (std::is_floating_point_v<T>)
        {
            remainder = std::fmod(value - base, *step);
            halfStep = *step * 0.5;
        }
        else
        {
            remainder = static_cast<T>(std::fmod(static_cast<double>(value - base), static_cast<double>(*step)));
            halfStep = *step / 2;
        }
        if (remainder != T(0))
        {
            value = remainder > halfStep ? value + *step - remainder : value - remainder;
        }
    }
    if (max && value > *max)
    {
        value = *max;
    }
    return value;
}

template <typename T>
QVariant ValidateNumber(const QVariant& value, const MapAttributeItem::SubItemMap_t& subItems)
{
    const T limited = ApplyNumericLimits<T>(value.value<T>(), ReadLimit<T>(subItems.value(SubItem::sValueMin)),
                                            ReadLimit<T>(subItems.value(SubItem::sValueMax)),
                                            ReadLimit<T>(subItems.value(SubItem::sValueStep)));
    const QVariant result = QVariant::fromValue(limited);
    return result == value ? value : result;
}

QVariant ValidateText(const QVariant& value, const MapAttributeItem::SubItemMap_t& subItems)
{
    const QVariant lengthMax = subItems.value(SubItem::sLengthMax);
    if (lengthMax.isNull())
    {
        return value;
    }
    const qsizetype nLengthMax = static_cast<qsizetype>(lengthMax.toUInt());
    const QString sText = value.toString();
    if (sText.size() <= nLengthMax)
    {
        return value;
    }
    return QVariant(sText.left(nLengthMax));
}

bool CanConvert(const QVariant& value, QMetaType target)
{
    return value.isValid() && QMetaType::canConvert(value.metaType(), target);
}

// Value types above the known ones are stored as text, like String.
QVariant ConvertToTypeNumber(uint32_t dwValueType, const QVariant& value)
{
    switch (dwValueType)
    {
    case AttributeItem::Variant:
        return value;
    case AttributeItem::SignedInteger:
        return CanConvert(value, QMetaType::fromType<int>()) ? QVariant(value.toInt()) : QVariant();
    case AttributeItem::UnsignedInteger:
        return CanConvert(value, QMetaType::fromType<uint>()) ? QVariant(value.toUInt()) : QVariant();
    case AttributeItem::Real:
        return CanConvert(value, QMetaType::fromType<double>()) ? QVariant(value.toReal()) : QVariant();
    case AttributeItem::Boolean:
        return CanConvert(value, QMetaType::fromType<bool>()) ? QVariant(value.toBool()) : QVariant();
    case AttributeItem::DateTime:
        return CanConvert(value, QMetaType::fromType<QDateTime>()) ? QVariant(value.toDateTime()) : QVariant();
    default:
        return CanConvert(value, QMetaType::fromType<QString>()) ? QVariant(value.toString()) : QVariant();
    }
}

} // namespace

void MapAttributeItem::SetRequestTimeout(uint32_t dwMilliseconds)
{
    s_dwRequestTimeout = dwMilliseconds;
}

uint32_t MapAttributeItem::GetRequestTimeout()
{
    return s_dwRequestTimeout;
}

MapAttributeItem::MapAttributeItem(const QString& sName, const QString& sAttributeType, const ValueType_e& valueType)
    : MapAttributeItem(sName, sAttributeType, valueType, QVariant())
{
}

MapAttributeItem::MapAttributeItem(const QString& sName, const QString& sAttributeType, const ValueType_e& valueType,
                                   const QVariant& initialValue)
    : m_sName(sName)
{
    BuildDefaultSubItems(sAttributeType, static_cast<uint32_t>(valueType), initialValue);
}

MapAttributeItem::MapAttributeItem(const QString& sName, const QVariantMap& rawSubItems)
    : m_sName(sName)
{
    const QVariant attributeType = rawSubItems.value(SubItem::sAttributeType);
    if (attributeType.isNull())
    {
        Utils::LogDebug({s_sUnknownAttributeType});
        return;
    }
    const QVariant rawValueType = rawSubItems.value(SubItem::sValueType);
    const uint32_t dwValueType =
        rawValueType.isValid() && rawValueType.canConvert<uint>() ? rawValueType.toUInt() : uint32_t(Variant);
    BuildDefaultSubItems(attributeType.toString(), dwValueType, QVariant());
    for (auto it = rawSubItems.cbegin(); it != rawSubItems.cend(); ++it)
    {
        m_SubItems.insert(it.key(), it.value());
    }
    m_SubItems.insert(SubItem::sValueType, QVariant(dwValueType));
    SyncRequestTimer();
}

MapAttributeItem::~MapAttributeItem() = default;

void MapAttributeItem::BuildDefaultSubItems(const QString& sAttributeType, uint32_t dwValueType,
                                            const QVariant& initialValue)
{
    m_SubItems.insert(SubItem::sAttributeType, QVariant(sAttributeType));
    m_SubItems.insert(SubItem::sValueType, QVariant(dwValueType));
    m_SubItems.insert(SubItem::sValue, Validate(SubItem::sValue, ConvertToTypeNumber(dwValueType, initialValue)));
    if (sAttributeType != Item::AttributeType::sConfig)
    {
        return;
    }
    for (const QString& sSubItem : {SubItem::sFailedRequestValue, SubItem::sRequestedValue, SubItem::sLengthMax,
                                    SubItem::sValueMax, SubItem::sValueMin, SubItem::sValueStep})
    {
        m_SubItems.insert(sSubItem, QVariant());
    }
}

QString MapAttributeItem::GetName() const
{
    return m_sName;
}

AttributeItem::SubItemMap_t MapAttributeItem::GetSubItemMap() const
{
    return m_SubItems;
}

QVariant MapAttributeItem::Convert() const
{
    return QVariant(QVariantMap(m_SubItems));
}

QVariant MapAttributeItem::Validate(const QString& sSubItem, const QVariant& value) const
{
    if (value.isNull() || (sSubItem != SubItem::sValue && sSubItem != SubItem::sRequestedValue))
    {
        return value;
    }
    const int nTypeId = value.metaType().id();
    switch (GroupOf(nTypeId))
    {
    case NumberGroup_e::Signed:
        return ValidateNumber<qlonglong>(value, m_SubItems);
    case NumberGroup_e::Unsigned:
        return ValidateNumber<qulonglong>(value, m_SubItems);
    case NumberGroup_e::Real:
        return ValidateNumber<double>(value, m_SubItems);
    case NumberGroup_e::Text:
        return ValidateText(value, m_SubItems);
    case NumberGroup_e::Unchecked:
        return value;
    case NumberGroup_e::Unknown:
        Utils::LogDebug({s_sUnknownValueType, QString::number(nTypeId), m_sName, sSubItem});
        return value;
    }
    return value;
}

bool MapAttributeItem::Contains(const QString& sSubItem) const
{
    return m_SubItems.contains(sSubItem);
}

QVariant MapAttributeItem::GetSubItemValue(const QString& sSubItem) const
{
    return m_SubItems.value(sSubItem);
}

QVariant MapAttributeItem::GetValue() const
{
    return m_SubItems.value(SubItem::sValue);
}

QVariant MapAttributeItem::GetRequestedValue(bool bFallBackToValue) const
{
    const QVariant requestedValue = m_SubItems.value(SubItem::sRequestedValue);
    if (requestedValue.isNull() && bFallBackToValue)
    {
        return GetValue();
    }
    return requestedValue;
}

QString MapAttributeItem::GetType() const
{
    return m_SubItems.value(SubItem::sAttributeType).toString();
}

uint32_t MapAttributeItem::GetValueType() const
{
    return m_SubItems.value(SubItem::sValueType).toUInt();
}

bool MapAttributeItem::IsTypeConfig() const
{
    return GetType() == Item::AttributeType::sConfig;
}

bool MapAttributeItem::IsTypeProperty() const
{
    return GetType() == Item::AttributeType::sProperty;
}

bool MapAttributeItem::IsTypeStatus() const
{
    return GetType() == Item::AttributeType::sStatus;
}

bool MapAttributeItem::IsTypeCommand() const
{
    return GetType() == Item::AttributeType::sCommand;
}

AttributeItem::ValueType_e MapAttributeItem::GetSubItemValueType(const QString& sSubItem) const
{
    if (sSubItem == SubItem::sValue || sSubItem == SubItem::sRequestedValue || sSubItem == SubItem::sFailedRequestValue)
    {
        const uint32_t dwValueType = GetValueType();
        return dwValueType > DateTime ? String : static_cast<ValueType_e>(dwValueType);
    }
    const QVariant value = m_SubItems.value(sSubItem);
    switch (GroupOf(value.metaType().id()))
    {
    case NumberGroup_e::Signed:
        return SignedInteger;
    case NumberGroup_e::Unsigned:
        return UnsignedInteger;
    case NumberGroup_e::Real:
        return Real;
    case NumberGroup_e::Text:
        return String;
    default:
        return value.typeId() == QMetaType::Bool ? Boolean : Variant;
    }
}

QVariant MapAttributeItem::ConvertToValueType(const ValueType_e& valueType, const QVariant& value)
{
    return ConvertToTypeNumber(static_cast<uint32_t>(valueType), value);
}

bool MapAttributeItem::AddSubItem(const QString& sSubItem, const ValueType_e& valueType)
{
    return AddSubItem(sSubItem, valueType, QVariant());
}

bool MapAttributeItem::AddSubItem(const QString& sSubItem, const ValueType_e& valueType, const QVariant& value)
{
    if (m_SubItems.contains(sSubItem))
    {
        Utils::LogDebug({s_sSubItemExists, sSubItem});
        return false;
    }
    if (sSubItem == SubItem::sValueType)
    {
        m_SubItems.insert(sSubItem, QVariant(value.toUInt()));
        return true;
    }
    m_SubItems.insert(sSubItem, Validate(sSubItem, ConvertToValueType(valueType, value)));
    SyncRequestTimer();
    return true;
}

QVariant MapAttributeItem::SetSubItemValue(const QString& sSubItem, const QVariant& value)
{
    bool bChanged = false;
    return SetSubItemValue(sSubItem, value, bChanged);
}

QVariant MapAttributeItem::SetSubItemValue(const QString& sSubItem, const QVariant& value, bool& bChanged)
{
    auto it = m_SubItems.find(sSubItem);
    if (it == m_SubItems.end())
    {
        Utils::LogDebug({s_sSubItemMissing, sSubItem});
        return QVariant();
    }
    const QVariant candidate =
        value.isNull() ? QVariant() : Validate(sSubItem, ConvertToValueType(GetSubItemValueType(sSubItem), value));
    if (it.value() != candidate)
    {
        it.value() = candidate;
        bChanged = true;
    }
    SyncRequestTimer();
    return m_SubItems.value(sSubItem);
}

QVariant MapAttributeItem::SetValue(const QVariant& value)
{
    bool bChanged = false;
    return SetValue(value, true, bChanged);
}

QVariant MapAttributeItem::SetValue(const QVariant& value, bool bEmit, bool& bChanged)
{
    // A flag of this call alone: the caller's flag may already be set by earlier calls.
    bool bThisChanged = false;
    const QVariant previous = GetValue();
    const QVariant stored = SetSubItemValue(SubItem::sValue, value, bThisChanged);
    if (stored != previous && IsTypeConfig())
    {
        const QVariant requestedValue = m_SubItems.value(SubItem::sRequestedValue);
        if (!requestedValue.isNull() && stored == requestedValue)
        {
            SetSubItemValue(SubItem::sRequestedValue, QVariant(), bThisChanged);
        }
    }
    if (bThisChanged)
    {
        bChanged = true;
        if (bEmit)
        {
            EmitUpdated();
        }
    }
    return stored;
}

QVariant MapAttributeItem::SetRequestedValue(const QVariant& value)
{
    bool bChanged = false;
    return SetRequestedValue(value, true, bChanged);
}

QVariant MapAttributeItem::SetRequestedValue(const QVariant& value, bool bEmit, bool& bChanged)
{
    if (!m_SubItems.value(SubItem::sRequestedValue).isNull())
    {
        return QVariant();
    }
    bool bThisChanged = false;
    const QVariant current = GetValue();
    QVariant request = SetSubItemValue(SubItem::sRequestedValue, value, bThisChanged);
    SetSubItemValue(SubItem::sFailedRequestValue, QVariant(), bThisChanged);
    if (!request.isNull() && request == current)
    {
        SetSubItemValue(SubItem::sRequestedValue, QVariant(), bThisChanged);
        request = QVariant();
    }
    if (bThisChanged)
    {
        bChanged = true;
        if (bEmit)
        {
            EmitUpdated();
        }
    }
    return request;
}

void MapAttributeItem::OnRequestTimeout()
{
    const QVariant pending = m_SubItems.value(SubItem::sRequestedValue);
    if (pending.isNull())
    {
        return;
    }
    bool bChanged = false;
    SetSubItemValue(SubItem::sRequestedValue, QVariant(), bChanged);
    SetSubItemValue(SubItem::sFailedRequestValue, pending, bChanged);
    if (bChanged)
    {
        EmitUpdated();
    }
}

void MapAttributeItem::EmitUpdated()
{
    // A copy, so that a receiver that changes the item again does not change what others see.
    const SubItemMap_t subItems = m_SubItems;
    Q_EMIT MapAttributeItemUpdated(m_sName, subItems);
}

void MapAttributeItem::timerEvent(QTimerEvent* pEvent)
{
    if (pEvent->timerId() != m_RequestTimer.timerId())
    {
        AttributeItem::timerEvent(pEvent);
        return;
    }
    m_RequestTimer.stop();
    OnRequestTimeout();
}

uint32_t MapAttributeItem::GetOwnRequestTimeout() const
{
    for (const QObject* pNode = parent(); pNode != nullptr; pNode = pNode->parent())
    {
        const auto* pRoot = qobject_cast<const Attributes*>(pNode);
        if (pRoot != nullptr && pRoot->GetRequestTimeout() != 0)
        {
            return pRoot->GetRequestTimeout();
        }
    }
    return GetRequestTimeout();
}

void MapAttributeItem::SyncRequestTimer()
{
    const bool bPending = !m_SubItems.value(SubItem::sRequestedValue).isNull();
    if (bPending && !m_RequestTimer.isActive())
    {
        m_RequestTimer.start(static_cast<int>(GetOwnRequestTimeout()), Qt::CoarseTimer, this);
    }
    else if (!bPending && m_RequestTimer.isActive())
    {
        m_RequestTimer.stop();
    }
}

} // namespace VRN
