#pragma once

#include "toolkit/Action.h"
#include "toolkit/ContainerPanel.h"
#include "toolkit/MenuNode.h"

#include <memory>
#include <vector>

namespace nimbrel {

// A pop-up menu (type "menupanel", named after its root entry): a column or
// grid of "menubutton" buttons that slides down from the top edge over a
// screen and takes every press while it shows. A leaf entry closes the menu
// and runs its action; an entry with children slides its children in; a
// release outside every button (after a press on the menu) cancels it.
class BorderPanel : public ContainerPanel {
public:
    BorderPanel(WindowHandle ownerWindow, std::u16string_view name);
    ~BorderPanel() override;

    // Builds the menu of the root's children, shows it as the owner's first
    // child and slides it in. The menu keeps the tree; it removes and frees
    // itself when an entry is chosen or it is cancelled (then `onCancel`,
    // when given, runs). Returns the menu, valid until then.
    static BorderPanel* ShowMenu(ContainerPanel& owner, std::unique_ptr<MenuNode> root,
        std::unique_ptr<Action> onCancel = nullptr);

    // Slides in from above the window's top edge to top 0 ("show.duration").
    void SlideIn();
    // Slides vertically so the bottom edge ends at that y, height kept
    // ("hide.duration"); SlideTo(0) slides the menu out above the top edge.
    void SlideTo(int bottom);
    void SlideOutAndHide();

    // Places the buttons in a grid of "buttoncolumn" columns (at least one)
    // of "buttonwidth" by "buttonheight" cells within "margin", and the menu
    // centred at the top of the reference.
    void Layout(const Rect& reference) override;
    int Paint(PaintContext& context, const Rect& clip) override;
    Rect OnPointerDown(int x, int y) override;
    Rect OnPointerMove(int x, int y) override;
    Rect OnPointerUp(int x, int y) override;

    // Adds one button per entry from the cell down: leaves close the menu and
    // run their action, entries with children open them.
    void AddEntryButtons(const std::vector<MenuNode*>& entries, ContainerPanel& owner, Rect cell);

    bool IsPressed() const { return m_pressed; }
    MenuNode* Root() const { return m_root.get(); }
    Action* CancelAction() const { return m_cancelAction.get(); }
    // The "more" entries of the first page's chain, kept with the menu.
    const std::vector<std::unique_ptr<MenuNode>>& MoreEntries() const { return m_moreEntries; }

private:
    bool m_pressed { false };
    std::unique_ptr<MenuNode> m_root;
    std::unique_ptr<Action> m_cancelAction;
    // What the caller asked to run on a cancel, wrapped by the cancel action.
    std::unique_ptr<Action> m_onCancel;
    std::vector<std::unique_ptr<MenuNode>> m_moreEntries;
};

// A chosen leaf: the menu slides out and hides, is taken off its owner (freed
// after the current message), then the entry's action runs and the window
// repaints. Also the menu's cancel action, without an entry action.
class DeleteProxyAction final : public Action {
public:
    DeleteProxyAction(Action* wrapped, BorderPanel& menu, ContainerPanel& owner)
        : m_wrapped(wrapped)
        , m_menu(menu)
        , m_owner(owner)
    {
    }
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;

    Action* Wrapped() const { return m_wrapped; }

private:
    Action* m_wrapped;
    BorderPanel& m_menu;
    ContainerPanel& m_owner;
};

// An entry with children: the menu takes the height of the new page, the old
// buttons are put aside (freed with the menu) and the new page slides in
// from the right.
class SubMenuAction final : public Action {
public:
    SubMenuAction(ContainerPanel& owner, BorderPanel& menu, const std::vector<MenuNode*>& entries);
    ~SubMenuAction() override;
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;

    const std::vector<MenuNode*>& Entries() const { return m_entries; }

private:
    ContainerPanel& m_owner;
    BorderPanel& m_menu;
    std::vector<MenuNode*> m_entries;
    // "more" entries made for these entries' pages.
    std::vector<std::unique_ptr<MenuNode>> m_moreEntries;
};

}
