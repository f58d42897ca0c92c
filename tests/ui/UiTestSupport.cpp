#include "UiTestSupport.h"

#include <memory>
#include <random>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QThread>

namespace orvane::test {

namespace {

// One application object for the whole run, on the offscreen platform unless the
// environment asks for another.
class QtEnvironment final : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[16] = "orvane_ui_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeout.count())
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

void ProcessEvents()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

DeviceCommonInfo MakeDevice(int n, const std::string& model, const std::string& type, DeviceStatus status)
{
    DeviceCommonInfo device;
    char mac[32];
    std::snprintf(mac, sizeof(mac), "02:A7:F1:00:%02X:%02X", (n >> 8) & 0xFF, n & 0xFF);
    device.SetMAC(mac);
    device.ModelName = model;
    device.CustomerModelName = model;
    device.ModelType = type;
    device.CameraType = "Box";
    device.HostName = "cam-" + std::to_string(n);
    device.Addresses[DeviceCommonInfo::IP] = "10.0." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1);
    device.ActiveIPIndex = DeviceCommonInfo::IP;
    device.FirmwareVersion = "2.1." + std::to_string(n);
    device.HTTPPort = 80;
    device.HTTPSupport = 1;
    device.CheckStatus = status;
    return device;
}

TempFolder::TempFolder()
{
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() / ("orvane-ui-test-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder()
{
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}

bool FakeDiscovery::StartSearch(std::uint32_t kind)
{
    starts.push_back(kind);
    if (onStart)
        onStart(kind);
    return true;
}

bool FakeDiscovery::StopSearch(const Drain& drain)
{
    ++stops;
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        ++stopsElsewhere;
    if (drain) {
        ++drainsGiven;
        drain();
    }
    return true;
}

bool FakeDiscovery::StopChecking(const Drain& drain)
{
    ++checkerStops;
    if (QThread::currentThread() != QCoreApplication::instance()->thread())
        ++stopsElsewhere;
    if (drain) {
        ++drainsGiven;
        drain();
    }
    return true;
}

#ifdef ORVANE_DEVSIM
static constexpr const char* kDevsim = ORVANE_DEVSIM;
#else
static constexpr const char* kDevsim = "";
#endif

bool SimulatorProcess::Built()
{
    return !std::string_view(kDevsim).empty();
}

bool SimulatorProcess::Start(const QStringList& arguments, const TempFolder& folder, std::string& error)
{
    const QString ready = QString::fromStdString((folder.Path() / "ready.json").string());
    process_.setProgram(QString::fromLatin1(kDevsim));
    process_.setArguments(arguments + QStringList{"--ready-file", ready, "--quiet"});
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
    if (!process_.waitForStarted(10000)) {
        error = "the simulator did not start";
        return false;
    }
    WaitUntil([&] { return QFile(ready).size() > 0 || process_.state() == QProcess::NotRunning; }, 60s);
    QFile file(ready);
    if (process_.state() != QProcess::Running || !file.open(QIODevice::ReadOnly)) {
        error = "the simulator did not get ready";
        return false;
    }
    ready_ = QJsonDocument::fromJson(file.readAll()).object();
    return true;
}

SimulatorProcess::~SimulatorProcess()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    if (!process_.waitForFinished(10000))
        process_.kill();
}

}  // namespace orvane::test
