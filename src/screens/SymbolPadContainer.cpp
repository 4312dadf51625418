#include "screens/SymbolPadContainer.h"

#include "graphics/Raster.h"
#include "platform/window/WindowSystem.h"
#include "screens/ContactScreenHost.h"
#include "screens/IconButton.h"
#include "theme/Background.h"
#include "toolkit/Window.h"
#include "toolkit/WindowProc.h"
#include "toolkit/animation/ScreenTransitions.h"

#include <algorithm>

namespace nimbrel {

SymbolPadContainer::SymbolPadContainer(WindowHandle ownerWindow, std::u16string_view name)
    : ContainerPanel(ownerWindow, u"symbolpanel", name)
{
}

int SymbolPadContainer::Paint(PaintContext& context, const Rect& clip)
{
    const Rect area = Bounds().Intersect(clip);
    if (area.IsEmpty())
        return 0;
    DimSurfaceRect(context.target, area.left, area.top, area.right, area.bottom, GetColor(u"shadowcolor"));
    GetBackground(u"background", -1)->Paint(context.target, Bounds(), clip);
    ContainerPanel::Paint(context, clip);
    return 1;
}

int SymbolPadContainer::ClampY(int y) const
{
    const Rect& bounds = Bounds();
    // A pad shorter than three pixels keeps the finger on its top row.
    return std::max(bounds.top + 1, std::min(y, bounds.bottom - 1));
}

Rect SymbolPadContainer::OnPointerDown(int x, int y)
{
    return ContainerPanel::OnPointerDown(x, ClampY(y));
}

Rect SymbolPadContainer::OnPointerMove(int x, int y)
{
    // Every button hears the move: the one the finger leaves lets go and the
    // one it reaches is pressed, so a release clicks wherever the slide ended.
    const int clampedY = ClampY(y);
    Rect united {};
    bool any = false;
    for (size_t i = 0; i < ChildCount(); ++i) {
        LightControl* child = ChildAt(i);
        if (!child || !child->IsVisible())
            continue;
        const Rect result = child->OnPointerMove(x, clampedY);
        if (result.right <= 0)
            continue;
        united = any ? united.Union(result) : result;
        any = true;
    }
    // Taken even when no button answered: nothing below the pad sees the finger.
    return any ? united : Bounds();
}

Rect SymbolPadContainer::OnPointerUp(int x, int y)
{
    return ContainerPanel::OnPointerUp(x, ClampY(y));
}

Rect SymbolPadContainer::OnPointerCancel(int x, int y)
{
    return ContainerPanel::OnPointerCancel(x, ClampY(y));
}

SymbolPadContainer* ShowSymbolPad(ContainerPanel& screen, std::vector<SymbolPadEntry> entries, int x, int y)
{
    const WindowHandle window = screen.OwnerWindow();
    const Rect client = GetClientRect(window);
    auto pad = std::make_unique<SymbolPadContainer>(window, u"symbol");
    pad->Layout(client);
    SymbolPadContainer* padPointer = pad.get();
    for (SymbolPadEntry& entry : entries) {
        auto button = std::make_unique<IconButton>(window, entry.key);
        button->SetClickAction(std::make_unique<SymbolDeleteProxyAction>(std::move(entry.action), padPointer, &screen));
        pad->AddChild(std::move(button));
    }
    // Again, now that every button lands on its own box.
    pad->Layout(client);
    screen.InsertChildFront(std::move(pad));

    if (Window* owner = FindWindowObject(window)) {
        if (auto& restoreSip = GetInputPanelHooks().restoreSip)
            restoreSip(*owner);
        // The whole screen darkens once, at once; later paints dim only the pad.
        if (owner->HasBackBuffer()) {
            DrawTarget target(owner->BackBuffer());
            const Rect dimmed = owner->BackBufferRect();
            DimSurfaceRect(target, dimmed.left, dimmed.top, dimmed.right, dimmed.bottom, padPointer->GetColor(u"shadowcolor"));
            PresentSurface(window, owner->BackBuffer(), dimmed);
        }
    }
    // The finger still rests on the phone button: it now presses the pad's button above it.
    padPointer->OnPointerMove(x + 1, y - 3);
    InvalidateRect(window, &padPointer->Bounds());
    return padPointer;
}

SymbolDeleteProxyAction::SymbolDeleteProxyAction(std::unique_ptr<Action> wrapped, SymbolPadContainer* pad, ContainerPanel* screen)
    : m_wrapped(std::move(wrapped))
    , m_pad(pad)
    , m_screen(screen)
{
}

void SymbolDeleteProxyAction::Execute(intptr_t a, intptr_t b, intptr_t c)
{
    if (m_wrapped)
        m_wrapped->Execute(a, b, c);
    // Copied out: the pad owns this action, and it may be gone once handed over.
    SymbolPadContainer* pad = m_pad;
    ContainerPanel* screen = m_screen;
    const WindowHandle window = pad->OwnerWindow();
    pad->SetVisible(false);
    std::unique_ptr<LightControl> taken = screen->RemoveChild(pad);
    if (Window* owner = FindWindowObject(window)) {
        owner->DeleteAfterMessage(std::move(taken));
    } else if (taken) {
        // No window runs a message to wait for, and the caller still unwinds
        // through the button: the pad stays with its screen, hidden, until
        // the screen goes.
        screen->AddChild(std::move(taken));
    }
    InvalidateRect(window, nullptr);
}

void ClassicContactAction::Execute(intptr_t, intptr_t, intptr_t)
{
    if (IContactScreenHost* host = GetContactScreenHost())
        host->LaunchSystemContacts();
}

void IconHideAction::Execute(intptr_t, intptr_t, intptr_t)
{
    const WindowHandle main = GetMainWindowHandle();
    FadeWindowToColor(main);
    ShowWindow(main, ShowCommand::Minimize);
}

void OptionsMenuAction::Execute(intptr_t, intptr_t, intptr_t)
{
    if (IContactScreenHost* host = GetContactScreenHost())
        host->OpenOptions(GetMainWindowHandle());
}

}
