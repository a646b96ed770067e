#pragma once

#include <QVariant>

namespace qqsfpm
{

// How the proxy orders two values of any kind: an invalid value comes first, comparable values
// compare by Qt's own ordering (numbers by value, texts by code point, dates by time), and
// values that Qt cannot order compare by their text.
class VariantComparison
{
public:
    VariantComparison() = delete;

    // Negative, zero or positive, like a three-way comparison.
    static int Compare(const QVariant& left, const QVariant& right);
};

} // namespace qqsfpm
