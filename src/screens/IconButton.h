#pragma once

#include "toolkit/Button.h"

namespace nimbrel {

// A button of the icon bar and the symbol pad (type "iconbutton"): a finger
// sliding onto it presses it, so the pressed look follows the finger across
// the bar.
class IconButton : public Button {
public:
    IconButton(WindowHandle ownerWindow, std::u16string_view name);

    // Where its text stands: its lines as wide as they are drawn, centred in the button.
    Rect LabelBox() const;
};

}
