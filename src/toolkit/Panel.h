#pragma once

#include "toolkit/ContainerPanel.h"

namespace nimbrel {

class HeaderLabel;
class MenuNode;

// One full screen of the program: a container that paints its own
// "background", carries its title bar as child 0 and names the window after
// itself when a transition ends with it showing. Every screen and dialog
// derives from it.
class Panel : public ContainerPanel {
public:
    Panel(WindowHandle ownerWindow, std::u16string_view name);
    ~Panel() override;

    // Sets the window caption to the header's title while the panel shows;
    // the children are not told.
    void OnTransitionEnd() override;
    // Lays the children out; a window of theirs shows only where the header
    // and the other controls above them leave the screen free.
    void Layout(const Rect& reference) override;
    int Paint(PaintContext& context, const Rect& clip) override;

    // Lets a screen put commands of its own at the top of the header menu.
    virtual void AddMenuEntries(MenuNode* root);

    HeaderLabel* Header() const { return m_header; }

private:
    // Child 0, owned through the child list.
    HeaderLabel* m_header { nullptr };
};

// The current screen: the first visible child of the window, from index 0,
// that is a Panel; null when none (or for an unknown handle).
Panel* FindActivePanel(WindowHandle hwnd);

}
