#include "GalleryTestSupport.h"

namespace nimbrel::test {
namespace {

// Taps and long presses on the pad edit the focused number box; "C" takes
// back exactly one character; "Pad" slides the pad out and in again.
TEST(GalleryPhone, ThePadTypesIntoTheFocusedBoxAndSlidesOutAndIn)
{
    TempFolder home;
    const std::string script = "wait 500\n"
                               "tap 240 130\n" // the number box
                               "tap 240 297\n" // 2
                               "tap 80 372\n" // 4
                               "press 240 522\n" // hold 0: "+"
                               "wait 800\n"
                               "release 240 522\n"
                               "tap 80 522\n" // #
                               "tap 400 522\n" // C
                               "tap 120 600\n" // Dial
                               "tap 360 600\n" // Pad
                               "wait 500\n"
                               "tap 360 600\n"
                               "wait 500\n"
                               "quit\n";
    const GalleryRun run = RunGallery(home, "phone", script);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    const std::vector<std::string> expected { "dial 24+", "pad hidden", "pad shown" };
    EXPECT_EQ(run.lines, expected) << run.errors;
}

}
}
