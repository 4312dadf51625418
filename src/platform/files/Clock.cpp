/*
 * Serves tick counts and waits through one atomic pointer: both calls go to the installed clock
 * source, or to the steady clock when it is null.
 */
#include "platform/files/Clock.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace nimbrel {

namespace {

std::atomic<ClockSource*> g_source { nullptr };

}

uint32_t GetTickCount()
{
    if (ClockSource* source = g_source.load())
        return source->Now();
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    // The cast keeps the low 32 bits, so the count returns to 0 after 4,294,967,295 ms, about 49.7
    // days.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void Sleep(uint32_t milliseconds)
{
    if (ClockSource* source = g_source.load())
        return source->Sleep(milliseconds);
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void SetClockSource(ClockSource* source)
{
    g_source.store(source);
}

}
