#pragma once

// Makes sure only one copy of the application runs per user. The first copy holds
// a lock file and listens on a local socket; a second copy finds the lock taken,
// asks the first one (through the socket) to bring its window to the front, and
// ends without a window. A lock left by a crashed copy is recognised as stale and
// taken over. A lock that cannot be taken for any other reason (no right to the
// folder, no runtime folder) is no second copy: the caller says so and starts nothing.
//
// Threads: user-interface thread only.

#include <functional>
#include <memory>

#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalServer;

namespace orvane {

class SingleInstance final : public QObject {
    Q_OBJECT
public:
    // `name` keys both the lock file and the local socket, which both live in
    // `lockFolder`, so a copy run with another folder (a demo) is a separate one.
    SingleInstance(const QString& name, const QString& lockFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class LockResult { Acquired, AnotherCopyRuns, Failed };
    // Takes the lock; with Failed, `problem` (may be null) says why, in words for the user.
    LockResult Acquire(QString* problem = nullptr);
    // True when this copy is the one that runs.
    bool TryAcquire() { return Acquire() == LockResult::Acquired; }
    // From a second copy: asks the running one to show itself; true when it answered.
    bool ActivateRunning(int timeoutMs = 2000) const;
    // From the running copy: `activate` runs whenever a second copy asks.
    bool Listen(std::function<void()> activate);

    // The default per-user name and lock folder.
    static QString DefaultName();
    static QString DefaultLockFolder();

private:
    QString serverName_;
    QLockFile lock_;
    QString lockPath_;
    QLocalServer* server_ = nullptr;
    std::function<void()> activate_;
};

}  // namespace orvane
