#pragma once

// Names the calling thread for debuggers and process lists (at most 15 characters
// are kept on Linux). Nothing happens where the system cannot name threads.

namespace orvane::platform {

void NameThisThread(const char* name);

}  // namespace orvane::platform
