#pragma once

#include <string>
#include <string_view>

namespace nimbrel {

// The program: the single-instance test (a second start hands its switch to
// the running instance and returns 0 without a window), the settings with the
// application's built-in lines and the default theme, the window, the message
// loop. Returns the loop's exit code, 1 when the program folder cannot be
// used (after a message box that says why) or the window cannot be created,
// 2 when a script given to a headless run failed.
int WinMain(std::u16string_view commandLine);

class ContactWindow;
// WinMain after the command line's first look: runs the program on the window
// (taken over, deleted at the end) from the single-instance test on. The
// display is started here unless it runs already.
int RunProgram(ContactWindow* window, std::u16string_view commandLine);

// The command line as the program sees it: the arguments joined by single spaces.
std::u16string JoinCommandLine(int argc, char** argv);

}
