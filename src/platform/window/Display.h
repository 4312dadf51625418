#pragma once

#include "platform/drawing/Surface.h"

#include <optional>
#include <string>
#include <string_view>

namespace nimbrel {

// The back end that shows the virtual screen: a real SDL window, or a frame
// in memory for tests and scripted runs.
enum class BackendKind { Headless, Sdl };

struct DisplayOptions {
    std::optional<BackendKind> backend;    // default: NIMBREL_BACKEND, else SDL when a display exists
    std::optional<std::string> scriptPath; // default: NIMBREL_SCRIPT; empty: none
    int scale { 0 };                       // SDL window scale; 0 picks one (NIMBREL_SCALE)
};

// Starts the display once per process (later calls do nothing and return true).
// A headless display installs a virtual clock. False when SDL was asked for
// and cannot start; then nothing changed and a headless start may follow.
bool StartDisplay(const DisplayOptions& options = {});
// Ends the display and destroys every window and queue; the real clock comes
// back and the screen size is read again. For tests and orderly exits.
void StopDisplay();
bool IsDisplayStarted();
BackendKind CurrentBackend();

// The screen as last presented (RGB565, the size of the virtual screen).
// Call on the display's thread.
const Surface& ScreenFrame();
// The screen as the user sees it: the frame with the simulated shell's bars,
// input panel and panel button drawn over it.
Surface ComposedScreen();
// Writes that composed screen as an RGB PNG file (a Linux path); false on failure.
bool SaveScreenshot(const std::string& path);

// The virtual clock of a headless display, null otherwise.
class VirtualClock;
VirtualClock* DisplayClock();

// The first failure of the script runner (empty while all is well).
std::string ScriptError();

// While a hold lives the script waits: its next step runs only once no hold
// is left. A worker that fills the screen holds it until it is done, so a
// scripted run sees what the worker made. Made and ended on any thread.
class ScriptHold {
public:
    ScriptHold();
    ~ScriptHold();
    ScriptHold(const ScriptHold&) = delete;
    ScriptHold& operator=(const ScriptHold&) = delete;
};

}
