#include "platform/system/ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace nimbrel {

namespace {

// One step below the default of 0, as the phone's "below normal".
constexpr int BelowNormalNice = 5;

}

bool LowerCurrentThreadPriority()
{
    // On Linux the nice value of a thread id applies to that thread alone.
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    return ::setpriority(PRIO_PROCESS, thread, BelowNormalNice) == 0;
}

}
