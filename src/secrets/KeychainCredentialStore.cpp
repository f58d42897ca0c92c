/*
 * Keeps secrets in the system store through QtKeychain jobs, with a MemoryCredentialStore beside
 * it. Each operation builds a job on the stack and hands it to RunJob, which runs a local event
 * loop until the job's finished signal or the timeout. The constructor decides available_ once, by
 * probing with a read. A later refused write clears it, and from then on every call goes to
 * memory_ alone.
 */
#include "secrets/KeychainCredentialStore.h"

#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace orvane {

namespace {

// The key read at construction only to see whether the store answers.
constexpr const char* kProbeKey = "site-logins";

// The defaults describe a job that never finished, so a timeout reads as a failure.
struct JobOutcome {
    QKeychain::Error error = QKeychain::OtherError;
    QString message;
    QString text;
    bool finished = false;
};

// Runs `job` to its end (or until `timeout`) in a local event loop.
JobOutcome RunJob(QKeychain::Job& job, std::chrono::milliseconds timeout)
{
    JobOutcome outcome;
    QEventLoop loop;
    // Connected before start(), so a job that finishes at once is not missed; text is filled only
    // for read jobs.
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* done) {
        outcome.finished = true;
        outcome.error = done->error();
        outcome.message = done->errorString();
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done))
            outcome.text = read->textData();
        loop.quit();
    });
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    // Callers own the job on their stack, so it must not delete itself when it finishes. With no
    // insecure fallback, QtKeychain cannot put the secret anywhere else.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.start();
    // The loop runs only if start() has not already finished the job. A quit issued before exec()
    // would not stop the loop, and the call would then wait out the full timeout.
    if (!outcome.finished)
        loop.exec();
    if (!outcome.finished)
        outcome.message = QStringLiteral("the secret store did not answer");
    return outcome;
}

}  // namespace

bool SessionBusNamed()
{
#if defined(__linux__) || defined(__FreeBSD__) || defined(__OpenBSD__) || defined(__NetBSD__)
    // Only the presence of DBUS_SESSION_BUS_ADDRESS is checked; an empty value counts as absent.
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
#else
    return true;
#endif
}

KeychainCredentialStore::KeychainCredentialStore(QString service, std::chrono::milliseconds timeout)
    : service_(std::move(service)), timeout_(timeout)
{
    if (!SessionBusNamed()) {
        problem_ = QStringLiteral("no session bus");
        return;
    }
    // A read tells whether the store answers at all: "not found" is an answer.
    QKeychain::ReadPasswordJob job(service_);
    job.setKey(QString::fromLatin1(kProbeKey));
    const JobOutcome outcome = RunJob(job, timeout_);
    // EntryNotFound is an answer too, so a store that lacks the probe key still counts as
    // available.
    available_ = outcome.finished && (outcome.error == QKeychain::NoError || outcome.error == QKeychain::EntryNotFound);
    if (!available_)
        problem_ = outcome.message.isEmpty() ? QStringLiteral("no secret store") : outcome.message;
}

std::optional<std::string> KeychainCredentialStore::Read(const std::string& key)
{
    if (!available_)
        return memory_.Read(key);
    QKeychain::ReadPasswordJob job(service_);
    job.setKey(QString::fromStdString(key));
    const JobOutcome outcome = RunJob(job, timeout_);
    // A failed or timed-out read, a missing key included, falls back to the copy that Write left
    // in memory.
    if (!outcome.finished || outcome.error != QKeychain::NoError)
        return memory_.Read(key);
    return outcome.text.toStdString();
}

bool KeychainCredentialStore::Write(const std::string& key, const std::string& secret)
{
    // The memory copy answers reads if the store stops answering later.
    memory_.Write(key, secret);
    if (!available_)
        return true;
    QKeychain::WritePasswordJob job(service_);
    job.setKey(QString::fromStdString(key));
    job.setTextData(QString::fromStdString(secret));
    const JobOutcome outcome = RunJob(job, timeout_);
    if (outcome.finished && outcome.error == QKeychain::NoError)
        return true;
    // A locked keyring, or one missing its collection: this secret and every later one
    // live in memory only, and the caller is told so.
    available_ = false;
    problem_ = outcome.message.isEmpty() ? QStringLiteral("the secret store refused the secret") : outcome.message;
    return false;
}

bool KeychainCredentialStore::Remove(const std::string& key)
{
    memory_.Remove(key);
    if (!available_)
        return true;
    QKeychain::DeletePasswordJob job(service_);
    job.setKey(QString::fromStdString(key));
    const JobOutcome outcome = RunJob(job, timeout_);
    // As with the probe, a key that is already absent counts as removed.
    return outcome.finished && (outcome.error == QKeychain::NoError || outcome.error == QKeychain::EntryNotFound);
}

}  // namespace orvane
