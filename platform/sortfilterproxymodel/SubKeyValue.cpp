#include "platform/sortfilterproxymodel/SubKeyValue.h"

#include <QVariantMap>

namespace qqsfpm
{

QVariant SubKeyValue::Extract(const QVariant& roleValue, const QString& sSubKey)
{
    // An empty sub-key means the role's value itself is used, whatever its type.
    if (sSubKey.isEmpty())
    {
        return roleValue;
    }
    // toMap yields an empty map for a value that is not a map, and value() yields an invalid
    // QVariant for a missing key.
    return roleValue.toMap().value(sSubKey);
}

} // namespace qqsfpm
