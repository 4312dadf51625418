#pragma once

#include <string_view>

namespace nimbrel {

// Types the text into whatever window has the keyboard focus, one character
// message per UTF-16 unit in order (a surrogate pair arrives as its two
// halves); an empty text types nothing.
void TypeTextIntoFocus(std::u16string_view text);

// A backspace key going down and up at the focused window: the window's own
// translation turns it into the one character 8, so exactly one character goes.
void PressBackspaceInFocus();

}
