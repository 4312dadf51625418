#pragma once

#include "platform/drawing/DrawTarget.h"
#include "platform/window/Messages.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace nimbrel {

class TextFace;

// The layer's edit box: a child window that the user types into. It shows its
// text in several lines, wrapped at spaces, as many whole lines as its height
// holds, scrolled by lines so the caret's line stays in view; or, as a
// one-line box, on a single line scrolled sideways so the caret stays in view.
// It has a caret and a selection made with the finger. It takes typed
// characters (a new line for return, except in a one-line box), backspace,
// delete, the arrows, home and end (on the line), and shift with them to select.
//
// The rules it keeps:
// - at most EditBoxTextLimit UTF-16 units: longer texts set or pasted are cut;
// - the first letter typed into the empty box becomes a capital, nothing else
//   is changed (see EditText::Type);
// - typing, deleting and pasting set the modified flag; setting the text clears it;
// - getting the focus and losing it are told to the parent at once as
//   WM_COMMAND with EN_SETFOCUS or EN_KILLFOCUS in the high word of wParam and
//   the box's handle in lParam;
// - at every paint it asks the parent for its colours with WM_CTLCOLOREDIT
//   (wParam: an EditBoxColors to fill, lParam: the box's handle; a non-zero
//   result means filled); without an answer it is black on white;
// - a press inside it goes to it and gives it the focus;
// - it is drawn over its parent, which never paints over it while it shows.
//
// Every call below may come from any thread: it is handed to the box's own
// thread, which runs it while it waits for messages, and the caller waits for
// it. A null or stale handle makes every call do nothing (false, empty, 0).

inline constexpr size_t EditBoxTextLimit = 32767;

// What the parent answers to WM_CTLCOLOREDIT.
struct EditBoxColors {
    ColorRef textColor { 0 };
    // Tiled over the box from its top-left corner; null keeps the box white.
    // Owned by the parent and valid until the paint is done.
    const Surface* brush { nullptr };
};

// Creates a hidden edit box, a child of the parent window (of the calling
// thread), at a rectangle of the parent's client area. Null on failure.
WindowHandle CreateEditBox(WindowHandle parent, const Rect& bounds);
bool IsEditBox(WindowHandle window);

// Replaces the text (cut to the limit); the caret goes to the start and the
// modified flag is cleared.
bool SetEditText(WindowHandle edit, std::u16string_view text);
std::u16string GetEditText(WindowHandle edit);
size_t GetEditTextLength(WindowHandle edit);

struct EditSelection {
    size_t start { 0 };
    size_t end { 0 };
    bool operator==(const EditSelection&) const = default;
};
// Selects from start to end, the caret at end; positions past the text mean its end.
bool SetEditSelection(WindowHandle edit, size_t start, size_t end);
EditSelection GetEditSelection(WindowHandle edit);
// Puts text in place of the selection as a paste does: cut to what the limit
// leaves room for, the modified flag set.
bool ReplaceEditSelection(WindowHandle edit, std::u16string_view text);

bool SetEditModified(WindowHandle edit, bool modified);
bool IsEditModified(WindowHandle edit);

// Makes the box a one-line box (its line ends show as spaces) or, the
// default, a box of several lines.
bool SetEditOneLine(WindowHandle edit, bool oneLine);

// The face the text is drawn with; null goes back to the box's own.
bool SetEditFont(WindowHandle edit, std::shared_ptr<const TextFace> face);

}
