/*
 * Breaks a text into lines that fit a width and converts between text positions and pixels. Update
 * must run first, and again after a change of text, face, width or mode, since the queries read
 * the line table it builds. Lines leave out the paragraph's end characters, and a wrapped line
 * ends where the next one starts.
 */
#include "platform/window/EditLayout.h"

#include "platform/text/TextEngine.h"
#include "platform/window/EditText.h"

#include <algorithm>

namespace nimbrel {

namespace {

bool IsParagraphEnd(char16_t c) { return c == u'\r' || c == u'\n'; }

}

void EditLayout::Update(std::u16string_view text, const TextFace* face, int width, bool oneLine)
{
    m_text = text;
    m_face = face;
    m_width = std::max(width, 1);
    m_lineHeight = face ? std::max(face->LineHeight(), 1) : 1;
    m_lines.clear();
    m_oneLine = oneLine;
    m_shown.clear();
    if (oneLine) {
        m_shown.assign(text);
        // A CR LF pair shows as a space and a zero-width space, so the length and the positions
        // stay those of the text. The test reads text because the CR in m_shown is already a space
        // by then.
        for (size_t i = 0; i < m_shown.size(); ++i) {
            if (m_shown[i] == u'\n' && i > 0 && text[i - 1] == u'\r')
                m_shown[i] = u'\u200B';
            else if (IsParagraphEnd(m_shown[i]))
                m_shown[i] = u' ';
        }
        m_lines.push_back({ 0, text.size(), true });
        return;
    }
    size_t start = 0;
    for (;;) {
        size_t end = start;
        while (end < text.size() && !IsParagraphEnd(text[end]))
            ++end;
        AddParagraph(start, end, true);
        if (end >= text.size())
            break;
        start = end + ((text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ? 2 : 1);
    }
}

// Take width 50 and units 10 wide in "abc defg": the e would end at 60, so the line breaks after
// the space, at 4. The next line has base 40, and its four letters need 40 and fit.
void EditLayout::AddParagraph(size_t start, size_t end, bool hardEnd)
{
    if (start == end || !m_face) {
        m_lines.push_back({ start, end - start, hardEnd });
        return;
    }
    m_extents = m_face->CumulativeExtents(m_text.substr(start, end - start));
    // The right edge of units start..i, relative to the start of the paragraph.
    auto right = [&](size_t i) { return m_extents[i - start]; };
    size_t lineStart = start;
    while (lineStart < end) {
        const int base = lineStart > start ? right(lineStart - 1) : 0;
        size_t breakAfterSpace = 0;
        size_t i = lineStart;
        while (i < end) {
            if (m_text[i] == u' ') {
                // Spaces may run past the edge: they end the line they follow.
                ++i;
                breakAfterSpace = i;
                continue;
            }
            size_t units = (IsHighSurrogate(m_text[i]) && i + 1 < end && IsLowSurrogate(m_text[i + 1])) ? 2 : 1;
            // The second condition puts at least one character on each line, however narrow the
            // box, so the outer loop moves on.
            if (right(i + units - 1) - base > m_width && i > lineStart)
                break;
            i += units;
        }
        if (i >= end) {
            m_lines.push_back({ lineStart, end - lineStart, hardEnd });
            return;
        }
        size_t lineEnd = breakAfterSpace > lineStart ? breakAfterSpace : i;
        m_lines.push_back({ lineStart, lineEnd - lineStart, false });
        lineStart = lineEnd;
    }
}

size_t EditLayout::LineOf(size_t position) const
{
    if (m_lines.empty())
        return 0;
    // The last line that starts at or before the position.
    auto after = std::upper_bound(m_lines.begin(), m_lines.end(), position, [](size_t p, const Line& line) { return p < line.start; });
    size_t index = after == m_lines.begin() ? 0 : static_cast<size_t>(after - m_lines.begin()) - 1;
    return index;
}

int EditLayout::Width(size_t start, size_t end) const
{
    if (!m_face || end <= start || start >= m_text.size())
        return 0;
    return m_face->TextWidth(ShownText().substr(start, std::min(end, m_text.size()) - start));
}

int EditLayout::XOf(size_t position) const
{
    if (m_lines.empty())
        return 0;
    const Line& line = m_lines[LineOf(position)];
    return Width(line.start, std::min(position, line.start + line.length));
}

size_t EditLayout::LineStart(size_t line) const
{
    return line < m_lines.size() ? m_lines[line].start : 0;
}

size_t EditLayout::LineEnd(size_t line) const
{
    if (line >= m_lines.size())
        return 0;
    const Line& l = m_lines[line];
    size_t end = l.start + l.length;
    // A wrapped line's end is the next line's start: stop one unit short.
    if (!l.hardEnd && end > l.start) {
        // A wrapped line from 0 to 4 gives 3, as LineOf puts 4 on the next line; a surrogate pair
        // is stepped over whole.
        --end;
        if (end > l.start && IsLowSurrogate(m_text[end]) && IsHighSurrogate(m_text[end - 1]))
            --end;
    }
    return end;
}

size_t EditLayout::PositionAt(Point point) const
{
    if (m_lines.empty())
        return 0;
    int index = point.y < 0 ? 0 : point.y / m_lineHeight;
    size_t lineIndex = std::min(static_cast<size_t>(index), m_lines.size() - 1);
    const Line& line = m_lines[lineIndex];
    const size_t last = LineEnd(lineIndex);
    if (point.x <= 0 || !m_face)
        return line.start;
    std::vector<int> extents = m_face->CumulativeExtents(ShownText().substr(line.start, line.length));
    int left = 0;
    for (size_t i = line.start; i < last; ++i) {
        if (IsLowSurrogate(m_text[i]) && i > line.start && IsHighSurrogate(m_text[i - 1]))
            continue;
        size_t units = (IsHighSurrogate(m_text[i]) && i + 1 < line.start + line.length && IsLowSurrogate(m_text[i + 1])) ? 2 : 1;
        // For edges 10 and 20 the middle is 15: x 14 gives the position before the character, and
        // x 15 goes on to the next.
        int rightEdge = extents[i + units - 1 - line.start];
        // Nearer the left edge of the character: the caret goes before it.
        if (point.x < (left + rightEdge + 1) / 2)
            return i;
        left = rightEdge;
    }
    return last;
}

}
