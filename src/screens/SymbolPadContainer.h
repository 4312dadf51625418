#pragma once

#include "toolkit/Action.h"
#include "toolkit/ContainerPanel.h"

#include <memory>
#include <string>
#include <vector>

namespace nimbrel {

// The row of buttons that holding the phone button pops up over the dimmed
// screen (type "symbolpanel"). While it is open it takes every pointer event
// that reaches its screen: the finger works the button in its column, at any
// height, so the finger still held from the long press can slide onto it.
class SymbolPadContainer : public ContainerPanel {
public:
    SymbolPadContainer(WindowHandle ownerWindow, std::u16string_view name);

    int Paint(PaintContext& context, const Rect& clip) override;
    Rect OnPointerDown(int x, int y) override;
    Rect OnPointerMove(int x, int y) override;
    Rect OnPointerUp(int x, int y) override;
    Rect OnPointerCancel(int x, int y) override;

private:
    // y kept inside the pad, one pixel from its edges.
    int ClampY(int y) const;
};

// One button of the pad: the name of its button and the action it runs.
struct SymbolPadEntry {
    std::u16string key;
    std::unique_ptr<Action> action;
};

// Opens the pad on the screen: a button per entry (in order) whose click runs
// the entry's action and then closes the pad; the screen is dimmed at once and
// the pad is handed a pointer move just above (x, y), where the finger rests.
// Returns the pad, which the screen owns (as its first child) until it closes.
SymbolPadContainer* ShowSymbolPad(ContainerPanel& screen, std::vector<SymbolPadEntry> entries, int x, int y);

// The click action of a pad button: runs the entry's action, then takes the
// pad off its screen and has it freed once the message that clicked it is
// done (its button is still inside its release handling), and repaints the
// whole window, which also lifts the dimming.
class SymbolDeleteProxyAction final : public Action {
public:
    SymbolDeleteProxyAction(std::unique_ptr<Action> wrapped, SymbolPadContainer* pad, ContainerPanel* screen);
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;

private:
    std::unique_ptr<Action> m_wrapped;
    SymbolPadContainer* m_pad;
    ContainerPanel* m_screen;
};

// The pad's entries.
// Starts the phone's own contacts application.
class ClassicContactAction final : public Action {
public:
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;
};

// Fades the main window out and minimises it.
class IconHideAction final : public Action {
public:
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;
};

// Opens the options dialog.
class OptionsMenuAction final : public Action {
public:
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;
};

}
