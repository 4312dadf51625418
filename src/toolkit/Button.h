#pragma once

#include "toolkit/Action.h"
#include "toolkit/LightControl.h"

#include <memory>
#include <string>

namespace nimbrel {

// The toolkit's push button: a themed rectangle with a text, a click action
// run when a press is released inside its "hit.box", and an optional
// long-press action run when the press is held for "longpress.delay"
// milliseconds without sliding sideways. The button owns its actions. Its
// text is centred in "text.box" on the face the background paints, broken
// between words into the whole lines that fit there; a text that needs more
// room ends with "..." inside it.
class Button : public LightControl {
public:
    Button(WindowHandle ownerWindow, std::u16string_view name);
    // The same, with the click action taken over.
    Button(WindowHandle ownerWindow, std::u16string_view name, std::unique_ptr<Action> clickAction);
    ~Button() override;

    // Reads the text; an "auto" box sizes the button to it.
    void Layout(const Rect& reference) override;
    int Paint(PaintContext& context, const Rect& clip) override;
    Rect OnPointerDown(int x, int y) override;
    Rect OnPointerMove(int x, int y) override;
    Rect OnPointerUp(int x, int y) override;
    // Ends the long-press timer and drops the pressed look.
    Rect OnPointerCancel(int x, int y) override;
    int OnTimer(uintptr_t timerId) override;

    // Paints at a rectangle, which becomes the bounds, with the pressed look
    // when asked or while pressed; the pressed state itself stays.
    virtual int PaintAt(PaintContext& context, const Rect& rect, bool pressed);
    // Runs the click action with the three words.
    virtual void Click(intptr_t a, intptr_t b, intptr_t c);

    // The value fills the first "%s" of the "text" setting (FormatText).
    void SetValue(std::u16string_view value);
    const std::u16string& Value() const { return m_value; }
    // The text shown.
    const std::u16string& Text() const { return m_text; }

    void SetClickAction(std::unique_ptr<Action> action) { m_clickAction = std::move(action); }
    void SetLongPressAction(std::unique_ptr<Action> action) { m_longPressAction = std::move(action); }
    Action* ClickAction() const { return m_clickAction.get(); }
    Action* LongPressAction() const { return m_longPressAction.get(); }

    bool IsPressed() const { return m_pressed; }
    // A pointer sliding onto the button while held presses it only when this is off.
    bool IgnoresSlideIn() const { return m_ignoresSlideIn; }
    void SetIgnoresSlideIn(bool ignores) { m_ignoresSlideIn = ignores; }
    // The long-press timer's id: the button's own address.
    uintptr_t TimerId() const { return reinterpret_cast<uintptr_t>(this); }

protected:
    // Whether Paint shows the pressed look (pressed, or asked by PaintAt).
    bool ShowsPressed() const { return m_pressed || m_paintPressed; }
    // The "text" setting as read, before the value fills it.
    const std::u16string& TextFormat() const { return m_format; }
    void SetTextFormat(std::u16string format);

private:
    Rect HitBox() const;
    // Where the text goes: the "text.box" within the face the background paints.
    Rect TextArea() const;
    void Reformat();

    std::u16string m_value;
    bool m_ignoresSlideIn { true };
    bool m_pressed { false };
    bool m_longPressFired { false };
    bool m_paintPressed { false };
    int m_pressX { 0 };
    int m_pressY { 0 };
    std::u16string m_format;
    std::u16string m_text;
    std::unique_ptr<Action> m_clickAction;
    std::unique_ptr<Action> m_longPressAction;
};

// The text of a button: the format with the value in its first "%s", "%%"
// as "%" and every other "%" sequence as it stands; the format alone when the
// value is empty.
std::u16string FormatButtonText(std::u16string_view format, std::u16string_view value);

// The milliseconds a press is held before it is a long press: the setting,
// or the timer minimum for 0, a negative or an unreadable value.
uint32_t LongPressDelay(int setting);

}
