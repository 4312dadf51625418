#pragma once

#include "toolkit/Action.h"
#include "toolkit/Button.h"

#include <memory>
#include <string>

namespace nimbrel {

// What a phone pad key types: its text into the focused window, or, for the
// two characters "\C", one backspace.
class KeyAction final : public Action {
public:
    explicit KeyAction(std::u16string_view text) : m_text(text) { }
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;

    const std::u16string& Text() const { return m_text; }

private:
    std::u16string m_text;
};

// The text of the pad's backspace key: the two characters backslash and C.
inline constexpr std::u16string_view BackspaceKeyText = u"\\C";

// One key of a phone pad ("phonepadkey"): a button showing its digit ("text")
// above its letters ("letter.text"), placed by "box" inside the pad's digit
// area. A tap runs the click action; a key with a long-press action types
// only that one when held, and its release then clicks nothing.
class PhonePadKey : public Button {
public:
    PhonePadKey(WindowHandle ownerWindow, std::u16string_view name, std::unique_ptr<Action> tapAction,
        std::unique_ptr<Action> longPressAction);
    ~PhonePadKey() override;

    // The reference is the pad's digit area.
    void Layout(const Rect& reference) override;
    int Paint(PaintContext& context, const Rect& clip) override;

    const std::u16string& LetterText() const { return m_letterText; }

private:
    std::u16string m_letterText;
};

}
