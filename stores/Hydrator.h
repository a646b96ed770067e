#pragma once

#include <QVariant>

namespace VRN
{

// Something whose state is written to the application's JSON files and read back from them.
class Hydrator
{
public:
    virtual ~Hydrator();

    // Takes the state from a value read from a file; false when the value is refused. An empty
    // value resets the state to its defaults.
    virtual bool Rehydrate(const QVariant& data) = 0;
    // The state to write to a file.
    virtual QVariant Dehydrate() const = 0;
    // Resets the state.
    virtual void Clean() = 0;
};

} // namespace VRN
