#pragma once

#include "platform/drawing/Geometry.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace nimbrel {

// An opaque window handle. Handles are never reused within a process and
// carry a tag of the process that made them, so a null, stale or foreign
// handle simply finds no window.
struct WindowHandle {
    uint64_t value { 0 };

    explicit operator bool() const { return value != 0; }
    bool operator==(const WindowHandle&) const = default;
};

// Message parameters are pointer-sized, as on the phone.
using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;
using MessageId = uint32_t;

// A window handle carried in a message parameter and back.
inline LParam HandleToParam(WindowHandle window) { return static_cast<LParam>(window.value); }
inline WindowHandle HandleFromParam(intptr_t param) { return WindowHandle { static_cast<uint64_t>(param) }; }

// Packs two signed 16-bit values as pointer messages and sizes carry them.
constexpr LParam MakeLParam(int low, int high)
{
    return static_cast<LParam>(static_cast<int32_t>((static_cast<uint32_t>(high & 0xFFFF) << 16) | static_cast<uint32_t>(low & 0xFFFF)));
}
constexpr int LowSigned(LParam value) { return static_cast<int16_t>(value & 0xFFFF); }
constexpr int HighSigned(LParam value) { return static_cast<int16_t>((value >> 16) & 0xFFFF); }
constexpr unsigned LowWord(uintptr_t value) { return static_cast<unsigned>(value & 0xFFFF); }
constexpr unsigned HighWord(uintptr_t value) { return static_cast<unsigned>((value >> 16) & 0xFFFF); }

// One queue entry or one sent message. A repaint request keeps its rectangle
// here, by value, so nothing ever reads a rectangle through a parameter.
struct Message {
    WindowHandle window;
    MessageId id { 0 };
    WParam wParam { 0 };
    LParam lParam { 0 };
    uint32_t time { 0 };
    Rect rect;
    bool hasRect { false };
};

// The message ids the system relies on, with the phone's numeric values.
inline constexpr MessageId WM_NULL = 0x0000;
inline constexpr MessageId WM_CREATE = 0x0001;
inline constexpr MessageId WM_DESTROY = 0x0002;
inline constexpr MessageId WM_MOVE = 0x0003;
inline constexpr MessageId WM_SIZE = 0x0005;
inline constexpr MessageId WM_ACTIVATE = 0x0006;
inline constexpr MessageId WM_SETFOCUS = 0x0007;
inline constexpr MessageId WM_KILLFOCUS = 0x0008;
inline constexpr MessageId WM_ENABLE = 0x000A;
inline constexpr MessageId WM_SETTEXT = 0x000C;
inline constexpr MessageId WM_PAINT = 0x000F;
inline constexpr MessageId WM_CLOSE = 0x0010;
inline constexpr MessageId WM_QUIT = 0x0012;
inline constexpr MessageId WM_ERASEBKGND = 0x0014;
inline constexpr MessageId WM_SHOWWINDOW = 0x0018;
inline constexpr MessageId WM_SETTINGCHANGE = 0x001A;
inline constexpr MessageId WM_CANCELMODE = 0x001F;
inline constexpr MessageId WM_WINDOWPOSCHANGED = 0x0047;
inline constexpr MessageId WM_DISPLAYCHANGE = 0x007E;
inline constexpr MessageId WM_NCDESTROY = 0x0082;
inline constexpr MessageId WM_KEYFIRST = 0x0100;
inline constexpr MessageId WM_KEYDOWN = 0x0100;
inline constexpr MessageId WM_KEYUP = 0x0101;
inline constexpr MessageId WM_CHAR = 0x0102;
inline constexpr MessageId WM_SYSKEYDOWN = 0x0104;
inline constexpr MessageId WM_SYSKEYUP = 0x0105;
inline constexpr MessageId WM_KEYLAST = 0x0108;
inline constexpr MessageId WM_COMMAND = 0x0111;
inline constexpr MessageId WM_TIMER = 0x0113;
inline constexpr MessageId WM_CTLCOLOREDIT = 0x0133;
inline constexpr MessageId WM_MOUSEFIRST = 0x0200;
inline constexpr MessageId WM_MOUSEMOVE = 0x0200;
inline constexpr MessageId WM_LBUTTONDOWN = 0x0201;
inline constexpr MessageId WM_LBUTTONUP = 0x0202;
inline constexpr MessageId WM_MOUSELAST = 0x0209;
inline constexpr MessageId WM_CAPTURECHANGED = 0x0215;
inline constexpr MessageId WM_IME_CHAR = 0x0286;
inline constexpr MessageId WM_USER = 0x0400;
inline constexpr MessageId WM_APP = 0x8000;

// A repaint request: wParam is a value, never a rectangle; the rectangle (if
// any) travels in Message::rect. See PostRepaintRequest.
inline constexpr MessageId RepaintRequestMessage = WM_USER + 1000;

// The contacts store's item notifications (object id in wParam).
inline constexpr MessageId ContactItemCreatedMessage = 0x8100;
inline constexpr MessageId ContactItemDeletedMessage = 0x8101;
inline constexpr MessageId ContactItemChangedMessage = 0x8102;
inline constexpr MessageId ContactItemCreatedRemotelyMessage = 0x8105;
inline constexpr MessageId ContactItemDeletedRemotelyMessage = 0x8106;
inline constexpr MessageId ContactItemChangedRemotelyMessage = 0x8107;

// Registered messages occupy this range.
inline constexpr MessageId FirstRegisteredMessage = 0xC000;
inline constexpr MessageId LastRegisteredMessage = 0xFFFF;

// WM_ACTIVATE's low word of wParam.
inline constexpr WParam WA_INACTIVE = 0;
inline constexpr WParam WA_ACTIVE = 1;
inline constexpr WParam WA_CLICKACTIVE = 2;

// WM_SIZE's wParam.
inline constexpr WParam SIZE_RESTORED = 0;
inline constexpr WParam SIZE_MINIMIZED = 1;

// WM_SETTINGCHANGE's wParam: the input panel changed, or the screen was rotated.
inline constexpr WParam SPI_SETSIPINFO = 0xE0;
inline constexpr WParam SETTINGCHANGE_RESET = 0x3002;

// WM_COMMAND notification codes of the edit box (high word of wParam).
inline constexpr unsigned EN_SETFOCUS = 0x0100;
inline constexpr unsigned EN_KILLFOCUS = 0x0200;

// The pointer-down state in the wParam of pointer messages.
inline constexpr WParam MK_LBUTTON = 0x0001;

// The id of a registered message: the same name (compared without regard to
// ASCII case) always gives the same id, from 0xC000 upward. Safe to call
// during static initialisation and from any thread. 0 when the range is used up
// or the name is empty.
MessageId RegisterMessage(std::u16string_view name);
MessageId RegisterMessage(std::string_view utf8Name);

// The id of a name registered before, or nothing; never registers.
std::optional<MessageId> FindRegisteredMessage(std::u16string_view name);

bool IsRegisteredMessage(MessageId id);

}

template <>
struct std::hash<nimbrel::WindowHandle> {
    size_t operator()(const nimbrel::WindowHandle& handle) const noexcept { return std::hash<uint64_t>()(handle.value); }
};
