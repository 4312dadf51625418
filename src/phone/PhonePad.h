#pragma once

#include "toolkit/ContainerPanel.h"

#include <memory>
#include <string_view>

namespace nimbrel {

class PhonePadKeys;
class PhonePadKey;
class SmartListControl;

// A themed 3 x 4 telephone keypad ("phonepad") of twelve keys, 1-9, "#", "0"
// and "C", that type into whatever window has the keyboard focus: a tap types
// the digit, holding "#" types "*", holding "0" types "+", and "C" deletes
// one character. The main screen's pad starts hidden below its place and
// slides in and out (ToggleVisible); the call dialog's pad always shows.
//
// The pad also holds the key table of its "keys.map" (each comma-separated
// piece: a key character followed by its letters), rebuilt at every layout.
// Type-to-filter reads it from another thread's filters too, so a new table
// is swapped in whole, under the lock of the list that reads it when one is
// named, and readers keep the table they took.
class PhonePad : public ContainerPanel {
public:
    PhonePad(WindowHandle ownerWindow, std::u16string_view name);
    ~PhonePad() override;

    // Places the pad by "box" (a hidden pad just below that place), lays out
    // its keys and builds its key table anew.
    void Layout(const Rect& reference) override;
    // A pad that moved since its keys were laid out carries them along.
    int Paint(PaintContext& context, const Rect& clip) override;
    Rect OnPointerDown(int x, int y) override;
    Rect OnPointerMove(int x, int y) override;
    // Reaches the keys only once a press has landed inside the pad.
    Rect OnPointerUp(int x, int y) override;

    // Slides a shown pad out downwards in "show.duration" ms, or a hidden one
    // in from below in "hide.duration" ms (each read now, within 0-10000),
    // then repaints the window.
    void ToggleVisible();

    // The table as it stands; empty (no keys) until the first layout.
    std::shared_ptr<const PhonePadKeys> KeyTable() const;
    // The list whose lock guards the table while it is swapped and read; not owned.
    void SetKeyTableGuard(const SmartListControl* list) { m_keyTableGuard = list; }

    bool PressedInside() const { return m_pressedInside; }
    PhonePadKey* Key(size_t index) const;

    // The slide durations are kept within this many milliseconds.
    static constexpr int MaxSlideMilliseconds = 10000;

private:
    void LayoutKeys();
    void SwapKeyTable(std::shared_ptr<const PhonePadKeys>& table);

    Rect m_lastLayoutRect {};
    bool m_pressedInside { false };
    std::shared_ptr<const PhonePadKeys> m_keyTable;
    const SmartListControl* m_keyTableGuard { nullptr };
};

// A slide duration setting as the pad uses it: within 0 and the maximum.
int ClampSlideDuration(int milliseconds);

}
