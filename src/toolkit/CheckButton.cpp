/*
 * Draws a button that carries an on/off state and turns that state over when clicked. Input
 * handling, the text and the pressed flag come from the base button; this code adds the drawing
 * and the click. Drawing picks the face, text box and font by the pressed look, and the check
 * image by the pressed look and the checked state together. The state is read once from the user
 * settings and from then on lives in memory.
 */
#include "toolkit/CheckButton.h"

#include "platform/text/TextFlags.h"
#include "theme/Background.h"
#include "theme/Box.h"
#include "theme/Font.h"
#include "theme/UserSettings.h"
#include "toolkit/PaintContext.h"

namespace nimbrel {

namespace {

// Cache slots of the check button's own look, one key each.
constexpr int CheckButtonPressedBackgroundSlot = 1;
// Numbers are distinct among backgrounds, among boxes and among fonts, but repeat between those
// kinds: 1 serves one of each.
constexpr int CheckButtonBackgroundSlot = 9;
constexpr int CheckedPressedCheckSlot = 2;
constexpr int PressedCheckSlot = 3;
constexpr int CheckedCheckSlot = 4;
constexpr int CheckSlot = 5;
constexpr int PressedTextBoxSlot = 1;
constexpr int CheckButtonTextBoxSlot = 3;
constexpr int PressedCheckBoxSlot = 9;
constexpr int CheckBoxSlot = 4;
constexpr int CheckButtonPressedFontSlot = 1;
constexpr int CheckButtonFontSlot = 0;

// Left-aligned, unlike a plain button; like it, in the whole lines that fit,
// a text too long for them ending with "...".
constexpr uint32_t CheckButtonTextFormatFlags = TextFlags::VCenter | TextFlags::WordBreak | TextFlags::NoPrefix
    | TextFlags::EditControl | TextFlags::EndEllipsis;

}

CheckButton::CheckButton(WindowHandle ownerWindow, std::u16string_view name)
    : Button(ownerWindow, name)
{
    SetType(u"checkbutton");
    m_checked = GetUserSettings().GetBool(name, false);
}

int CheckButton::Paint(PaintContext& context, const Rect& clip)
{
    if (Bounds().Intersect(clip).IsEmpty())
        return 0;
    // Read once, so that face, text box, font and check all show the same look within one paint.
    const bool pressed = ShowsPressed();
    Background* background = pressed ? GetBackground(u"background.pressed", CheckButtonPressedBackgroundSlot)
                                      : GetBackground(u"background", CheckButtonBackgroundSlot);
    Rect textRect = pressed ? GetBox(u"text.box.pressed", PressedTextBoxSlot)->Resolve(Bounds())
                            : GetBox(u"text.box", CheckButtonTextBoxSlot)->Resolve(Bounds());
    const Font* font = pressed ? GetFont(u"font.pressed", CheckButtonPressedFontSlot) : GetFont(u"font", CheckButtonFontSlot);
    const Rect checkRect = pressed ? GetBox(u"check.box.pressed", PressedCheckBoxSlot)->Resolve(Bounds())
                                   : GetBox(u"check.box", CheckBoxSlot)->Resolve(Bounds());
    Background* check;
    if (pressed)
        check = m_checked ? GetBackground(u"check.background.checked.pressed", CheckedPressedCheckSlot)
                          : GetBackground(u"check.background.pressed", PressedCheckSlot);
    else
        check = m_checked ? GetBackground(u"check.background.checked", CheckedCheckSlot)
                          : GetBackground(u"check.background", CheckSlot);

    background->Paint(context.target, Bounds(), clip);
    // The text goes through a copy of the target, whose clip is cut to the part of the button
    // being repainted, so it cannot run past the bounds. The two backgrounds take the clip as an
    // argument instead.
    DrawTarget clipped = context.target;
    clipped.IntersectClip(clip.Intersect(Bounds()));
    font->DrawText(clipped, Text(), textRect, CheckButtonTextFormatFlags);
    check->Paint(context.target, checkRect, clip);
    return 1;
}

// The caller's middle word is dropped: a click with 7, 0, 2 on an unchecked button runs the action
// with 7, 1, 2. The state turns over even when there is no action.
void CheckButton::Click(intptr_t a, intptr_t, intptr_t c)
{
    m_checked = !m_checked;
    if (Action* action = ClickAction())
        action->Execute(a, m_checked ? 1 : 0, c);
}

}
