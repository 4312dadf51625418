#pragma once

#include "platform/files/Screen.h"
#include "theme/ValueGrammar.h"

namespace nimbrel::test {

// Gives the virtual screen a size for the lifetime of the object and measures
// the VGA check afresh; both are forgotten again afterwards.
class ScopedScreen {
public:
    ScopedScreen(int width, int height)
    {
        SetScreenSize({ width, height });
        ResetVgaScreenForTests();
    }
    ~ScopedScreen()
    {
        ResetScreenForTests();
        ResetVgaScreenForTests();
    }
    ScopedScreen(const ScopedScreen&) = delete;
    ScopedScreen& operator=(const ScopedScreen&) = delete;
};

}
