// The entry points of one setup module. The same source builds every module:
// ORVANE_SETUP_MODULE names it ("TorModel", ..., "QuenModel", "Carvell") and
// ORVANE_SETUP_NVR selects the NVR family's entry points instead of the cameras'.
//
// The application calls these on its user-interface thread, with a QApplication
// running; the open calls show the module's window modally and return when it
// closes. No exception leaves an entry point.

#include <QApplication>
#include <QWidget>

#include <cstdint>
#include <mutex>
#include <set>

#include "CDeviceSetupDlg.h"
#include "DeviceSetupBackend.h"
#include "commands/SetupModuleAbi.h"

#ifndef ORVANE_SETUP_MODULE
#error "ORVANE_SETUP_MODULE must name the module"
#endif

#if defined(_WIN32)
#define ORVANE_MODULE_EXPORT extern "C" __declspec(dllexport)
#else
#define ORVANE_MODULE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

using orvane::CDeviceSetupDlg;
using orvane::DeviceLogin;

// Sessions handed out by this module; a session is open at most once at a time.
class Sessions {
public:
    std::int32_t Create()
    {
        std::lock_guard lock(lock_);
        if (next_ <= 0)
            next_ = 1;
        const std::int32_t session = next_++;
        live_.insert(session);
        return session;
    }
    void Destroy(std::int32_t session)
    {
        std::lock_guard lock(lock_);
        live_.erase(session);
        open_.erase(session);
    }
    bool BeginOpen(std::int32_t session)
    {
        std::lock_guard lock(lock_);
        return live_.count(session) != 0 && open_.insert(session).second;
    }
    void EndOpen(std::int32_t session)
    {
        std::lock_guard lock(lock_);
        open_.erase(session);
    }

private:
    std::mutex lock_;
    std::int32_t next_ = 1;
    std::set<std::int32_t> live_;
    std::set<std::int32_t> open_;
};

Sessions& TheSessions()
{
    static Sessions sessions;
    return sessions;
}

QWidget* ParentFor(std::uintptr_t window)
{
    if (window != 0)
        if (QWidget* widget = QWidget::find(static_cast<WId>(window)))
            return widget->window();
    return QApplication::activeWindow();
}

QString Title(const std::string& address)
{
    return QStringLiteral(ORVANE_SETUP_MODULE " Setup - ") + QString::fromStdString(address);
}

// Runs the window for one device; true when the user saved a change.
bool ShowSetup(std::unique_ptr<orvane::IDeviceSetupBackend> backend, const std::string& address,
               const std::vector<std::pair<std::string, std::string>>& facts, std::uintptr_t parent)
{
    CDeviceSetupDlg dialog(std::move(backend), Title(address), facts, ParentFor(parent));
    dialog.exec();
    return dialog.Saved();
}

std::string Text(const char* text)
{
    return text != nullptr ? text : "";
}

}  // namespace

#if !ORVANE_SETUP_NVR

ORVANE_MODULE_EXPORT std::int32_t CreateDeviceSetup(void)
{
    try {
        return TheSessions().Create();
    } catch (...) {
        return 0;
    }
}

ORVANE_MODULE_EXPORT void DestroyDeviceSetup(std::int32_t session)
{
    try {
        TheSessions().Destroy(session);
    } catch (...) {
    }
}

// type 100 opens an ONVIF device by its service address (ports -1); the other types
// open a device of the maker's families by its address on port 1 (the web port);
// port 2 is its video port. Returns 1 when the window was shown.
ORVANE_MODULE_EXPORT std::int32_t OpenDeviceSetupW(std::int32_t session, std::int32_t type, std::uintptr_t parent,
                                                   const char* address, std::int32_t port1, std::int32_t port2,
                                                   const char* user, const char* password, std::int32_t useHttps,
                                                   std::int32_t, std::int32_t)
{
    try {
        if (QApplication::instance() == nullptr || address == nullptr || !TheSessions().BeginOpen(session))
            return 0;
        struct End {
            std::int32_t session;
            ~End() { TheSessions().EndOpen(session); }
        } end{session};
        std::vector<std::pair<std::string, std::string>> facts{{"Address", Text(address)}};
        if (type == orvane::setup_abi::kOnvifType) {
            ShowSetup(orvane::MakeOnvifSetupBackend(Text(address), Text(user), Text(password)), Text(address), facts,
                      parent);
            return 1;
        }
        if (port1 < 1 || port1 > 65535)
            return 0;
        if (port2 > 0 && port2 != port1)
            facts.emplace_back("Video port", std::to_string(port2));
        DeviceLogin login{Text(address), static_cast<std::uint16_t>(port1), useHttps != 0, Text(user), Text(password)};
        ShowSetup(orvane::MakeMakerSetupBackend(std::move(login), false), Text(address), facts, parent);
        return 1;
    } catch (...) {
        return 0;
    }
}

#else

// Event codes this module reports through the caller's callback.
constexpr std::int32_t kEventOpened = 1;
constexpr std::int32_t kEventClosed = 2;  // param1: 1 when a change was saved

ORVANE_MODULE_EXPORT std::int32_t RST_Create(std::int32_t)
{
    try {
        return TheSessions().Create();
    } catch (...) {
        return 0;
    }
}

ORVANE_MODULE_EXPORT void RST_Delete(std::int32_t session)
{
    try {
        TheSessions().Destroy(session);
    } catch (...) {
    }
}

// The wizard session is accepted and kept, but this module has no wizard window.
ORVANE_MODULE_EXPORT std::int32_t RST_WizCreate(std::int32_t mode)
{
    return RST_Create(mode);
}

ORVANE_MODULE_EXPORT void RST_WizDelete(std::int32_t session)
{
    RST_Delete(session);
}

// The caller names no scheme: the port is tried with HTTP, then with HTTPS.
ORVANE_MODULE_EXPORT std::int32_t RST_Open(std::int32_t session, const char* address, std::int32_t port,
                                           const char* user, const char* password, RstEventCallback callback,
                                           std::int32_t)
{
    try {
        if (QApplication::instance() == nullptr || address == nullptr || port < 1 || port > 65535 ||
            !TheSessions().BeginOpen(session))
            return 0;
        struct End {
            std::int32_t session;
            ~End() { TheSessions().EndOpen(session); }
        } end{session};
        if (callback != nullptr)
            callback(session, kEventOpened, 0, 0, address, nullptr);
        DeviceLogin login{Text(address), static_cast<std::uint16_t>(port), port == 443, Text(user), Text(password)};
        const bool saved = ShowSetup(orvane::MakeMakerSetupBackend(std::move(login), true), Text(address),
                                     {{"Address", Text(address)}, {"Port", std::to_string(port)}}, 0);
        if (callback != nullptr)
            callback(session, kEventClosed, saved ? 1 : 0, 0, nullptr, nullptr);
        return 1;
    } catch (...) {
        return 0;
    }
}

#endif
