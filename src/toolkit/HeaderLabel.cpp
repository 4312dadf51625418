/*
 * Draws a screen's title bar with the phone's status strip and turns a tap on it into the header
 * menu. Layout settles the title, Paint reads signal, battery and operator name from the registry
 * each time their boxes need drawing, and OnTimer merely invalidates the clock box so that the
 * next Paint shows the new time. A tap needs both halves: OnPointerDown records whether the press
 * was the header's own, and OnPointerUp checks that record before it shows the menu from
 * BuildHeaderMenu.
 */
#include "toolkit/HeaderLabel.h"

#include "platform/files/LocalClock.h"
#include "platform/registry/Registry.h"
#include "platform/text/TextFlags.h"
#include "platform/window/WindowSystem.h"
#include "theme/Background.h"
#include "theme/Box.h"
#include "theme/Font.h"
#include "toolkit/PaintContext.h"
#include "toolkit/Panel.h"
#include "toolkit/BorderPanel.h"
#include "toolkit/MenuNode.h"
#include "toolkit/SoftInputPanel.h"
#include "toolkit/Window.h"

#include <algorithm>

namespace nimbrel {

namespace {

// Cache slots, one key each.
constexpr int TitleTextSlot = 0;
constexpr int NoNetworkTextSlot = 1;

// Boxes, fonts and backgrounds have separate caches, so a number may recur between these groups
// but not within one. In the box cache 19 is already taken by LightControl::BoxSlot.
constexpr int HeaderLabelHitBoxSlot = 1;
constexpr int HeaderLabelTextBoxSlot = 8;
constexpr int TimeBoxSlot = 13;
constexpr int NetworkBoxSlot = 14;
constexpr int BatteryBoxSlot = 15;
constexpr int SignalBoxSlot = 16;
constexpr int InfoBoxSlot = 17;
constexpr int BackgroundBoxSlot = 18;

constexpr int TitleFontSlot = 0;
constexpr int TimeFontSlot = 17;
constexpr int NoNetworkFontSlot = 18;
constexpr int NetworkFontSlot = 19;

constexpr int BatteryForegroundSlot = 14;
constexpr int BatteryBackgroundSlot = 15;
constexpr int SignalForegroundSlot = 16;
constexpr int SignalBackgroundSlot = 17;
constexpr int InfoBackgroundSlot = 18;
constexpr int HeaderLabelBackgroundSlot = 19;

// The operator name is read into a buffer of 255 characters, its end included.
constexpr size_t MaxOperatorNameLength = 254;

// a * b / c rounded to the nearest integer, halves away from zero.
int MulDiv(int64_t a, int64_t b, int64_t c)
{
    // Both gauge callers pass a fixed non-zero divisor, so -1 never becomes a width here.
    if (c == 0)
        return -1;
    int64_t product = a * b;
    // Adding half the divisor before the truncating division gives the rounding: 50 * 33 / 100 is
    // (1650 + 50) / 100 = 17, not 16. The sign is set aside first because integer division
    // truncates toward zero; -50 * 33 / 100 thus gives -17.
    int64_t half = (c < 0 ? -c : c) / 2;
    bool negative = (product < 0) != (c < 0);
    int64_t magnitude = ((product < 0 ? -product : product) + half) / (c < 0 ? -c : c);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

bool Intersects(const Rect& a, const Rect& b)
{
    return !a.Intersect(b).IsEmpty();
}

// Paints a gauge: the empty look over the whole box, the filled look over
// its filled part, neither outside the box.
void PaintGauge(PaintContext& context, const Rect& clip, const Rect& gauge, const Rect& filled, Background* empty,
    Background* full)
{
    // The empty look goes first because the filled look is painted over it. At level 0 the filled
    // part has no width and only the empty look remains.
    empty->Paint(context.target, gauge, clip);
    const Rect inside = clip.Intersect(gauge);
    if (!inside.IsEmpty() && !filled.IsEmpty())
        full->Paint(context.target, filled, inside);
}

}

Rect SignalGaugeFill(const Rect& gauge, uint32_t signalStrength)
{
    // The clamp comes before the conversion to int, so a huge raw value cannot turn negative.
    // Strength 45 in a gauge 30 wide fills (1350 + 50) / 100 = 14 pixels from the left; 250 counts
    // as 100 and fills it all.
    const int value = static_cast<int>(std::min<uint32_t>(signalStrength, 100));
    return { gauge.left, gauge.top, gauge.left + MulDiv(value, gauge.Width(), 100), gauge.bottom };
}

Rect BatteryGaugeFill(const Rect& gauge, uint32_t batteryMain)
{
    // The shift drops the low 16 bits: 0x00280001 is level 40, which in a gauge 20 wide fills (800
    // + 40) / 81 = 10 pixels.
    const int level = static_cast<int>(std::min<uint32_t>(batteryMain >> 16, FullBatteryLevel));
    return { gauge.left, gauge.top, gauge.left + MulDiv(level, gauge.Width(), FullBatteryLevel), gauge.bottom };
}

std::u16string HeaderClockText()
{
    const SystemTime now = GetLocalTime();
    // Pads to two digits, so five past nine reads "09:05".
    auto two = [](int value) {
        return std::u16string { static_cast<char16_t>(u'0' + value / 10 % 10), static_cast<char16_t>(u'0' + value % 10) };
    };
    return two(now.hour) + u":" + two(now.minute);
}

HeaderLabel::HeaderLabel(Panel* ownerPanel, WindowHandle ownerWindow, std::u16string_view name)
    : ContainerPanel(ownerWindow, u"header", name)
    , m_ownerPanel(ownerPanel)
{
    // Every header sets the same id on the same window, so one timer serves them all.
    SetTimer(ownerWindow, HeaderClockTimerId, HeaderClockPeriod);
}

// Stopping the clock timer here would also stop it for the other headers on the same window, as
// they share its id.
HeaderLabel::~HeaderLabel() = default;

void HeaderLabel::Layout(const Rect& reference)
{
    LightControl::Layout(reference);
    if (!m_titleSet)
        m_title = GetString(u"text", TitleTextSlot);
    ContainerPanel::Layout(reference);
}

void HeaderLabel::SetTitle(std::u16string_view title)
{
    // The flag, not the text, tells Layout to leave the title alone, so even an empty title set by
    // code stays. Nothing is invalidated here; the new title appears at the next paint.
    m_title.assign(title);
    m_titleSet = true;
}

int HeaderLabel::Paint(PaintContext& context, const Rect& clip)
{
    const Rect bounds = Bounds();
    // This box decides for the whole header: when it misses the clip, nothing else is painted,
    // children included. A theme's "background.box" therefore has to cover the other boxes, or a
    // clock tick outside it would repaint nothing.
    const Rect background = GetBox(u"background.box", BackgroundBoxSlot)->Resolve(bounds);
    if (!Intersects(background, clip))
        return 0;
    GetBackground(u"background", HeaderLabelBackgroundSlot)->Paint(context.target, background, clip);

    if (Intersects(bounds, clip)) {
        Rect text = GetBox(u"text.box", HeaderLabelTextBoxSlot)->Resolve(bounds);
        if (Intersects(text, clip))
            GetFont(u"font", TitleFontSlot)->DrawText(context.target, m_title, text, TextFlags::EndEllipsis);
    }

    // Painted before the gauges and texts, which may lie on top of it.
    const Rect info = GetBox(u"info.box", InfoBoxSlot)->Resolve(bounds);
    if (Intersects(info, clip))
        GetBackground(u"info.background", InfoBackgroundSlot)->Paint(context.target, info, clip);

    const Rect signal = GetBox(u"cellsignal.box", SignalBoxSlot)->Resolve(bounds);
    if (Intersects(signal, clip)) {
        // Read only when the gauge is in the clip, so a repaint of the clock alone costs no
        // registry access for it. A missing value counts as 0 and shows an empty gauge.
        const uint32_t value = RegistryGetDWORD(RegistryRoot::LocalMachine, PhoneStateKey, SignalStrengthValue).value_or(0);
        PaintGauge(context, clip, signal, SignalGaugeFill(signal, value),
            GetBackground(u"cellsignal.background", SignalBackgroundSlot),
            GetBackground(u"cellsignal.foreground", SignalForegroundSlot));
    }

    const Rect battery = GetBox(u"battery.box", BatteryBoxSlot)->Resolve(bounds);
    if (Intersects(battery, clip)) {
        const uint32_t value = RegistryGetDWORD(RegistryRoot::LocalMachine, BatteryStateKey, BatteryMainValue).value_or(0);
        PaintGauge(context, clip, battery, BatteryGaugeFill(battery, value),
            GetBackground(u"battery.background", BatteryBackgroundSlot),
            GetBackground(u"battery.foreground", BatteryForegroundSlot));
    }

    Rect network = GetBox(u"network.box", NetworkBoxSlot)->Resolve(bounds);
    if (Intersects(network, clip)) {
        // Only a value that cannot be read brings up "nonetwork.text"; a name that is present but
        // empty is drawn as it is.
        if (auto name = RegistryGetString(RegistryRoot::LocalMachine, PhoneStateKey, OperatorNameValue)) {
            if (name->size() > MaxOperatorNameLength)
                name->resize(MaxOperatorNameLength);
            GetFont(u"network.font", NetworkFontSlot)->DrawText(context.target, *name, network, TextFlags::EndEllipsis);
        } else {
            GetFont(u"network.font", NoNetworkFontSlot)
                ->DrawText(context.target, GetString(u"nonetwork.text", NoNetworkTextSlot), network, TextFlags::EndEllipsis);
        }
    }

    Rect time = GetBox(u"time.box", TimeBoxSlot)->Resolve(bounds);
    if (Intersects(time, clip))
        GetFont(u"time.font", TimeFontSlot)->DrawText(context.target, HeaderClockText(), time, 0);

    // Children come last, over the header's own drawing. Their result is not needed, as the
    // background has already been painted.
    ContainerPanel::Paint(context, clip);
    return 1;
}

int HeaderLabel::OnTimer(uintptr_t timerId)
{
    // Any visible header claims the tick, the one of a hidden screen too.
    if (timerId != HeaderClockTimerId || !IsVisible())
        return 0;
    Invalidate(GetBox(u"time.box", TimeBoxSlot)->Resolve(Bounds()));
    return 1;
}

Rect HeaderLabel::OnPointerDown(int x, int y)
{
    // Children get the press first. A rectangle whose right edge is above 0 means that one of them
    // took it, and the header then records no press of its own.
    const Rect taken = ContainerPanel::OnPointerDown(x, y);
    if (Bounds().Contains({ x, y })) {
        const Rect hit = GetBox(u"hit.box", -1)->Resolve(Bounds());
        m_pressedInHitBox = taken.right <= 0 && hit.Contains({ x, y });
    }
    // The header never claims the press itself.
    return taken;
}

Rect HeaderLabel::OnPointerUp(int x, int y)
{
    const Rect taken = ContainerPanel::OnPointerUp(x, y);
    if (!IsVisible() || taken.right > 0)
        return taken;
    const Rect hit = GetBox(u"hit.box", HeaderLabelHitBoxSlot)->Resolve(Bounds());
    // Press and release must both fall in "hit.box"; sliding into it or out of it before the
    // release opens nothing.
    if (!hit.Contains({ x, y }) || !m_pressedInHitBox) {
        m_pressedInHitBox = false;
        return taken;
    }
    // Cleared before the menu is shown, so another release needs a new press.
    m_pressedInHitBox = false;
    if (m_ownerPanel)
        BorderPanel::ShowMenu(*m_ownerPanel, BuildHeaderMenu(m_ownerPanel, OwnerWindow()));
    // The tap counts as taken even without an owner panel, when no menu is shown.
    return Bounds();
}

const std::vector<InputMethod>& InputMethodList()
{
    static std::vector<InputMethod> methods;
    // A flag of its own, since an empty list is a valid answer and must not be asked for again.
    // The filling takes no lock, so first calls must not come from several threads at once.
    static bool filled = false;
    if (!filled) {
        // Asked once per process: methods installed later show after a restart.
        WaitCursor wait;
        methods = InputMethods();
        filled = true;
    }
    return methods;
}

std::unique_ptr<MenuNode> BuildHeaderMenu(Panel* screen, WindowHandle ownerWindow)
{
    auto root = std::make_unique<MenuNode>(u"base");
    // The screen's own commands come first.
    if (screen)
        screen->AddMenuEntries(root.get());
    auto sip = std::make_unique<MenuNode>(u"choosesip");
    sip->Add(u"nosip", std::make_unique<DisableSipAction>(FindWindowObject(ownerWindow)));
    for (const InputMethod& method : InputMethodList())
        sip->AddLiteral(method.name, std::make_unique<SwitchSipAction>(method.id));
    // The submenu is complete before this point: the move hands it to the root, and sip is null
    // afterwards. The caller owns the whole tree through the returned root.
    root->AddChild(std::move(sip));
    root->Add(u"showsip", std::make_unique<ShowSipAction>(ownerWindow));
    root->Add(u"cancel");
    return root;
}

}
