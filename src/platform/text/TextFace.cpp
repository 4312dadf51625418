#include "platform/drawing/DrawTarget.h"
#include "platform/text/FontFile.h"

#include FT_SYNTHESIS_H

#include <algorithm>
#include <array>
#include <limits>
#include <unordered_map>

namespace nimbrel {

namespace {

// One rendered glyph: its advance and its antialiased coverage, placed
// relative to the pen position on the baseline.
struct Glyph {
    int advance { 0 };
    int left { 0 };
    int top { 0 };
    int width { 0 };
    int height { 0 };
    std::vector<uint8_t> coverage;
    bool ready { false };
};

// A face at a huge size could fill memory with glyphs; past this the cache starts over.
constexpr size_t MaxCacheBytes = 8u << 20;

bool IsLineEnd(char16_t c) { return c == u'\r' || c == u'\n'; }

char32_t CodePointAt(std::u16string_view text, size_t i, size_t& units)
{
    char16_t c = text[i];
    units = 1;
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

}

struct TextFace::State {
    std::mutex mutex;
    FT_Face face { nullptr };
    std::string family;
    std::string path;
    bool embolden { false };
    bool oblique { false };
    std::array<Glyph, 256> latin {};
    std::unordered_map<char32_t, Glyph> other;
    size_t cacheBytes { 0 };
    // Characters the face lacks are taken from DejaVu Sans, which covers most scripts.
    std::shared_ptr<TextFace> fallback;
    bool fallbackTried { false };
    // Set for DejaVu Sans itself, which never looks further.
    bool isFallback { false };
    int weight { 400 };
    bool italic { false };

    const Glyph& GetGlyph(char32_t c, int pixelSize);
    void Load(Glyph& glyph, char32_t c, int pixelSize);
    void ClearCache()
    {
        for (auto& glyph : latin)
            glyph = Glyph {};
        other.clear();
        cacheBytes = 0;
    }
};

const Glyph& TextFace::State::GetGlyph(char32_t c, int pixelSize)
{
    if (c < latin.size()) {
        Glyph& glyph = latin[c];
        if (!glyph.ready) {
            if (cacheBytes > MaxCacheBytes)
                ClearCache();
            Load(glyph, c, pixelSize);
        }
        return glyph;
    }
    auto it = other.find(c);
    if (it != other.end())
        return it->second;
    if (other.size() > 4096 || cacheBytes > MaxCacheBytes)
        ClearCache();
    Glyph& glyph = other[c];
    Load(glyph, c, pixelSize);
    return glyph;
}

void TextFace::State::Load(Glyph& glyph, char32_t c, int pixelSize)
{
    glyph = Glyph {};
    glyph.ready = true;
    // Control characters take no room and show nothing, as line ends and tabs do on the phone.
    if (c < 0x20 || c == 0x7F || !face)
        return;

    FT_UInt index = FT_Get_Char_Index(face, c);
    if (index == 0 && !isFallback) {
        if (!fallbackTried) {
            fallbackTried = true;
            FontRequest request { u"DejaVu Sans", pixelSize, weight, italic };
            auto candidate = OpenFontFace(request);
            if (candidate && candidate->FilePath() != path && candidate->m_state->isFallback)
                fallback = candidate;
        }
        if (fallback) {
            std::lock_guard lock(fallback->m_state->mutex);
            glyph = fallback->m_state->GetGlyph(c, pixelSize);
            glyph.ready = true;
            cacheBytes += glyph.coverage.size();
            return;
        }
    }
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0)
        return;
    FT_GlyphSlot slot = face->glyph;
    if (embolden)
        FT_GlyphSlot_Embolden(slot);
    if (oblique)
        FT_GlyphSlot_Oblique(slot);
    glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.width == 0 || bitmap.rows == 0)
        return;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.height = static_cast<int>(bitmap.rows);
    glyph.coverage.resize(static_cast<size_t>(glyph.width) * glyph.height);
    for (int y = 0; y < glyph.height; ++y) {
        const uint8_t* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
        uint8_t* out = glyph.coverage.data() + static_cast<size_t>(y) * glyph.width;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            std::copy(row, row + glyph.width, out);
        } else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
            for (int x = 0; x < glyph.width; ++x)
                out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        }
    }
    cacheBytes += glyph.coverage.size();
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
    m_state->isFallback = resolved.family.rfind("DejaVu Sans", 0) == 0;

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
    m_ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    m_descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
    m_ascent = std::max(m_ascent, 1);
    m_descent = std::max(m_descent, 0);
}

TextFace::~TextFace()
{
    m_state->fallback.reset();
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
    return m_state->GetGlyph(c, m_pixelSize).advance;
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

void TextFace::DrawRun(DrawTarget& target, int x, int baseline, std::u16string_view text, Pixel565 color, const Rect& clip) const
{
    // x, baseline and clip are in surface coordinates; the caller holds the lock.
    Surface* surface = target.GetSurface();
    // The colour with its three channels spread apart, so that one multiply blends all of them.
    const uint32_t spread = (color | (uint32_t(color) << 16)) & 0x07E0F81Fu;
    int64_t pen = x;
    for (size_t i = 0; i < text.size();) {
        if (pen >= clip.right)
            break;
        size_t units = 1;
        char32_t c = CodePointAt(text, i, units);
        i += units;
        const Glyph& glyph = m_state->GetGlyph(c, m_pixelSize);
        int64_t left = pen + glyph.left;
        int64_t top = static_cast<int64_t>(baseline) - glyph.top;
        pen += glyph.advance;
        if (glyph.width == 0)
            continue;
        int64_t x0 = std::max<int64_t>(left, clip.left);
        int64_t x1 = std::min<int64_t>(left + glyph.width, clip.right);
        int64_t y0 = std::max<int64_t>(top, clip.top);
        int64_t y1 = std::min<int64_t>(top + glyph.height, clip.bottom);
        if (x0 >= x1 || y0 >= y1)
            continue;
        for (int64_t y = y0; y < y1; ++y) {
            Pixel565* row = surface->Row(static_cast<int>(y));
            const uint8_t* coverage = glyph.coverage.data() + (y - top) * glyph.width + (x0 - left);
            for (int64_t px = x0; px < x1; ++px) {
                // Coverage in 33 steps is as fine as the eye can tell on 16-bit pixels.
                uint32_t weight = (*coverage++ + 4u) >> 3;
                if (weight == 0)
                    continue;
                if (weight >= 32) {
                    row[px] = color;
                    continue;
                }
                uint32_t d = row[px];
                d = (d | (d << 16)) & 0x07E0F81Fu;
                d = (d + (((spread - d) * weight) >> 5)) & 0x07E0F81Fu;
                row[px] = static_cast<Pixel565>(d | (d >> 16));
            }
        }
    }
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
    if (!(flags & TextFlags::NoClip)) {
        Rect bounds { ClampToInt(static_cast<int64_t>(rect.left) + origin.x), ClampToInt(static_cast<int64_t>(rect.top) + origin.y),
                      ClampToInt(static_cast<int64_t>(rect.right) + origin.x), ClampToInt(static_cast<int64_t>(rect.bottom) + origin.y) };
        clip = clip.Intersect(bounds);
    }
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
    for (const auto& line : lines) {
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
        DrawRun(*target, ClampToInt(x), ClampToInt(lineTop + m_ascent), text.substr(line.start, line.length), color, clip);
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
    DrawRun(target, ClampToInt(left), ClampToInt(baseline), text, color, clip);
}

}
