/*
 * Sizes, places and paints a themed text. Layout reads the text and either leaves the placing to
 * LightControl or, for an "auto" box, measures the text to find the bounds; Paint then draws the
 * stored text inside them. SeparatorLabel differs only in the type word its settings are looked up
 * under.
 */
#include "toolkit/Label.h"

#include "platform/text/TextFlags.h"
#include "theme/Background.h"
#include "theme/Box.h"
#include "theme/Font.h"
#include "toolkit/PaintContext.h"

namespace nimbrel {

namespace {

// Cache slots of the label's settings.
constexpr int LabelTextSlot = 0;
constexpr int LabelFontSlot = 0;
constexpr int LabelTextBoxSlot = 8;
constexpr int LabelBackgroundSlot = 0;

}

Label::Label(WindowHandle ownerWindow, std::u16string_view name)
    : Label(ownerWindow, u"label", name)
{
}

Label::Label(WindowHandle ownerWindow, std::u16string_view type, std::u16string_view name)
    : LightControl(ownerWindow, type, name)
    , m_layoutFlags(TextFlags::WordBreak | TextFlags::EditControl | TextFlags::EndEllipsis)
{
}

Label::~Label() = default;

void Label::Layout(const Rect& reference)
{
    m_text = GetString(u"text", LabelTextSlot);
    // An all-zero reference is none: the text is read, nothing is placed.
    if (reference == Rect {})
        return;
    if (!GetBox(u"box", BoxSlot)->IsAuto()) {
        LightControl::Layout(reference);
        return;
    }
    Rect bounds = reference;
    GetFont(u"font", LabelFontSlot)->MeasureText(m_text, bounds);
    // Negative far edges of "text.box" are insets: the label grows by them around its text.
    const Box* textBox = GetBox(u"text.box", LabelTextBoxSlot);
    // With "text.box" running from 4 to -6 the label grows by 4 - (-6) = 10, leaving room for both
    // margins when Paint resolves the same box against the new bounds. A far edge of 0 or more
    // adds nothing.
    if (textBox->X2() < 0)
        bounds.right += textBox->X1() - textBox->X2();
    if (textBox->Y2() < 0)
        bounds.bottom += textBox->Y1() - textBox->Y2();
    SetBounds(bounds);
}

int Label::Paint(PaintContext& context, const Rect& clip)
{
    if (Bounds().Intersect(clip).IsEmpty())
        return 0;
    GetBackground(u"background", LabelBackgroundSlot)->Paint(context.target, Bounds(), clip);
    Rect textRect = GetBox(u"text.box", LabelTextBoxSlot)->Resolve(Bounds());
    // The clip is narrowed on a separate target because DrawText, unlike the background's Paint,
    // is given no clip.
    DrawTarget clipped = context.target;
    clipped.IntersectClip(clip);
    GetFont(u"font", LabelFontSlot)->DrawText(clipped, m_text, textRect, m_layoutFlags);
    return 1;
}

SeparatorLabel::SeparatorLabel(WindowHandle ownerWindow, std::u16string_view name)
    : Label(ownerWindow, u"separatorlabel", name)
{
}

}
