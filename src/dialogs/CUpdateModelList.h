#pragma once

// "Update Model List": replaces the installed model list ("ModelList.xml" in the
// per-user data folder, the file the next start loads) from the update server
// ("Network") or from a file the user picks ("File"). The catalogs already loaded
// keep what they read.
//
// The network update goes through four progress steps ("Try connect to update
// server.", "Try load update file.", "Try update model list.", "Updating
// completed.") with a pause after each. Whatever the source, the new list must be
// well-formed XML whose root element is "MorvexModel" (any prefix), and it
// replaces the installed file through a temporary file, so a failed update leaves
// the old list as it was.
//
// The update server is the setting ModelListUpdateServer, which the caller passes in:
// "http://host[:port]" or "https://host[:port]" (the server's certificate is then
// verified); a path in it goes before "/liveupdate/ModelList/ModelList.xml". It is
// empty until the user sets one; the network update then says so and changes nothing.
//
// Threads: user-interface thread only. The download runs on a helper thread while
// the dialog keeps painting; user input waits until the update has ended.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace orvane {

class CTextProgressCtrl;

namespace settings_keys {
inline constexpr std::string_view ModelListUpdateServer = "ModelList/UpdateServer";
}  // namespace settings_keys

inline constexpr const char* kNoUpdateServer = "No update server is set; choose one in Settings or update from a file.";
inline constexpr const char* kModelListServerPath = "/liveupdate/ModelList/ModelList.xml";
inline constexpr const char* kModelListRootElement = "MorvexModel";

struct ModelListUpdateOptions {
    // The per-user data folder; the update runs only where it exists. Empty: UserDataFolder().
    std::filesystem::path dataFolder;
    // The update server's address (the setting ModelListUpdateServer); empty: none is set.
    std::string server;
    std::chrono::milliseconds stepPause{1000};
    // Time-out of each network wait; 0: the HTTP client's default.
    std::uint32_t timeoutMs = 0;
    // Where messages go. Empty: a message box with the application's title.
    std::function<void(const std::string&)> showMessage;
};

class CUpdateModelList final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 202;
    static constexpr int kNetworkId = 1011;
    static constexpr int kFileId = 1012;
    static constexpr int kProgressId = 1013;
    static constexpr int kPathId = 1014;
    static constexpr int kFindId = 1015;
    static constexpr int kUpdateId = 1016;

    explicit CUpdateModelList(QWidget* parent = nullptr, ModelListUpdateOptions options = {});
    ~CUpdateModelList() override;

    // The installed model list the update replaces.
    const std::filesystem::path& TargetFile() const { return target_; }

    // "Update": runs the chosen update to its end.
    void OnUpdate();

    QRadioButton* NetworkButton() const { return network_; }
    QRadioButton* FileButton() const { return file_; }
    CTextProgressCtrl* Progress() const { return progress_; }
    QLineEdit* PathEdit() const { return path_; }
    QPushButton* FindButton() const { return find_; }
    QPushButton* UpdateButton() const { return update_; }

private:
    void ShowSource();
    void OnFind();
    void RunNetworkUpdate();
    void RunFileUpdate();
    void Step(const char* text, int position);
    void Pause(std::chrono::milliseconds duration);
    void Message(const std::string& text);
    std::string ServerAddress() const;

    ModelListUpdateOptions options_;
    std::filesystem::path dataFolder_;
    std::filesystem::path target_;
    QRadioButton* network_;
    QRadioButton* file_;
    CTextProgressCtrl* progress_;
    QLineEdit* path_;
    QPushButton* find_;
    QPushButton* update_;
};

}  // namespace orvane
