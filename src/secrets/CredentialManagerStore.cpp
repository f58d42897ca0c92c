/*
 * Keeps secrets in the Windows Credential Manager as generic credentials targeted
 * "<service>/<key>", with an in-process MemoryCredentialStore as fallback. Every method takes
 * lock_, and available_ and problem_ change together under it. Once a Write fails, available_
 * stays false, so every later Read, Write and Remove goes to memory only.
 */
#include "secrets/CredentialManagerStore.h"

#include <windows.h>
#include <wincred.h>

#include <memory>
#include <vector>

#include "platform/Text.h"

namespace orvane {

namespace {

std::string ErrorText(const char* what, DWORD error)
{
    return std::string(what) + " (Windows error " + std::to_string(error) + ")";
}

}  // namespace

CredentialManagerStore::CredentialManagerStore(std::string service) : service_(std::move(service)) {}

bool CredentialManagerStore::Persistent() const
{
    std::lock_guard guard(lock_);
    return available_;
}

std::string CredentialManagerStore::Problem() const
{
    std::lock_guard guard(lock_);
    return problem_;
}

std::optional<std::string> CredentialManagerStore::Read(const std::string& key)
{
    std::lock_guard guard(lock_);
    // While the Credential Manager is in use, a miss there returns nothing; memory_ is consulted
    // only after the store has been given up.
    if (!available_)
        return memory_.Read(key);
    const std::wstring target = platform::WideFromUtf8(service_ + "/" + key);
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential))
        return std::nullopt;
    // The blob is copied byte for byte, then zeroed in the system's buffer before CredFree, so the
    // secret does not linger in freed memory.
    std::string secret(reinterpret_cast<const char*>(credential->CredentialBlob), credential->CredentialBlobSize);
    SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
    CredFree(credential);
    return secret;
}

bool CredentialManagerStore::Write(const std::string& key, const std::string& secret)
{
    std::lock_guard guard(lock_);
    if (!available_)
        return memory_.Write(key, secret);
    // An oversized secret turns the whole store to memory, just as a refused write does.
    if (secret.size() > CRED_MAX_CREDENTIAL_BLOB_SIZE) {
        // 2560 bytes at most in one credential; memory is the only place left.
        available_ = false;
        problem_ = "the secret is larger than the Credential Manager keeps";
        memory_.Write(key, secret);
        return false;
    }
    std::wstring target = platform::WideFromUtf8(service_ + "/" + key);
    std::wstring user = platform::WideFromUtf8(service_);
    std::vector<BYTE> blob(secret.begin(), secret.end());
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.UserName = user.data();
    credential.CredentialBlobSize = static_cast<DWORD>(blob.size());
    credential.CredentialBlob = blob.data();
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    const bool written = CredWriteW(&credential, 0) != FALSE;
    // The error is read straight after CredWriteW, before any other call can replace the thread's
    // last error. The copy of the secret in blob is then wiped whether or not the write succeeded.
    const DWORD error = written ? 0 : GetLastError();
    SecureZeroMemory(blob.data(), blob.size());
    if (written)
        return true;
    available_ = false;
    problem_ = ErrorText("the Credential Manager refused to store a password", error);
    memory_.Write(key, secret);
    return false;
}

bool CredentialManagerStore::Remove(const std::string& key)
{
    std::lock_guard guard(lock_);
    // memory_ is cleared first in every case, because a key may have been kept there before the
    // store was given up.
    memory_.Remove(key);
    if (!available_)
        return true;
    const std::wstring target = platform::WideFromUtf8(service_ + "/" + key);
    // A credential that was never there counts as removed, so deleting the same key twice returns
    // true both times.
    return CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0) != FALSE || GetLastError() == ERROR_NOT_FOUND;
}

}  // namespace orvane
