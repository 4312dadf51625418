#pragma once

#include "platform/drawing/Geometry.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

class TextFace;

// The lines an edit box shows its text in: broken at every line end (CR LF,
// CR or LF) and wrapped to the width after the last space that fits, the
// spaces staying at the end of their line; a word wider than the box breaks
// between characters. A text that ends with a line end, and the empty text,
// end with an empty line for the caret. Laid out as one line, the whole text
// is a single line however wide, and its line ends show as a space each.
class EditLayout {
public:
    struct Line {
        size_t start { 0 };
        size_t length { 0 };      // units shown, trailing spaces included, the line end not
        bool hardEnd { false };   // ends at a line end of the text (or the text's end)
    };

    // Lays the text out again for a face (null: nothing is measured, every
    // character is 0 wide) and a width in pixels, or as one line.
    void Update(std::u16string_view text, const TextFace* face, int width, bool oneLine = false);

    const std::vector<Line>& Lines() const { return m_lines; }
    int LineHeight() const { return m_lineHeight; }
    int ContentHeight() const { return m_lineHeight * static_cast<int>(m_lines.size()); }
    // The text as drawn: the text itself, or laid out as one line, with its
    // line ends as spaces (the LF of a CR LF as a character that shows nothing),
    // position for position.
    std::u16string_view ShownText() const { return m_oneLine ? std::u16string_view(m_shown) : m_text; }

    // The line a caret at the position shows on: a position where a line wraps
    // belongs to the line below.
    size_t LineOf(size_t position) const;
    // The caret's x in its line.
    int XOf(size_t position) const;
    // The position nearest to a point of the content (y counted from the first line's top).
    size_t PositionAt(Point point) const;
    // The first and last caret positions of a line (the last stops before the
    // space where a line wraps, so the caret stays on that line).
    size_t LineStart(size_t line) const;
    size_t LineEnd(size_t line) const;

    // The width of part of a line's text.
    int Width(size_t start, size_t end) const;

private:
    void AddParagraph(size_t start, size_t end, bool hardEnd);

    std::u16string_view m_text;
    std::u16string m_shown;
    bool m_oneLine { false };
    const TextFace* m_face { nullptr };
    int m_width { 0 };
    int m_lineHeight { 1 };
    std::vector<Line> m_lines;
    std::vector<int> m_extents;
};

}
