/*
 * Calendar conversion and thread naming for POSIX systems: the reentrant gmtime_r and localtime_r
 * fill the caller's fields, and each system has its own thread-naming call.
 */
#include <pthread.h>

#include "platform/CalendarTime.h"
#include "platform/ThreadName.h"

namespace orvane::platform {

bool UtcFields(std::time_t moment, std::tm& fields)
{
    return gmtime_r(&moment, &fields) != nullptr;
}

bool LocalFields(std::time_t moment, std::tm& fields)
{
    return localtime_r(&moment, &fields) != nullptr;
}

void NameThisThread(const char* name)
{
#if defined(__linux__)
    pthread_setname_np(pthread_self(), name);
#elif defined(__APPLE__)
    // macOS can name only the calling thread, so no thread handle is passed.
    pthread_setname_np(name);
#else
    (void)name;
#endif
}

}  // namespace orvane::platform
