#pragma once

#include "GalleryPage.h"

namespace nimbrel::gallery {

// With "--midshot NAME" on the command line, every screen transition of the
// run writes the screen as it shows half way through to NAME-N.png (N
// counting the transitions from 1), so a scripted run can look inside them.
void InstallMidShots(const GalleryArguments& arguments);

}
