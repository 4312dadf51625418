// Parses arbitrary text as a font value, then measures, wraps and draws a text with it.
//
// The work of one input is bounded here, so that a run reaches millions of
// inputs: the faces of recent inputs stay open (the face cache holds a face only
// while a font uses it, and opening one reads its whole file), sizes beyond
// MaxFuzzedPixelSize are folded into that range (a glyph of a thousand pixels
// costs a megabyte to draw), face names are bounded (see Bounded) and the drawn
// text is cut to MaxFuzzedText units.
#include "FuzzerDefaults.h"
#include "platform/drawing/DrawTarget.h"
#include "platform/files/FileSystem.h"
#include "core/TextRoutines.h"
#include "platform/files/TextEncoding.h"
#include "theme/Font.h"
#include "theme/ValueGrammar.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

using namespace nimbrel;

constexpr int32_t MaxFuzzedPixelSize = 32;
constexpr size_t MaxFuzzedText = 64;
constexpr size_t KeptFaces = 512;
constexpr size_t KeptFaceNames = 64;

// An empty program folder of its own, so looking for a theme's face file reads no other folder.
void UseEmptyProgramFolder()
{
    static const bool done = [] {
        char pattern[] = "/tmp/nimbrel-fuzz-font-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        setenv("NIMBREL_HOME", pattern, 1);
        ResetFoldersForTests();
        return true;
    }();
    (void)done;
}

// The value as the font reads it, with its size folded into 1..MaxFuzzedPixelSize
// and, once KeptFaceNames names were seen, a new face name replaced by one of
// them (looking a name up among the installed fonts costs far more than all the
// rest). Both pieces are found and read as the font finds and reads them.
std::u16string Bounded(const std::u16string& value)
{
    static std::vector<std::u16string> names;
    std::u16string_view pieces[3];
    const size_t count = SplitStringViews(value, u",", pieces, 3);
    auto offset = [&](std::u16string_view piece) { return static_cast<size_t>(piece.data() - value.data()); };
    std::u16string bounded = value;
    if (count >= 3) {
        std::u16string name(pieces[2]);
        if (std::find(names.begin(), names.end(), name) == names.end()) {
            if (names.size() < KeptFaceNames)
                names.push_back(name);
            else
                bounded.replace(offset(pieces[2]), pieces[2].size(), names[std::hash<std::u16string>()(name) % names.size()]);
        }
    }
    if (count >= 1) {
        const int64_t pixels = ReadUnitInteger(pieces[0]);
        if (pixels < 0 || pixels > MaxFuzzedPixelSize)
            bounded.replace(offset(pieces[0]), pieces[0].size(), FromUtf8(std::to_string((pixels < 0 ? -pixels : pixels) % MaxFuzzedPixelSize + 1)));
    }
    return bounded;
}

// Holds the faces of the last inputs, so the next input that asks for one finds it open.
void KeepFace(const Font& font)
{
    static std::deque<std::shared_ptr<const TextFace>> kept;
    if (auto face = font.SharedHandle()) {
        for (const auto& held : kept) {
            if (held == face)
                return;
        }
        kept.push_back(std::move(face));
        if (kept.size() > KeptFaces)
            kept.pop_front();
    }
}

}

// Freed memory waits in a quarantine of 16 MiB rather than 256: an input frees
// far less, so a use after free is still caught, and the run no longer touches
// fresh pages for every allocation. ASAN_OPTIONS still decides.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=16";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartWithoutEntropicScheduling(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    UseEmptyProgramFolder();
    // The value runs to the first line end; what follows is the text drawn.
    std::string bytes(reinterpret_cast<const char*>(data), size);
    size_t end = bytes.find('\n');
    std::u16string value = Bounded(FromEightBit(bytes.substr(0, end)));
    std::u16string text = end == std::string::npos ? u"Sample text" : FromEightBit(bytes.substr(end + 1)).substr(0, MaxFuzzedText);
    uint32_t flags = size > 0 ? data[0] : 0;

    Font font(value);
    KeepFace(font);
    Surface surface(17, 11);
    DrawTarget target(surface);
    Rect rect { -3, 2, 15, 9 };
    font.DrawText(target, text, rect, flags | (static_cast<uint32_t>(flags & 0x3) << 8));
    Rect measured { 0, 0, 12, 0 };
    font.MeasureText(text, measured);
    font.WrapText(text, size > 1 ? static_cast<int8_t>(data[1]) : 10);
    return 0;
}
