/*
 * Drives a strip from the system tick count instead of counting timer calls, so late ticks do not
 * slow it down. Start sets the end tick and the range and starts the timer; each tick then derives
 * the value and asks for a repaint. Finish writes only the atomic end tick and leaves the rest to
 * the next tick.
 */
#include "toolkit/ProgressBar.h"

#include "platform/files/Clock.h"
#include "platform/window/WindowSystem.h"
#include "theme/Background.h"
#include "theme/Box.h"
#include "toolkit/PaintContext.h"

namespace nimbrel {

namespace {

constexpr int ProgressBarBackgroundSlot = 0;
constexpr int StripBackgroundSlot = 1;
constexpr int DoneBackgroundSlot = 2;
constexpr int StripBoxSlot = 1;

}

ProgressBar::ProgressBar(WindowHandle ownerWindow, std::u16string_view name)
    : LightControl(ownerWindow, u"progressbar", name)
{
}

void ProgressBar::Start()
{
    m_endTick.store(GetTickCount() + Duration);
    m_minimum = 0;
    m_maximum = static_cast<int>(Duration);
    SetTimer(OwnerWindow(), TimerId(), TickPeriod);
}

void ProgressBar::Finish()
{
    m_endTick.store(GetTickCount());
}

int ProgressBar::OnTimer(uintptr_t timerId)
{
    if (timerId != TimerId())
        return 0;
    const uint32_t now = GetTickCount();
    const uint32_t end = m_endTick.load();
    if (TickIsAfter(now, end)) {
        // Full for one tick, then gone.
        if (m_value == m_maximum) {
            SetVisible(false);
            KillTimer(OwnerWindow(), timerId);
        }
        m_value = m_maximum;
    } else {
        SetVisible(true);
        // The time elapsed since the start, when the range is the duration.
        m_value = static_cast<int32_t>(now - end) + m_maximum - m_minimum;
    }
    Invalidate(Bounds());
    return 1;
}

int ProgressBar::Paint(PaintContext& context, const Rect& clip)
{
    // An empty range would divide by zero below, and a value outside the range draws nothing.
    if (m_maximum == m_minimum || m_value < m_minimum || m_value > m_maximum)
        return 0;
    GetBackground(u"background", ProgressBarBackgroundSlot)->Paint(context.target, Bounds(), clip);
    const Rect strip = GetBox(u"progress.box", StripBoxSlot)->Resolve(Bounds());
    Rect filled = strip;
    // The product is taken in 64 bits so that it cannot overflow. A strip 200 wide at 5000 of
    // 15000 is filled for 66 pixels.
    filled.right = strip.left + static_cast<int>(int64_t(strip.Width()) * m_value / (int64_t(m_maximum) - m_minimum));
    GetBackground(u"progress.background", StripBackgroundSlot)->Paint(context.target, strip, clip);
    GetBackground(u"progress.done.background", DoneBackgroundSlot)->Paint(context.target, filled, clip);
    return 1;
}

}
