/*
 * Draws a push button and turns pointer and timer messages into a click or a long press. The text
 * is made from a format and a value and remade when either is set; Layout can size the button from
 * it. OnPointerDown records the press and starts the timer, OnPointerMove drops or restores the
 * pressed state, and then OnPointerUp clicks or OnTimer runs the long press. These handlers share
 * m_pressed and m_longPressFired, which keep one press from doing both.
 */
#include "toolkit/Button.h"

#include "core/TextFormat.h"
#include "platform/text/TextFlags.h"
#include "platform/window/WindowSystem.h"
#include "theme/Background.h"
#include "theme/Box.h"
#include "theme/Font.h"
#include "toolkit/PaintContext.h"
#include "toolkit/Window.h"

#include <cstdlib>

namespace nimbrel {

namespace {

// Cache slots, one key each.
constexpr int ButtonTextSlot = 0;
constexpr int ButtonFontSlot = 0;
constexpr int ButtonPressedFontSlot = 1;
constexpr int ButtonBackgroundSlot = 0;
constexpr int ButtonPressedBackgroundSlot = 1;
constexpr int ButtonHitBoxSlot = 2;
constexpr int ButtonTextBoxSlot = 8;
constexpr int LongPressDelaySlot = 2;

// Sideways travel that turns a held press into no long press.
constexpr int LongPressDrift = 8;

// Whole lines only, and a text too long for them ends with "...": a button's
// text never runs past its face or over its neighbours.
constexpr uint32_t ButtonTextFormatFlags = TextFlags::Center | TextFlags::VCenter | TextFlags::WordBreak | TextFlags::NoPrefix
    | TextFlags::EditControl | TextFlags::EndEllipsis;

}

std::u16string FormatButtonText(std::u16string_view format, std::u16string_view value)
{
    // An empty value gives the format back untouched, without passing it through FormatText.
    if (value.empty())
        return std::u16string(format);
    return FormatText(format, { FormatArgument(value) });
}

uint32_t LongPressDelay(int setting)
{
    // A setting of 0 or below gives the shortest timer period, and 800 stays 800. The test comes
    // before the cast, which would turn a negative setting into a huge delay.
    return setting <= 0 ? MinimumTimerPeriod : static_cast<uint32_t>(setting);
}

Button::Button(WindowHandle ownerWindow, std::u16string_view name)
    : LightControl(ownerWindow, u"button", name)
{
}

Button::Button(WindowHandle ownerWindow, std::u16string_view name, std::unique_ptr<Action> clickAction)
    : Button(ownerWindow, name)
{
    m_clickAction = std::move(clickAction);
}

Button::~Button() = default;

void Button::SetValue(std::u16string_view value)
{
    m_value.assign(value);
    Reformat();
}

void Button::SetTextFormat(std::u16string format)
{
    m_format = std::move(format);
    Reformat();
}

void Button::Reformat()
{
    m_text = FormatButtonText(m_format, m_value);
}

void Button::Layout(const Rect& reference)
{
    // Each layout reads the format from the settings again, so one given through SetTextFormat
    // lasts only until the next layout; the value is kept. This must come before measuring, which
    // uses the finished text.
    SetTextFormat(GetString(u"text", ButtonTextSlot));
    if (!GetBox(u"box", BoxSlot)->IsAuto()) {
        LightControl::Layout(reference);
        return;
    }
    Rect r = reference;
    GetFont(u"font", ButtonFontSlot)->MeasureText(m_text, r);
    const Box* insets = GetBox(u"text.box", ButtonTextBoxSlot);
    const int x1 = insets->X1(), y1 = insets->Y1(), x2 = insets->X2(), y2 = insets->Y2();
    // The face grows from the measured text by its insets. With a measured right edge of 60, x1 =
    // 4 and x2 = -4 add 4 each and give 68; x1 = 4 and x2 = 50 add 46 and 4 and give 110. The
    // vertical sums work the same way.
    int right = r.right;
    if (x2 < 0)
        right += -x2;
    if (x2 > 0)
        right += x2 - x1;
    if (x1 > 0)
        right += x1;
    int bottom = r.bottom;
    if (y2 < 0)
        bottom += -y2;
    if (y2 > 0)
        bottom += y2 - y1;
    if (y1 > 0)
        bottom += y1;
    SetBounds({ r.left, r.top, right, bottom });
}

int Button::Paint(PaintContext& context, const Rect& clip)
{
    // A button outside the clip is neither drawn nor counted.
    if (Bounds().Intersect(clip).IsEmpty())
        return 0;
    ++context.paintedCount;
    const bool pressed = ShowsPressed();
    Background* background = pressed ? GetBackground(u"background.pressed", ButtonPressedBackgroundSlot)
                                     : GetBackground(u"background", ButtonBackgroundSlot);
    const Font* font = pressed ? GetFont(u"font.pressed", ButtonPressedFontSlot) : GetFont(u"font", ButtonFontSlot);
    background->Paint(context.target, Bounds(), clip);
    DrawTarget clipped = context.target;
    clipped.IntersectClip(clip.Intersect(Bounds()));
    Rect textRect = TextArea();
    font->DrawText(clipped, m_text, textRect, ButtonTextFormatFlags);
    return 1;
}

Rect Button::TextArea() const
{
    const Rect area = GetBox(u"text.box", ButtonTextBoxSlot)->Resolve(Bounds());
    // The text keeps to the face the background paints inside its margins,
    // the same whether pressed or not.
    const Rect margins = GetBackground(u"background", ButtonBackgroundSlot)->Margins();
    const Rect& bounds = Bounds();
    const Rect face = area.Intersect({ bounds.left + margins.left, bounds.top + margins.top, bounds.right - margins.right,
        bounds.bottom - margins.bottom });
    // When the margins leave no room for the text, the plain text box is used instead of an empty
    // area.
    return face.IsEmpty() ? area : face;
}

// Lets one button be drawn at a place of the caller's choosing. The new bounds stay after the
// call, while the forced pressed look is dropped again.
int Button::PaintAt(PaintContext& context, const Rect& rect, bool pressed)
{
    SetBounds(rect);
    m_paintPressed = pressed;
    const int result = Paint(context, rect);
    m_paintPressed = false;
    return result;
}

void Button::Click(intptr_t a, intptr_t b, intptr_t c)
{
    if (m_clickAction)
        m_clickAction->Execute(a, b, c);
}

Rect Button::HitBox() const
{
    return GetBox(u"hit.box", ButtonHitBoxSlot)->Resolve(Bounds());
}

Rect Button::OnPointerDown(int x, int y)
{
    m_pressX = x;
    m_pressY = y;
    m_longPressFired = false;
    // The press point is stored even on a miss, but only a hit presses the button and starts the
    // timer.
    if (!HitBox().Contains({ x, y })) {
        m_pressed = false;
        return EmptyRect;
    }
    m_pressed = true;
    if (m_longPressAction)
        SetTimer(OwnerWindow(), TimerId(), LongPressDelay(GetInt(u"longpress.delay", LongPressDelaySlot)));
    return Bounds();
}

Rect Button::OnPointerMove(int x, int y)
{
    if (HitBox().Contains({ x, y })) {
        // A pointer that comes back, or slides in from elsewhere, presses the button unless
        // m_ignoresSlideIn is set. This does not start the long-press timer.
        if (m_pressed || m_ignoresSlideIn)
            return EmptyRect;
        m_pressed = true;
        return Bounds();
    }
    if (!m_pressed)
        return EmptyRect;
    // The pressed look goes; a later release does not click.
    m_pressed = false;
    return Bounds();
}

Rect Button::OnPointerUp(int x, int y)
{
    // Worked out before the click, because the bounds cannot be read once the button is gone.
    const Rect result = m_pressed ? Bounds() : EmptyRect;
    // After a long press a move inside the hit box can set m_pressed again; m_longPressFired still
    // keeps that release from clicking.
    if (m_pressed && HitBox().Contains({ x, y }) && !m_longPressFired) {
        // Both flags change before the click, as no member may be touched after it.
        m_longPressFired = true;
        m_pressed = false;
        // The click may destroy this button (closing the dialog that holds it).
        Click(0, x, y);
        return result;
    }
    m_pressed = false;
    return result;
}

Rect Button::OnPointerCancel(int, int)
{
    // Stopped even when the button is not pressed, so that no long press follows a cancelled
    // pointer.
    KillTimer(OwnerWindow(), TimerId());
    if (!m_pressed)
        return EmptyRect;
    m_pressed = false;
    return Bounds();
}

int Button::OnTimer(uintptr_t timerId)
{
    if (timerId != TimerId())
        return 0;
    // The long press fires at most once per press.
    KillTimer(OwnerWindow(), timerId);
    const Window* window = FindWindowObject(OwnerWindow());
    // Without a window object the press point stands in for the pointer, so the press counts as
    // held.
    const int pointerX = window ? window->LastPointerX() : m_pressX;
    // Only sideways travel counts: pressed at x 100, a pointer at 107 still holds and one at 108
    // does not.
    const bool held = std::abs(m_pressX - pointerX) < LongPressDrift;
    if (m_pressed && m_longPressAction && IsVisible() && !m_longPressFired && held) {
        m_pressed = false;
        m_longPressFired = true;
        // The pressed look goes now: the release that follows repaints nothing.
        Invalidate(Bounds());
        // The action may destroy this button.
        m_longPressAction->Execute(0, 0, 0);
        return 1;
    }
    // No long press ran, so the flag is cleared, and a press that only drifted can still click on
    // release.
    m_longPressFired = false;
    return 1;
}

}
