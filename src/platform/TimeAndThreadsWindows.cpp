/*
 * Calendar conversion and thread naming for Windows: the CRT's _s conversions fill the caller's
 * fields, and threads are named through SetThreadDescription when the system has it.
 */
#include <windows.h>

#include "platform/CalendarTime.h"
#include "platform/Text.h"
#include "platform/ThreadName.h"

namespace orvane::platform {

bool UtcFields(std::time_t moment, std::tm& fields)
{
    // gmtime_s and localtime_s take their arguments in the reverse order of the POSIX calls and
    // return zero on success, not a pointer.
    return gmtime_s(&fields, &moment) == 0;
}

bool LocalFields(std::time_t moment, std::tm& fields)
{
    return localtime_s(&fields, &moment) == 0;
}

void NameThisThread(const char* name)
{
    // SetThreadDescription is Windows 10's; looked up so that older systems still start.
    using Describe = HRESULT(WINAPI*)(HANDLE, PCWSTR);
    // Being static, the lookup runs once, on the first call, and its result serves every later
    // call from any thread.
    static const auto describe = reinterpret_cast<Describe>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
    if (describe != nullptr)
        describe(GetCurrentThread(), WideFromUtf8(name).c_str());
}

}  // namespace orvane::platform
