#pragma once

#include "platform/text/TextEngine.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>
#include <mutex>
#include <string>

namespace nimbrel {

// A font file chosen for a request, and what must be made up for it: a bold
// or italic that the file itself does not have is drawn by emboldening or
// slanting the outlines.
struct TextFace::Resolved {
    std::string path;
    int index { 0 };
    std::string family;
    int pixelSize { 12 };
    int weight { 400 };
    bool italic { false };
    bool embolden { false };
    bool oblique { false };
    // Opened to draw the characters another face lacks; it never looks further itself.
    bool fallback { false };
};

// A face at this size and style from the installed font that fontconfig names for
// the character; null when no installed font has it. Answers are kept per block of
// characters, so a script costs one fontconfig query per style.
std::shared_ptr<TextFace> OpenFallbackFace(char32_t c, int pixelSize, int weight, bool italic);

// The one FreeType library of the process (null when it cannot start).
// Opening and closing faces must hold FreeTypeLock(); a face's own
// operations hold only the face's lock.
FT_Library SharedFreeType();
std::mutex& FreeTypeLock();

}
