/*
 * Feeds characters and single backspace presses to the focused window through the window system's
 * injection calls.
 */
#include "phone/KeyTyping.h"

#include "platform/window/Keys.h"
#include "platform/window/WindowSystem.h"

namespace nimbrel {

void TypeTextIntoFocus(std::u16string_view text)
{
    if (text.empty())
        return;
    InjectChars(text);
}

void PressBackspaceInFocus()
{
    InjectKey(VK_BACK, false);
    InjectKey(VK_BACK, true);
}

}
