/*
 * Builds twelve keys from a fixed table, places them inside the themed digit area and slides the
 * whole pad between its shown place and the spot directly below it. Layout sets the bounds, lays
 * out the keys and swaps in a new key table; Paint lays the keys out again when the bounds have
 * moved since, as they do during a slide. Visibility and bounds work together: a hidden pad sits
 * one pad height lower, and ToggleVisible relies on that to find both ends of the slide.
 */
#include "phone/PhonePad.h"

#include "phone/PhonePadKey.h"
#include "screens/PhonePadKeys.h"
#include "theme/Background.h"
#include "theme/Box.h"
#include "toolkit/PaintContext.h"
#include "toolkit/Window.h"
#include "toolkit/animation/AnimationRunner.h"
#include "toolkit/animation/VerticalSlideAnimation.h"
#include "toolkit/list/SmartListControl.h"
#include "platform/window/WindowSystem.h"

#include <algorithm>
#include <array>

namespace nimbrel {

namespace {

constexpr int PhonePadBackgroundSlot = 0;
constexpr int DigitAreaSlot = 0;
constexpr int KeysMapSlot = 0;

struct KeySpec {
    std::u16string_view name;
    std::u16string_view tap;
    std::u16string_view longPress; // empty: no long-press action
};

// Index 0 first: asked first for input.
constexpr std::array<KeySpec, 12> KeySpecs { {
    { u"1", u"1", {} },
    { u"2", u"2", {} },
    { u"3", u"3", {} },
    { u"4", u"4", {} },
    { u"5", u"5", {} },
    { u"6", u"6", {} },
    { u"7", u"7", {} },
    { u"8", u"8", {} },
    { u"9", u"9", {} },
    { u"#", u"#", u"*" },
    { u"0", u"0", u"+" },
    { u"C", BackspaceKeyText, {} },
} };

}

// The callers' default of -1 becomes 0, while a setting of 12000 becomes 10000.
int ClampSlideDuration(int milliseconds)
{
    return std::clamp(milliseconds, 0, PhonePad::MaxSlideMilliseconds);
}

PhonePad::PhonePad(WindowHandle ownerWindow, std::u16string_view name)
    : ContainerPanel(ownerWindow, u"phonepad", name)
    , m_keyTable(std::make_shared<const PhonePadKeys>(std::u16string_view {}))
{
    for (const KeySpec& spec : KeySpecs) {
        std::unique_ptr<Action> longPress;
        if (!spec.longPress.empty())
            longPress = std::make_unique<KeyAction>(spec.longPress);
        // Children are added in table order, so Key(9) is "#" and Key(10) is "0"; a key without a
        // long press gets a null action.
        AddChild(std::make_unique<PhonePadKey>(ownerWindow, spec.name, std::make_unique<KeyAction>(spec.tap), std::move(longPress)));
    }
}

PhonePad::~PhonePad() = default;

PhonePadKey* PhonePad::Key(size_t index) const
{
    // The cast holds because the constructor adds only PhonePadKey children; adding another kind
    // would break it.
    return static_cast<PhonePadKey*>(ChildAt(index));
}

void PhonePad::Layout(const Rect& reference)
{
    Rect bounds = GetBox(u"box", BoxSlot)->Resolve(reference);
    if (!IsVisible())
        bounds = bounds.Offset(0, bounds.Height());
    SetBounds(bounds);
    LayoutKeys();

    // Built outside the lock; only the exchange happens under it.
    auto table = std::make_shared<const PhonePadKeys>(GetString(u"keys.map", KeysMapSlot));
    std::shared_ptr<const PhonePadKeys> fresh = table;
    SwapKeyTable(fresh);

    // Every picture of the background now, so the first slide does not wait for decoding.
    GetBackground(u"background", PhonePadBackgroundSlot)->Preload();
}

void PhonePad::SwapKeyTable(std::shared_ptr<const PhonePadKeys>& table)
{
    if (m_keyTableGuard) {
        SmartListControl::RowLock lock(*m_keyTableGuard);
        m_keyTable.swap(table);
    } else {
        m_keyTable.swap(table);
    }
    // The old table goes when `table` does, outside the lock.
}

std::shared_ptr<const PhonePadKeys> PhonePad::KeyTable() const
{
    if (m_keyTableGuard) {
        SmartListControl::RowLock lock(*m_keyTableGuard);
        // The returned pointer is copied while the lock is still held, so the caller's table
        // survives a later swap.
        return m_keyTable;
    }
    return m_keyTable;
}

void PhonePad::LayoutKeys()
{
    const Rect area = GetBox(u"digit.box", DigitAreaSlot)->Resolve(Bounds());
    for (size_t i = 0; i < ChildCount(); ++i)
        ChildAt(i)->Layout(area);
    // Remembering the bounds used here is what keeps Paint from laying the keys out on each call.
    m_lastLayoutRect = Bounds();
}

int PhonePad::Paint(PaintContext& context, const Rect& clip)
{
    if (Bounds() != m_lastLayoutRect)
        LayoutKeys();
    if (Bounds().Intersect(clip).IsEmpty())
        return 0;
    GetBackground(u"background", PhonePadBackgroundSlot)->Paint(context.target, Bounds(), clip);
    return ContainerPanel::Paint(context, clip);
}

Rect PhonePad::OnPointerDown(int x, int y)
{
    if (Bounds().Contains({ x, y }))
        m_pressedInside = true;
    return ContainerPanel::OnPointerDown(x, y);
}

Rect PhonePad::OnPointerMove(int x, int y)
{
    return ContainerPanel::OnPointerMove(x, y);
}

Rect PhonePad::OnPointerUp(int x, int y)
{
    if (!m_pressedInside)
        return EmptyRect;
    return ContainerPanel::OnPointerUp(x, y);
}

void PhonePad::ToggleVisible()
{
    const Rect bounds = Bounds();
    std::unique_ptr<VerticalSlideAnimation> slide;
    // The hide uses "show.duration" and the show "hide.duration", as themes have them.
    if (IsVisible()) {
        // The flag flips before the slide is started, so a Layout from here on places the pad at
        // its hidden spot.
        SetVisible(false);
        const int duration = ClampSlideDuration(GetInt(u"show.duration", -1));
        slide = std::make_unique<VerticalSlideAnimation>(*this, bounds.bottom, duration, bounds);
    } else {
        // With a height of 200, a hidden pad at 500 to 700 is shown at 300 to 500, so the slide
        // ends at top 300; hiding from there ends at top 500.
        const Rect shown = bounds.Offset(0, -bounds.Height());
        SetVisible(true);
        const int duration = ClampSlideDuration(GetInt(u"hide.duration", -1));
        slide = std::make_unique<VerticalSlideAnimation>(*this, shown.top, duration, shown);
    }
    RunControlAnimation(OwnerWindow(), *this, std::move(slide));
    InvalidateRect(OwnerWindow(), nullptr);
}

}
