/*
 * Builds a window of tappable boxes and a label whose places, colours and text all come from
 * settings. BuildUi creates the controls, and the names given there are part of the keys in
 * AddDefaults, so the two must be changed together. A press and a release inside the same box flip
 * its state, and the next Paint then picks the other background. The pointer handlers return the
 * box's bounds, or an empty rectangle when nothing came of the event.
 */
#include "DemoControls.h"

#include "theme/Background.h"
#include "theme/Font.h"
#include "theme/SettingsStore.h"

namespace nimbrel {

namespace {

// Background cache slots of a demo box, one key each.
constexpr int BackgroundSlot = 0;
constexpr int ToggledBackgroundSlot = 1;

}

DemoBox::DemoBox(WindowHandle owner, std::u16string_view name)
    : LightControl(owner, u"demobox", name)
{
}

int DemoBox::Paint(PaintContext& context, const Rect& clip)
{
    if (Bounds().Intersect(clip).IsEmpty())
        return 0;
    // Each key keeps to its own slot, so the background cached for one state is not handed out for
    // the other.
    Background* background = m_toggled ? GetBackground(u"background.toggled", ToggledBackgroundSlot)
                                        : GetBackground(u"background", BackgroundSlot);
    background->Paint(context.target, Bounds(), clip);
    return 1;
}

Rect DemoBox::OnPointerDown(int x, int y)
{
    if (!Bounds().Contains({ x, y }))
        return EmptyRect;
    m_pressed = true;
    return Bounds();
}

Rect DemoBox::OnPointerUp(int x, int y)
{
    if (!m_pressed)
        return EmptyRect;
    // Cleared before the bounds test, so a release outside the box ends the press too.
    m_pressed = false;
    // A release that slid off the box is not a tap.
    if (!Bounds().Contains({ x, y }))
        return EmptyRect;
    m_toggled = !m_toggled;
    return Bounds();
}

Rect DemoBox::OnPointerCancel(int, int)
{
    // With the press forgotten, a release that still arrives does not toggle the box.
    m_pressed = false;
    return EmptyRect;
}

DemoLabel::DemoLabel(WindowHandle owner, std::u16string_view name)
    : LightControl(owner, u"label", name)
{
}

int DemoLabel::Paint(PaintContext& context, const Rect& clip)
{
    if (Bounds().Intersect(clip).IsEmpty())
        return 0;
    Rect rect = Bounds();
    GetFont(u"font", 0)->DrawText(context.target, GetString(u"text", 0), rect, 0);
    return 1;
}

DemoWindow::DemoWindow()
    : Window(u"demo")
{
}

void DemoWindow::BuildUi()
{
    // Index 0 is top-most: the title first, the backdrop last.
    Add<DemoLabel>(Handle(), u"title");
    Add<DemoBox>(Handle(), u"a");
    auto* panel = Add<ContainerPanel>(Handle(), u"panel", u"panel");
    // Being children of the panel, these two have setting keys that start with "panel.demobox.".
    panel->Add<DemoBox>(Handle(), u"b");
    panel->Add<DemoBox>(Handle(), u"c");
    Add<DemoBox>(Handle(), u"backdrop");
}

void DemoDefaults::AddDefaults(SettingsStore& store)
{
    // Box "a" has no background line of its own and takes the "demobox.*" ones, blue turning red.
    // The backdrop has the same fill for both states, so tapping it changes nothing visible.
    static constexpr const char16_t* Lines[] = {
        u"window.demo.title.text=Toolkit demo",
        u"label.title.box=10p,5p,-10p,30p",
        u"label.title.text=Toolkit demo",
        u"label.title.font=12p,bold,Arial,#FFFFFF,center",
        u"demobox.backdrop.box=0,0,100%,100%",
        u"demobox.backdrop.background=fill(#202020)",
        u"demobox.backdrop.background.toggled=fill(#202020)",
        u"demobox.*.background=fill(#3060C0)",
        u"demobox.*.background.toggled=fill(#C03030)",
        u"demobox.a.box=10p,40p,-10p,110p",
        u"panel.panel.box=10p,120p,-10p,-10p",
        u"panel.demobox.b.box=10p,120p,48%,-10p",
        u"panel.demobox.c.box=52%,120p,-10p,-10p",
        u"panel.demobox.c.background=fill(#30A050)",
        u"panel.demobox.c.background.toggled=fill(#E0C020)",
    };
    for (const char16_t* line : Lines)
        store.ParseLine(line);
}

}
