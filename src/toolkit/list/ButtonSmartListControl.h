#pragma once

#include "toolkit/list/SmartListControl.h"

namespace nimbrel {

// A list of buttons (type "buttons_list"): its rows are `ControlItem`s
// hosting buttons, sitting at the bottom of the view when they are few. A
// press and a release on a row go to the row's button, and the buttons'
// own timers reach them through the list. Rows of another kind are skipped.
class ButtonSmartListControl : public SmartListControl {
public:
    ButtonSmartListControl(WindowHandle ownerWindow, std::u16string_view name);

    // The release, then every row's button drops its pressed look, so a drag
    // that scrolled the list leaves none pressed.
    Rect OnPointerUp(int x, int y) override;
    // The press ends without a click for the list and, when the release never
    // reached the list, for every row's button, whose long-press timer stops.
    Rect OnPointerCancel(int x, int y) override;
    int OnTimer(uintptr_t timerId) override;
    // Presses the row's button and shows it at once; no long press is armed.
    void OnItemPressed(IListItem* row, int x, int y) override;
    // Releases the row's button, which clicks it.
    void OnItemClick(IListItem* row, int x, int y) override;
};

}
