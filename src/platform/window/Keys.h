#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace nimbrel {

// The phone's virtual-key codes (wParam of WM_KEYDOWN and WM_KEYUP).
// Letters and digits are their upper-case ASCII codes ('A' 0x41, '0' 0x30).
inline constexpr uint32_t VK_BACK = 0x08;
inline constexpr uint32_t VK_TAB = 0x09;
inline constexpr uint32_t VK_RETURN = 0x0D;
inline constexpr uint32_t VK_SHIFT = 0x10;
inline constexpr uint32_t VK_CONTROL = 0x11;
inline constexpr uint32_t VK_MENU = 0x12;
inline constexpr uint32_t VK_ESCAPE = 0x1B;
inline constexpr uint32_t VK_SPACE = 0x20;
inline constexpr uint32_t VK_PRIOR = 0x21;
inline constexpr uint32_t VK_NEXT = 0x22;
inline constexpr uint32_t VK_END = 0x23;
inline constexpr uint32_t VK_HOME = 0x24;
inline constexpr uint32_t VK_LEFT = 0x25;
inline constexpr uint32_t VK_UP = 0x26;
inline constexpr uint32_t VK_RIGHT = 0x27;
inline constexpr uint32_t VK_DOWN = 0x28;
inline constexpr uint32_t VK_DELETE = 0x2E;
inline constexpr uint32_t VK_LWIN = 0x5B;
inline constexpr uint32_t VK_F1 = 0x70;
inline constexpr uint32_t VK_F24 = 0x87;

// The phone's own keys, which share the codes above.
inline constexpr uint32_t VK_TSOFT1 = 0x70;     // left soft key (F1)
inline constexpr uint32_t VK_TSOFT2 = 0x71;     // right soft key (F2)
inline constexpr uint32_t VK_TTALK = 0x72;      // green key (F3)
inline constexpr uint32_t VK_TEND = 0x73;       // red key (F4)
inline constexpr uint32_t VK_TVOLUMEUP = 0x75;  // F6
inline constexpr uint32_t VK_TVOLUMEDOWN = 0x76; // F7
inline constexpr uint32_t VK_TSTAR = 0x77;      // F8
inline constexpr uint32_t VK_TPOUND = 0x78;     // F9
inline constexpr uint32_t VK_THOME = VK_LWIN;
inline constexpr uint32_t VK_TBACK = VK_ESCAPE;
inline constexpr uint32_t VK_TACTION = VK_RETURN;
inline constexpr uint32_t VK_TUP = VK_UP;
inline constexpr uint32_t VK_TDOWN = VK_DOWN;
inline constexpr uint32_t VK_TLEFT = VK_LEFT;
inline constexpr uint32_t VK_TRIGHT = VK_RIGHT;

// The key code of a name as scripts and tools write it: a single letter or
// digit ("c", "7"), or one of Back, Tab, Return, Enter, Escape, Space, Up,
// Down, Left, Right, Home, End, PageUp, PageDown, Delete, Soft1, Soft2, Talk,
// Hang, Star, Pound, VolumeUp, VolumeDown, F1-F24 (any letter case).
std::optional<uint32_t> VirtualKeyFromName(std::string_view name);

// The character a key gives when it is typed without shift, or 0: letters in
// lower case, digits, space, and back, tab, return and escape as 8, 9, 13, 27.
char16_t CharacterOfKey(uint32_t virtualKey);

}
