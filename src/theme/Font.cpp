/*
 * Parses a font setting, opens its face in the constructor, and then draws, measures and wraps
 * text with that face. Drawing, measuring and wrapping each take the indent off the width first,
 * so that their line breaks agree. With "none" there is no face: drawing and measuring leave their
 * arguments untouched and wrapping returns the text as given.
 */
#include "theme/Font.h"

#include "core/TextRoutines.h"
#include "theme/ValueGrammar.h"

#include <algorithm>
#include <vector>

namespace nimbrel {

namespace {

// The phone keeps face names to this many characters.
constexpr size_t MaxFaceLength = 31;
// A size of 0 (no number) lets the face take its usual height, as the phone's font mapper does.
constexpr int DefaultPixelSize = 12;

// The ".." test looks at the whole name, so "a..b" is refused too. A refused name is still
// requested as a face; only the registration is skipped.
bool IsPlainFileName(std::u16string_view name)
{
    return name.find(u'\\') == std::u16string_view::npos && name.find(u'/') == std::u16string_view::npos
        && name.find(u"..") == std::u16string_view::npos;
}

}

Font::Font(std::u16string_view text)
{
    if (text == u"none") {
        m_none = true;
        return;
    }
    std::vector<std::u16string> pieces;
    SplitString(text, u",", pieces);

    if (pieces.size() >= 3) {
        // A theme's own face is a file of the program folder, named only by its plain name.
        if (IsPlainFileName(pieces[2]))
            RegisterApplicationFont(pieces[2]);
        m_request.face = pieces[2].substr(0, MaxFaceLength);
    }
    // One style fits in this piece, so bold and italic cannot be combined; another word keeps
    // weight 400, upright.
    if (pieces.size() >= 2) {
        if (pieces[1] == u"bold")
            m_request.weight = 700;
        else if (pieces[1] == u"italic")
            m_request.italic = true;
    }
    if (pieces.size() >= 4)
        m_color = ParseColor(pieces[3]);
    if (pieces.size() >= 5) {
        if (pieces[4] == u"right")
            m_alignment = TextFlags::Right;
        else if (pieces[4] == u"center")
            m_alignment = TextFlags::Center;
    }
    if (pieces.size() >= 6)
        m_indent = ReadLeadingInteger(pieces[5]);

    int32_t size = pieces.empty() ? 0 : ReadUnitInteger(pieces[0]);
    m_request.pixelSize = size == 0 ? DefaultPixelSize : std::clamp<int32_t>(size, MinFontPixelSize, MaxFontPixelSize);

    // This comes after the pieces are read, because the request must be complete and a theme's own
    // face registered before it is looked up.
    m_face = OpenFontFace(m_request);
}

Font::~Font() = default;

TextFace* Font::GetHandle() const
{
    return m_none ? nullptr : m_face.get();
}

std::shared_ptr<const TextFace> Font::SharedHandle() const
{
    return m_none ? nullptr : m_face;
}

void Font::DrawText(DrawTarget& target, std::u16string_view text, Rect& rect, uint32_t extraFlags, ColorRef* textColor) const
{
    TextFace* face = GetHandle();
    if (!face)
        return;
    ColorRef color = m_color;
    if (color == NoColor)
        color = textColor ? *textColor : 0;
    else if (textColor)
        *textColor = color;

    uint32_t flags = extraFlags | m_alignment;
    // The caller's rectangle stays changed: with an indent of 4, a left edge of 10 becomes 14, and
    // a second call with the same rectangle makes it 18. Centred text takes the left branch, so
    // its middle shifts by half the indent.
    if (flags & TextFlags::Right)
        rect.right = static_cast<int>(std::clamp<int64_t>(int64_t(rect.right) - m_indent, INT32_MIN, INT32_MAX));
    else
        rect.left = static_cast<int>(std::clamp<int64_t>(int64_t(rect.left) + m_indent, INT32_MIN, INT32_MAX));

    constexpr uint32_t LayoutBits = TextFlags::Center | TextFlags::Right | TextFlags::VCenter | TextFlags::Bottom | TextFlags::WordBreak
        | TextFlags::EditControl | TextFlags::EndEllipsis;
    if (flags & LayoutBits)
        face->DrawText(&target, text, rect, flags | TextFlags::NoPrefix | TextFlags::NoClip, ToPixel565(color));
    else
        face->DrawLine(target, rect.left, rect.top, text, ToPixel565(color));
}

void Font::MeasureText(std::u16string_view text, Rect& rect) const
{
    TextFace* face = GetHandle();
    if (!face)
        return;
    // The indent narrows the layout but is not added back to the result. From 0 to 100 with an
    // indent of 10, the text is broken at 90.
    rect.right = static_cast<int>(std::clamp<int64_t>(int64_t(rect.right) - m_indent, INT32_MIN, INT32_MAX));
    face->DrawText(nullptr, text, rect, TextFlags::CalcRect | TextFlags::WordBreak | TextFlags::NoClip | TextFlags::NoPrefix, 0);
}

std::u16string Font::WrapText(std::u16string_view text, int width) const
{
    TextFace* face = GetHandle();
    if (!face)
        return std::u16string(text);
    // An indent wider than the width gives 0 rather than a negative width; the upper limit below
    // matters when a negative indent widens the line.
    const int64_t inner = std::max<int64_t>(int64_t(width) - m_indent, 0);
    const std::vector<TextLine> lines
        = face->BreakLines(text, static_cast<int>(std::min<int64_t>(inner, INT32_MAX)), TextFlags::WordBreak | TextFlags::EditControl);
    std::u16string result;
    result.reserve(text.size() + 2 * lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            result.append(u"\r\n");
        result.append(text.substr(lines[i].start, lines[i].length));
    }
    return result;
}

}
