#include "http/CSecurity.h"

#include <array>
#include <climits>
#include <string>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "platform/SocketHeaders.h"
#include "platform/Sockets.h"

namespace orvane {

namespace {

// Shared by every device session: no certificate check, the system's protocol
// defaults. Made once and kept for the life of the process; SSL_CTX is safe to
// share between threads once set up.
SSL_CTX* DeviceContext()
{
    static SSL_CTX* const context = [] {
        SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
        if (ctx != nullptr)
            SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
        return ctx;
    }();
    return context;
}

// A fresh context that checks the chain against the system's trusted authorities.
// Made per session: verified sessions are rare (the model list server), and a fresh
// context picks up the current trust store.
SSL_CTX* NewVerifyingContext()
{
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (ctx == nullptr)
        return nullptr;
    if (SSL_CTX_set_default_verify_paths(ctx) != 1) {
        SSL_CTX_free(ctx);
        return nullptr;
    }
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    return ctx;
}

bool IsNumericAddress(const std::string& host)
{
    unsigned char address[sizeof(struct in6_addr)];
    return inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// Moves every byte the session wants to send out of its write buffer.
void TakeOutput(BIO* wbio, std::string& out)
{
    char chunk[4096];
    int n;
    while ((n = BIO_read(wbio, chunk, sizeof chunk)) > 0)
        out.append(chunk, static_cast<std::size_t>(n));
}

}  // namespace

struct CSecurity::Session {
    SSL* ssl = nullptr;
    BIO* rbio = nullptr;  // owned by ssl
    BIO* wbio = nullptr;  // owned by ssl
    NativeSocket socket = kInvalidSocket;
    bool established = false;
    bool failed = false;  // after a fatal error no close-notify may be sent
    std::array<unsigned char, 16384> plaintext{};

    ~Session()
    {
        if (ssl != nullptr)
            SSL_free(ssl);
    }
};

CSecurity::CSecurity() = default;

CSecurity::~CSecurity()
{
    Shutdown();
}

bool CSecurity::SendAll(NativeSocket socket, const void* data, std::size_t length)
{
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        const long n = platform::SendSome(socket, p, length);
        if (n <= 0)
            return false;
        p += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

bool CSecurity::Handshake(NativeSocket socket, std::string_view serverName, bool verifyPeer,
                          std::chrono::steady_clock::time_point deadline)
{
    Shutdown();

    auto session = std::make_unique<Session>();
    session->socket = socket;
    SSL_CTX* ctx = verifyPeer ? NewVerifyingContext() : DeviceContext();
    if (ctx == nullptr)
        return false;
    session->ssl = SSL_new(ctx);
    if (verifyPeer)
        SSL_CTX_free(ctx);  // the session holds its own reference
    if (session->ssl == nullptr)
        return false;
    session->rbio = BIO_new(BIO_s_mem());
    session->wbio = BIO_new(BIO_s_mem());
    if (session->rbio == nullptr || session->wbio == nullptr) {
        BIO_free(session->rbio);
        BIO_free(session->wbio);
        return false;
    }
    SSL_set_bio(session->ssl, session->rbio, session->wbio);
    SSL_set_connect_state(session->ssl);

    const std::string host(serverName);
    const bool numeric = IsNumericAddress(host);
    if (!host.empty() && !numeric && SSL_set_tlsext_host_name(session->ssl, host.c_str()) != 1)
        return false;
    if (verifyPeer) {
        X509_VERIFY_PARAM* param = SSL_get0_param(session->ssl);
        const int named = numeric ? X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str())
                                  : X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size());
        if (host.empty() || named != 1)
            return false;
    }

    {
        std::lock_guard lock(lock_);
        session_ = std::move(session);
    }

    std::array<char, 16384> input;
    for (;;) {
        std::string output;
        int result = 0;
        int error = SSL_ERROR_NONE;
        {
            std::lock_guard lock(lock_);
            if (!session_)
                return false;  // shut down from another thread
            ERR_clear_error();
            result = SSL_do_handshake(session_->ssl);
            error = SSL_get_error(session_->ssl, result);
            TakeOutput(session_->wbio, output);
            if (result == 1) {
                session_->established = true;
            } else if (error != SSL_ERROR_WANT_READ) {
                session_.reset();
            }
        }
        // Whatever the handshake produced goes out, a failure's alert included.
        if (!output.empty() && !SendAll(socket, output.data(), output.size())) {
            std::lock_guard lock(lock_);
            session_.reset();
            return false;
        }
        if (result == 1)
            return true;
        if (error != SSL_ERROR_WANT_READ)
            return false;

        const long n = platform::ReceiveSome(socket, input.data(), input.size());
        std::lock_guard lock(lock_);
        if (!session_)
            return false;
        if (n <= 0 || BIO_write(session_->rbio, input.data(), static_cast<int>(n)) != n ||
            std::chrono::steady_clock::now() > deadline) {
            session_.reset();
            return false;
        }
    }
}

bool CSecurity::Encrypt(const void* plaintext, std::size_t length, ByteBuffer& out)
{
    std::string records;
    {
        std::lock_guard lock(lock_);
        if (!session_ || !session_->established || session_->failed)
            return false;
        ERR_clear_error();
        std::size_t written = 0;
        // Partial writes are off, so one call turns all of it into records.
        if (length > 0 && SSL_write_ex(session_->ssl, plaintext, length, &written) != 1) {
            session_->failed = true;
            return false;
        }
        TakeOutput(session_->wbio, records);
    }
    if (records.size() > UINT32_MAX)
        return false;
    return out.Assign(records.data(), static_cast<std::uint32_t>(records.size()));
}

CSecurity::DecryptStatus CSecurity::Decrypt(const void* data, std::size_t length, ByteBuffer& reply)
{
    if (length > INT_MAX)
        return DecryptStatus::Error;
    std::string output;
    NativeSocket socket = kInvalidSocket;
    DecryptStatus status = DecryptStatus::Done;
    {
        std::lock_guard lock(lock_);
        if (!session_ || !session_->established || session_->failed)
            return DecryptStatus::Error;
        Session& s = *session_;
        socket = s.socket;
        if (length > 0 && BIO_write(s.rbio, data, static_cast<int>(length)) != static_cast<int>(length)) {
            return DecryptStatus::Error;
        }
        for (;;) {
            ERR_clear_error();
            std::size_t n = 0;
            if (SSL_read_ex(s.ssl, s.plaintext.data(), s.plaintext.size(), &n) == 1) {
                if (!reply.Append(s.plaintext.data(), static_cast<std::uint32_t>(n))) {
                    status = DecryptStatus::Error;
                    break;
                }
                continue;
            }
            const int error = SSL_get_error(s.ssl, 0);
            if (error == SSL_ERROR_WANT_READ) {
                // A record begun but not finished stays buffered in the session.
                status = SSL_has_pending(s.ssl) || BIO_ctrl_pending(s.rbio) > 0 ? DecryptStatus::Incomplete
                                                                                : DecryptStatus::Done;
            } else if (error == SSL_ERROR_ZERO_RETURN) {
                status = DecryptStatus::Closed;
            } else {
                s.failed = true;
                status = DecryptStatus::Error;
            }
            break;
        }
        // Key updates or renegotiation may need an answer.
        TakeOutput(s.wbio, output);
    }
    if (!output.empty() && status != DecryptStatus::Error && !SendAll(socket, output.data(), output.size())) {
        return DecryptStatus::Error;
    }
    return status;
}

void CSecurity::Shutdown()
{
    std::unique_ptr<Session> old;
    {
        std::lock_guard lock(lock_);
        if (session_ && session_->established && !session_->failed) {
            ERR_clear_error();
            SSL_shutdown(session_->ssl);
            std::string alert;
            TakeOutput(session_->wbio, alert);
            // Sent under the lock so the owner cannot close the socket meanwhile; the
            // send never waits, and a full or broken connection just loses the alert.
            if (!alert.empty()) {
                (void)platform::SendSome(session_->socket, alert.data(), alert.size(), true);
            }
        }
        old = std::move(session_);
    }
    ERR_clear_error();
}

bool CSecurity::Established() const
{
    std::lock_guard lock(lock_);
    return session_ && session_->established;
}

}  // namespace orvane
