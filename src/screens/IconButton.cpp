/*
 * Sets up the bar's button type and works out where its centred text lies.
 */
#include "screens/IconButton.h"

#include "theme/Font.h"

namespace nimbrel {

IconButton::IconButton(WindowHandle ownerWindow, std::u16string_view name)
    : Button(ownerWindow, name)
{
    SetType(u"iconbutton");
    SetIgnoresSlideIn(false);
}

Rect IconButton::LabelBox() const
{
    const Rect bounds = Bounds();
    // The box starts with no height and measuring resizes it; text 40 wide in a button 100 wide is
    // inset by 30.
    Rect text { bounds.left, bounds.top, bounds.right, bounds.top };
    GetFont(u"font", -1)->MeasureText(Text(), text);
    const int left = bounds.left + (bounds.Width() - text.Width()) / 2;
    const int top = bounds.top + (bounds.Height() - text.Height()) / 2;
    return Rect::FromCorner(left, top, text.Width(), text.Height());
}

}
