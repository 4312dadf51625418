#include "platform/drawing/DrawTarget.h"
#include "platform/drawing/PixelRows.h"
#include "platform/text/FontFile.h"

#include FT_OUTLINE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <unordered_map>

namespace nimbrel {

// One glyph ready to draw: its advance, and the blend weights of its inked box placed
// relative to the pen position on the baseline, cut into pieces of MaskPieceWidth pixels
// that cover the inked span of every row, so that the drawing kernel works in whole vectors
// and never visits the empty rows and columns around the ink.
struct TextFaceGlyph {
    int advance { 0 };
    int left { 0 };
    int top { 0 };
    int width { 0 };
    int height { 0 };
    // How far right of left the pieces reach (past the ink, where their weights are 0).
    int reach { 0 };
    int pieceCount { 0 };
    std::vector<MaskPiece> pieces;
    std::vector<uint16_t> weights;
    bool ready { false };
    // No font has the character: the face's missing-character box stands for it.
    bool missing { false };
};

namespace {

// A face at a huge size could fill memory with glyphs; past this the cache starts over.
constexpr size_t MaxCacheBytes = 8u << 20;

// The accented capitals and the descenders a line's box must hold.
constexpr char32_t TallCharacters[] = { U'\u00C0', U'\u00C1', U'\u00C2', U'\u00C3', U'\u00C4', U'\u00C5', U'\u00C8', U'\u00C9',
                                        U'\u00CA', U'\u00CB', U'\u00CC', U'\u00CD', U'\u00CE', U'\u00CF', U'\u00D1', U'\u00D2',
                                        U'\u00D3', U'\u00D4', U'\u00D5', U'\u00D6', U'\u00D9', U'\u00DA', U'\u00DB', U'\u00DC',
                                        U'\u00DD', U'b', U'd', U'f', U'h', U'k', U'l' };
constexpr char32_t DeepCharacters[] = { U'g', U'j', U'p', U'q', U'y', U'\u00C7', U'\u00E7' };

bool IsLineEnd(char16_t c) { return c == u'\r' || c == u'\n'; }
bool IsHighSurrogateUnit(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogateUnit(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Format characters that show nothing: joiners, direction marks, variation selectors,
// the byte-order mark and tags.
bool IsDefaultIgnorable(char32_t c)
{
    return c == 0x00AD || c == 0x034F || c == 0x061C || (c >= 0x115F && c <= 0x1160) || (c >= 0x17B4 && c <= 0x17B5)
        || (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E)
        || (c >= 0x2060 && c <= 0x206F) || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c == 0xFFA0
        || (c >= 0xFFF0 && c <= 0xFFF8) || (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0x1D173 && c <= 0x1D17A)
        || (c >= 0xE0000 && c <= 0xE0FFF);
}

inline char32_t CodePointAt(std::u16string_view text, size_t i, size_t& units)
{
    char16_t c = text[i];
    units = 1;
    if (c < 0xD800) [[likely]]
        return c;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
        char16_t low = text[i + 1];
        if (low >= 0xDC00 && low <= 0xDFFF) {
            units = 2;
            return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (low - 0xDC00);
        }
    }
    if (c >= 0xD800 && c <= 0xDFFF)
        return 0xFFFD;
    return c;
}

// Tests that check contrast watch every run of text; empty otherwise.
TextInkObserver& InkObserver()
{
    static TextInkObserver observer;
    return observer;
}

int ClampToInt(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The text without the phone's "&" prefix marks: "&&" shows one "&", a lone "&" nothing.
std::u16string StripPrefixes(std::u16string_view text)
{
    std::u16string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&') {
                result.push_back(u'&');
                ++i;
            }
            continue;
        }
        result.push_back(text[i]);
    }
    return result;
}

// Coverage in 33 steps is as fine as the eye can tell on 16-bit pixels: a weight of
// (coverage + 4) / 8 thirty-seconds, kept in 256ths for the blend kernels.
uint16_t WeightOf(uint8_t coverage) { return static_cast<uint16_t>((coverage + 4u) & ~7u); }

void Prepare(TextFaceGlyph& glyph, const GlyphBitmap& bitmap)
{
    glyph.advance = bitmap.advance;
    // The inked box: rows and columns without ink are cut from every side.
    int firstRow = bitmap.height, lastRow = -1, inkLeft = bitmap.width, inkRight = 0;
    std::vector<std::pair<int, int>> inked(static_cast<size_t>(std::max(bitmap.height, 0)), { 0, 0 });
    for (int y = 0; y < bitmap.height; ++y) {
        const uint8_t* row = bitmap.coverage.data() + static_cast<size_t>(y) * bitmap.width;
        int a = 0, b = bitmap.width;
        while (a < b && WeightOf(row[a]) == 0)
            ++a;
        while (b > a && WeightOf(row[b - 1]) == 0)
            --b;
        if (a == b)
            continue;
        inked[static_cast<size_t>(y)] = { a, b };
        firstRow = std::min(firstRow, y);
        lastRow = y;
        inkLeft = std::min(inkLeft, a);
        inkRight = std::max(inkRight, b);
    }
    // Pieces hold 16-bit positions: a glyph beyond that (beyond any clamped size) draws nothing.
    if (lastRow < 0 || lastRow - firstRow >= 0x7FFF || inkRight - inkLeft >= 0x7FFF - MaskPieceWidth)
        return;
    glyph.left = bitmap.left + inkLeft;
    glyph.top = bitmap.top - firstRow;
    glyph.width = inkRight - inkLeft;
    glyph.height = lastRow - firstRow + 1;
    glyph.reach = 0;
    for (int y = firstRow; y <= lastRow; ++y) {
        auto [a, b] = inked[static_cast<size_t>(y)];
        const uint8_t* row = bitmap.coverage.data() + static_cast<size_t>(y) * bitmap.width;
        for (int x = a; x < b; x += MaskPieceWidth) {
            glyph.pieces.push_back({ static_cast<int16_t>(y - firstRow), static_cast<int16_t>(x - inkLeft) });
            for (int i = x; i < x + MaskPieceWidth; ++i)
                glyph.weights.push_back(i < b ? WeightOf(row[i]) : 0);
            glyph.reach = std::max(glyph.reach, x - inkLeft + MaskPieceWidth);
        }
    }
    glyph.pieceCount = static_cast<int>(glyph.pieces.size());
    if (glyph.pieceCount % 2 != 0) {
        glyph.pieces.push_back(glyph.pieces.back());
        std::array<uint16_t, MaskPieceWidth> last;
        std::copy(glyph.weights.end() - MaskPieceWidth, glyph.weights.end(), last.begin());
        glyph.weights.insert(glyph.weights.end(), last.begin(), last.end());
    }
}

// The box of the pixels a glyph covers at least half, from its pen on the baseline; empty for a faint glyph.
Rect SolidInk(const TextFaceGlyph& glyph)
{
    int left = std::numeric_limits<int>::max(), top = left, right = std::numeric_limits<int>::min(), bottom = right;
    for (int k = 0; k < glyph.pieceCount; ++k) {
        const MaskPiece piece = glyph.pieces[static_cast<size_t>(k)];
        const uint16_t* weights = glyph.weights.data() + static_cast<size_t>(k) * MaskPieceWidth;
        for (int i = 0; i < MaskPieceWidth; ++i) {
            if (weights[i] < 128)
                continue;
            left = std::min(left, piece.column + i);
            right = std::max(right, piece.column + i + 1);
            top = std::min<int>(top, piece.row);
            bottom = std::max(bottom, piece.row + 1);
        }
    }
    if (right <= left)
        return {};
    return { glyph.left + left, top - glyph.top, glyph.left + right, bottom - glyph.top };
}

size_t CacheBytes(const TextFaceGlyph& glyph)
{
    return glyph.weights.size() * sizeof(uint16_t) + glyph.pieces.size() * sizeof(MaskPiece) + sizeof(TextFaceGlyph);
}

}

struct TextFace::State {
    std::mutex mutex;
    FT_Face face { nullptr };
    std::string family;
    std::string path;
    bool embolden { false };
    bool oblique { false };
    std::array<TextFaceGlyph, 256> latin {};
    std::unordered_map<char32_t, TextFaceGlyph> other;
    size_t cacheBytes { 0 };
    // Faces that drew characters this face lacks, by block of 256 characters, so that the
    // next character of a block is looked up without asking the font registry.
    std::unordered_map<char32_t, std::vector<std::shared_ptr<TextFace>>> fallbacks;
    // Set for a face that is itself a fallback: it never looks further, so locks between
    // faces are only ever taken from a face to its fallbacks.
    bool isFallback { false };
    int weight { 400 };
    bool italic { false };
    int pixelSize { 12 };

    const TextFaceGlyph& GetGlyph(char32_t c)
    {
        if (c < latin.size() && latin[c].ready) [[likely]]
            return latin[c];
        return GetUncachedGlyph(c);
    }
    // The glyph when it is in the cache, else null; unlike loading one, this never starts the cache over.
    const TextFaceGlyph* FindGlyph(char32_t c) const
    {
        if (c < latin.size())
            return latin[c].ready ? &latin[c] : nullptr;
        auto it = other.find(c);
        return it != other.end() ? &it->second : nullptr;
    }
    const TextFaceGlyph& GetUncachedGlyph(char32_t c);
    void Load(TextFaceGlyph& glyph, char32_t c);
    bool HasOwnGlyph(char32_t c) const { return face && FT_Get_Char_Index(face, c) != 0; }
    // The face's own rendering of a glyph index; false when the rasteriser fails.
    bool Rasterize(FT_UInt index, GlyphBitmap& bitmap) const;
    // The pixel box of the face's own outline of a character, as the rasteriser will cover it.
    bool OutlineBox(char32_t c, FT_BBox& box) const;
    bool LoadOutline(FT_UInt index) const;
    // The face that draws a character this face lacks, or null. The caller holds this face's lock.
    TextFace* FallbackFor(char32_t c);
    void ClearCache()
    {
        for (auto& glyph : latin)
            glyph = TextFaceGlyph {};
        other.clear();
        cacheBytes = 0;
    }
};

const TextFaceGlyph& TextFace::State::GetUncachedGlyph(char32_t c)
{
    if (c < latin.size()) {
        TextFaceGlyph& glyph = latin[c];
        if (!glyph.ready) {
            if (cacheBytes > MaxCacheBytes)
                ClearCache();
            Load(glyph, c);
        }
        return glyph;
    }
    auto it = other.find(c);
    if (it != other.end())
        return it->second;
    if (other.size() > 4096 || cacheBytes > MaxCacheBytes)
        ClearCache();
    TextFaceGlyph& glyph = other[c];
    Load(glyph, c);
    return glyph;
}

bool TextFace::State::LoadOutline(FT_UInt index) const
{
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0)
        return false;
    if (embolden)
        FT_GlyphSlot_Embolden(face->glyph);
    if (oblique)
        FT_GlyphSlot_Oblique(face->glyph);
    return true;
}

bool TextFace::State::OutlineBox(char32_t c, FT_BBox& box) const
{
    FT_UInt index = FT_Get_Char_Index(face, c);
    if (index == 0 || !LoadOutline(index) || face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || face->glyph->outline.n_points == 0)
        return false;
    FT_Outline_Get_CBox(&face->glyph->outline, &box);
    return true;
}

bool TextFace::State::Rasterize(FT_UInt index, GlyphBitmap& bitmap) const
{
    bitmap = GlyphBitmap {};
    if (!LoadOutline(index))
        return false;
    FT_GlyphSlot slot = face->glyph;
    bitmap.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return false;
    const FT_Bitmap& rendered = slot->bitmap;
    if (rendered.width == 0 || rendered.rows == 0)
        return true;
    bitmap.left = slot->bitmap_left;
    bitmap.top = slot->bitmap_top;
    bitmap.width = static_cast<int>(rendered.width);
    bitmap.height = static_cast<int>(rendered.rows);
    bitmap.coverage.resize(static_cast<size_t>(bitmap.width) * bitmap.height);
    for (int y = 0; y < bitmap.height; ++y) {
        const uint8_t* row = rendered.buffer + static_cast<ptrdiff_t>(y) * rendered.pitch;
        uint8_t* out = bitmap.coverage.data() + static_cast<size_t>(y) * bitmap.width;
        if (rendered.pixel_mode == FT_PIXEL_MODE_GRAY) {
            std::copy(row, row + bitmap.width, out);
        } else if (rendered.pixel_mode == FT_PIXEL_MODE_MONO) {
            for (int x = 0; x < bitmap.width; ++x)
                out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        }
    }
    return true;
}

TextFace* TextFace::State::FallbackFor(char32_t c)
{
    if (isFallback || !face)
        return nullptr;
    auto& known = fallbacks[c >> 8];
    for (const auto& candidate : known) {
        std::lock_guard lock(candidate->m_state->mutex);
        if (candidate->m_state->HasOwnGlyph(c))
            return candidate.get();
    }
    auto found = OpenFallbackFace(c, pixelSize, weight, italic);
    if (!found || found->m_state->path == path)
        return nullptr;
    known.push_back(found);
    return found.get();
}

void TextFace::State::Load(TextFaceGlyph& glyph, char32_t c)
{
    glyph = TextFaceGlyph {};
    glyph.ready = true;
    // Control characters take no room and show nothing, as line ends and tabs do on the
    // phone; nor do format characters, whatever a face draws for them.
    if (c < 0x20 || c == 0x7F || IsDefaultIgnorable(c) || !face)
        return;

    FT_UInt index = FT_Get_Char_Index(face, c);
    if (index == 0) {
        if (TextFace* fallback = FallbackFor(c)) {
            std::lock_guard lock(fallback->m_state->mutex);
            glyph = fallback->m_state->GetGlyph(c);
            glyph.ready = true;
            cacheBytes += CacheBytes(glyph);
            return;
        }
        glyph.missing = true;
    }
    GlyphBitmap bitmap;
    if (Rasterize(index, bitmap))
        Prepare(glyph, bitmap);
    cacheBytes += CacheBytes(glyph);
}

TextFace::TextFace(const Resolved& resolved)
    : m_state(std::make_unique<State>())
    , m_pixelSize(resolved.pixelSize)
    , m_weight(resolved.weight)
    , m_italic(resolved.italic)
{
    m_state->family = resolved.family;
    m_state->path = resolved.path;
    m_state->embolden = resolved.embolden;
    m_state->oblique = resolved.oblique;
    m_state->weight = resolved.weight;
    m_state->italic = resolved.italic;
    m_state->pixelSize = resolved.pixelSize;
    m_state->isFallback = resolved.fallback;

    {
        std::lock_guard libraryLock(FreeTypeLock());
        FT_Library library = SharedFreeType();
        FT_Face face = nullptr;
        if (!library || FT_New_Face(library, resolved.path.c_str(), resolved.index, &face) != 0)
            return;
        if (!FT_IS_SCALABLE(face) || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(m_pixelSize)) != 0) {
            FT_Done_Face(face);
            return;
        }
        m_state->face = face;
    }
    FT_Face face = m_state->face;
    m_ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    m_descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
    // Hinting can lift an accent or drop a descender a pixel past the face's own metrics
    // at some sizes; the line grows to hold them, so that no clip at a line's edge cuts them.
    for (char32_t c : TallCharacters) {
        FT_BBox box;
        if (m_state->OutlineBox(c, box))
            m_ascent = std::max(m_ascent, static_cast<int>((box.yMax + 63) >> 6));
    }
    for (char32_t c : DeepCharacters) {
        FT_BBox box;
        if (m_state->OutlineBox(c, box))
            m_descent = std::max(m_descent, static_cast<int>(-(box.yMin >> 6)));
    }
    m_ascent = std::max(m_ascent, 1);
    m_descent = std::max(m_descent, 0);
}

TextFace::~TextFace()
{
    m_state->fallbacks.clear();
    if (m_state->face) {
        std::lock_guard libraryLock(FreeTypeLock());
        FT_Done_Face(m_state->face);
    }
}

bool TextFace::IsValid() const { return m_state->face != nullptr; }
const std::string& TextFace::Family() const { return m_state->family; }
const std::string& TextFace::FilePath() const { return m_state->path; }

int TextFace::Advance(char32_t c) const
{
    return m_state->GetGlyph(c).advance;
}

bool TextFace::HasGlyph(char32_t c) const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->face && !m_state->GetGlyph(c).missing;
}

GlyphBitmap TextFace::RenderGlyph(char32_t c) const
{
    std::lock_guard lock(m_state->mutex);
    GlyphBitmap bitmap;
    if (c < 0x20 || c == 0x7F || IsDefaultIgnorable(c) || !m_state->face)
        return bitmap;
    FT_UInt index = FT_Get_Char_Index(m_state->face, c);
    if (index == 0) {
        if (TextFace* fallback = m_state->FallbackFor(c)) {
            std::lock_guard fallbackLock(fallback->m_state->mutex);
            fallback->m_state->Rasterize(FT_Get_Char_Index(fallback->m_state->face, c), bitmap);
            return bitmap;
        }
    }
    m_state->Rasterize(index, bitmap);
    return bitmap;
}

std::vector<int> TextFace::CumulativeExtents(std::u16string_view text) const
{
    std::vector<int> extents(text.size());
    std::lock_guard lock(m_state->mutex);
    int64_t total = 0;
    for (size_t i = 0; i < text.size();) {
        size_t units = 1;
        char32_t c = CodePointAt(text, i, units);
        total += Advance(c);
        for (size_t k = 0; k < units; ++k)
            extents[i + k] = ClampToInt(total);
        i += units;
    }
    return extents;
}

int TextFace::TextWidth(std::u16string_view text) const
{
    std::lock_guard lock(m_state->mutex);
    int64_t total = 0;
    for (size_t i = 0; i < text.size();) {
        size_t units = 1;
        total += Advance(CodePointAt(text, i, units));
        i += units;
    }
    return ClampToInt(total);
}

TextFace::LineMetrics TextFace::MeasureLine(std::u16string_view text) const
{
    LineMetrics metrics { 0, m_ascent, m_descent };
    int64_t width = 0;
    std::lock_guard lock(m_state->mutex);
    for (size_t i = 0; i < text.size();) {
        size_t units = 1;
        const TextFaceGlyph& glyph = m_state->GetGlyph(CodePointAt(text, i, units));
        i += units;
        width += glyph.advance;
        if (glyph.height == 0)
            continue;
        metrics.ascent = std::max(metrics.ascent, glyph.top);
        metrics.descent = std::max(metrics.descent, glyph.height - glyph.top);
    }
    metrics.width = ClampToInt(width);
    return metrics;
}

TextFace::InkExtent TextFace::MeasureInk(std::u16string_view text) const
{
    InkExtent extent;
    std::lock_guard lock(m_state->mutex);
    for (size_t i = 0; i < text.size();) {
        size_t units = 1;
        const TextFaceGlyph& glyph = m_state->GetGlyph(CodePointAt(text, i, units));
        i += units;
        if (glyph.height == 0)
            continue;
        extent.above = std::max(extent.above, glyph.top);
        extent.below = std::max(extent.below, glyph.height - glyph.top);
    }
    return extent;
}

std::vector<TextLine> TextFace::BreakLines(std::u16string_view text, int width, uint32_t flags) const
{
    std::vector<TextLine> lines;
    if (text.empty())
        return lines;
    std::lock_guard lock(m_state->mutex);
    auto widthOf = [&](size_t start, size_t end) {
        int64_t total = 0;
        for (size_t i = start; i < end;) {
            size_t units = 1;
            total += Advance(CodePointAt(text, i, units));
            i += units;
        }
        return ClampToInt(total);
    };

    if (flags & TextFlags::SingleLine) {
        lines.push_back({ 0, text.size(), widthOf(0, text.size()) });
        return lines;
    }

    const bool wordBreak = (flags & TextFlags::WordBreak) != 0;
    const bool breakLongWords = (flags & TextFlags::EditControl) != 0;
    size_t paragraphStart = 0;
    while (paragraphStart <= text.size()) {
        size_t paragraphEnd = paragraphStart;
        while (paragraphEnd < text.size() && !IsLineEnd(text[paragraphEnd]))
            ++paragraphEnd;

        if (!wordBreak || paragraphStart == paragraphEnd) {
            lines.push_back({ paragraphStart, paragraphEnd - paragraphStart, widthOf(paragraphStart, paragraphEnd) });
        } else {
            size_t pos = paragraphStart;
            while (pos < paragraphEnd) {
                size_t lineStart = pos;
                int64_t lineWidth = 0;
                size_t breakAt = std::u16string_view::npos; // end of the text before the last space run
                int64_t breakWidth = 0;
                size_t i = lineStart;
                bool broke = false;
                while (i < paragraphEnd) {
                    size_t units = 1;
                    char32_t c = CodePointAt(text, i, units);
                    int advance = Advance(c);
                    if (c == u' ') {
                        if (i > lineStart && text[i - 1] != u' ') {
                            breakAt = i;
                            breakWidth = lineWidth;
                        }
                    } else if (lineWidth + advance > width && i > lineStart) {
                        size_t end;
                        int64_t endWidth;
                        if (breakAt != std::u16string_view::npos) {
                            end = breakAt;
                            endWidth = breakWidth;
                        } else if (breakLongWords) {
                            // The rest of the word goes on to the next line.
                            end = i;
                            endWidth = lineWidth;
                        } else {
                            // A word wider than the line keeps a line of its own.
                            end = i;
                            while (end < paragraphEnd && text[end] != u' ')
                                ++end;
                            endWidth = widthOf(lineStart, end);
                        }
                        lines.push_back({ lineStart, end - lineStart, ClampToInt(endWidth) });
                        pos = end;
                        while (pos < paragraphEnd && text[pos] == u' ')
                            ++pos;
                        broke = true;
                        break;
                    }
                    lineWidth += advance;
                    i += units;
                }
                if (!broke) {
                    lines.push_back({ lineStart, paragraphEnd - lineStart, ClampToInt(lineWidth) });
                    pos = paragraphEnd;
                }
            }
        }

        if (paragraphEnd >= text.size())
            break;
        // "\r\n" is one line end; a line end at the very end of the text starts no further line.
        size_t next = paragraphEnd + 1;
        if (text[paragraphEnd] == u'\r' && next < text.size() && text[next] == u'\n')
            ++next;
        if (next >= text.size())
            break;
        paragraphStart = next;
    }
    return lines;
}

void SetTextInkObserverForTests(TextInkObserver observer)
{
    InkObserver() = std::move(observer);
}

void TextFace::DrawObservedRun(DrawTarget& target, int x, int baseline, std::u16string_view text, Pixel565 color, const Rect& clip,
    const Rect* box, uint32_t flags) const
{
    TextInkSample sample;
    sample.text = text;
    sample.color = color;
    sample.surface = target.GetSurface();
    // A line drawn at a place rather than into a rectangle belongs to the clip.
    sample.box = box ? *box : clip;
    sample.boxed = box != nullptr;
    sample.flags = flags;
    sample.clip = clip;
    sample.origin = { x, baseline };
    // Every glyph's ink, the faint edges too, decides the area the run can touch.
    int64_t pen = x;
    Rect reach;
    for (size_t i = 0; i < text.size();) {
        size_t units = 1;
        const size_t start = i;
        const char32_t c = CodePointAt(text, i, units);
        i += units;
        const TextFaceGlyph& glyph = m_state->GetGlyph(c);
        if (glyph.height > 0)
            reach = reach.Union(Rect::FromCorner(ClampToInt(pen + glyph.left), baseline - glyph.top, glyph.width, glyph.height));
        const Rect ink = SolidInk(glyph);
        if (!ink.IsEmpty()) {
            sample.glyphInk.push_back(ink.Offset(ClampToInt(pen), baseline));
            sample.glyphStart.push_back(start);
        }
        pen += glyph.advance;
    }
    const Rect line { ClampToInt(x), baseline - m_ascent, ClampToInt(pen), baseline + m_descent };
    const Rect area = clip.Intersect(reach.Union(line));
    if (area.IsEmpty()) {
        DrawRun(target, x, baseline, text, color, clip);
        return;
    }
    // The coverage of the run: white glyphs drawn on black, in a surface of the area alone.
    Surface coverage(area.Width(), area.Height());
    DrawTarget coverageTarget(coverage);
    DrawRun(coverageTarget, x - area.left, baseline - area.top, text, 0xFFFF, coverage.Bounds());
    const Surface& surface = *target.GetSurface();
    // Row by row through raw rows: the observer runs for every text of whole
    // program runs, under the sanitizers too, where every call costs.
    const int columns = area.Width();
    const int rows = area.Height();
    const Rect lineInArea = line.Intersect(area);
    const int lineLeft = lineInArea.left - area.left;
    const int lineRight = lineInArea.right - area.left;
    sample.area = area;
    sample.areaBefore.reserve(static_cast<size_t>(columns) * rows);
    sample.behind.reserve(static_cast<size_t>(columns) * rows);
    sample.behindAt.reserve(static_cast<size_t>(columns) * rows);
    sample.around.reserve(static_cast<size_t>(std::max(0, lineInArea.Width())) * std::max(0, lineInArea.Height()));
    for (int y = 0; y < rows; ++y) {
        const Pixel565* pixels = surface.Row(area.top + y) + area.left;
        const Pixel565* ink = coverage.Row(y);
        const Pixel565* inkAbove = y > 0 ? coverage.Row(y - 1) : nullptr;
        const Pixel565* inkBelow = y + 1 < rows ? coverage.Row(y + 1) : nullptr;
        const bool onLine = area.top + y >= lineInArea.top && area.top + y < lineInArea.bottom;
        sample.areaBefore.insert(sample.areaBefore.end(), pixels, pixels + columns);
        for (int column = 0; column < columns; ++column) {
            const Pixel565 pixel = pixels[column];
            if (((ink[column] >> 5) & 0x3F) >= 32) {
                sample.behind.push_back(pixel);
                sample.behindAt.push_back({ area.left + column, area.top + y });
                continue;
            }
            if (!onLine || column < lineLeft || column >= lineRight)
                continue;
            const bool nearInk = ink[column] != 0 || (column > 0 && ink[column - 1] != 0) || (column + 1 < columns && ink[column + 1] != 0)
                || (inkAbove && inkAbove[column] != 0) || (inkBelow && inkBelow[column] != 0);
            if (!nearInk)
                sample.around.push_back(pixel);
        }
    }
    DrawRun(target, x, baseline, text, color, clip);
    InkObserver()(sample);
}

void TextFace::DrawRun(DrawTarget& target, int x, int baseline, std::u16string_view text, Pixel565 color, const Rect& clip) const
{
    // x, baseline and clip are in surface coordinates; the caller holds the lock.
    Surface* surface = target.GetSurface();
    const ptrdiff_t rowStep = -static_cast<ptrdiff_t>(surface->StridePixels()); // rows lie bottom-up
    // Glyphs wholly inside the clip go to the kernel in batches, in order.
    std::array<PlacedMask, 32> batch;
    size_t batched = 0;
    auto flush = [&] {
        BlendMaskPieces(batch.data(), static_cast<int>(batched), rowStep, color);
        batched = 0;
    };
    int64_t pen = x;
    // A slanted or overhanging glyph may start its ink left of its pen position.
    const int64_t overhang = 2 * static_cast<int64_t>(m_pixelSize);
    for (size_t i = 0; i < text.size();) {
        if (pen - overhang >= clip.right)
            break;
        size_t units = 1;
        char32_t c = CodePointAt(text, i, units);
        i += units;
        const TextFaceGlyph* found = m_state->FindGlyph(c);
        if (!found) {
            // Loading may start the cache over, which frees the glyphs the batch points into.
            if (batched)
                flush();
            found = &m_state->GetGlyph(c);
        }
        const TextFaceGlyph& glyph = *found;
        const int64_t left = pen + glyph.left;
        const int64_t top = static_cast<int64_t>(baseline) - glyph.top;
        pen += glyph.advance;
        if (glyph.height == 0)
            continue;
        if (left >= clip.left && left + glyph.reach <= clip.right && top >= clip.top && top + glyph.height <= clip.bottom) {
            batch[batched++] = { surface->Row(static_cast<int>(top)) + left, glyph.pieces.data(), glyph.weights.data(), glyph.pieceCount };
            if (batched == batch.size())
                flush();
            continue;
        }
        // A glyph the clip cuts: its pieces one by one, each cut to the clip.
        if (batched)
            flush();
        for (int k = 0; k < glyph.pieceCount; ++k) {
            const MaskPiece piece = glyph.pieces[static_cast<size_t>(k)];
            const int64_t y = top + piece.row;
            const int64_t x0 = std::max<int64_t>(left + piece.column, clip.left);
            const int64_t x1 = std::min<int64_t>(left + piece.column + MaskPieceWidth, clip.right);
            if (y < clip.top || y >= clip.bottom || x0 >= x1)
                continue;
            const uint16_t* weights = glyph.weights.data() + static_cast<size_t>(k) * MaskPieceWidth + (x0 - left - piece.column);
            BlendRowColorWeights(surface->Row(static_cast<int>(y)) + x0, color, weights, static_cast<int>(x1 - x0));
        }
    }
    if (batched)
        flush();
}

std::u16string LineEndsAsSpaces(std::u16string_view text)
{
    std::u16string flat;
    flat.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (!IsLineEnd(text[i])) {
            flat.push_back(text[i]);
            continue;
        }
        flat.push_back(u' ');
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
    }
    return flat;
}

std::u16string TextFace::FitWithEllipsis(std::u16string_view text, int width, bool cutAnyway) const
{
    const std::vector<int> extents = CumulativeExtents(text);
    if (!cutAnyway && (extents.empty() || extents.back() <= width))
        return std::u16string(text);
    constexpr std::u16string_view Dots = u"...";
    const int room = width - TextWidth(Dots);
    if (room < 0) {
        // As many dots as fit still say that something is left out.
        const int dot = std::max(1, TextWidth(u"."));
        return std::u16string(Dots.substr(0, static_cast<size_t>(std::clamp(width / dot, 0, 3))));
    }
    // The extents only grow: the longest start that leaves room for the dots.
    size_t length = static_cast<size_t>(std::upper_bound(extents.begin(), extents.end(), room) - extents.begin());
    if (length > 0 && length < text.size() && IsLowSurrogateUnit(text[length]) && IsHighSurrogateUnit(text[length - 1]))
        --length;
    while (length > 0 && text[length - 1] == u' ')
        --length;
    std::u16string fitted(text.substr(0, length));
    fitted.append(Dots);
    return fitted;
}

void TextFace::DrawText(DrawTarget* target, std::u16string_view text, Rect& rect, uint32_t flags, Pixel565 color) const
{
    std::u16string stripped;
    if (!(flags & TextFlags::NoPrefix)) {
        stripped = StripPrefixes(text);
        text = stripped;
    }
    int64_t rectWidth = static_cast<int64_t>(rect.right) - rect.left;
    int width = ClampToInt(std::max<int64_t>(rectWidth, 0));
    std::vector<TextLine> lines = BreakLines(text, width, flags);
    const int64_t lineHeight = LineHeight();
    bool linesLeftOut = false;
    if ((flags & TextFlags::EditControl) && lineHeight > 0) {
        const int64_t rectHeight = static_cast<int64_t>(rect.bottom) - rect.top;
        const size_t whole = static_cast<size_t>(std::max<int64_t>(1, rectHeight / lineHeight));
        if (lines.size() > whole) {
            lines.resize(whole);
            linesLeftOut = true;
        }
    }
    // The texts of lines cut with "...", by line; empty when no line is cut.
    std::vector<std::optional<std::u16string>> cuts;
    if (flags & TextFlags::EndEllipsis) {
        for (size_t i = 0; i < lines.size(); ++i) {
            TextLine& line = lines[i];
            const bool holdsTheRest = linesLeftOut && i + 1 == lines.size();
            if (line.width <= width && !holdsTheRest)
                continue;
            cuts.resize(lines.size());
            // The last line shown runs on with the text left out, its line ends as spaces.
            cuts[i] = FitWithEllipsis(holdsTheRest ? LineEndsAsSpaces(text.substr(line.start)) : std::u16string(text.substr(line.start, line.length)),
                width, holdsTheRest);
            line.width = TextWidth(*cuts[i]);
        }
    }
    auto shownText = [&](size_t i) -> std::u16string_view {
        if (i < cuts.size() && cuts[i])
            return *cuts[i];
        return text.substr(lines[i].start, lines[i].length);
    };
    const int64_t total = lineHeight * static_cast<int64_t>(lines.size());

    if (flags & TextFlags::CalcRect) {
        int widest = 0;
        for (const auto& line : lines)
            widest = std::max(widest, line.width);
        rect.right = ClampToInt(static_cast<int64_t>(rect.left) + widest);
        rect.bottom = ClampToInt(static_cast<int64_t>(rect.top) + total);
        return;
    }
    if (!target || !target->IsValid() || lines.empty())
        return;

    Point origin = target->Origin();
    Rect clip = target->SurfaceClip();
    const Rect bounds { ClampToInt(static_cast<int64_t>(rect.left) + origin.x), ClampToInt(static_cast<int64_t>(rect.top) + origin.y),
                        ClampToInt(static_cast<int64_t>(rect.right) + origin.x), ClampToInt(static_cast<int64_t>(rect.bottom) + origin.y) };
    if (!(flags & TextFlags::NoClip))
        clip = clip.Intersect(bounds);
    if (clip.IsEmpty())
        return;

    int64_t rectHeight = static_cast<int64_t>(rect.bottom) - rect.top;
    int64_t y = rect.top;
    if (flags & TextFlags::Bottom)
        y = static_cast<int64_t>(rect.bottom) - total;
    else if (flags & TextFlags::VCenter)
        y = rect.top + (rectHeight - total) / 2;
    y += origin.y;

    std::lock_guard lock(m_state->mutex);
    for (size_t i = 0; i < lines.size(); ++i) {
        const TextLine& line = lines[i];
        int64_t lineTop = y;
        y += lineHeight;
        if (lineTop >= clip.bottom)
            break;
        if (lineTop + lineHeight <= clip.top)
            continue;
        int64_t x = rect.left;
        if (flags & TextFlags::Center)
            x = rect.left + (rectWidth - line.width) / 2;
        else if (flags & TextFlags::Right)
            x = static_cast<int64_t>(rect.right) - line.width;
        x += origin.x;
        if (x >= clip.right || x + line.width <= clip.left - m_pixelSize)
            continue;
        if (InkObserver()) [[unlikely]]
            DrawObservedRun(*target, ClampToInt(x), ClampToInt(lineTop + m_ascent), shownText(i), color, clip, &bounds, flags);
        else
            DrawRun(*target, ClampToInt(x), ClampToInt(lineTop + m_ascent), shownText(i), color, clip);
    }
}

void TextFace::DrawLine(DrawTarget& target, int x, int y, std::u16string_view text, Pixel565 color) const
{
    if (!target.IsValid() || target.IsClipEmpty())
        return;
    Point origin = target.Origin();
    int64_t baseline = static_cast<int64_t>(y) + origin.y + m_ascent;
    int64_t left = static_cast<int64_t>(x) + origin.x;
    Rect clip = target.SurfaceClip();
    if (baseline - m_ascent >= clip.bottom || baseline + m_descent + m_pixelSize <= clip.top || left >= clip.right)
        return;
    std::lock_guard lock(m_state->mutex);
    if (InkObserver()) [[unlikely]]
        DrawObservedRun(target, ClampToInt(left), ClampToInt(baseline), text, color, clip, nullptr, TextFlags::SingleLine | TextFlags::NoClip);
    else
        DrawRun(target, ClampToInt(left), ClampToInt(baseline), text, color, clip);
}

}
