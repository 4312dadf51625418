#pragma once

#include "platform/drawing/PngWriter.h"
#include "platform/drawing/Surface.h"
#include "support/PngReader.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace nimbrel::test {

// Compares a drawing with its reference picture under tests/reference/. The
// references change only on purpose: run the tests with
// NIMBREL_UPDATE_REFERENCES=1 to write them anew, then look at them.
inline void ExpectMatchesReference(const Surface& surface, const std::string& name)
{
    const std::string path = SourceDir() + "/tests/reference/" + name + ".png";
    if (const char* update = std::getenv("NIMBREL_UPDATE_REFERENCES"); update && std::string(update) == "1") {
        ASSERT_TRUE(SavePng(surface, path)) << path;
        return;
    }
    Surface reference = LoadPng(path);
    ASSERT_TRUE(reference.IsValid()) << "missing reference " << path << " (NIMBREL_UPDATE_REFERENCES=1 writes it)";
    const std::string actual = BinaryDir() + "/" + name + ".actual.png";
    int different = CountDifferentPixels(surface, reference, 0);
    if (different != 0)
        SavePng(surface, actual);
    EXPECT_EQ(different, 0) << name << " differs from its reference; the drawing is in " << actual;
}

}
