/*
 * Serves CreateEventW and CloseHandle from WinEvent objects kept in the process-wide handle table.
 */
#include "platform/winevent/WinApi.h"

#include "core/Utils.h"
#include "platform/winevent/WinEvent.h"

namespace
{

const QString s_sUnsupportedEvent = QStringLiteral("Only unnamed auto-reset events are available");

} // namespace

HANDLE CreateEventW(void* /*pEventAttributes*/, bool fManualReset, bool fInitialState, const wchar_t* pszName)
{
    // Manual-reset and named events are refused with a null handle, and the refusal is logged at
    // debug level.
    if (fManualReset || pszName != nullptr)
    {
        VRN::Utils::LogDebug({s_sUnsupportedEvent});
        return nullptr;
    }
    auto pEvent = std::make_shared<VRN::WinEvent>(fInitialState);
    // An event whose eventfd could not be created gets no handle.
    if (!pEvent->IsValid())
    {
        return nullptr;
    }
    return VRN::WinEvent::Register(pEvent);
}

bool CloseHandle(HANDLE hObject)
{
    return VRN::WinEvent::Unregister(hObject);
}
