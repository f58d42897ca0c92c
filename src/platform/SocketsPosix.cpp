/*
 * POSIX forms of the socket calls. Descriptors are made close-on-exec, sends carry MSG_NOSIGNAL so
 * a closed peer gives EPIPE instead of a signal, and calls a signal can interrupt are repeated
 * while errno is EINTR. Waits use poll on one descriptor. Errors stay in errno for
 * LastErrorWasTimeout, so it must be asked before any other call that may set errno.
 */
#include "platform/Sockets.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

namespace orvane::platform {

bool StartSockets()
{
    return true;
}

NativeSocket OpenSocket(int family, int type, int protocol)
{
    // ORing SOCK_CLOEXEC into the type makes the descriptor close-on-exec in the same call, with
    // no moment a child could inherit it.
    const int fd = ::socket(family, type | SOCK_CLOEXEC, protocol);
    return fd < 0 ? kInvalidSocket : fd;
}

void CloseSocket(NativeSocket socket)
{
    if (socket != kInvalidSocket)
        ::close(socket);
}

NativeSocket AcceptConnection(NativeSocket listener)
{
    for (;;) {
        // accept4 sets close-on-exec on the new descriptor the same way; the null address pointers
        // mean the peer's address is not asked for.
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0 || errno != EINTR)
            return fd < 0 ? kInvalidSocket : fd;
    }
}

void ShutdownSocket(NativeSocket socket)
{
    ::shutdown(socket, SHUT_RDWR);
}

bool SetBlocking(NativeSocket socket, bool blocking)
{
    const int flags = fcntl(socket, F_GETFL, 0);
    // The existing status flags are read first, so only O_NONBLOCK changes.
    if (flags < 0)
        return false;
    return fcntl(socket, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK)) == 0;
}

bool SetTimeouts(NativeSocket socket, std::uint32_t milliseconds)
{
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(milliseconds / 1000);
    // 1500 ms becomes 1 s and 500000 µs.
    tv.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
    // Receive is set first; when it fails the send time-out is not tried.
    return setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0 &&
           setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0;
}

bool SetNoLinger(NativeSocket socket)
{
    // Linger on with a zero time: close drops unsent data and sends a reset.
    const linger noLinger{1, 0};
    return setsockopt(socket, SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger) == 0;
}

ConnectStart Connect(NativeSocket socket, const void* address, std::size_t length)
{
    for (;;) {
        if (::connect(socket, static_cast<const sockaddr*>(address), static_cast<socklen_t>(length)) == 0)
            return ConnectStart::Connected;
        if (errno == EINPROGRESS)
            return ConnectStart::InProgress;
        if (errno != EINTR)
            return ConnectStart::Failed;
    }
}

namespace {

Readiness Wait(NativeSocket socket, short events, int milliseconds)
{
    pollfd waiter{socket, events, 0};
    int ready;
    do {
        // Any negative time becomes -1, which makes poll wait without bound.
        ready = ::poll(&waiter, 1, milliseconds < 0 ? -1 : milliseconds);
    } while (ready < 0 && errno == EINTR);
    if (ready == 0)
        return Readiness::TimedOut;
    // poll counts ready descriptors, not events: an error or hang-up also makes the socket Ready,
    // and the next call tells which.
    return ready < 0 ? Readiness::Failed : Readiness::Ready;
}

}  // namespace

Readiness WaitConnected(NativeSocket socket, int milliseconds)
{
    // POLLOUT signals that the connect finished; POLLIN is asked for as well.
    return Wait(socket, POLLIN | POLLOUT, milliseconds);
}

Readiness WaitReadable(NativeSocket socket, int milliseconds)
{
    return Wait(socket, POLLIN, milliseconds);
}

int PendingError(NativeSocket socket)
{
    int pending = 0;
    socklen_t length = sizeof pending;
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &pending, &length) != 0)
        return errno != 0 ? errno : -1;
    return pending;
}

long SendSome(NativeSocket socket, const void* data, std::size_t length, bool dontWait)
{
    // MSG_DONTWAIT makes this one send non-blocking whatever the socket's mode.
    const int flags = MSG_NOSIGNAL | (dontWait ? MSG_DONTWAIT : 0);
    for (;;) {
        const ssize_t sent = ::send(socket, data, length, flags);
        if (sent >= 0 || errno != EINTR)
            return static_cast<long>(sent);
    }
}

long ReceiveSome(NativeSocket socket, void* data, std::size_t length)
{
    for (;;) {
        const ssize_t received = ::recv(socket, data, length, 0);
        if (received >= 0 || errno != EINTR)
            return static_cast<long>(received);
    }
}

bool LastErrorWasTimeout()
{
    // A blocking socket whose SO_RCVTIMEO or SO_SNDTIMEO expires also sets EAGAIN, so time-outs
    // and would-block read the same.
    return errno == EAGAIN || errno == EWOULDBLOCK;
}

}  // namespace orvane::platform
