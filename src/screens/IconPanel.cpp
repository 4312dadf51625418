/*
 * Builds the icon bar, paints it with its unread badge and wires each button to an action. The
 * actions reach the screens through free functions or the screen host, and those that need a host
 * or a main screen do nothing further without one. A press taken by a button sets a flag that lets
 * later moves reach the buttons; opening the symbol pad clears it.
 */
#include "screens/IconPanel.h"

#include "core/TextFormat.h"
#include "platform/files/Screen.h"
#include "platform/text/TextFlags.h"
#include "platform/window/WindowSystem.h"
#include "screens/ContactContainerPanel.h"
#include "screens/ContactSmartListControl.h"
#include "screens/ContactScreenHost.h"
#include "screens/IconButton.h"
#include "screens/SymbolPadContainer.h"
#include "theme/Background.h"
#include "theme/Box.h"
#include "theme/Font.h"
#include "toolkit/Window.h"

#include <algorithm>
#include <vector>

namespace nimbrel {

namespace {

constexpr int IconPanelBackgroundSlot = 0;
constexpr int CounterBackgroundSlot = 1;
constexpr int CounterBoxSlot = 0;
constexpr int CounterFontSlot = 0;

}

IconPanel::IconPanel(WindowHandle ownerWindow, std::u16string_view name)
    : ContainerPanel(ownerWindow, u"iconpanel", name)
{
    m_favoriteButton = Add<IconButton>(ownerWindow, u"favoritebutton");
    m_smsButton = Add<IconButton>(ownerWindow, u"smsbutton");
    m_filterButton = Add<IconButton>(ownerWindow, u"filterbutton");
    m_phoneButton = Add<IconButton>(ownerWindow, u"phonebutton");
    m_favoriteButton->SetClickAction(std::make_unique<IconFavoriteAction>());
    m_smsButton->SetClickAction(std::make_unique<IconSmsAction>());
    m_filterButton->SetClickAction(std::make_unique<FilterMenuAction>(ownerWindow));
    m_phoneButton->SetClickAction(std::make_unique<PhonePadAction>());
    // The long press action gets the bar itself because it has to clear the bar's pressed flag.
    m_phoneButton->SetLongPressAction(std::make_unique<IconSymbolPadAction>(this));
}

IconPanel::~IconPanel() = default;

int IconPanel::Paint(PaintContext& context, const Rect& clip)
{
    const Rect bar = Bounds();
    if (bar.Intersect(clip).IsEmpty())
        return 0;
    GetBackground(u"background", IconPanelBackgroundSlot)->Paint(context.target, bar, clip);
    // The buttons are painted before the badge, so the badge lies on top of them.
    ContainerPanel::Paint(context, clip);

    const int unread = HostUnreadSmsCount();
    if (unread > 0) {
        const Rect badge = PlaceBadge(GetBox(u"smscounter.box", CounterBoxSlot)->Resolve(bar));
        GetBackground(u"smscounter.background", CounterBackgroundSlot)->Paint(context.target, badge, clip);
        // The clip is narrowed on a copy, which leaves the caller's target as it was.
        DrawTarget clipped = context.target;
        clipped.IntersectClip(clip);
        Rect text = badge;
        GetFont(u"smscounter.font", CounterFontSlot)
            ->DrawText(clipped, FormatText(u"%i", { FormatArgument(unread) }), text, TextFlags::Center | TextFlags::VCenter);
    }
    return 1;
}

Rect IconPanel::PlaceBadge(const Rect& themed) const
{
    std::vector<Rect> labels;
    // Hidden buttons add no label, so the badge may cover their place.
    for (const IconButton* button : { m_favoriteButton, m_smsButton, m_filterButton, m_phoneButton })
        if (button && button->IsVisible())
            labels.push_back(button->LabelBox());
    auto coversNoLabel = [&](const Rect& badge) {
        return std::none_of(labels.begin(), labels.end(), [&](const Rect& label) { return !badge.Intersect(label).IsEmpty(); });
    };
    // The theme's place wins whenever it covers no label, even if it reaches outside the bar.
    if (coversNoLabel(themed) || !m_smsButton)
        return themed;
    // A place of its own making stays inside the bar.
    const Rect bar = Bounds();
    // A badge whose intersection with the bar equals itself lies wholly inside the bar.
    auto fits = [&](const Rect& badge) { return badge.Intersect(bar) == badge && coversNoLabel(badge); };
    // Right of the label, left of it, then above it, a quarter of the badge's height away.
    const Rect label = m_smsButton->LabelBox();
    // For a badge 20 high the gap is 5. If the label ends at x 140 and the themed badge starts at
    // 120, the first candidate moves right by 140 + 5 - 120 = 25 and starts at 145.
    const int gap = themed.Height() / 4;
    for (const Rect& badge : { themed.Offset(label.right + gap - themed.left, 0), themed.Offset(label.left - gap - themed.right, 0),
             themed.Offset(0, label.top - gap - themed.bottom) }) {
        if (fits(badge))
            return badge;
    }
    // When none of the three places fits, the theme's place is kept although it covers a label.
    return themed;
}

Rect IconPanel::OnPointerDown(int x, int y)
{
    const Rect result = ContainerPanel::OnPointerDown(x, y);
    // A press counts as taken when the right or bottom edge is not zero. The flag is set anew on
    // each press, so one that misses the buttons also ends the following of moves.
    m_pressed = result.right != 0 || result.bottom != 0;
    return result;
}

Rect IconPanel::OnPointerMove(int x, int y)
{
    if (!m_pressed)
        return EmptyRect;
    // Every button hears the move, so the one the finger left lets go and the
    // one it reached presses.
    Rect united {};
    bool any = false;
    for (size_t i = 0; i < ChildCount(); ++i) {
        LightControl* button = ChildAt(i);
        if (!button || !button->IsVisible())
            continue;
        const Rect result = button->OnPointerMove(x, y);
        if (result.IsEmpty())
            continue;
        // The first area is copied rather than united, so the empty starting rectangle never takes
        // part in the result.
        united = any ? united.Union(result) : result;
        any = true;
    }
    return united;
}

void IconFavoriteAction::Execute(intptr_t, intptr_t, intptr_t)
{
    // The filter menu may have hidden the list.
    if (ContactContainerPanel* screen = HostMainContactScreen())
        screen->ContactList()->SetVisible(true);
    ShowFavoriteContacts(GetMainWindowHandle(), false);
}

void IconSmsAction::Execute(intptr_t, intptr_t, intptr_t)
{
    // As with the favourites button, the list is made visible before the view changes, because the
    // open filter menu hides it.
    if (ContactContainerPanel* screen = HostMainContactScreen())
        screen->ContactList()->SetVisible(true);
    ShowSmsContacts(GetMainWindowHandle(), false);
}

void FilterMenuAction::Execute(intptr_t, intptr_t, intptr_t)
{
    if (IContactScreenHost* host = GetContactScreenHost())
        host->ToggleFilterMenu(m_window);
}

void PhonePadAction::Execute(intptr_t, intptr_t, intptr_t)
{
    if (IContactScreenHost* host = GetContactScreenHost())
        host->TogglePhonePad(GetMainWindowHandle());
}

void IconSymbolPadAction::Execute(intptr_t, intptr_t, intptr_t)
{
    std::vector<SymbolPadEntry> entries;
    entries.push_back({ u"classicontactbutton", std::make_unique<ClassicContactAction>() });
    entries.push_back({ u"optionbutton", std::make_unique<OptionsMenuAction>() });
    entries.push_back({ u"minimizebutton", std::make_unique<IconHideAction>() });
    entries.push_back({ u"closebutton", std::make_unique<CloseAction>() });
    // Cleared before the pad opens, so further moves of the same finger no longer press buttons of
    // the bar. This happens even when there is no main screen to show the pad on.
    m_iconPanel->ClearPressed();
    ContactContainerPanel* screen = HostMainContactScreen();
    if (!screen)
        return;
    // Just inside the lower left corner of the phone button, where the finger rests.
    const Rect bounds = screen->Bounds();
    // On a screen 480 wide the pad is placed 120 pixels left of the contact screen's right edge,
    // on its bottom edge.
    ShowSymbolPad(*screen, std::move(entries), bounds.right - ScreenSize().width / 4, bounds.bottom);
}

}
