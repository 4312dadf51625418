#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nimbrel {

// The rules that every setting value grammar shares. Grammars are exact and
// case-sensitive and never fail: a malformed value gives a defined default.

// True when the screen is at least 480 pixels wide. Measured once, on the
// first call, and kept across rotations.
bool IsVgaScreen();
// Forgets the measurement, so the next call measures again. Tests only.
void ResetVgaScreenForTests();

// The leading decimal integer of a text: white space skipped, an optional
// sign, then digits up to the first other character; no digits give 0.
// Read in 64 bits and saturated to the 32-bit range.
int32_t ReadLeadingInteger(std::u16string_view text);

// True when the first "p" of the text stands at index 1 or later.
bool HasPixelUnit(std::u16string_view text);
// The leading integer, doubled on a VGA screen when the text carries the "p"
// unit (saturated to the 32-bit range).
int32_t ReadUnitInteger(std::u16string_view text);
// Doubles a value on a VGA screen, saturating to the 32-bit range.
int32_t ScaleForScreen(int64_t value);

// The leading decimal floating-point number (white space skipped, optional
// sign, digits, fraction, exponent), independent of the process locale.
// No number, infinities and NaN give 0; values beyond the float range
// saturate to the largest float of that sign.
float ReadLeadingFloat(std::u16string_view text);

// A colour as the phone writes it: 0x00BBGGRR.
using ColorRef = uint32_t;
constexpr ColorRef NoColor = 0xFFFFFFFFu;
constexpr ColorRef MakeColorRef(uint32_t red, uint32_t green, uint32_t blue)
{
    return (red & 0xFF) | (green & 0xFF) << 8 | (blue & 0xFF) << 16;
}
constexpr uint32_t ColorRed(ColorRef c) { return c & 0xFF; }
constexpr uint32_t ColorGreen(ColorRef c) { return (c >> 8) & 0xFF; }
constexpr uint32_t ColorBlue(ColorRef c) { return (c >> 16) & 0xFF; }

// "#RRGGBB" (up to two hexadecimal digits per component, a missing component
// is 0) or "red,green,blue" in decimal (each keeps its low 8 bits; pieces
// after the third are ignored). Fewer than three decimal pieces give NoColor.
ColorRef ParseColor(std::u16string_view text);

// Finds keyword + "(" at index 0 or right after a ",", and gives the text up
// to the next ")". Only the first occurrence of keyword + "(" is looked at.
bool ExtractKeywordArgument(std::u16string_view value, std::u16string_view keyword, std::u16string& argument);

}
