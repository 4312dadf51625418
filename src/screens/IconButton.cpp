#include "screens/IconButton.h"

namespace nimbrel {

IconButton::IconButton(WindowHandle ownerWindow, std::u16string_view name)
    : Button(ownerWindow, name)
{
    SetType(u"iconbutton");
    SetIgnoresSlideIn(false);
}

}
