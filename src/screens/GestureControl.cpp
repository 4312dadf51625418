/*
 * Compares each release with the press recorded before it and turns the pair into a page switch, a
 * minimise or nothing. Only a swipe returns a non-empty rectangle; a press and a minimise tap
 * return the empty one.
 */
#include "screens/GestureControl.h"

#include "platform/files/Clock.h"
#include "platform/files/Screen.h"
#include "platform/window/WindowSystem.h"
#include "screens/ContactContainerPanel.h"
#include "screens/ContactSmartListControl.h"
#include "screens/ContactScreenHost.h"
#include "screens/SymbolPadContainer.h"
#include "toolkit/Window.h"
#include "toolkit/animation/ScreenTransitions.h"

#include <cstdlib>

namespace nimbrel {

GestureControl::GestureControl(WindowHandle ownerWindow, std::u16string_view)
    : LightControl(ownerWindow, u"gesturecontrol", u"gesture")
{
}

GestureControl::~GestureControl() = default;

Rect GestureControl::OnPointerDown(int x, int y)
{
    m_downX = x;
    m_downY = y;
    m_downTick = GetTickCount();
    m_downInside = Bounds().Contains({ x, y });
    return EmptyRect;
}

Rect GestureControl::OnPointerUp(int x, int y)
{
    if (!Bounds().Contains({ x, y }))
        return EmptyRect;
    // A dialog over the pages keeps its own releases.
    IContactScreenHost* host = GetContactScreenHost();
    if (host && !host->IsPageActive(OwnerWindow()))
        return EmptyRect;

    // The absolute values drop the direction, so swipes to the left and to the right do the same.
    const int dx = std::abs(x - m_downX);
    const int dy = std::abs(y - m_downY);
    const WindowHandle window = OwnerWindow();
    const int windowHeight = GetClientRect(window).Height();

    // A slide that began outside the layer (on the icon bar, towards the
    // symbol pad) is not a swipe.
    if (m_downInside && dy < SwipeMaxVertical && y < windowHeight && dx > Bounds().Width() / 2) {
        // With a layer 480 wide, a swipe needs more than 240 pixels across and at most 29 up or
        // down.
        ContactContainerPanel* screen = HostMainContactScreen();
        if (screen && screen->CurrentView() == ContactListView::All) {
            ShowFavoriteContacts(window, false);
        } else {
            if (screen && screen->ContactList()->IsVisible())
                screen->ShowView(ContactListView::All);
            ShowContactList(window, true);
        }
        return Bounds();
    }

    // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 gives
    // 32.
    const uint32_t elapsed = GetTickCount() - m_downTick;
    if (dx < MinimizeTapTravel && dy < MinimizeTapTravel && elapsed < MinimizeTapTime
        && x > ScreenSize().width - MinimizeCorner && y < MinimizeCorner) {
        // On a screen 480 wide the corner starts at x 456 and ends at y 24. The contact list is
        // shown before the window is minimised.
        FadeWindowToColor(GetMainWindowHandle());
        ShowContactList(window, false);
        ShowWindow(window, ShowCommand::Minimize);
    }
    return EmptyRect;
}

}
