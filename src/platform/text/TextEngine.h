#pragma once

#include "platform/drawing/Geometry.h"
#include "platform/drawing/Surface.h"
#include "platform/text/TextFlags.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

class DrawTarget;

// What a theme asks for: a face by family name, an em height in pixels (the
// phone's negative character height), a weight (400 normal, 700 bold) and italic.
struct FontRequest {
    std::u16string face;
    int pixelSize { 12 };
    int weight { 400 };
    bool italic { false };
};

constexpr int MinFontPixelSize = 1;
constexpr int MaxFontPixelSize = 1024;

// One line of laid-out text: the UTF-16 range it shows and its width in pixels.
struct TextLine {
    size_t start { 0 };
    size_t length { 0 };
    int width { 0 };
};

// A glyph as the rasteriser draws it: coverage 0..255, row after row, its top-left
// corner `left` pixels right of the pen and `top` pixels above the baseline.
struct GlyphBitmap {
    int advance { 0 };
    int left { 0 };
    int top { 0 };
    int width { 0 };
    int height { 0 };
    std::vector<uint8_t> coverage;
};

// A face resolved to a font file at one pixel size, with its own glyph cache.
// A character the face lacks is drawn from an installed font that has it.
// Every operation is safe to call from several threads at once: workers
// measure and wrap while the user-interface thread draws.
class TextFace {
public:
    struct Resolved;
    explicit TextFace(const Resolved& resolved);
    ~TextFace();
    TextFace(const TextFace&) = delete;
    TextFace& operator=(const TextFace&) = delete;

    bool IsValid() const;
    // The family that was found (which may be a metric-compatible stand-in) and its file.
    const std::string& Family() const;
    const std::string& FilePath() const;
    int PixelSize() const { return m_pixelSize; }
    int Weight() const { return m_weight; }
    bool Italic() const { return m_italic; }

    // Pixels above and below the baseline; their sum is the height of one line. They
    // hold the face's accented capitals and descenders, so a line's box holds its ink.
    int Ascent() const { return m_ascent; }
    int Descent() const { return m_descent; }
    int LineHeight() const { return m_ascent + m_descent; }

    // e[i] is the width of the units 0..i of the text, for every unit of it.
    // The second unit of a surrogate pair adds nothing.
    std::vector<int> CumulativeExtents(std::u16string_view text) const;
    int TextWidth(std::u16string_view text) const;

    // Whether the character shows as itself, from this face or a fallback, rather
    // than as the box of a missing character. Invisible format characters count as shown.
    bool HasGlyph(char32_t c) const;
    // The glyph drawn for the character, rendered afresh (not from the cache).
    GlyphBitmap RenderGlyph(char32_t c) const;

    // One line of the text: its width, and how far its glyphs reach above and
    // below the baseline: at least the face's ascent and descent, more where a
    // glyph reaches past them (one drawn from a fallback face, a stacked accent).
    struct LineMetrics {
        int width { 0 };
        int ascent { 0 };
        int descent { 0 };
        int Height() const { return ascent + descent; }
    };
    LineMetrics MeasureLine(std::u16string_view text) const;

    // How far the ink of the text's glyphs reaches above and below the
    // baseline, without the face's own ascent and descent; 0 for no ink.
    struct InkExtent {
        int above { 0 };
        int below { 0 };
    };
    InkExtent MeasureInk(std::u16string_view text) const;

    // The lines the text takes when drawn with these flags into a rectangle
    // `width` pixels wide: breaks at line ends (unless SingleLine) and, with
    // WordBreak, after the last space that fits. A word wider than the width
    // keeps a line of its own, or with EditControl is broken after its last
    // character that fits (every line takes at least one character). Spaces
    // at a break are dropped.
    std::vector<TextLine> BreakLines(std::u16string_view text, int width, uint32_t flags) const;

    // The text as one line of at most `width` pixels: the text itself when it
    // fits (and no cut is asked for), else its longest start that fits with
    // "..." after it, the spaces before the dots dropped; as many dots as fit
    // when not even the dots do. A pair of surrogates is never split.
    std::u16string FitWithEllipsis(std::u16string_view text, int width, bool cutAnyway = false) const;

    // Draws the text in the rectangle with the phone's text flags. With
    // CalcRect nothing is drawn (the target may be null) and the rectangle's
    // right and bottom are set to enclose the text. With EndEllipsis a line
    // wider than the rectangle ends in "..." inside it. Without NoClip the
    // drawing stays inside the rectangle; it always stays inside the target's clip.
    void DrawText(DrawTarget* target, std::u16string_view text, Rect& rect, uint32_t flags, Pixel565 color) const;

    // One line with the top-left of its cell at (x, y), without breaking or clipping
    // other than the target's.
    void DrawLine(DrawTarget& target, int x, int y, std::u16string_view text, Pixel565 color) const;

private:
    struct State;

    int Advance(char32_t c) const;
    // `box` is the caller's rectangle; null for a line drawn at a place.
    void DrawObservedRun(DrawTarget& target, int x, int baseline, std::u16string_view text, Pixel565 color, const Rect& clip,
        const Rect* box, uint32_t flags) const;
    void DrawRun(DrawTarget& target, int x, int baseline, std::u16string_view text, Pixel565 color, const Rect& clip) const;

    std::unique_ptr<State> m_state;
    int m_pixelSize { 12 };
    int m_weight { 400 };
    bool m_italic { false };
    int m_ascent { 0 };
    int m_descent { 0 };
};

// Makes the face in the program folder file `name` + ".ttf" available by its
// family name, ahead of the installed fonts. Only a plain file name is taken:
// a name with "\", "/" or ".." is refused. False when refused or unreadable.
bool RegisterApplicationFont(std::u16string_view name);

// The face for a request, shared between requests that resolve alike. A face
// that is neither an application font nor installed is replaced by a
// metric-compatible one (Liberation for Arial, Tahoma, Segoe UI and the
// like), DejaVu Sans as the last resort. The size is clamped to
// MinFontPixelSize..MaxFontPixelSize. Null only when no font at all can be opened.
std::shared_ptr<TextFace> OpenFontFace(const FontRequest& request);

// Whether any installed font has the character.
bool InstalledFontsCover(char32_t c);

// The text with every line end ("\r\n", "\r" or "\n") as one space: a text
// of several lines as it shows on one.
std::u16string LineEndsAsSpaces(std::u16string_view text);

// One run of text (one line) as it was drawn: its colour and, as they were
// before the text was drawn, the pixels its glyphs cover at least half and the
// pixels of its line that no glyph touches; where it was drawn: the surface,
// the rectangle and flags its caller gave (for a line drawn without one, the
// clip), the clip, each glyph's ink as it would be without any clip, the
// pixels of `behind` by position, and every pixel of the area the run may
// touch as it was before.
struct TextInkSample {
    std::u16string_view text;
    Pixel565 color { 0 };
    std::vector<Pixel565> behind;
    std::vector<Pixel565> around;
    const Surface* surface { nullptr };
    Rect box;
    // Whether the caller gave the rectangle, rather than a place to start the line at.
    bool boxed { true };
    uint32_t flags { 0 };
    Rect clip;
    // The pen's start on the baseline.
    Point origin;
    // Per glyph with ink: the box of the pixels it covers at least half, and
    // the text unit it starts at; all in surface coordinates.
    std::vector<Rect> glyphInk;
    std::vector<size_t> glyphStart;
    std::vector<Point> behindAt;
    Rect area;
    std::vector<Pixel565> areaBefore;
};
// Called for every run of text drawn from now on (none when empty), on the
// drawing thread. Tests only: they check what text stands on.
using TextInkObserver = std::function<void(const TextInkSample&)>;
void SetTextInkObserverForTests(TextInkObserver observer);

// Forgets the application fonts and the shared faces. Tests only.
void ResetFontsForTests();

}
