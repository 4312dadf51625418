#pragma once

#include <cstdint>

namespace nimbrel {

// The phone's text format bits, with the phone's numeric values, so that a
// value written in a theme or passed through by a control means the same here.
// Unlike the phone, vertical centring and bottom alignment also apply to text
// of several lines.
namespace TextFlags {
constexpr uint32_t Left = 0x0;
constexpr uint32_t Top = 0x0;
constexpr uint32_t Center = 0x1;
constexpr uint32_t Right = 0x2;
constexpr uint32_t VCenter = 0x4;
constexpr uint32_t Bottom = 0x8;
constexpr uint32_t WordBreak = 0x10;
constexpr uint32_t SingleLine = 0x20;
constexpr uint32_t NoClip = 0x100;
constexpr uint32_t CalcRect = 0x400;
constexpr uint32_t NoPrefix = 0x800;
// Only the lines that fit the rectangle's height whole are shown (at least
// one), and with WordBreak a word longer than the line is broken between
// characters, as a multi-line edit box shows its text.
constexpr uint32_t EditControl = 0x2000;
// A line wider than the rectangle is cut and ends with "..."; so does the last
// line shown when lines are left out, which then holds the rest of the text.
constexpr uint32_t EndEllipsis = 0x8000;
}

}
