/*
 * Parses a rectangle setting once into four edges and flags, then places it in a reference
 * rectangle on each Resolve call. The percent flags align an auto box and scale edges otherwise,
 * so m_auto must be tested before they are read. Edge sums are made in 64 bits and narrowed last,
 * so extreme values stop at the limits of int instead of wrapping.
 */
#include "theme/Box.h"

#include "core/TextRoutines.h"
#include "platform/files/Screen.h"
#include "theme/ValueGrammar.h"

#include <limits>
#include <string>
#include <vector>

namespace nimbrel {

namespace {

int Clamp(int64_t value)
{
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

bool IsPercentPiece(std::u16string_view piece)
{
    size_t percent = piece.find(u'%');
    // A percent sign in first place does not count, as no number stands before it: "50%" passes,
    // "%50" does not.
    return percent != std::u16string_view::npos && percent >= 1;
}

// One edge: a percentage of the reference's extent, a negative value from the far edge, else from the near edge.
int ResolveEdge(int32_t value, bool percent, int nearEdge, int farEdge)
{
    int64_t n = nearEdge;
    int64_t f = farEdge;
    // With edges 10 and 210, 50 percent gives 10 + 200 * 50 / 100 = 110, and a plain -20 gives
    // 190. This test comes first, so -10 percent gives -10, not a distance from the far edge.
    if (percent)
        return Clamp(n + (f - n) * value / 100);
    if (value < 0)
        return Clamp(f + value);
    return Clamp(n + value);
}

}

Box::Box(std::u16string_view text)
{
    std::u16string argument;
    if (ExtractKeywordArgument(text, u"auto", argument)) {
        m_auto = true;
        std::vector<std::u16string> words;
        SplitString(argument, u",", words);
        for (const auto& word : words) {
            if (word == u"left")
                m_percentX1 = true;
            else if (word == u"right")
                m_percentX2 = true;
            else if (word == u"top")
                m_percentY1 = true;
            else if (word == u"bottom")
                m_percentY2 = true;
        }
        return;
    }

    std::u16string_view pieces[4];
    if (SplitStringViews(text, u",", pieces, 4) == 4) {
        m_x1 = ReadUnitInteger(pieces[0]);
        m_y1 = ReadUnitInteger(pieces[1]);
        m_x2 = ReadUnitInteger(pieces[2]);
        m_y2 = ReadUnitInteger(pieces[3]);
        m_percentX1 = IsPercentPiece(pieces[0]);
        m_percentY1 = IsPercentPiece(pieces[1]);
        m_percentX2 = IsPercentPiece(pieces[2]);
        m_percentY2 = IsPercentPiece(pieces[3]);
        return;
    }

    Size screen = ScreenSize();
    m_x2 = screen.width;
    m_y2 = screen.height;
}

// For a box that is not auto, out must not be the reference itself: out.left is written before
// reference.left is read again for the right edge.
const Rect& Box::Resolve(Rect& out, const Rect& reference, const IChildrenBounds* container) const
{
    if (!m_auto) {
        out.left = ResolveEdge(m_x1, m_percentX1, reference.left, reference.right);
        out.right = ResolveEdge(m_x2, m_percentX2, reference.left, reference.right);
        out.top = ResolveEdge(m_y1, m_percentY1, reference.top, reference.bottom);
        out.bottom = ResolveEdge(m_y2, m_percentY2, reference.top, reference.bottom);
        return out;
    }
    if (!container) {
        out = reference;
        return out;
    }
    // Only the content's size counts, not its position. Between 0 and 200, content 50 wide starts
    // at 75 when centred and at 150 when aligned right; left wins over right, and top over bottom.
    Rect content = container->GetChildrenBounds();
    int64_t w = int64_t(content.right) - content.left;
    int64_t h = int64_t(content.bottom) - content.top;
    int64_t l = reference.left, t = reference.top, r = reference.right, b = reference.bottom;
    int64_t left, top;
    if (m_percentX1)
        left = l;
    else if (m_percentX2)
        left = r - w;
    else
        left = l + (r - l - w) / 2;
    if (m_percentY1)
        top = t;
    else if (m_percentY2)
        top = b - h;
    else
        top = t + (b - t - h) / 2;
    out = { Clamp(left), Clamp(top), Clamp(left + w), Clamp(top + h) };
    return out;
}

Rect Box::Resolve(const Rect& reference, const IChildrenBounds* container) const
{
    Rect out;
    Resolve(out, reference, container);
    return out;
}

}
