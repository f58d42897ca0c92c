/*
 * Keeps one running copy per name and folder with a lock file plus a local socket named beside it.
 * The first copy takes the lock with Acquire, then calls Listen to accept activation requests; a
 * later copy whose Acquire reports AnotherCopyRuns calls ActivateRunning, which sends the fixed
 * request. Listen deletes a leftover socket file, which is only right once Acquire has succeeded.
 * The destructor closes the server and releases the lock.
 */
#include "ui/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace orvane {

namespace {
// The whole request, newline included; sizeof minus one leaves out the terminating zero byte when
// sending and matching.
constexpr char kActivate[] = "activate\n";
}  // namespace

SingleInstance::SingleInstance(const QString& name, const QString& lockFolder, QObject* parent)
    : QObject(parent), serverName_(QDir(lockFolder).filePath(name + QStringLiteral(".socket"))),
      lock_(QDir(lockFolder).filePath(name + QStringLiteral(".lock"))),
      lockPath_(QDir(lockFolder).filePath(name + QStringLiteral(".lock")))
{
    lock_.setStaleLockTime(0);  // only a lock whose process is gone is stale
}

SingleInstance::~SingleInstance()
{
    if (server_ != nullptr)
        server_->close();
    lock_.unlock();
}

QString SingleInstance::DefaultName()
{
    // USER is tried first, then USERNAME; with USER set to x the name is "Orvane-x", and with
    // neither set all such users share "Orvane".
    const QString user = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
    return user.isEmpty() ? QStringLiteral("Orvane") : QStringLiteral("Orvane-") + user;
}

QString SingleInstance::DefaultLockFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // RuntimeLocation can come back empty, and the temporary folder then holds both lock and
    // socket.
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

SingleInstance::LockResult SingleInstance::Acquire(QString* problem)
{
    // A timeout of 0 makes one attempt and never waits for the other copy to let go.
    if (lock_.tryLock(0))
        return LockResult::Acquired;
    // Only this error means a live process holds the lock; any other error is reported as Failed.
    if (lock_.error() == QLockFile::LockFailedError)
        return LockResult::AnotherCopyRuns;
    if (problem != nullptr) {
        const QString reason = lock_.error() == QLockFile::PermissionError
                                   ? QStringLiteral("the folder cannot be written to")
                                   : QStringLiteral("the file cannot be made there");
        *problem = QStringLiteral("Orvane cannot start: the lock file that keeps a second copy from running "
                                  "could not be taken (%1: %2).")
                       .arg(reason, lockPath_);
    }
    return LockResult::Failed;
}

bool SingleInstance::ActivateRunning(int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(serverName_);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kActivate, sizeof(kActivate) - 1);
    // True means the bytes were written within the timeout, not that the running copy acted on
    // them.
    const bool sent = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return sent;
}

bool SingleInstance::Listen(std::function<void()> activate)
{
    activate_ = std::move(activate);
    server_ = new QLocalServer(this);
    // The socket accepts connections only from the same user.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // The lock is ours, so a socket file left under this name is a dead copy's.
    QLocalServer::removeServer(serverName_);
    if (!server_->listen(serverName_))
        return false;
    connect(server_, &QLocalServer::newConnection, this, [this] {
        // One newConnection signal can stand for several waiting clients, so all of them are taken
        // here.
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // Only the one fixed request is understood; anything else is dropped.
                if (socket->readAll().startsWith(QByteArray(kActivate, sizeof(kActivate) - 1)) && activate_)
                    activate_();
                socket->disconnectFromServer();
            });
            // Each socket deletes itself once disconnected, whether this side hung up after a
            // request or the client left first.
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    return true;
}

}  // namespace orvane
