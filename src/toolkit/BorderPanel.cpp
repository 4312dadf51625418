/*
 * Shows a pop-up menu over a panel and takes it down again. ShowMenu builds the buttons of the
 * first page, lays them out, puts the menu in front of the owner's other children and slides it
 * in. From then on the buttons' click actions drive it: a leaf's DeleteProxyAction removes the
 * menu and then runs the entry, while a SubMenuAction swaps the buttons for those of the next
 * page. The actions hold plain pointers and references to the menu and its entries, so the menu
 * must outlive any click that is still being handled.
 */
#include "toolkit/BorderPanel.h"

#include "platform/window/Trace.h"
#include "platform/window/WindowSystem.h"
#include "theme/Background.h"
#include "toolkit/RelativeButton.h"
#include "toolkit/SimpleDialog.h"
#include "toolkit/SoftInputPanel.h"
#include "toolkit/Window.h"
#include "toolkit/animation/AnimationRunner.h"
#include "toolkit/animation/ScreenTransitions.h"
#include "toolkit/animation/VerticalSlideAnimation.h"

#include <cmath>
#include <cstdlib>

namespace nimbrel {

namespace {

// Cache slots of the layout's settings.
constexpr int MarginSlot = 0;
constexpr int ButtonWidthSlot = 1;
constexpr int ButtonHeightSlot = 2;
constexpr int ColumnSlot = 3;
constexpr int BorderPanelBackgroundSlot = 0;

// A slide shorter than this is a jump.
constexpr int SmallestSlide = 6;

// Taken without repainting anything: the press or release stops at the menu.
constexpr Rect Swallowed { 0, 0, 1, 1 };

}

BorderPanel::BorderPanel(WindowHandle ownerWindow, std::u16string_view name)
    : ContainerPanel(ownerWindow, u"menupanel", name)
{
}

BorderPanel::~BorderPanel()
{
    // The buttons point into the tree and at the cancel action: they go first.
    ClearChildren();
    // ClearChildren only sets buttons aside, so this frees them, those of earlier pages included,
    // while the tree and the cancel action still exist.
    DeleteRemovedChildren();
}

BorderPanel* BorderPanel::ShowMenu(ContainerPanel& owner, std::unique_ptr<MenuNode> root, std::unique_ptr<Action> onCancel)
{
    // Without a root nothing is shown, and onCancel is freed without being run.
    if (!root)
        return nullptr;
    auto created = std::make_unique<BorderPanel>(owner.OwnerWindow(), root->Text());
    BorderPanel& menu = *created;
    const std::vector<MenuNode*> page = PaginateMenuEntries(root->Children(), menu.m_moreEntries);
    if (IsTraceEnabled()) {
        std::u16string entries = root->Text() + u":";
        for (size_t i = 0; i < page.size(); ++i)
            entries += (i == 0 ? u" " : u"|") + page[i]->Text();
        TraceLine("menu", entries);
    }
    // The pointers in the page stay good: moving the unique_ptr hands over the root without moving
    // any node.
    menu.m_root = std::move(root);

    const int buttonWidth = menu.GetInt(u"buttonwidth", -1);
    const int buttonHeight = menu.GetInt(u"buttonheight", -1);
    const Rect ownerBounds = owner.Bounds();
    const int left = ownerBounds.left + (ownerBounds.Width() - buttonWidth) / 2;
    // Provisional bounds: Layout below replaces them, taking margin and columns into account.
    menu.SetBounds({ left, 0, left + buttonWidth, buttonHeight * static_cast<int>(page.size()) });

    menu.m_onCancel = std::move(onCancel);
    // A cancel takes the same path as a chosen leaf, with onCancel in place of the entry's action;
    // when onCancel is null the menu just closes. The raw pointer is good because m_onCancel
    // belongs to the same menu.
    menu.m_cancelAction = std::make_unique<DeleteProxyAction>(menu.m_onCancel.get(), menu, owner);
    menu.AddEntryButtons(page, owner, { left, 0, left + buttonWidth, buttonHeight });
    menu.Layout(ownerBounds);
    // First: it paints over the rest of the owner and gets every press first.
    owner.InsertChildFront(std::move(created));
    RestoreSip(GetMainWindow());
    menu.SlideIn();
    return &menu;
}

// The cells only give the buttons a first place in one column; both callers run Layout afterwards,
// which sets the final grid. An entry with children has its pages worked out here, but the buttons
// for them are made only when it is opened.
void BorderPanel::AddEntryButtons(const std::vector<MenuNode*>& entries, ContainerPanel& owner, Rect cell)
{
    const int buttonHeight = GetInt(u"buttonheight", -1);
    for (MenuNode* entry : entries) {
        std::unique_ptr<RelativeButton> button = entry->LabelIsKey()
            ? std::make_unique<RelativeButton>(this, OwnerWindow(), entry->Text(), cell)
            : RelativeButton::WithLabel(this, OwnerWindow(), entry->Text(), cell);
        if (entry->IsLeaf())
            button->SetClickAction(std::make_unique<DeleteProxyAction>(entry->GetAction(), *this, owner));
        else
            button->SetClickAction(std::make_unique<SubMenuAction>(owner, *this, entry->Children()));
        cell = cell.Offset(0, buttonHeight);
        AddChild(std::move(button));
    }
}

void BorderPanel::SlideIn()
{
    SetVisible(true);
    const Rect b = Bounds();
    // The start position is just above the top edge: a menu 120 high begins at top -120 and bottom
    // 0, and the animation brings its top to 0.
    SetBounds({ b.left, -b.Height(), b.right, 0 });
    const WindowHandle window = OwnerWindow();
    RunControlAnimation(window, *this,
        std::make_unique<VerticalSlideAnimation>(*this, 0, GetInt(u"show.duration", -1), GetClientRect(window)));
}

void BorderPanel::SlideTo(int bottom)
{
    const Rect b = Bounds();
    const int height = b.Height();
    SetBounds({ b.left, 0, b.right, height });
    // The slide starts from top 0. With height 100, a bottom of 160 animates the top to 60, while
    // a bottom of 104 is only 4 away and puts the menu at 4 to 104 directly.
    if (std::abs(height - bottom) < SmallestSlide) {
        SetBounds({ b.left, bottom - height, b.right, bottom });
        return;
    }
    const WindowHandle window = OwnerWindow();
    RunControlAnimation(window, *this,
        std::make_unique<VerticalSlideAnimation>(*this, bottom - height, GetInt(u"hide.duration", -1), GetClientRect(window)));
}

// Unlike DeleteProxyAction this leaves the menu a child of its owner, hidden but not freed.
void BorderPanel::SlideOutAndHide()
{
    SlideTo(0);
    SetVisible(false);
}

void BorderPanel::Layout(const Rect& reference)
{
    ContainerPanel::Layout(reference);
    const int margin = GetInt(u"margin", MarginSlot);
    const int buttonWidth = GetInt(u"buttonwidth", ButtonWidthSlot);
    const int buttonHeight = GetInt(u"buttonheight", ButtonHeightSlot);
    // No columns at all would leave no room for a button: one column.
    const int columns = std::max(1, GetInt(u"buttoncolumn", ColumnSlot));
    const size_t count = ChildCount();
    // Rounded up, so the columns fill from the left and the last may be shorter: 5 buttons in 2
    // columns give 3 rows, with buttons 0 to 2 in the first column and 3 and 4 in the second.
    // Without children this is 0, but then the loop that divides by it does not run.
    const int rowsPerColumn = static_cast<int>(std::ceil(static_cast<double>(count) / columns));
    const int width = buttonWidth * columns + 2 * margin;
    const int left = (reference.Width() - width) / 2;
    int lowest = margin;
    for (size_t i = 0; i < count; ++i) {
        auto* button = dynamic_cast<RelativeButton*>(ChildAt(i));
        if (!button)
            continue;
        const int column = static_cast<int>(i) / rowsPerColumn;
        const int row = static_cast<int>(i) % rowsPerColumn;
        const Rect cell { margin + column * buttonWidth, margin + row * buttonHeight, margin + (column + 1) * buttonWidth,
            margin + (row + 1) * buttonHeight };
        // The cell is relative to the menu's own corner. With margin 4 and width 100, the second
        // column starts at 104 inside the menu.
        button->SetRelativeRect(cell);
        // Where the next paint puts it, so a press before that paint finds it.
        button->SetBounds(cell.Offset(left, 0));
        lowest = std::max(lowest, cell.bottom);
    }
    // The height follows the lowest cell, not the last one, because the last column may be
    // shorter. The second margin goes below it.
    SetBounds({ left, 0, left + width, margin + lowest });
}

int BorderPanel::Paint(PaintContext& context, const Rect& clip)
{
    GetBackground(u"background", BorderPanelBackgroundSlot)->Paint(context.target, Bounds(), clip);
    ContainerPanel::Paint(context, clip);
    return 1;
}

Rect BorderPanel::OnPointerDown(int x, int y)
{
    const Rect taken = ContainerPanel::OnPointerDown(x, y);
    // Set by a miss as well as a hit, since a release beside the buttons counts as a cancel only
    // after a press.
    m_pressed = true;
    // Modal: a press beside the buttons reaches nothing under the menu.
    return taken.bottom > 0 ? taken : Swallowed;
}

Rect BorderPanel::OnPointerMove(int x, int y)
{
    Rect united {};
    for (size_t i = 0; i < ChildCount(); ++i) {
        LightControl* child = ChildAt(i);
        // Every visible child hears the move, because one move can leave a button and enter
        // another, and both areas then need repainting.
        if (child->IsVisible())
            united = united.Union(child->OnPointerMove(x, y));
    }
    return united;
}

Rect BorderPanel::OnPointerUp(int x, int y)
{
    const Rect taken = ContainerPanel::OnPointerUp(x, y);
    // A button took the release. Its click may already have removed the menu from the owner, so
    // the cancel below must not run as well.
    if (taken.right > 0)
        return taken;
    // The release of the tap that opened the menu does not close it.
    if (m_pressed) {
        if (m_cancelAction)
            m_cancelAction->Execute(0, x, y);
        else
            SlideOutAndHide();
    }
    return Swallowed;
}

void DeleteProxyAction::Execute(intptr_t a, intptr_t b, intptr_t c)
{
    // Read first, so that the repaint at the end does not depend on what the entry's action did to
    // the controls.
    const WindowHandle window = m_menu.OwnerWindow();
    m_menu.SlideTo(0);
    m_menu.SetVisible(false);
    // Off the owner before the entry's action runs, which may close the owner too;
    // the menu itself (and with it this action) lives until the message is handled.
    std::unique_ptr<LightControl> menu = m_owner.RemoveChild(&m_menu);
    // Null means the menu is no longer a child of this owner: the action then does not run again,
    // and the menu is not queued twice for deletion.
    if (!menu)
        return;
    Action* wrapped = m_wrapped;
    if (wrapped)
        wrapped->Execute(a, b, c);
    InvalidateRect(window, nullptr);
    // Freed later because this code usually runs inside a click of one of the menu's own buttons,
    // which must still exist when the call returns.
    DeleteControlLater(window, std::move(menu));
}

SubMenuAction::SubMenuAction(ContainerPanel& owner, BorderPanel& menu, const std::vector<MenuNode*>& entries)
    : m_owner(owner)
    , m_menu(menu)
{
    // The pages are worked out when the button is made, and any "more" entries they need belong to
    // this action, so it must live as long as the buttons built from them.
    m_entries = PaginateMenuEntries(entries, m_moreEntries);
}

SubMenuAction::~SubMenuAction() = default;

void SubMenuAction::Execute(intptr_t, intptr_t, intptr_t)
{
    const int buttonHeight = m_menu.GetInt(u"buttonheight", -1);
    const int margin = m_menu.GetInt(u"margin", -1);
    // Four entries of height 40 with margin 4 slide the bottom edge to 168. The old buttons are
    // still there during this slide; Layout sets the final bounds once the new ones are in place.
    m_menu.SlideTo(static_cast<int>(m_entries.size()) * buttonHeight + 2 * margin);
    // The old page, this action's button with it, waits to be freed with the menu.
    m_menu.ClearChildren();
    const Rect b = m_menu.Bounds();
    m_menu.AddEntryButtons(m_entries, m_owner, { b.left, 0, b.right, buttonHeight });
    m_menu.Layout(m_owner.Bounds());
    const Rect area = m_menu.Bounds();
    RunSlideTransition(m_menu.OwnerWindow(), false, &area);
}

}
