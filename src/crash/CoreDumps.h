#pragma once

// Keeps the system from writing a core dump of this process. A core dump holds the
// whole memory, and with it every password the program was given (site logins,
// remembered logins, the one typed into a login dialog); our own crash dump
// (MiniDumper) holds none and is unaffected.
//
// Two locks, because either alone leaves a way through:
// - the core size limit goes to 0, soft and hard, so no file is written for the
//   "core" patterns of the kernel, and helpers such as systemd-coredump, which honour
//   the limit, store nothing;
// - the process is marked not dumpable, which the kernel checks before it starts any
//   core helper at all (a piped pattern otherwise ignores the size limit). This also
//   keeps other processes of the same user from attaching a debugger or reading the
//   process's memory; a debugger that starts the program still works, and the process
//   reads its own /proc entries as before (the crash dump's module list).
//
// Threads: call once at start-up, before other threads start.

namespace orvane {

// True when both locks are in place (on systems without core dumps: true).
bool TurnOffCoreDumps();

}  // namespace orvane
