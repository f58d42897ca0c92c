/*
 * Winsock forms of the socket calls. StartSockets runs WSAStartup once per process, and OpenSocket
 * calls it first, so callers never start Winsock themselves. Errors stay in WSAGetLastError for
 * LastErrorWasTimeout to read. Nothing is repeated after an interruption as on POSIX, sends and
 * receives cap each call's length to what an int holds, and waits use select.
 */
#include "platform/Sockets.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace orvane::platform {

bool StartSockets()
{
    // Once per process; the matching WSACleanup is the process's end.
    static const bool started = [] {
        WSADATA data{};
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

NativeSocket OpenSocket(int family, int type, int protocol)
{
    if (!StartSockets())
        return kInvalidSocket;
    const SOCKET socket =
        WSASocketW(family, type, protocol, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    return socket == INVALID_SOCKET ? kInvalidSocket : static_cast<NativeSocket>(socket);
}

void CloseSocket(NativeSocket socket)
{
    if (socket != kInvalidSocket)
        ::closesocket(static_cast<SOCKET>(socket));
}

NativeSocket AcceptConnection(NativeSocket listener)
{
    // The connection takes the listener's properties, its not being inherited among them.
    const SOCKET socket = ::accept(static_cast<SOCKET>(listener), nullptr, nullptr);
    return socket == INVALID_SOCKET ? kInvalidSocket : static_cast<NativeSocket>(socket);
}

void ShutdownSocket(NativeSocket socket)
{
    ::shutdown(static_cast<SOCKET>(socket), SD_BOTH);
}

bool SetBlocking(NativeSocket socket, bool blocking)
{
    u_long nonBlocking = blocking ? 0 : 1;
    // FIONBIO takes nonzero for non-blocking, so the value is the opposite of `blocking`.
    return ioctlsocket(static_cast<SOCKET>(socket), FIONBIO, &nonBlocking) == 0;
}

bool SetTimeouts(NativeSocket socket, std::uint32_t milliseconds)
{
    // A DWORD of milliseconds: given a timeval, Winsock would read its seconds as milliseconds.
    const DWORD value = milliseconds;
    const char* bytes = reinterpret_cast<const char*>(&value);
    return setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_RCVTIMEO, bytes, sizeof value) == 0 &&
           setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_SNDTIMEO, bytes, sizeof value) == 0;
}

bool SetNoLinger(NativeSocket socket)
{
    // As on POSIX: linger on with a zero time makes closesocket reset the connection.
    const linger noLinger{1, 0};
    return setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&noLinger),
                      sizeof noLinger) == 0;
}

ConnectStart Connect(NativeSocket socket, const void* address, std::size_t length)
{
    if (::connect(static_cast<SOCKET>(socket), static_cast<const sockaddr*>(address), static_cast<int>(length)) == 0)
        return ConnectStart::Connected;
    const int error = WSAGetLastError();
    // A non-blocking connect reports WSAEWOULDBLOCK where POSIX gives EINPROGRESS; both count as
    // InProgress.
    return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS ? ConnectStart::InProgress : ConnectStart::Failed;
}

namespace {

// select(), not WSAPoll: WSAPoll does not report a refused connect on older Windows.
Readiness Wait(NativeSocket socket, bool forConnect, int milliseconds)
{
    fd_set readable, writable, failed;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    const SOCKET s = static_cast<SOCKET>(socket);
    FD_SET(s, &readable);
    if (forConnect) {
        FD_SET(s, &writable);
        // A failed non-blocking connect shows in the exception set, not as writable, so both sets
        // are watched.
        FD_SET(s, &failed);
    }
    // 2500 ms becomes 2 s and 500000 µs; for a negative time a null pointer is passed instead and
    // select waits without bound.
    timeval limit{milliseconds / 1000, (milliseconds % 1000) * 1000};
    // Winsock ignores select's first argument, so 0 is passed.
    const int ready = ::select(0, &readable, forConnect ? &writable : nullptr, forConnect ? &failed : nullptr,
                               milliseconds < 0 ? nullptr : &limit);
    if (ready == 0)
        return Readiness::TimedOut;
    // A mark in any of the sets counts as Ready; PendingError then tells a refused connect from a
    // finished one.
    return ready < 0 ? Readiness::Failed : Readiness::Ready;
}

}  // namespace

Readiness WaitConnected(NativeSocket socket, int milliseconds)
{
    return Wait(socket, true, milliseconds);
}

Readiness WaitReadable(NativeSocket socket, int milliseconds)
{
    return Wait(socket, false, milliseconds);
}

int PendingError(NativeSocket socket)
{
    int pending = 0;
    int length = sizeof pending;
    if (getsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&pending), &length) != 0)
        return WSAGetLastError();
    return pending;
}

long SendSome(NativeSocket socket, const void* data, std::size_t length, bool /*dontWait*/)
{
    // No MSG_NOSIGNAL (Windows has no SIGPIPE) and no MSG_DONTWAIT: the send time-out bounds the wait.
    const int chunk = length > 0x40000000 ? 0x40000000 : static_cast<int>(length);
    return ::send(static_cast<SOCKET>(socket), static_cast<const char*>(data), chunk, 0);
}

long ReceiveSome(NativeSocket socket, void* data, std::size_t length)
{
    // Same cap as SendSome: a 3 GiB buffer is filled at most 1 GiB per call.
    const int chunk = length > 0x40000000 ? 0x40000000 : static_cast<int>(length);
    return ::recv(static_cast<SOCKET>(socket), static_cast<char*>(data), chunk, 0);
}

bool LastErrorWasTimeout()
{
    const int error = WSAGetLastError();
    // WSAETIMEDOUT comes from an expired SO_RCVTIMEO or SO_SNDTIMEO, WSAEWOULDBLOCK from a
    // non-blocking socket; both count as time-outs.
    return error == WSAETIMEDOUT || error == WSAEWOULDBLOCK;
}

}  // namespace orvane::platform
