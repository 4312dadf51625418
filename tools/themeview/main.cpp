// themeview: renders setting values into a PNG so that a person can look at them.
//
//   themeview --size WxH --out FILE.png [--background "VALUE"]
//             [--font "VALUE" --text "TEXT" [--box "VALUE"]] [--image PATH]
//             [--theme FILE.zip]
//
// Values are written exactly as a theme writes them. NIMBREL_HOME names the
// program folder (theme fonts, pictures) and NIMBREL_SCREEN the screen whose
// width decides the "p" unit. Pictures that a background names come from the
// theme archive in that folder (--theme, else the user setting "theme", else
// "Dream.zip"), or from files when the archive lacks them, through the image
// cache on the storage card. The rectangles drawn into are printed, and where
// every picture came from.

#include "ToolExit.h"
#include "ValueCheck.h"

#include "core/TextRoutines.h"
#include "graphics/Image.h"
#include "platform/drawing/DrawTarget.h"
#include "platform/files/FileSystem.h"
#include "platform/imaging/Imaging.h"
#include "platform/drawing/PngWriter.h"
#include "platform/files/TextEncoding.h"
#include "theme/Background.h"
#include "theme/Box.h"
#include "theme/Font.h"
#include "theme/ImageHolder.h"
#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

using namespace nimbrel;

namespace {

// An option that was not given stays without a value, which differs from one given as an empty
// string. The width, height and output name have no such state: 0 and the empty string stand for
// missing there. An option given twice keeps its last value.
struct Options {
    int width { 0 };
    int height { 0 };
    std::string out;
    std::optional<std::string> background;
    std::optional<std::string> font;
    std::optional<std::string> text;
    std::optional<std::string> box;
    std::optional<std::string> image;
    std::optional<std::string> theme;
};

constexpr const char* UsageText =
    "usage: themeview --size WxH --out FILE.png [--background VALUE] [--font VALUE --text TEXT [--box VALUE]]\n"
    "                 [--image PATH] [--theme FILE.zip]\n"
    "  draws setting values, written as a theme writes them, into a PNG and prints the rectangles drawn into:\n"
    "  --background \"fill(#3366CC),margin(3)\"   --font \"12p,bold,Arial,#000000,center,2\" (size[p],style,face,colour,alignment,indent)\n";

// Says what is wrong with the command line and gives the usage error's code.
int UsageError(const std::string& problem)
{
    std::fprintf(stderr, "themeview: %s\n%s", problem.c_str(), UsageText);
    return tool::ExitUsage;
}

// Takes the text before the first "x" as the width and the rest as the height. The two outputs may
// already be written when it returns false, so a caller may use them only after true.
bool ParseSize(const std::string& text, int& width, int& height)
{
    size_t x = text.find('x');
    if (x == std::string::npos)
        return false;
    const char* begin = text.data();
    auto first = std::from_chars(begin, begin + x, width);
    auto second = std::from_chars(begin + x + 1, begin + text.size(), height);
    // Each number has to end exactly where its part ends, so "320x240" passes with the parts 0..3
    // and 4..7, while "320x240px", "320x" and " 320x240" fail. "-5x10" and "8193x1" do parse and
    // are turned down by the range test.
    return first.ec == std::errc() && first.ptr == begin + x && second.ec == std::errc() && second.ptr == begin + text.size()
        && width > 0 && height > 0 && width <= 8192 && height <= 8192;
}

// Prints the four edges and then the size. The right and bottom edges lie just outside the area,
// so 10,10,30,20 is shown as 20x10.
void PrintRect(const char* what, const Rect& r)
{
    std::printf("%s: %d,%d,%d,%d (%dx%d)\n", what, r.left, r.top, r.right, r.bottom, r.right - r.left, r.bottom - r.top);
}

}

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Tested only where an option name is expected: in "--text --help" the second word is
        // taken as the text to draw. An error in an earlier option is reported before a later help
        // request is reached.
        if (tool::AsksForHelp(arg)) {
            std::fputs(UsageText, stdout);
            return tool::ExitDone;
        }
        // Points at the field that receives the value. It stays null for "--size" and "--out",
        // which are stored separately below, and for an unknown name, which the next test rejects;
        // so the last branch of the loop can write through it.
        std::optional<std::string>* field = arg == "--background" ? &options.background
            : arg == "--font"                                     ? &options.font
            : arg == "--text"                                     ? &options.text
            : arg == "--box"                                      ? &options.box
            : arg == "--image"                                    ? &options.image
            : arg == "--theme"                                    ? &options.theme
                                                                  : nullptr;
        if (!field && arg != "--size" && arg != "--out")
            return UsageError("unknown option \"" + arg + "\"");
        if (i + 1 >= argc)
            return UsageError(arg + " needs a value");
        const std::string value = argv[++i];
        if (arg == "--size") {
            if (!ParseSize(value, options.width, options.height))
                return UsageError("bad size \"" + value + "\" (WxH, each 1..8192)");
        } else if (arg == "--out") {
            options.out = value;
        } else {
            *field = value;
        }
    }
    // ParseSize accepts only positive sizes, so a width still at 0 means that the option never
    // came.
    if (options.width <= 0)
        return UsageError("--size is missing");
    if (options.out.empty())
        return UsageError("--out is missing");
    if (options.text && !options.font)
        return UsageError("--text needs --font");
    // Both values are checked before a surface exists or a theme is loaded, so a slip in one ends
    // the run without an output file.
    if (options.background)
        if (std::string problem = themeview::BackgroundProblem(*options.background); !problem.empty())
            return UsageError("--background \"" + *options.background + "\": " + problem);
    if (options.font)
        if (std::string problem = themeview::FontProblem(*options.font); !problem.empty())
            return UsageError("--font \"" + *options.font + "\": " + problem);

    Surface surface(options.width, options.height);
    if (!surface.IsValid()) {
        std::fprintf(stderr, "themeview: cannot make a %dx%d surface\n", options.width, options.height);
        return 1;
    }
    // Everything below paints through this target into the surface that is saved at the end. The
    // order is background, picture, text, and each is laid over what came before.
    DrawTarget target(surface);
    const Rect whole = surface.Bounds();
    PrintRect("surface", whole);

    if (options.background) {
        // The theme the program would show, so the background's pictures come from its archive.
        std::u16string theme = options.theme ? FromUtf8(*options.theme) : GetUserSettings().Get(u"theme", u"Dream.zip");
        // Has to come before the background is painted, since the pictures it names are looked up
        // in the archive opened here. A theme without an archive is no failure; it is only
        // reported.
        GetSettingsStore().LoadTheme(theme);
        std::printf("theme: %s (%s)\n", ToUtf8(theme).c_str(), GetSettingsStore().ThemeArchive() ? "archive open" : "no archive, pictures from files");
        Background background(FromUtf8(*options.background));
        background.Paint(target, whole, whole);
        // Listed after painting, when the pictures that the background needed have been asked for.
        for (const auto& [key, picture] : ImageCache::Instance().Entries())
            std::printf("picture %s: %dx%d%s, %s\n", ToUtf8(key).c_str(), picture->Width(), picture->Height(),
                picture->HasAlpha() ? " with alpha" : "", picture->IsLoadedFromCache() ? "read from the image cache" : "decoded");
        Rect margins = background.Margins();
        Rect paddings = background.Paddings();
        PrintRect("background", whole);
        // Margins and paddings are distances from the four edges, not rectangles, hence the sums
        // on the left and top and the differences on the right and bottom. On a 320x240 surface,
        // margins of 3 give 3,3,317,237 (314x234).
        PrintRect("background margin area", { whole.left + margins.left, whole.top + margins.top, whole.right - margins.right, whole.bottom - margins.bottom });
        PrintRect("background padding area", { whole.left + paddings.left, whole.top + paddings.top, whole.right - paddings.right, whole.bottom - paddings.bottom });
    }

    if (options.image) {
        std::u16string path = FromLinuxPath(*options.image);
        // A converted path without a leading backslash is not absolute. It is then built anew from
        // the text as typed, not from the converted form.
        if (!path.starts_with(u"\\"))
            path = MakeAbsolutePath(FromUtf8(*options.image));
        auto picture = Picture::FromFile(path);
        Image image(std::move(picture));
        // A picture that could not be loaded shows itself here as an image without pixels, and the
        // run ends before the PNG is written.
        if (!image.HasPixels()) {
            std::fprintf(stderr, "themeview: cannot load picture \"%s\"\n", options.image->c_str());
            return 1;
        }
        // Worked out for the printed rectangle only; DrawCentered gets the whole surface and does
        // its own placing. A picture 100 wide on a surface 320 wide starts at 110 and ends at 210.
        // One 400 wide starts at -40, so the printed rectangle can reach past the surface.
        int x = (whole.Width() - image.Width()) / 2, y = (whole.Height() - image.Height()) / 2;
        image.DrawCentered(target, whole, whole);
        PrintRect("image", { x, y, x + image.Width(), y + image.Height() });
    }

    if (options.font) {
        Font font(FromUtf8(*options.font));
        Rect rect = whole;
        // The box is resolved against the whole surface, which also serves as the text rectangle
        // when no box is given.
        if (options.box)
            rect = Box(FromUtf8(*options.box)).Resolve(whole);
        PrintRect("text box", rect);
        // A missing face is reported and not treated as an error, and the text step below still
        // runs.
        if (TextFace* face = font.GetHandle())
            std::printf("font: %s, %d px, weight %d%s, file %s\n", face->Family().c_str(), face->PixelSize(), face->Weight(),
                face->Italic() ? ", italic" : "", face->FilePath().c_str());
        else
            std::printf("font: none\n");
        if (options.text) {
            std::u16string text = FromUtf8(*options.text);
            // Measuring and drawing each start from their own copy of the box, so what one call
            // does to its rectangle does not affect the other. Both are printed as the calls left
            // them.
            Rect measured = rect;
            font.MeasureText(text, measured);
            Rect drawn = rect;
            font.DrawText(target, text, drawn, TextFlags::WordBreak);
            PrintRect("text", drawn);
            PrintRect("text extent", measured);
        }
    }

    // Saving comes last, so a run that failed earlier leaves an existing file of that name as it
    // was.
    if (!SavePng(surface, options.out)) {
        std::fprintf(stderr, "themeview: cannot write \"%s\"\n", options.out.c_str());
        return 1;
    }
    std::printf("wrote %s\n", options.out.c_str());
    return 0;
}
