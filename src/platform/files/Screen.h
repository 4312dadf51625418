#pragma once

#include "platform/drawing/Geometry.h"

namespace nimbrel {

// The virtual phone screen. NIMBREL_SCREEN ("480x640" by default, or "240x320")
// gives its portrait size; rotation swaps the sides.
Size ScreenSize();

// Whether a screen of this size is the large kind (480 pixels or more on its
// short side), whose shell bars and input panel are twice as high.
bool IsVgaScreen(Size screen);

// Sets the current screen size (the window layer calls it when the screen rotates).
void SetScreenSize(Size size);

// Forgets the size, so the next call reads NIMBREL_SCREEN again. Tests only.
void ResetScreenForTests();

}
