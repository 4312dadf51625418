#pragma once

// Scripted headless runs of `tools/gallery` for the page tests: the printed
// effect lines and the screenshots.

#include "platform/drawing/Surface.h"
#include "support/PngReader.h"
#include "support/ProcessRun.h"
#include "support/TempFolder.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace nimbrel::test {

using GalleryRun = ProcessRun;

// Runs `gallery PAGE ARGUMENTS` headless on a 480x640 screen in the program
// folder `home`, playing `script`, with the clock at 09:41. `launcher` (such
// as "NIMBREL_BACKEND=sdl xvfb-run -a") goes before the program.
inline GalleryRun RunGallery(const TempFolder& home, const std::string& page, const std::string& script,
    const std::string& arguments = "", const std::string& launcher = "NIMBREL_BACKEND=headless")
{
    home.Write("gallery.script", script);
    const std::string command = "cd '" + home.Path() + "' && " + LeakCheckerEnvironment(home)
        + "NIMBREL_SCREEN=480x640 NIMBREL_CLOCK=09:41 NIMBREL_HOME='"
        + home.Path() + "' NIMBREL_SCRIPT='" + home.Path() + "/gallery.script' " + launcher + " '" + BinaryDir()
        + "/tools/gallery/gallery' " + page + " " + arguments;
    return RunCapturingOutput(home, command);
}

// A screenshot's pixel as 8-bit channels.
struct Rgb {
    int r { 0 };
    int g { 0 };
    int b { 0 };
};

inline Rgb PixelOf(const Surface& shot, int x, int y)
{
    const Pixel565 p = shot.PixelAt(x, y);
    return { ((p >> 11) & 31) * 255 / 31, ((p >> 5) & 63) * 255 / 63, (p & 31) * 255 / 31 };
}

// RGB565 keeps 5 or 6 bits a channel.
inline ::testing::AssertionResult Near(const Surface& shot, int x, int y, int color)
{
    if (!shot.IsValid() || x < 0 || y < 0 || x >= shot.Width() || y >= shot.Height())
        return ::testing::AssertionFailure() << "no pixel " << x << "," << y;
    const Rgb actual = PixelOf(shot, x, y);
    const Rgb want { (color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF };
    if (std::abs(actual.r - want.r) <= 8 && std::abs(actual.g - want.g) <= 8 && std::abs(actual.b - want.b) <= 8)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "at " << x << "," << y << " got " << actual.r << "," << actual.g << ","
                                         << actual.b << " want " << want.r << "," << want.g << "," << want.b;
}

}
