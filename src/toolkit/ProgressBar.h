#pragma once

#include "toolkit/LightControl.h"

#include <atomic>
#include <cstdint>

namespace nimbrel {

// A timed progress strip: once started it fills itself from the tick count
// over 15 seconds, stays full for one more tick and then hides itself.
// Finish (safe from any thread) jumps to the end.
class ProgressBar : public LightControl {
public:
    static constexpr uint32_t Duration = 15000;
    static constexpr uint32_t TickPeriod = 50;

    ProgressBar(WindowHandle ownerWindow, std::u16string_view name);

    int Paint(PaintContext& context, const Rect& clip) override;
    int OnTimer(uintptr_t timerId) override;

    // Full in Duration milliseconds from now; ticks every TickPeriod.
    void Start();
    // Full at the next tick. Any thread.
    void Finish();

    uint32_t EndTick() const { return m_endTick.load(); }
    void SetEndTick(uint32_t tick) { m_endTick.store(tick); }
    int Minimum() const { return m_minimum; }
    int Maximum() const { return m_maximum; }
    int Value() const { return m_value; }
    void SetRange(int minimum, int maximum) { m_minimum = minimum; m_maximum = maximum; }
    void SetValue(int value) { m_value = value; }
    // The timer's id: the bar's own address.
    uintptr_t TimerId() const { return reinterpret_cast<uintptr_t>(this); }

private:
    std::atomic<uint32_t> m_endTick { 0xFFFFFFFFu };
    int m_minimum { 0 };
    int m_maximum { 100 };
    int m_value { 50 };
};

// True when `now` lies after `end` on the wrapping 32-bit tick count (by
// signed difference, so an end just past the wrap is still ahead).
constexpr bool TickIsAfter(uint32_t now, uint32_t end)
{
    return static_cast<int32_t>(now - end) > 0;
}

}
