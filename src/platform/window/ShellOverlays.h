#pragma once

// What the simulated shell draws over the program and the presses it keeps,
// for the window layer's own sources.

#include "platform/drawing/Geometry.h"
#include "platform/drawing/Surface.h"

namespace nimbrel::detail {

// Whether anything of the shell shows now (bars, the panel or its button).
bool HasShellOverlays();
// Draws the bars, the panel button and a visible panel over a copy of the screen.
void DrawShellOverlays(Surface& screen);

// A press on the shell: nothing of it, the panel (kept from the windows), or
// the panel's button (which shows or hides the panel).
enum class ShellPress { None, Taken, Button };
ShellPress ShellPressAt(Point screenPoint);
// What a press on the shell does; called without the layer's lock.
void ShellPressed(ShellPress press);

// The screen shows the shell anew (the display presents at its next idle moment).
void ShellChanged();

// The panel, its button, the input method and the flags as at start.
void ResetInputPanelForTests();
// The screen turned: the panel goes back to its usual place.
void InputPanelScreenChanged();

}
