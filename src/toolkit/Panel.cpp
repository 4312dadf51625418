/*
 * Provides the common behaviour of a full screen and the lookup of the one now showing. The
 * constructor makes the title bar before a derived screen can add controls, and the later steps
 * depend on that order. Layout places the children and then shares out the visible area, while
 * painting goes from the background up to the children.
 */
#include "toolkit/Panel.h"

#include "platform/window/WindowSystem.h"
#include "theme/Background.h"
#include "toolkit/HeaderLabel.h"
#include "toolkit/PaintContext.h"
#include "toolkit/Window.h"

namespace nimbrel {

namespace {

constexpr int PanelBackgroundSlot = 0;

}

Panel::Panel(WindowHandle ownerWindow, std::u16string_view name)
    : ContainerPanel(ownerWindow, u"panel", name)
{
    auto header = std::make_unique<HeaderLabel>(this, ownerWindow, name);
    header->SetContext(name);
    // Child 0: every child a screen adds later lies below the header.
    m_header = static_cast<HeaderLabel*>(AddChild(std::move(header)));
}

Panel::~Panel() = default;

void Panel::OnTransitionEnd()
{
    if (IsVisible() && m_header)
        SetWindowText(OwnerWindow(), m_header->Title());
}

void Panel::Layout(const Rect& reference)
{
    ContainerPanel::Layout(reference);
    ShareVisibleArea(Bounds());
}

int Panel::Paint(PaintContext& context, const Rect& clip)
{
    GetBackground(u"background", PanelBackgroundSlot)->Paint(context.target, Bounds(), clip);
    ContainerPanel::Paint(context, clip);
    return 1;
}

void Panel::AddMenuEntries(MenuNode*) { }

// Visible children that are not panels are passed over, and if two panels are visible the lower
// index wins.
Panel* FindActivePanel(WindowHandle hwnd)
{
    Window* window = FindWindowObject(hwnd);
    if (!window)
        return nullptr;
    for (size_t i = 0; i < window->ChildCount(); ++i) {
        LightControl* child = window->ChildAt(i);
        if (!child->IsVisible())
            continue;
        if (auto* panel = dynamic_cast<Panel*>(child))
            return panel;
    }
    return nullptr;
}

}
