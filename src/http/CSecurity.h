#pragma once

// One TLS client session over an already connected TCP socket, for CHTTPRequest.
// The socket stays owned (and closed) by the caller; the session only reads and
// writes it. Records go through memory buffers, so the caller's receive loop sees
// every raw read and decides itself when a reply is over.
//
// Certificates: device web servers use self-signed certificates, so by default
// the server's certificate is not checked. With verifyPeer the chain is checked
// against the system's trusted authorities and the certificate must name the host.
//
// Threads: the owner thread calls Handshake, Encrypt and Decrypt. Shutdown may also
// be called from another thread (the checker does so at exit); the session state
// is guarded by a lock that is never held across a blocking socket call.

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string_view>

#include "http/ByteBuffer.h"
#include "platform/NativeSocket.h"

namespace orvane {

using platform::kInvalidSocket;
using platform::NativeSocket;

class CSecurity {
public:
    enum class DecryptStatus {
        Done,        // every whole record was decrypted and its plaintext appended
        Incomplete,  // the input ended inside a record; more bytes are needed
        Closed,      // the server ended the session (close-notify); plaintext before it was appended
        Error,       // a record could not be decrypted, or the session is gone
    };

    CSecurity();
    virtual ~CSecurity();
    CSecurity(const CSecurity&) = delete;
    CSecurity& operator=(const CSecurity&) = delete;

    // Runs the client handshake on `socket`, with `serverName` as the server name
    // indication (not sent for numeric addresses). Blocks in the socket's own
    // receive and send time-outs, and fails once `deadline` has passed after a read (a
    // server that trickles its handshake a byte at a time stays within each time-out
    // but not within this). On failure nothing of the session is kept.
    bool Handshake(NativeSocket socket, std::string_view serverName, bool verifyPeer = false,
                   std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());

    // Turns plaintext into TLS records and sets `out` to exactly those records.
    bool Encrypt(const void* plaintext, std::size_t length, ByteBuffer& out);

    // Takes raw bytes read from the socket and appends the plaintext of every
    // record they complete to `reply`. Bytes of an unfinished record are kept
    // inside the session, so the caller never has to hold them back.
    DecryptStatus Decrypt(const void* data, std::size_t length, ByteBuffer& reply);

    // Sends the close-notify alert when the session is established (without
    // waiting, errors ignored) and releases the session. Safe on a session that
    // never started, and from another thread.
    void Shutdown();

    bool Established() const;

private:
    struct Session;

    // Sends every byte or fails; returns false on a socket error.
    static bool SendAll(NativeSocket socket, const void* data, std::size_t length);

    mutable std::mutex lock_;  // guards session_
    std::unique_ptr<Session> session_;
};

}  // namespace orvane
