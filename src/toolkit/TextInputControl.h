#pragma once

#include "toolkit/LightControl.h"
#include "toolkit/Window.h"

#include <optional>
#include <string>
#include <vector>

namespace nimbrel {

// A text box that the user types into: idle, it paints its text itself in its
// "text.box"; while editing, the layer's edit box lies over that box, takes
// the keys and shows the same text, and the soft input panel follows the
// box's focus. A box lower than two lines of its font is a one-line input:
// its text stays on one line, scrolled sideways to the caret while editing
// and ending with "..." when idle; a higher box shows whole lines. In a list the edit box shows only inside the list's view: cut
// at its edge, and out of sight (still focused, its text and caret kept)
// while its row is out of view.
//
// The text may be set and read from any thread: the call is handed to the
// owner window's thread and waits for it, so it never races typing or painting.
class TextInputControl : public LightControl, public ITextInputOwner {
public:
    TextInputControl(WindowHandle ownerWindow, std::u16string_view name);
    ~TextInputControl() override;

    // Places the control; while editing the edit box follows "text.box".
    void Layout(const Rect& reference) override;
    // The edit box shows only inside the area from now on.
    void SetVisibleArea(const Rect& area) override;
    bool HasOwnWindow() const override { return true; }
    // Every screen animation ends editing first: the edit box is hidden, the text kept.
    void OnTransitionStart() override;
    int Paint(PaintContext& context, const Rect& clip) override;
    // A press inside starts editing and gives the edit box the focus.
    Rect OnPointerDown(int x, int y) override;

    // What the user typed while editing, else the text kept.
    std::u16string GetText();
    // Sets the text (cut to the edit box's limit), the caret at its end; a
    // text set by code does not count as modified.
    void SetText(std::u16string_view text);
    // The user changed the text, or code marked it changed.
    bool IsModified();
    bool IsEditVisible();
    void SetEditing(bool editing) override;
    // Starts editing and gives the edit box the focus.
    void BeginEdit();

    // A value written by code (a picker's result) counts as a modification.
    bool IsChanged() const { return m_changed; }
    void SetChanged(bool changed) { m_changed = changed; }
    void SetShowSipOnFocus(bool show) { m_showSipOnFocus = show; }
    EditBoxHandle EditWindow() const { return m_editWindow; }

    // What the edit box asks at every paint: the text colour of "font" and the
    // part of "background" that lies under "text.box".
    ColorRef GetTextColor() override;
    const Surface* GetEditBrush() override;
    bool ShowsInputPanelOnFocus() override { return m_showSipOnFocus; }
    bool IsEditing() override { return m_editing; }

protected:
    TextInputControl(WindowHandle ownerWindow, std::u16string_view type, std::u16string_view name);

private:
    Rect EditRect() const;
    bool IsOneLine() const;
    // Puts the edit box over "text.box", cut to the visible area.
    void PlaceEditWindow();
    // Runs the work on the owner window's thread (here when there is no such window).
    template<typename Work>
    void OnOwnerThread(Work work);

    bool m_changed { false };
    bool m_editing { false };
    bool m_showSipOnFocus { true };
    EditBoxHandle m_editWindow {};
    std::u16string m_text;
    std::optional<Rect> m_visibleArea;
    // The part of the edit box its shape keeps (box coordinates); empty: all of it.
    Rect m_editShape {};
};

// The contact editor's inputs: a text input under its own type word.
class PropertyTextInputControl : public TextInputControl {
public:
    PropertyTextInputControl(WindowHandle ownerWindow, std::u16string_view name);
};

}
