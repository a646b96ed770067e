/*
 * Holds one attribute item's sub-items in a map and filters every write through it. A written
 * value is first converted to the item's value type number; the value and the requested value are
 * then clamped and snapped to the min, max and step limits, or cut to a maximum length. Cached
 * copies of the value type, the kind, whether any limit is set and whether a request is pending
 * are re-read after each change to those sub-items, and a revision counter grows with every
 * change. A config item holds one change request at a time: SetRequestedValue stores it and starts
 * a timer, SetValue clears it when the device reports the same value, and the timer's expiry moves
 * it to the failed-request sub-item. Updates are announced by a signal that carries a copy of the
 * map, and a change to the value of an item named id is reported to its nested-map parent.
 */
#include "core/MapAttributeItem.h"

#include "core/Attributes.h"
#include "core/NestedMapAttributeItem.h"
#include "core/Utils.h"

#include <QDateTime>
#include <QtNumeric>
#include <QTimerEvent>

#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>

namespace VRN
{

namespace
{

// Texts of the debug lines written when a write names a missing sub-item, when an add names an
// existing one, when a raw dictionary has no attribute type, and when Validate meets a value of an
// unknown meta type.
const QString s_sSubItemMissing = QStringLiteral("Cannot set sub-item value: sub-item does not exist");
const QString s_sSubItemExists = QStringLiteral("Cannot add sub-item: sub-item already exists");
const QString s_sUnknownAttributeType = QStringLiteral("Cannot create attribute item of unknown attribute type");
const QString s_sUnknownValueType = QStringLiteral("Unknown attribute type");

// Process-wide default time-out in milliseconds, atomic so that any thread may set it; it is read
// only when a request timer starts, so a change never moves the deadline of a timer that is
// already running.
std::atomic<uint32_t> s_dwRequestTimeout{MapAttributeItem::s_dwDefaultRequestTimeout};

using SubItem = MapAttributeItem::Item::SubItem;

// Sorts Qt meta types by how Validate treats them: the three number groups are limited in the wide
// type of their group, Text is cut to a maximum length, Unchecked passes unchanged, and Unknown
// passes unchanged with a debug line.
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

// A limit beyond the range of the item's type (a damaged data file) stands for the end of that range.
template <typename T, typename N>
T ClampToRange(N limit)
{
    // A negative limit on an unsigned item becomes zero; for example a valueMin of -5 on an
    // unsigned item reads as 0.
    if constexpr (std::is_unsigned_v<T> && std::is_signed_v<N>)
    {
        return limit < 0 ? T(0) : static_cast<T>(limit);
    }
    else if constexpr (std::is_signed_v<T> && std::is_unsigned_v<N>)
    {
        // An unsigned limit above the signed maximum saturates; the maximum is cast to the
        // unsigned type so that the comparison mixes no signedness.
        return limit > static_cast<std::make_unsigned_t<T>>(std::numeric_limits<T>::max())
                   ? std::numeric_limits<T>::max()
                   : static_cast<T>(limit);
    }
    else
    {
        // Here T and N are the same wide type, because the limit was read by the group of its own
        // sign, so the cast changes nothing.
        return static_cast<T>(limit);
    }
}

template <typename T>
T ClampRealToRange(double limit)
{
    const double rounded = std::round(limit);
    if (rounded <= static_cast<double>(std::numeric_limits<T>::lowest()))
    {
        return std::numeric_limits<T>::lowest();
    }
    // 2^digits is the first double above the type's maximum.
    if (rounded >= std::ldexp(1.0, std::numeric_limits<T>::digits))
    {
        return std::numeric_limits<T>::max();
    }
    return static_cast<T>(rounded);
}

// Reads one limit sub-item; a null one, including one absent from the map, means no limit. For an
// integer item the limit converts by its own number group, so an out-of-range limit saturates
// instead of wrapping. A double item, or a limit held as text or another type, goes through
// QVariant::value, which yields zero when the conversion fails.
template <typename T>
std::optional<T> ReadLimit(const QVariant& limit)
{
    if (limit.isNull())
    {
        return std::nullopt;
    }
    if constexpr (std::is_integral_v<T>)
    {
        switch (GroupOf(limit.typeId()))
        {
        case NumberGroup_e::Signed:
            return ClampToRange<T>(limit.toLongLong());
        case NumberGroup_e::Unsigned:
            return ClampToRange<T>(limit.toULongLong());
        case NumberGroup_e::Real:
            // A NaN limit is ignored rather than turned into a number.
            if (std::isnan(limit.toDouble()))
            {
                return std::nullopt;
            }
            return ClampRealToRange<T>(limit.toDouble());
        default:
            break;
        }
    }
    return limit.value<T>();
}

// Adds with overflow detection; on overflow the result sticks to the end of the range the addend
// points to, so for qlonglong, max - 3 plus 10 gives max.
template <typename T>
T SaturatingAdd(T value, T addend)
{
    T sum;
    if (!qAddOverflow(value, addend, &sum))
    {
        return sum;
    }
    return addend < T(0) ? std::numeric_limits<T>::lowest() : std::numeric_limits<T>::max();
}

// The remainder of (value - base) divided by step, with the sign of (value - base), computed on
// magnitudes in the unsigned type so that no difference of the type's ends overflows.
template <typename T>
T IntegerRemainder(T value, T base, T step)
{
    using U = std::make_unsigned_t<T>;
    // Example: value -7, base 3, step 4 gives distance 10 and remainder 2, which is returned as
    // -2, the same as (-7 - 3) % 4. For qlonglong max against lowest, the distance needs the full
    // unsigned range, which U holds.
    const bool fBelow = value < base;
    const U distance = fBelow ? U(base) - U(value) : U(value) - U(base);
    U magnitude = U(step);
    if constexpr (std::is_signed_v<T>)
    {
        // A negative step counts by its magnitude; U(0) - magnitude negates in unsigned
        // arithmetic, so this also works for the type's lowest value. The caller never passes a
        // zero step, so the modulo is defined.
        magnitude = step < 0 ? U(0) - magnitude : magnitude;
    }
    const U remainder = distance % magnitude;
    return fBelow ? static_cast<T>(U(0) - remainder) : static_cast<T>(remainder);
}

// Clamps to the minimum, rounds to the nearest step counted from the minimum (a remainder of
// exactly half a step rounds down), then clamps to the maximum.
template <typename T>
T ApplyNumericLimits(T value, std::optional<T> min, std::optional<T> max, std::optional<T> step)
{
    // Example with min 0, step 10 and max 95: 14 has remainder 4 and becomes 10, 15 stays on the
    // lower step 10, 16 becomes 20, and 98 goes to 100 by the step and then to 95 by the maximum.
    if (min && value < *min)
    {
        value = *min;
    }
    // A zero step reads as no step, which also keeps the modulo from dividing by zero.
    if (step && *step != T(0))
    {
        // Without a minimum the steps count from zero.
        const T base = min ? *min : T(0);
        if constexpr (std::is_floating_point_v<T>)
        {
            // std::fmod keeps the sign of value - base. For example, with min 1, step 2 and value
            // 4.5 the remainder 1.5 is above 1, so the value becomes 5.
            const T remainder = std::fmod(value - base, *step);
            if (remainder != T(0))
            {
                value = remainder > *step * 0.5 ? value + *step - remainder : value - remainder;
            }
        }
        else
        {
            // value - remainder lies between base and value, so only the step added can overflow.
            const T remainder = IntegerRemainder(value, base, *step);
            if (remainder != T(0))
            {
                value = remainder > *step / 2 ? SaturatingAdd<T>(value - remainder, *step) : value - remainder;
            }
        }
    }
    // The maximum is applied last, so it wins over both the minimum and the step when they
    // conflict, and the result may then lie off the step grid.
    if (max && value > *max)
    {
        value = *max;
    }
    return value;
}

// Limits a number in the wide type of its group (qlonglong, qulonglong or double), reading the
// limits afresh from the sub-items on each call. When the limited number compares equal to the
// input, the input variant itself is returned, so it keeps its own type.
template <typename T>
QVariant ValidateNumber(const QVariant& value, const MapAttributeItem::SubItemMap_t& subItems)
{
    const T limited = ApplyNumericLimits<T>(value.value<T>(), ReadLimit<T>(subItems.value(SubItem::sValueMin)),
                                            ReadLimit<T>(subItems.value(SubItem::sValueMax)),
                                            ReadLimit<T>(subItems.value(SubItem::sValueStep)));
    const QVariant result = QVariant::fromValue(limited);
    return result == value ? value : result;
}

// The maximum length is read as an unsigned count of UTF-16 code units, and longer text is cut
// from the end: a maximum of 4 turns "abcdef" into "abcd". A limit that does not convert to a
// number reads as 0 and cuts the text to empty.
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

// An invalid variant never converts. Otherwise only the two meta types are checked, not the
// content, so text such as "abc" passes for int and then reads as 0.
bool CanConvert(const QVariant& value, QMetaType target)
{
    return value.isValid() && QMetaType::canConvert(value.metaType(), target);
}

// Stores the candidate when it differs from the sub-item's value; true when it did.
bool Store(MapAttributeItem::SubItemMap_t::iterator it, const QVariant& candidate)
{
    // An equal variant leaves the map untouched, so callers neither count a change nor emit for a
    // repeated value.
    if (it.value() == candidate)
    {
        return false;
    }
    it.value() = candidate;
    return true;
}

// Value types above the known ones are stored as text, like String.
QVariant ConvertToTypeNumber(uint32_t dwValueType, const QVariant& value)
{
    static const std::array<int, 7> s_TargetTypes{QMetaType::UnknownType, QMetaType::Int,  QMetaType::UInt,
                                                  QMetaType::Double,      QMetaType::QString, QMetaType::Bool,
                                                  QMetaType::QDateTime};
    // A value that has the type already converts to itself.
    if (dwValueType < s_TargetTypes.size() && dwValueType != AttributeItem::Variant &&
        value.typeId() == s_TargetTypes.at(dwValueType))
    {
        return value;
    }
    // A value that cannot be converted yields a null variant; Validate passes it through and a
    // write stores it, which clears the sub-item.
    switch (dwValueType)
    {
    // Variant keeps any value, including an invalid one.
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

// Delegates with a null initial value, so the item starts without a value.
MapAttributeItem::MapAttributeItem(const QString& sName, const QString& sAttributeType, const ValueType_e& valueType)
    : MapAttributeItem(sName, sAttributeType, valueType, QVariant())
{
}

MapAttributeItem::MapAttributeItem(const QString& sName, const QString& sAttributeType, const ValueType_e& valueType,
                                   const QVariant& initialValue)
    : m_sName(sName)
{
    // No timer sync is needed here, because the requested value starts null.
    BuildDefaultSubItems(sAttributeType, static_cast<uint32_t>(valueType), initialValue);
    RefreshCachedSubItems();
}

MapAttributeItem::MapAttributeItem(const QString& sName, const QVariantMap& rawSubItems)
    : m_sName(sName)
{
    const QVariant attributeType = rawSubItems.value(SubItem::sAttributeType);
    // Without an attribute type the item keeps an empty sub-item map, so SetValue and
    // SetSubItemValue later log a missing sub-item and return null.
    if (attributeType.isNull())
    {
        Utils::LogDebug({s_sUnknownAttributeType});
        return;
    }
    const QVariant rawValueType = rawSubItems.value(SubItem::sValueType);
    // A missing value type, or one whose variant cannot convert to uint, falls back to Variant.
    const uint32_t dwValueType =
        rawValueType.isValid() && rawValueType.canConvert<uint>() ? rawValueType.toUInt() : uint32_t(Variant);
    // The defaults only fill keys that the dictionary lacks: the loop below overwrites them with
    // the raw entries, which are neither converted nor limited.
    BuildDefaultSubItems(attributeType.toString(), dwValueType, QVariant());
    for (auto it = rawSubItems.cbegin(); it != rawSubItems.cend(); ++it)
    {
        m_SubItems.insert(it.key(), it.value());
    }
    // The value type is stored again as the number actually used, replacing whatever form the raw
    // entry had.
    m_SubItems.insert(SubItem::sValueType, QVariant(dwValueType));
    RefreshCachedSubItems();
    // A raw dictionary may arrive with a request pending; this call starts its time-out.
    SyncRequestTimer();
}

MapAttributeItem::~MapAttributeItem() = default;

void MapAttributeItem::BuildDefaultSubItems(const QString& sAttributeType, uint32_t dwValueType,
                                            const QVariant& initialValue)
{
    m_SubItems.insert(SubItem::sAttributeType, QVariant(sAttributeType));
    m_SubItems.insert(SubItem::sValueType, QVariant(dwValueType));
    // Caches the two entries before Validate runs. No limit exists yet, so the initial value is
    // converted to the value type but not limited.
    RefreshCachedSubItems();
    m_SubItems.insert(SubItem::sValue, Validate(SubItem::sValue, ConvertToTypeNumber(dwValueType, initialValue)));
    // Only config items get the request and limit sub-items. Other kinds lack them, so
    // SetRequestedValue on such an item finds no requestedValue sub-item and returns null.
    if (sAttributeType != Item::AttributeType::sConfig)
    {
        return;
    }
    for (const QString& sSubItem : {SubItem::sFailedRequestValue, SubItem::sRequestedValue, SubItem::sLengthMax,
                                    SubItem::sValueMax, SubItem::sValueMin, SubItem::sValueStep})
    {
        // Null here means no request, no failure and no limit; the constructors refresh the cache
        // after this.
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
    // Only value and requestedValue are limited. A null value, which clears a sub-item, passes
    // unchanged, as does every other sub-item.
    if (value.isNull() || (sSubItem != SubItem::sValue && sSubItem != SubItem::sRequestedValue))
    {
        return value;
    }
    // The group comes from the variant's own type after the callers' conversion, so a Variant item
    // holding text is cut to the maximum length while one holding a number is limited.
    const int nTypeId = value.metaType().id();
    switch (GroupOf(nTypeId))
    {
    case NumberGroup_e::Signed:
        // m_fHasLimits spares the limit look-ups in ValidateNumber when no limit is set.
        return m_fHasLimits ? ValidateNumber<qlonglong>(value, m_SubItems) : value;
    case NumberGroup_e::Unsigned:
        return m_fHasLimits ? ValidateNumber<qulonglong>(value, m_SubItems) : value;
    case NumberGroup_e::Real:
        return m_fHasLimits ? ValidateNumber<double>(value, m_SubItems) : value;
    case NumberGroup_e::Text:
        return m_fHasLimits ? ValidateText(value, m_SubItems) : value;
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
    return m_dwValueType;
}

bool MapAttributeItem::IsTypeConfig() const
{
    return m_fConfig;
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
    // The value-like sub-items follow the item's value type. Numbers above DateTime report String,
    // matching how ConvertToTypeNumber stores them as text.
    if (sSubItem == SubItem::sValue || sSubItem == SubItem::sRequestedValue || sSubItem == SubItem::sFailedRequestValue)
    {
        return m_dwValueType > DateTime ? String : static_cast<ValueType_e>(m_dwValueType);
    }
    // Other sub-items are typed by what they hold now, so a write is converted to the type of the
    // current entry. A limit holding a double stays a double, while a null entry reports Variant
    // and takes any new value unconverted.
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
        // Bool is the only Unchecked type with its own value type; lists, byte arrays and dates
        // report Variant.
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
    // A duplicate name is refused and the existing entry is kept.
    if (m_SubItems.contains(sSubItem))
    {
        Utils::LogDebug({s_sSubItemExists, sSubItem});
        return false;
    }
    // The value type is stored as a plain number, unconverted and unlimited, whatever valueType
    // says; the cache refresh makes later writes convert to it.
    if (sSubItem == SubItem::sValueType)
    {
        m_SubItems.insert(sSubItem, QVariant(value.toUInt()));
        RefreshCachedSubItems(sSubItem);
        return true;
    }
    // Limits apply only when the name is value or requestedValue; adding requestedValue with a
    // value starts the request time-out through SyncRequestTimer.
    m_SubItems.insert(sSubItem, Validate(sSubItem, ConvertToValueType(valueType, value)));
    RefreshCachedSubItems(sSubItem);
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
    // A null value clears the sub-item; a value that cannot be converted to the sub-item's type
    // also becomes null and clears it.
    const QVariant candidate =
        value.isNull() ? QVariant() : Validate(sSubItem, ConvertToValueType(GetSubItemValueType(sSubItem), value));
    // Only a real change sets the flag, refreshes the cache and counts in the revision.
    if (Store(it, candidate))
    {
        bChanged = true;
        RefreshCachedSubItems(sSubItem);
        NotifyOwnerOfIdChange(sSubItem);
    }
    // Returns what was stored, which may differ from the input after conversion and limiting: 14
    // written with a step of 10 and no minimum returns 10.
    const QVariant stored = it.value();
    // Runs on every write, changed or not, because a change of requestedValue must start or stop
    // its time-out; the cached pending flag keeps this cheap when no request exists.
    SyncRequestTimer();
    return stored;
}

QVariant MapAttributeItem::SetValue(const QVariant& value)
{
    bool bChanged = false;
    return SetValue(value, true, bChanged);
}

QVariant MapAttributeItem::SetValue(const QVariant& value, bool bEmit, bool& bChanged)
{
    // Devices write dozens of values with every heartbeat: the value is found once and stored
    // as SetSubItemValue would store it.
    auto it = m_SubItems.find(SubItem::sValue);
    if (it == m_SubItems.end())
    {
        Utils::LogDebug({s_sSubItemMissing, SubItem::sValue});
        return QVariant();
    }
    const QVariant previous = it.value();
    const QVariant candidate =
        value.isNull() ? QVariant() : Validate(SubItem::sValue, ConvertToValueType(GetSubItemValueType(SubItem::sValue), value));
    if (!Store(it, candidate))
    {
        return previous;
    }
    // The value is not a cached sub-item, so the revision is counted here instead of by
    // RefreshCachedSubItems.
    ++m_nRevision;
    NotifyOwnerOfIdChange(SubItem::sValue);
    const QVariant stored = it.value();
    // A flag of this call alone: the caller's flag may already be set by earlier calls.
    bool bThisChanged = true;
    // A config item whose device now reports the pending value has its request confirmed, and
    // clearing the request also stops its time-out. For example, with 20 requested, a report of 20
    // clears the request while 19 leaves it pending.
    if (m_fConfig)
    {
        const QVariant requestedValue = m_SubItems.value(SubItem::sRequestedValue);
        if (!requestedValue.isNull() && stored == requestedValue)
        {
            SetSubItemValue(SubItem::sRequestedValue, QVariant(), bThisChanged);
        }
    }
    bChanged = true;
    // One signal covers both the new value and the cleared request.
    if (bEmit)
    {
        EmitUpdated();
    }
    return stored;
}

quint64 MapAttributeItem::GetRevision() const
{
    return m_nRevision;
}

QVariant MapAttributeItem::SetRequestedValue(const QVariant& value)
{
    bool bChanged = false;
    return SetRequestedValue(value, true, bChanged);
}

QVariant MapAttributeItem::SetRequestedValue(const QVariant& value, bool bEmit, bool& bChanged)
{
    // One request at a time: while a request is pending, a new one is refused with a null result
    // and nothing changes.
    if (!m_SubItems.value(SubItem::sRequestedValue).isNull())
    {
        return QVariant();
    }
    bool bThisChanged = false;
    const QVariant current = GetValue();
    // requestedValue is null here, so the request is converted to the item's value type and
    // limited like a value; storing it starts the time-out.
    QVariant request = SetSubItemValue(SubItem::sRequestedValue, value, bThisChanged);
    // A new request wipes the record of an earlier failed one.
    SetSubItemValue(SubItem::sFailedRequestValue, QVariant(), bThisChanged);
    // A request for the current value has nothing to wait for, so it is withdrawn at once,
    // stopping the timer again, and null is returned. An update still goes out, because the brief
    // store set the flag.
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
    // Reached from timerEvent when a request's time-out ends; without a pending request nothing
    // happens.
    const QVariant pending = m_SubItems.value(SubItem::sRequestedValue);
    if (pending.isNull())
    {
        return;
    }
    bool bChanged = false;
    SetSubItemValue(SubItem::sRequestedValue, QVariant(), bChanged);
    // The pending value moves to failedRequestValue, where it stays until the next request clears
    // it.
    SetSubItemValue(SubItem::sFailedRequestValue, pending, bChanged);
    if (bChanged)
    {
        EmitUpdated();
    }
}

void MapAttributeItem::RefreshCachedSubItems()
{
    ++m_nRevision;
    // A missing value type reads as 0.
    m_dwValueType = m_SubItems.value(SubItem::sValueType).toUInt();
    m_fConfig = m_SubItems.value(SubItem::sAttributeType).toString() == Item::AttributeType::sConfig;
    m_fRequestPending = !m_SubItems.value(SubItem::sRequestedValue).isNull();
    m_fHasLimits = false;
    for (const QString& sLimit : {SubItem::sLengthMax, SubItem::sValueMax, SubItem::sValueMin, SubItem::sValueStep})
    {
        // Any one of the four limits being non-null makes Validate look them all up; each null
        // limit is still treated as absent there.
        m_fHasLimits = m_fHasLimits || !m_SubItems.value(sLimit).isNull();
    }
}

void MapAttributeItem::RefreshCachedSubItems(const QString& sSubItem)
{
    // Only these names feed the cache; a change to any other sub-item just counts in the revision.
    static const QStringList s_CachedSubItems{SubItem::sValueType, SubItem::sAttributeType,
                                              SubItem::sRequestedValue, SubItem::sLengthMax,
                                              SubItem::sValueMax, SubItem::sValueMin, SubItem::sValueStep};
    ++m_nRevision;
    if (s_CachedSubItems.contains(sSubItem))
    {
        RefreshCachedSubItems();
    }
}

void MapAttributeItem::NotifyOwnerOfIdChange(const QString& sSubItem) const
{
    // Only the value of an item named id matters, and only when the parent is a nested map;
    // qobject_cast yields null for any other parent and nothing is sent.
    if (sSubItem != SubItem::sValue || m_sName != Item::sId)
    {
        return;
    }
    if (auto* pOwner = qobject_cast<NestedMapAttributeItem*>(parent()))
    {
        pOwner->NotifyIdChanged();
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
    // Other timers of the object go to the base class.
    if (pEvent->timerId() != m_RequestTimer.timerId())
    {
        AttributeItem::timerEvent(pEvent);
        return;
    }
    // QBasicTimer repeats until it is stopped, so it is stopped first to fire once per request.
    m_RequestTimer.stop();
    OnRequestTimeout();
}

uint32_t MapAttributeItem::GetOwnRequestTimeout() const
{
    // Walks the QObject parents upwards. An Attributes root whose time-out is 0 sets none, and the
    // search goes on to the next one above.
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
    // With no cached pending request and no timer running there is nothing to sync, which spares a
    // map look-up on the common write path.
    if (!m_fRequestPending && !m_RequestTimer.isActive())
    {
        return;
    }
    const bool bPending = !m_SubItems.value(SubItem::sRequestedValue).isNull();
    // A running timer is not restarted, so replacing a pending request through SetSubItemValue
    // keeps the first deadline.
    if (bPending && !m_RequestTimer.isActive())
    {
        // A coarse timer may fire somewhat early or late, so the deadline is not exact.
        m_RequestTimer.start(static_cast<int>(GetOwnRequestTimeout()), Qt::CoarseTimer, this);
    }
    else if (!bPending && m_RequestTimer.isActive())
    {
        m_RequestTimer.stop();
    }
}

} // namespace VRN
