#pragma once

// What the process knows of itself: its id, the processor time it has used and
// the most memory it has held.
//
// Threads: any thread.

namespace orvane::platform {

long ProcessId();
// User and system time together.
double ProcessCpuSeconds();
// The peak resident set (the peak working set on Windows), in kilobytes.
long PeakResidentKilobytes();

}  // namespace orvane::platform
