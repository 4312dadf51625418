// The list's feel under the finger and the keys: the scroll offset with its
// overscroll, dragging, flinging, the spring back, tap and long press, the
// focus rule and the keys.

#include "toolkit/list/SmartListControl.h"

#include "platform/files/Clock.h"
#include "platform/text/CharacterClass.h"
#include "platform/window/Keys.h"
#include "platform/window/WindowSystem.h"
#include "toolkit/Action.h"
#include "toolkit/WindowProc.h"
#include "toolkit/animation/AnimationRunner.h"
#include "toolkit/animation/ListAnimation.h"
#include "toolkit/list/ListSlots.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace nimbrel {

namespace {

// SetScrollOffset lets the offset pass either end by at most this much, and SlideTick ends a slide
// that would reach beyond it.
constexpr int OverscrollMargin = 60;
// With 5 per tick every 25 ms, a full overscroll of 60 takes 12 ticks, about 300 ms, to spring
// back.
constexpr int SpringStep = 5;
constexpr int SpringPeriod = 25;
constexpr int LongPressDelay = 500;
// A release counts as a tap only if both hold: the net vertical shift is under TapDistance and the
// summed path of all moves is under TapPath, so a finger that wanders off and returns is no tap.
constexpr int TapDistance = 7;
constexpr int TapPath = 20;
constexpr int FlingSpeed = 7;
constexpr uint32_t SpeedWindow = 200;
constexpr int StopSpeed = 2;
constexpr int LetterJumpMilliseconds = 750;
constexpr int ImmediateScrollDistance = 100;
// Any friction above 1 ends a slide, because the truncation in SlideTick takes off at least 1 per
// tick: 50 / 1.01 = 49.5 becomes 49.
constexpr float DefaultFriction = 1.01f;

constexpr int SmartListScrollingLetterJumpKey = -2;
// The phone's action key; the layer's keyboard sends it as Return.
constexpr int ActionKey = 0x86;

bool IsActionKey(int virtualKey)
{
    return virtualKey == ActionKey || virtualKey == static_cast<int>(VK_TACTION);
}

// Keeps 32-bit sums of offsets, speeds and positions far from overflow.
int Saturate(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN / 4, INT32_MAX / 4));
}

int SaturateFloat(float value)
{
    // std::clamp hands a NaN back unchanged, and converting that to int is undefined.
    if (std::isnan(value))
        return 0;
    // INT32_MAX / 4 rounds up to 536870912 as a float, which still fits an int.
    constexpr float limit = static_cast<float>(INT32_MAX / 4);
    return static_cast<int>(std::clamp(value, -limit, limit));
}

}

// Friction is a divisor: zero would give an infinite speed and a negative value would reverse the
// slide, so these and non-finite values fall back to the default.
float SaneFriction(float friction)
{
    return std::isfinite(friction) && friction > 0.0f ? friction : DefaultFriction;
}

// --- The offset ------------------------------------------------------------------

int SmartListControl::ScrollOffset() const
{
    RowLock lock(*this);
    return m_scrollOffset;
}

// The largest resting offset. Content 1000, view 400 and bottom margin 20 give 620; content
// shorter than the view can make it negative. It is also called with the rows already locked, so
// RowLock has to allow nesting on one thread.
int SmartListControl::MaxScrollOffset()
{
    RowLock lock(*this);
    return Saturate(int64_t(GetContentHeight()) - ViewHeight() + m_marginBottom);
}

// Shifts the offset as it is: unlike SetScrollOffset it neither clamps to the ends, nor touches
// the spring timer, nor notifies.
void SmartListControl::AdjustScrollOffset(int delta)
{
    RowLock lock(*this);
    m_scrollOffset = Saturate(int64_t(m_scrollOffset) + delta);
}

// Clamps the request to the resting range plus the overscroll margin and keeps the spring timer in
// step with the result. With top margin 0 and maximum 620, a request of 700 becomes 680 and starts
// the spring, while 300 is stored as it is and stops it.
void SmartListControl::SetScrollOffset(int requested)
{
    RowLock lock(*this);
    const int content = GetContentHeight();
    const int view = ViewHeight();
    const int maxOffset = MaxScrollOffset();
    // ScrollToEndOffset is a marker, not a position, so it must be handled before any clamping.
    if (requested == ScrollToEndOffset) {
        StopTimer(SpringTimerId());
        m_scrollOffset = content < view ? m_marginBottom : maxOffset;
        NotifyScrolled();
        return;
    }
    // Content that fits the view has nothing to scroll, so the offset is pinned to one edge and no
    // overscroll arises.
    if (content <= view || m_allItems.empty()) {
        m_scrollOffset = m_bottomAnchored ? m_marginBottom : -m_marginTop;
        StopTimer(SpringTimerId());
        return;
    }
    const int64_t resting = -int64_t(m_marginTop);
    int64_t value = std::min<int64_t>(requested, int64_t(maxOffset) + OverscrollMargin);
    value = std::max<int64_t>(value, resting - OverscrollMargin);
    if (value < resting || value > maxOffset)
        StartTimer(SpringTimerId(), SpringPeriod);
    else
        StopTimer(SpringTimerId());
    m_scrollOffset = Saturate(value);
    NotifyScrolled();
}

// Aims the row's top at the middle of the view. With view 400, a row at 900 gives 700, cut to 600
// if the content is 1000 high. Short distances, an invisible list or `immediate` jump there;
// otherwise an animation starts once the lock is released. A negative index, as HandleKey passes
// for an empty list, does nothing.
void SmartListControl::ScrollToIndex(int visibleIndex, bool immediate)
{
    int target = 0;
    {
        RowLock lock(*this);
        if (visibleIndex < 0 || static_cast<size_t>(visibleIndex) > m_allItems.size())
            return;
        const int top = GetItemPosition(visibleIndex);
        const int limit = GetContentHeight() - ViewHeight();
        target = top - ViewHeight() / 2;
        if (target >= limit)
            target = limit;
        // This comes after the upper limit, because content shorter than the view makes that limit
        // negative.
        target = std::max(target, 0);
        if (std::llabs(int64_t(target) - m_scrollOffset) <= ImmediateScrollDistance || !IsVisible() || immediate) {
            SetScrollOffset(target);
            Invalidate(Bounds());
            return;
        }
    }
    RunAnimation(OwnerWindow(), std::make_unique<ListAnimation>(*this, target, GetInt(u"scroll.duration", -1)));
}

void SmartListControl::ScrollToTopAnimated()
{
    if (!IsVisible()) {
        SetScrollOffset(0);
        return;
    }
    RunAnimation(OwnerWindow(), std::make_unique<ListAnimation>(*this, 0, GetInt(u"scroll.duration", -1)));
}

// --- Touch -----------------------------------------------------------------------

Rect SmartListControl::OnPointerDown(int x, int y)
{
    // OnItemClick compares this with the focus at click time to tell whether another window held
    // it throughout the press.
    m_focusAtPress = GetFocus();
    ListItemRef row;
    int listY = 0;
    {
        RowLock lock(*this);
        if (!Bounds().Contains({ x, y })) {
            // A press elsewhere begins a gesture of another control: a press
            // of ours that never saw its release must not take this one's.
            m_pressed = false;
            return EmptyRect;
        }
        m_lastX = x;
        m_lastY = y;
        m_pathLength = 0;
        const int c = ContentY(y);
        // Must be copied before m_sliding is cleared: the release needs to know that this press
        // stopped a slide, and then clicks nothing.
        m_wasSliding = m_sliding;
        m_pressed = true;
        m_sliding = false;
        m_prevY = m_pressY = c;
        m_pressedItem = GetItemAtY(x, c);
        // A press beside the rows still counts as pressed, so it can drag the list, but it starts
        // no long press timer.
        if (!m_pressedItem)
            return EmptyRect;
        row = ListItemRef(m_pressedItem);
        listY = y - Bounds().top;
    }
    OnItemPressed(row.Get(), x, listY);
    return Bounds();
}

Rect SmartListControl::OnPointerMove(int x, int y)
{
    RowLock lock(*this);
    if (!m_pressed)
        return EmptyRect;
    m_pathLength = Saturate(int64_t(m_pathLength) + std::llabs(int64_t(m_lastX) - x) + std::llabs(int64_t(m_lastY) - y));
    m_lastX = x;
    m_lastY = y;
    const int c = ContentY(y);
    const uint32_t now = GetTickCount();
    // The unsigned difference stays right when the tick counter wraps around.
    if (now - m_lastMoveTime < SpeedWindow) {
        const int d = Saturate(std::llabs(int64_t(m_prevY) - c));
        const int accumulator = m_speedAccumulator;
        // Older moves fade out of the speed. Steady steps of 10 from rest give speeds 10, 15, 16,
        // with the accumulator going 10, 12, 13. The value has no sign here; OnPointerUp sets the
        // direction.
        m_speed = Saturate(int64_t(d) + accumulator / 2);
        m_speedAccumulator = Saturate(int64_t(d) + accumulator / 4);
    } else {
        // A pause of SpeedWindow or longer forgets the earlier motion, so a finger that rested
        // does not fling.
        m_speed = 0;
        m_speedAccumulator = 0;
    }
    // A finger moving up lowers c and raises the offset: from 300 to 290 adds 10.
    SetScrollOffset(Saturate(int64_t(m_scrollOffset) + m_prevY - c));
    m_prevY = c;
    m_lastMoveTime = now;
    return Bounds();
}

Rect SmartListControl::OnPointerUp(int x, int y)
{
    ListItemRef clicked;
    int listY = 0;
    {
        RowLock lock(*this);
        if (!m_pressed)
            return EmptyRect;
        if (m_visibleItems.empty()) {
            m_pressed = false;
            SetFocus(OwnerWindow());
            return EmptyRect;
        }
        const int c = ContentY(y);
        if (std::llabs(int64_t(c) - m_pressY) < TapDistance && m_pathLength < TapPath) {
            if (m_sliding || m_wasSliding) {
                // A tap stops a slide and clicks nothing.
                m_sliding = false;
                m_speed = 0;
            } else if (IListItem* row = GetItemAtY(x, c)) {
                m_selectedIndex = GetVisibleIndexOf(row);
                clicked = ListItemRef(row);
                listY = y - Bounds().top;
            }
            m_wasSliding = false;
        } else if (m_speed > FlingSpeed && GetTickCount() - m_lastMoveTime < SpeedWindow) {
            // The measured speed only decides whether to fling; the slide's own speed is a quarter
            // of the whole drag, with its sign. A press at 400 released at 200 slides on by 50 per
            // tick before friction.
            m_speed = Saturate((int64_t(m_pressY) - c) / 4);
            m_sliding = true;
            StartTimer(SlideTimerId(), GetListInt(*this, ListIntSlot::SlidingDelay));
        }
    }
    if (clicked) {
        // The highlight shows before the click runs.
        Invalidate(Bounds());
        UpdateWindow(OwnerWindow());
        // The click may destroy the control; the expired token is then the only thing still fit to
        // look at, as it lives on the stack.
        const std::weak_ptr<int> alive = m_lifeToken;
        OnItemClick(clicked.Get(), x, listY);
        if (alive.expired())
            return EmptyRect;
    }
    RowLock lock(*this);
    // Cleared only after the click, because OnItemClick refuses to run when m_pressed is false.
    m_pressed = false;
    return Bounds();
}

Rect SmartListControl::OnPointerCancel(int, int)
{
    // The press ends without a click (its release went elsewhere or came
    // already); a fling it started slides on, and the row last pressed stays
    // the one a menu opened by its tap acts on.
    RowLock lock(*this);
    StopTimer(LongPressTimerId());
    m_pressed = false;
    return EmptyRect;
}

// Each press on a row restarts the delay under the same timer id. The timer is not stopped by a
// release; RunLongPress checks m_pressed instead.
void SmartListControl::OnItemPressed(IListItem* row, int x, int y)
{
    RowLock lock(*this);
    m_longPressItem = row;
    m_longPressX = x;
    m_longPressY = y;
    StartTimer(LongPressTimerId(), LongPressDelay);
}

void SmartListControl::OnItemLongPress(IListItem*, int, int) { }

void SmartListControl::OnItemClick(IListItem* row, int x, int y)
{
    {
        RowLock lock(*this);
        if (!m_pressed)
            return;
    }
    const WindowHandle owner = OwnerWindow();
    const WindowHandle focus = GetFocus();
    // The focus sat in another window (an edit box) already at the press.
    const bool focusElsewhere = focus != owner && focus == m_focusAtPress;
    // Without m_clickBeforeFocus, a tap made while another window holds the focus only brings the
    // focus back, and the row is not clicked.
    if (!m_clickBeforeFocus && focusElsewhere) {
        SetFocus(owner);
        return;
    }
    const std::weak_ptr<int> alive = m_lifeToken;
    ListItemRef keep(row);
    // The action and the row's own handler can each destroy the control, so the token is checked
    // after both before any member is used.
    if (ItemAction* action = m_itemClickAction) {
        action->Execute(row, x, y);
        if (alive.expired())
            return;
    }
    if (row) {
        row->OnClick(this, x, y);
        if (alive.expired())
            return;
    }
    // A click that gave the focus to another window (the next row's edit box) keeps it there.
    if (m_clickBeforeFocus && focusElsewhere && GetFocus() == focus)
        SetFocus(owner);
    RowLock lock(*this);
    m_pressed = false;
}

// --- Timers ----------------------------------------------------------------------

int SmartListControl::OnTimer(uintptr_t timerId)
{
    if (timerId == SlideTimerId()) {
        SlideTick();
        return 1;
    }
    if (timerId == LongPressTimerId()) {
        RunLongPress();
        return 1;
    }
    if (timerId == SpringTimerId()) {
        SpringTick();
        return 1;
    }
    return 0;
}

// Moves the list by one step of a fling. Other methods stop a slide just by clearing m_sliding;
// the timer itself is then ended here, on its next tick.
void SmartListControl::SlideTick()
{
    RowLock lock(*this);
    if (!m_sliding) {
        m_speed = 0;
        StopTimer(SlideTimerId());
        return;
    }
    m_speed = SaturateFloat(std::trunc(static_cast<float>(m_speed) / SaneFriction(m_friction)));
    if (std::abs(m_speed) < StopSpeed)
        m_sliding = false;
    SetScrollOffset(Saturate(int64_t(m_scrollOffset) + m_speed));
    const int64_t speed = std::abs(m_speed);
    // Ends the slide when another step of this size would reach the overscroll limit.
    if (m_scrollOffset - speed <= -int64_t(m_marginTop) - OverscrollMargin && m_speed < 0)
        m_sliding = false;
    if (m_scrollOffset + speed > int64_t(MaxScrollOffset()) + OverscrollMargin && m_speed != 0)
        m_sliding = false;
    Invalidate(Bounds());
}

void SmartListControl::RunLongPress()
{
    // Window timers repeat, so it is stopped first to fire once per press.
    StopTimer(LongPressTimerId());
    ListItemRef row;
    int x = 0;
    int y = 0;
    {
        RowLock lock(*this);
        if (m_pathLength >= TapPath || !m_pressed)
            return;
        // Ending the press here makes the later moves and release do nothing, so a long press is
        // not followed by a click.
        m_pressed = false;
        row = ListItemRef(m_longPressItem);
        x = m_longPressX;
        y = m_longPressY;
    }
    OnItemLongPress(row.Get(), x, y);
}

// Moves an overscrolled offset one step back, say from 680 to 675. It does not stop its own timer:
// SetScrollOffset does so once the offset is within the resting range.
void SmartListControl::SpringTick()
{
    RowLock lock(*this);
    // A spring back ends a fling; the sliding state stays as it was.
    StopTimer(SlideTimerId());
    const int offset = m_scrollOffset;
    if (offset < 0)
        SetScrollOffset(std::min(offset + SpringStep, MaxScrollOffset()));
    else if (offset > GetContentHeight() - ViewHeight())
        SetScrollOffset(std::max(offset - SpringStep, -m_marginTop));
    Invalidate(Bounds());
}

void SmartListControl::StartTimer(uintptr_t id, int milliseconds)
{
    RowLock lock(*this);
    SetTimerRunning(id, true);
    // The layer makes a period of 0 its timer minimum.
    SetTimer(OwnerWindow(), id, static_cast<uint32_t>(std::max(milliseconds, 0)));
}

void SmartListControl::StopTimer(uintptr_t id)
{
    RowLock lock(*this);
    SetTimerRunning(id, false);
    KillTimer(OwnerWindow(), id);
}

// Only the slide and spring timers are tracked, for IsMoving; a pending long press does not count
// as motion.
void SmartListControl::SetTimerRunning(uintptr_t id, bool running)
{
    if (id == SlideTimerId())
        m_slideTimerRunning = running;
    else if (id == SpringTimerId())
        m_springTimerRunning = running;
}

// --- Keys ------------------------------------------------------------------------

Rect SmartListControl::OnKey(int virtualKey, char16_t character)
{
    {
        RowLock lock(*this);
        m_bigPageSize = GetListInt(*this, ListIntSlot::BigPageSize);
        m_sliding = false;
    }
    if (virtualKey == SmartListScrollingLetterJumpKey) {
        StartLetterJump(character);
        return EmptyRect;
    }
    return HandleKey(virtualKey);
}

// Scrolls to the first visible row whose index letter is not below the wanted one, which relies on
// rows ordered by letter. With rows 40 high lettered A, A, C, a jump to B targets 80. Digits share
// the '#' group; if no row qualifies, the target is the content's end.
void SmartListControl::StartLetterJump(char16_t letter)
{
    if (IsDecimalDigit(letter))
        letter = u'#';
    int target = 0;
    {
        RowLock lock(*this);
        int64_t position = 0;
        bool found = false;
        for (IListItem* row : m_visibleItems) {
            if (row->GetIndexLetter() >= letter) {
                found = true;
                break;
            }
            position += row->Height();
        }
        target = found ? Saturate(position) : GetContentHeight();
    }
    RunAnimation(OwnerWindow(), std::make_unique<ListAnimation>(*this, target, LetterJumpMilliseconds));
}

Rect SmartListControl::HandleKey(int virtualKey)
{
    ListItemRef chosen;
    int index = -1;
    {
        RowLock lock(*this);
        const int count = static_cast<int>(m_visibleItems.size());
        // A selection scrolled out of view is dropped, so the keys carry on from what the user
        // sees.
        if (m_selectedIndex >= 0 && !IsItemBottomVisible(m_selectedIndex))
            m_selectedIndex = -1;
        if (count > 0) {
            if (m_selectedIndex >= 0) {
                int64_t step = 0;
                switch (static_cast<uint32_t>(virtualKey)) {
                case VK_DOWN: step = 1; break;
                case VK_UP: step = -1; break;
                case VK_LEFT: step = -int64_t(m_bigPageSize); break;
                case VK_RIGHT: step = m_bigPageSize; break;
                default: break;
                }
                // The selection stops at the first and last row without wrapping. Keys with step 0
                // pass through too, which pulls an index left over from a longer list back into
                // range before it is used below.
                m_selectedIndex = static_cast<int>(std::clamp<int64_t>(m_selectedIndex + step, 0, count - 1));
            } else {
                // With no selection, the key picks the first row starting at or below the middle
                // of the view. Offset 100 and view 400 give 300, so rows 80 high yield index 4, at
                // 320. If none starts that low, row 0 is taken.
                const int64_t middle = int64_t(m_scrollOffset) + ViewHeight() / 2;
                int64_t position = 0;
                m_selectedIndex = 0;
                for (int i = 0; i < count; ++i) {
                    if (position >= middle) {
                        m_selectedIndex = i;
                        break;
                    }
                    position += m_visibleItems[i]->Height();
                }
            }
        }
        if (IsActionKey(virtualKey)) {
            if (count == 0)
                return EmptyRect;
            chosen = ListItemRef(m_visibleItems[m_selectedIndex]);
        }
        index = m_selectedIndex;
    }
    if (IsActionKey(virtualKey)) {
        const std::weak_ptr<int> alive = m_lifeToken;
        // The row runs before the action here, the reverse of OnItemClick, and -1, -1 stands in
        // for the touch point.
        chosen->OnClick(this, -1, -1);
        if (alive.expired())
            return { 0, 0, 1, 0 };
        if (ItemAction* action = m_itemClickAction)
            action->Execute(chosen.Get(), -1, -1);
        return { 0, 0, 1, 0 };
    }
    ScrollToIndex(index, false);
    // The arrow key codes are consecutive (left, up, right, down), so this range covers exactly
    // those four.
    if (virtualKey >= static_cast<int>(VK_LEFT) && virtualKey <= static_cast<int>(VK_DOWN))
        FlushKeyMessages(OwnerWindow());
    return Bounds();
}

// --- Touch state -------------------------------------------------------------------

IListItem* SmartListControl::PressedItem() const
{
    RowLock lock(*this);
    // Stays set after the release, so IsPressed tells whether a press is still on; null if the
    // last press hit no row.
    return m_pressedItem;
}

bool SmartListControl::IsPressed() const
{
    RowLock lock(*this);
    return m_pressed;
}

bool SmartListControl::IsSliding() const
{
    RowLock lock(*this);
    return m_sliding;
}

bool SmartListControl::IsMoving() const
{
    RowLock lock(*this);
    return m_pressed || m_slideTimerRunning || m_springTimerRunning;
}

int SmartListControl::Speed() const
{
    RowLock lock(*this);
    // Without sign during a drag, but signed in a slide, where positive raises the offset.
    return m_speed;
}

}
