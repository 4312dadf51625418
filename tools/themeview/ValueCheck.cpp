/*
 * Checks the text of a background or font value and returns the first problem found as a message,
 * or an empty string when there is none. A background is scanned from left to right as
 * keyword(argument) pieces joined by commas; a font is split at its commas and judged by position.
 * Only the form is checked: a background's arguments and a font's face pass as they are.
 */
#include "ValueCheck.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace nimbrel::themeview {

namespace {

// Every keyword a background reads.
constexpr std::array BackgroundKeywords = {
    "fill", "fillalpha", "vgradient", "hgradient",
    "fillimage", "tileimage", "stretchimage", "zoomimage", "alphaimage", "mapimage", "overimage",
    "leftimage", "leftstretchimage", "lefttileimage", "rightimage", "rightstretchimage", "righttileimage",
    "topimage", "topstretchimage", "toptileimage", "bottomimage", "bottomstretchimage", "bottomtileimage",
    "lefttopimage", "righttopimage", "leftbottomimage", "rightbottomimage",
    "margin", "margintop", "marginbottom", "marginleft", "marginright",
    "padding", "paddingtop", "paddingbottom", "paddingleft", "paddingright",
    "solidborder", "outerborder", "topborder", "bottomborder", "alpha",
};

std::string Quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

bool IsDigits(std::string_view text)
{
    // The unsigned char parameter matters: isdigit is undefined for most negative values, which
    // bytes outside ASCII can be as plain char.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// "#" and one to six hexadecimal digits: the only colour a font's single piece can hold.
bool IsHexColour(std::string_view text)
{
    return text.size() >= 2 && text.size() <= 7 && text[0] == '#'
        && std::all_of(text.begin() + 1, text.end(), [](unsigned char c) { return std::isxdigit(c); });
}

// Empty pieces are kept because a piece's position tells its meaning: "12p,,Arial" gives three.
// Even empty text gives one piece, so pieces[0] exists for FontProblem.
std::vector<std::string_view> Pieces(std::string_view text)
{
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        pieces.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos)
            return pieces;
        start = comma + 1;
    }
}

}

std::string BackgroundProblem(std::string_view value)
{
    if (value == "none")
        return {};
    // The loop below would not run for an empty value and would let it through.
    if (value.empty())
        return "a background is \"none\" or keyword(argument) pieces such as fill(#3366CC),margin(3)";
    size_t at = 0;
    while (at < value.size()) {
        const size_t open = value.find('(', at);
        const size_t comma = value.find(',', at);
        // A comma ahead of the next "(" means this piece has no argument: in "fill,margin(3)" the
        // comma is at 4 and the "(" at 11, so "fill" is reported.
        if (open == std::string_view::npos || (comma != std::string_view::npos && comma < open))
            return Quoted(value.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at))
                + " is no keyword(argument) piece";
        const std::string_view keyword = value.substr(at, open - at);
        if (std::find(BackgroundKeywords.begin(), BackgroundKeywords.end(), keyword) == BackgroundKeywords.end())
            return Quoted(keyword) + " is no keyword of a background";
        // The first ")" ends the piece, and commas before it belong to the argument.
        const size_t close = value.find(')', open);
        if (close == std::string_view::npos)
            return Quoted(std::string(keyword) + "(") + " has no closing \")\"";
        at = close + 1;
        if (at < value.size()) {
            // Here at is already past the ")", so the start of the piece is worked out from open:
            // "fill(#3366CC)margin(3)" reports "fill(#3366CC)".
            if (value[at] != ',')
                return "a \",\" must follow " + Quoted(value.substr(open - keyword.size(), at - (open - keyword.size())));
            // Steps over the comma to the next piece; without the comparison a trailing comma
            // would just end the loop and pass.
            if (++at == value.size())
                return "the value ends in \",\"";
        }
    }
    return {};
}

std::string FontProblem(std::string_view value)
{
    if (value == "none")
        return {};
    const std::vector<std::string_view> pieces = Pieces(value);
    constexpr const char* Shape = " (size[p],style,face,colour,alignment,indent such as 12p,bold,Arial,#000000)";
    if (pieces.size() > 6)
        return "a font has at most 6 pieces, not " + std::to_string(pieces.size()) + Shape;
    std::string_view size = pieces[0];
    if (!size.empty() && size.back() == 'p')
        size.remove_suffix(1);
    // The size is required, its "p" is not: "12" and "12p" pass, "p" alone and an empty piece do
    // not.
    if (!IsDigits(size))
        return Quoted(pieces[0]) + " is no size in pixels" + Shape;
    if (pieces.size() > 1 && !pieces[1].empty() && pieces[1] != "regular" && pieces[1] != "bold" && pieces[1] != "italic")
        return Quoted(pieces[1]) + " is no style (regular, bold or italic)";
    if (pieces.size() > 3 && !pieces[3].empty() && !IsHexColour(pieces[3]))
        return Quoted(pieces[3]) + " is no colour (#RRGGBB)";
    if (pieces.size() > 4 && !pieces[4].empty() && pieces[4] != "left" && pieces[4] != "right" && pieces[4] != "center")
        return Quoted(pieces[4]) + " is no alignment (left, right or center)";
    if (pieces.size() > 5) {
        std::string_view indent = pieces[5];
        // One leading minus is allowed, but digits must follow: "-12" passes, "-" does not.
        if (!indent.empty() && indent.front() == '-')
            indent.remove_prefix(1);
        if (!IsDigits(indent))
            return Quoted(pieces[5]) + " is no indent in pixels";
    }
    return {};
}

}
