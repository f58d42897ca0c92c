/*
 * Implements the simulator runner and the discovery fake declared in UiTestSupport.h. The fake's
 * start and stop calls return true and count themselves, and any drain handed to a stop runs
 * inside that call. SimulatorProcess starts the ORVANE_DEVSIM program and waits for a non-empty
 * ready file. It then keeps the file's JSON as Ready and ends the process when destroyed.
 */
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
    // A stop made from a thread other than the application's is also counted in stopsElsewhere, on
    // top of its own counter.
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
// Without ORVANE_DEVSIM the path is empty, and Built reports false so tests can skip.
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
    // The result of the wait is not used; the state and open checks below decide, so a simulator
    // that exited or wrote no file fails there.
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
    // Asks the simulator to end, and kills it if it has not finished within 10 s.
    if (!process_.waitForFinished(10000))
        process_.kill();
}

}  // namespace orvane::test
