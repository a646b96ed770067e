#pragma once

#include "core/LogData.h"

namespace VRN
{

// Receives every log record, synchronously on the thread that logged: must be thread-safe.
class ILogHandler
{
public:
    virtual void LogHandler(const LogData& data) = 0;

protected:
    ~ILogHandler() = default;
};

} // namespace VRN
