/*
 * Sets the core size limit to zero and, on Linux, clears the dumpable flag, reporting whether both
 * succeeded.
 */
#include "crash/CoreDumps.h"

#if defined(__linux__)
#include <sys/prctl.h>
#endif
#if defined(__unix__) || defined(__APPLE__)
#include <sys/resource.h>
#endif

namespace orvane {

bool TurnOffCoreDumps()
{
    bool done = true;
#if defined(__unix__) || defined(__APPLE__)
    // Zero-initialised, so the soft and hard limits are both 0.
    struct rlimit none {};
    done = ::setrlimit(RLIMIT_CORE, &none) == 0;
#endif
#if defined(__linux__)
    // prctl is called before `done` is tested, so it runs even when setrlimit failed.
    done = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && done;
#endif
    return done;
}

}  // namespace orvane
