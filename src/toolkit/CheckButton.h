#pragma once

#include "toolkit/Button.h"

namespace nimbrel {

// A button with a checked state, taken at construction from the user setting
// named like the button. A click turns the state over first and passes the
// new state to the click action as its middle word; the owner saves it.
class CheckButton : public Button {
public:
    CheckButton(WindowHandle ownerWindow, std::u16string_view name);

    int Paint(PaintContext& context, const Rect& clip) override;
    void Click(intptr_t a, intptr_t b, intptr_t c) override;

    bool IsChecked() const { return m_checked; }
    void SetChecked(bool checked) { m_checked = checked; }

private:
    bool m_checked { false };
};

}
