#pragma once

#include <string_view>

namespace nimbrel {

// With NIMBREL_TRACE=1, a headless run prints one line to standard output for
// each effect a script cannot see in a screenshot (a caption change, a message
// box, a minimise or restore, a program launched, the window raised), so
// scripted runs can be checked: "caption TEXT", "messagebox CAPTION: TEXT",
// "minimize", "restore", "launch ARGS", "raise"; and "rows N" once, at the
// first paint that shows contacts.
bool IsTraceEnabled();
// Prints "WHAT" or "WHAT TEXT" as one line, when tracing is on.
void TraceLine(std::string_view what, std::u16string_view text = {});
void TraceLine(std::string_view what, std::string_view utf8Text);
// Forgets the environment's answer, so the next call reads it again. Tests only.
void ResetTraceForTests();

}
