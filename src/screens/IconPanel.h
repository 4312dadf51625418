#pragma once

#include "toolkit/Action.h"
#include "toolkit/ContainerPanel.h"

namespace nimbrel {

class IconButton;

// The bar at the bottom of the contact list page (type "iconpanel"): the
// favourites, SMS, filter and phone buttons, and over the SMS button a badge
// with the unread SMS count. A press taken by one of its buttons lets the
// pressed look follow the finger across the bar.
class IconPanel : public ContainerPanel {
public:
    IconPanel(WindowHandle ownerWindow, std::u16string_view name);
    ~IconPanel() override;

    int Paint(PaintContext& context, const Rect& clip) override;
    Rect OnPointerDown(int x, int y) override;
    Rect OnPointerMove(int x, int y) override;

    bool IsPressed() const { return m_pressed; }
    void ClearPressed() { m_pressed = false; }

    IconButton* FavoriteButton() const { return m_favoriteButton; }
    IconButton* SmsButton() const { return m_smsButton; }
    IconButton* FilterButton() const { return m_filterButton; }
    IconButton* PhoneButton() const { return m_phoneButton; }

private:
    // The badge where the theme puts it, or moved beside or above the SMS
    // button's label where it would cover a label.
    Rect PlaceBadge(const Rect& themed) const;

    bool m_pressed { false };
    // Children of the bar, owned through its child list.
    IconButton* m_favoriteButton { nullptr };
    IconButton* m_smsButton { nullptr };
    IconButton* m_filterButton { nullptr };
    IconButton* m_phoneButton { nullptr };
};

// The favourites button: the favourites view, or back to all contacts.
class IconFavoriteAction final : public Action {
public:
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;
};

// The SMS button: the contacts with SMS or calls, or back to all contacts.
class IconSmsAction final : public Action {
public:
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;
};

// The filter button: opens the filter menu, or takes it one level back.
class FilterMenuAction final : public Action {
public:
    explicit FilterMenuAction(WindowHandle window) : m_window(window) { }
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;

private:
    WindowHandle m_window;
};

// The phone button: shows or hides the phone pad.
class PhonePadAction final : public Action {
public:
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;
};

// The phone button held: the symbol pad over the dimmed screen.
class IconSymbolPadAction final : public Action {
public:
    explicit IconSymbolPadAction(IconPanel* iconPanel) : m_iconPanel(iconPanel) { }
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;

private:
    // The bar that owns the button that owns this action.
    IconPanel* m_iconPanel;
};

}
