#pragma once

#include <QString>
#include <QVariant>

namespace qqsfpm
{

// The value that a role filter or sorter works on: the role's value itself, or, with a sub-key,
// that entry of the role's value read as a map.
class SubKeyValue
{
public:
    SubKeyValue() = delete;

    // Invalid when the sub-key is set and the value is no map or lacks the entry.
    static QVariant Extract(const QVariant& roleValue, const QString& sSubKey);
};

} // namespace qqsfpm
