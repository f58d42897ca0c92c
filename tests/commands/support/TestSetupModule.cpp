// A stand-in remote-setup module for the loader tests. Built several times, once
// under each module name; every copy records the calls it receives as text lines,
// which the tests read through the TestSetupModule_* functions after loading the
// same file themselves.
//
// TEST_MODULE_WITHOUT_OPEN leaves out "OpenDeviceSetupW"; TEST_MODULE_NO_SESSION
// makes "CreateDeviceSetup" return 0.

#include <cstdint>
#include <string>
#include <vector>

#include "commands/SetupModuleAbi.h"

#if defined(_WIN32)
// The loader finds entries by name, so every entry point has to be exported from the shared
// library.
#define TEST_MODULE_EXPORT __declspec(dllexport)
#else
#define TEST_MODULE_EXPORT __attribute__((visibility("default")))
#endif

namespace {

std::vector<std::string>& Log()
{
    // A function-local static is created on first use, whatever the entry point, and each loaded
    // copy of the module has its own log.
    static std::vector<std::string> log;
    return log;
}

// One counter feeds CreateDeviceSetup, RST_Create and RST_WizCreate. It starts at 41, so working
// sessions are never 0, the value a failed session has.
std::int32_t g_nextSession = 41;

std::string Text(const char* text)
{
    // A null argument is logged as "(null)" instead of being passed to the std::string
    // constructor.
    return text == nullptr ? std::string("(null)") : std::string(text);
}

}  // namespace

extern "C" {

TEST_MODULE_EXPORT int TestSetupModule_CallCount()
{
    return static_cast<int>(Log().size());
}

TEST_MODULE_EXPORT const char* TestSetupModule_Call(int index)
{
    // An index out of range gets an empty string instead of a read past the log.
    if (index < 0 || index >= static_cast<int>(Log().size()))
        return "";
    // The pointer stays valid only until the log changes. ModuleLog::Calls copies it into a string
    // straight away.
    return Log()[static_cast<std::size_t>(index)].c_str();
}

TEST_MODULE_EXPORT void TestSetupModule_Clear()
{
    Log().clear();
}

TEST_MODULE_EXPORT std::int32_t CreateDeviceSetup()
{
#if defined(TEST_MODULE_NO_SESSION)
    // This build returns 0, the "no session" value, while still logging the call.
    const std::int32_t session = 0;
#else
    const std::int32_t session = g_nextSession++;
#endif
    Log().push_back(std::string(TEST_MODULE_NAME) + " CreateDeviceSetup -> " + std::to_string(session));
    return session;
}

TEST_MODULE_EXPORT void DestroyDeviceSetup(std::int32_t session)
{
    Log().push_back(std::string(TEST_MODULE_NAME) + " DestroyDeviceSetup " + std::to_string(session));
}

#if !defined(TEST_MODULE_WITHOUT_OPEN)
TEST_MODULE_EXPORT std::int32_t OpenDeviceSetupW(std::int32_t session, std::int32_t type, std::uintptr_t parent,
                                                 const char* address, std::int32_t port1, std::int32_t port2,
                                                 const char* user, const char* password, std::int32_t useHttps,
                                                 std::int32_t reserved1, std::int32_t reserved2)
{
    // parent is printed as a number; the tests pass 77 through OpenRemoteSetup.
    Log().push_back(std::string(TEST_MODULE_NAME) + " OpenDeviceSetupW " + std::to_string(session) + " " +
                    std::to_string(type) + " " + std::to_string(parent) + " " + Text(address) + " " +
                    std::to_string(port1) + " " + std::to_string(port2) + " " + Text(user) + " " + Text(password) +
                    " " + std::to_string(useHttps) + " " + std::to_string(reserved1) + " " + std::to_string(reserved2));
    return 1;
}
#endif

TEST_MODULE_EXPORT std::int32_t RST_Create(std::int32_t mode)
{
    const std::int32_t session = g_nextSession++;
    Log().push_back(std::string(TEST_MODULE_NAME) + " RST_Create " + std::to_string(mode) + " -> " +
                    std::to_string(session));
    return session;
}

TEST_MODULE_EXPORT void RST_Delete(std::int32_t session)
{
    Log().push_back(std::string(TEST_MODULE_NAME) + " RST_Delete " + std::to_string(session));
}

TEST_MODULE_EXPORT std::int32_t RST_WizCreate(std::int32_t mode)
{
    // Wizard sessions are offset by 1000, so counter value 42 gives 1042 and they can be told
    // apart from setup sessions in the log.
    const std::int32_t session = 1000 + g_nextSession++;
    Log().push_back(std::string(TEST_MODULE_NAME) + " RST_WizCreate " + std::to_string(mode) + " -> " +
                    std::to_string(session));
    return session;
}

TEST_MODULE_EXPORT void RST_WizDelete(std::int32_t session)
{
    Log().push_back(std::string(TEST_MODULE_NAME) + " RST_WizDelete " + std::to_string(session));
}

TEST_MODULE_EXPORT std::int32_t RST_Open(std::int32_t session, const char* address, std::int32_t port, const char* user,
                                         const char* password, RstEventCallback callback, std::int32_t reserved)
{
    // The module asks the application once, as a real one does while it works.
    const std::int32_t answer = callback != nullptr ? callback(session, 1, 0, 0, "connecting", nullptr) : -1;
    // "callback=" shows the callback's answer, or -1 when none was passed.
    Log().push_back(std::string(TEST_MODULE_NAME) + " RST_Open " + std::to_string(session) + " " + Text(address) + " " +
                    std::to_string(port) + " " + Text(user) + " " + Text(password) +
                    " callback=" + std::to_string(answer) + " " + std::to_string(reserved));
    return 1;
}

}  // extern "C"
