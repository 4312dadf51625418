#pragma once

#include <atomic>
#include <cstdint>

namespace nimbrel {

// Milliseconds since an arbitrary start, wrapping as the phone's tick count does.
uint32_t GetTickCount();

// Waits the given milliseconds (advances the virtual clock when one is installed).
void Sleep(uint32_t milliseconds);

// A clock that replaces the real one, so headless runs and tests are deterministic.
class ClockSource {
public:
    virtual ~ClockSource() = default;
    virtual uint32_t Now() = 0;
    virtual void Sleep(uint32_t milliseconds) = 0;
};

// Installs a clock (not owned), or the real clock again when null.
void SetClockSource(ClockSource* source);

// A clock that moves only when told: sleeping advances it at once. Safe to
// read from any thread.
class VirtualClock final : public ClockSource {
public:
    explicit VirtualClock(uint32_t start = 1000) : m_now(start) { }
    uint32_t Now() override { return m_now.load(); }
    void Sleep(uint32_t milliseconds) override { m_now += milliseconds; }
    void Advance(uint32_t milliseconds) { m_now += milliseconds; }

private:
    std::atomic<uint32_t> m_now { 0 };
};

}
