#pragma once

// The socket calls whose form differs between POSIX and Winsock. Callers name
// addresses with the system's own structures (platform/SocketHeaders.h) and do
// everything else through these:
// - Winsock is started once per process, by the first socket opened (StartSockets);
// - sockets are not inherited by child processes, and a send to a closed peer is
//   an error, never a SIGPIPE;
// - time-outs are milliseconds (Winsock reads a DWORD where POSIX reads a timeval);
// - an interrupted call is repeated here, never seen by the caller.
//
// Threads: any thread; each socket one thread at a time, except ShutdownSocket,
// which may wake another thread's blocked call.

#include <cstddef>
#include <cstdint>

#include "platform/NativeSocket.h"

namespace orvane::platform {

// True once the system's sockets can be used (always on POSIX).
bool StartSockets();

NativeSocket OpenSocket(int family, int type, int protocol);
void CloseSocket(NativeSocket socket);
// A connection waiting on a listening socket, not inherited either; kInvalidSocket when none.
NativeSocket AcceptConnection(NativeSocket listener);
// Ends both directions, waking any call blocked on the socket.
void ShutdownSocket(NativeSocket socket);

bool SetBlocking(NativeSocket socket, bool blocking);
// The time-out of each blocking send and receive; 0: none.
bool SetTimeouts(NativeSocket socket, std::uint32_t milliseconds);
// Closing then resets the connection at once instead of lingering.
bool SetNoLinger(NativeSocket socket);

enum class ConnectStart { Connected, InProgress, Failed };
// Connects; a non-blocking socket may answer InProgress (then WaitWritable and PendingError).
ConnectStart Connect(NativeSocket socket, const void* address, std::size_t length);

enum class Readiness { Ready, TimedOut, Failed };
// Waits up to `milliseconds` (negative: no bound) for a connect to finish, whether
// it succeeded or not.
Readiness WaitConnected(NativeSocket socket, int milliseconds);
Readiness WaitReadable(NativeSocket socket, int milliseconds);
// The error a non-blocking connect ended with; 0 when it connected.
int PendingError(NativeSocket socket);

// Bytes sent or received; -1 on an error (LastErrorWasTimeout says which), 0 from
// ReceiveSome when the peer closed. `dontWait` sends only what fits at once.
long SendSome(NativeSocket socket, const void* data, std::size_t length, bool dontWait = false);
long ReceiveSome(NativeSocket socket, void* data, std::size_t length);
// Whether the last failed call of this thread ran out of time (or would have blocked).
bool LastErrorWasTimeout();

}  // namespace orvane::platform
