/*
 * Draws one pad key and turns its press into typed input. The constructor hands the tap and
 * long-press actions to the button, whose press handling runs them; KeyAction then types its text
 * or sends a backspace. Layout reads the digit and letter strings and sets the bounds, and Paint
 * draws from those, so new strings show only after the next layout.
 */
#include "phone/PhonePadKey.h"

#include "phone/KeyTyping.h"
#include "platform/text/TextFlags.h"
#include "theme/Background.h"
#include "theme/Box.h"
#include "theme/Font.h"
#include "toolkit/PaintContext.h"

namespace nimbrel {

namespace {

// Cache slots, one key each.
constexpr int TextSlot = 0;
constexpr int LetterTextSlot = 1;
constexpr int PhonePadKeyBackgroundSlot = 0;
constexpr int PressedBackgroundSlot = 1;
constexpr int DigitBoxSlot = 0;
constexpr int LetterBoxSlot = 1;
constexpr int DigitFontSlot = 0;
constexpr int PressedDigitFontSlot = 1;
constexpr int LetterFontSlot = 2;
constexpr int PressedLetterFontSlot = 3;

constexpr uint32_t KeyTextFlags = TextFlags::Center | TextFlags::VCenter | TextFlags::WordBreak | TextFlags::NoPrefix;

}

void KeyAction::Execute(intptr_t, intptr_t, intptr_t)
{
    // The whole text must equal the backslash and C; a plain "C" would be typed as a letter.
    if (m_text == BackspaceKeyText)
        PressBackspaceInFocus();
    else
        TypeTextIntoFocus(m_text);
}

PhonePadKey::PhonePadKey(WindowHandle ownerWindow, std::u16string_view name, std::unique_ptr<Action> tapAction,
    std::unique_ptr<Action> longPressAction)
    : Button(ownerWindow, name, std::move(tapAction))
{
    SetType(u"phonepadkey");
    SetLongPressAction(std::move(longPressAction));
}

PhonePadKey::~PhonePadKey() = default;

void PhonePadKey::Layout(const Rect& reference)
{
    SetTextFormat(GetString(u"text", TextSlot));
    m_letterText = GetString(u"letter.text", LetterTextSlot);
    SetBounds(GetBox(u"box", BoxSlot)->Resolve(reference));
}

int PhonePadKey::Paint(PaintContext& context, const Rect& clip)
{
    if (Bounds().Intersect(clip).IsEmpty())
        return 0;
    ++context.paintedCount;
    // Read once, so the background and both fonts show the same state throughout this paint.
    const bool pressed = ShowsPressed();
    Background* background = pressed ? GetBackground(u"background.pressed", PressedBackgroundSlot)
                                     : GetBackground(u"background", PhonePadKeyBackgroundSlot);
    background->Paint(context.target, Bounds(), clip);
    // The clip is narrowed on a copy, which leaves the context's target as it was for the controls
    // painted next.
    DrawTarget clipped = context.target;
    clipped.IntersectClip(clip);
    Rect digitRect = GetBox(u"digit.box", DigitBoxSlot)->Resolve(Bounds());
    const Font* digitFont = pressed ? GetFont(u"digit.font.pressed", PressedDigitFontSlot) : GetFont(u"digit.font", DigitFontSlot);
    digitFont->DrawText(clipped, Text(), digitRect, KeyTextFlags);
    // A key without letters draws the digit alone and asks for no letter box or font.
    if (!m_letterText.empty()) {
        Rect letterRect = GetBox(u"letter.box", LetterBoxSlot)->Resolve(Bounds());
        const Font* letterFont = pressed ? GetFont(u"letter.font.pressed", PressedLetterFontSlot) : GetFont(u"letter.font", LetterFontSlot);
        letterFont->DrawText(clipped, m_letterText, letterRect, KeyTextFlags);
    }
    return 1;
}

}
