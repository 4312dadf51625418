/*
 * Holds the state of the simulated shell's input panel, its button, the start icon and the current
 * input method, and draws these over the screen together with the bars. All of it lives in one
 * PanelState behind its own mutex. Functions that change what is shown do so under the lock and
 * announce it after releasing it, so whatever the announcement reaches can query the panel again.
 * The panel's rectangle is worked out when first needed and forgotten when the screen changes.
 * FormatGuid and ParseGuid turn method ids into text and back.
 */
#include "platform/window/InputPanel.h"

#include "platform/drawing/DrawTarget.h"
#include "platform/files/Screen.h"
#include "platform/window/Shell.h"
#include "platform/window/ShellOverlays.h"
#include "platform/window/WindowSystemInternal.h"

#include <mutex>

namespace nimbrel {

namespace {

constexpr Guid KeyboardId { 0x6B9E1A30, 0x4C2D, 0x4E8B, { 0x9F, 0x11, 0x3A, 0x5C, 0x7D, 0x0E, 0x2B, 0x41 } };
constexpr Guid HandwritingId { 0x6B9E1A31, 0x4C2D, 0x4E8B, { 0x9F, 0x11, 0x3A, 0x5C, 0x7D, 0x0E, 0x2B, 0x41 } };

// A part shows only when it is both present and visible. The rectangle means something only while
// placed is true, so it is read through PlacedRectLocked.
struct PanelState {
    std::mutex mutex;
    bool present { true };
    bool buttonPresent { true };
    bool visible { false };
    bool placed { false };
    Rect rect;
    bool buttonVisible { true };
    bool startIconVisible { true };
    uint32_t lastFlags { 0 };
    Guid current { KeyboardId };
};

PanelState& Panel()
{
    // Never deleted, so a thread or static destructor that runs late during exit still finds a
    // live mutex.
    static PanelState* state = new PanelState;
    return *state;
}

// The panel's usual place: docked above the menu bar at the bottom of the screen.
Rect DockedRect()
{
    Size screen = ScreenSize();
    int menuBar = MenuBarHeight();
    int height = IsVgaScreen(screen) ? 160 : 80;
    // On a screen of 240 by 320 with a 26 pixel bar the panel runs from y 214 to 294.
    return { 0, screen.height - menuBar - height, screen.width, screen.height - menuBar };
}

// Under the panel's lock.
Rect& PlacedRectLocked(PanelState& panel)
{
    // Docks the panel on first use only; a place given by MoveInputPanel then stays until placed
    // is cleared. The reference points into shared state and must not outlive the lock.
    if (!panel.placed) {
        panel.rect = DockedRect();
        panel.placed = true;
    }
    return panel.rect;
}

// Tells every top-level window that the panel changed; called without the panel's lock.
void AnnounceChange()
{
    // Posting does not wait for the windows, and one that has gone meanwhile just makes
    // PostMessage answer false.
    for (WindowHandle window : detail::TopLevelWindows())
        PostMessage(window, WM_SETTINGCHANGE, SPI_SETSIPINFO, 0);
    detail::ShellChanged();
}

int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

constexpr Pixel565 TaskBarColour = Rgb565(0x10, 0x28, 0x60);
constexpr Pixel565 StartIconColour = Rgb565(0x40, 0xA0, 0x40);
constexpr Pixel565 MenuBarColour = Rgb565(0x30, 0x30, 0x30);
constexpr Pixel565 ButtonColour = Rgb565(0x70, 0x70, 0x70);
constexpr Pixel565 ButtonMarkColour = Rgb565(0xE0, 0xE0, 0xE0);
constexpr Pixel565 PanelColour = Rgb565(0xB8, 0xB8, 0xC0);
constexpr Pixel565 KeyColour = Rgb565(0xF0, 0xF0, 0xF0);
constexpr Pixel565 KeyEdgeColour = Rgb565(0x80, 0x80, 0x88);

// Keys in rows, or a writing line for handwriting: enough to tell the two apart.
void DrawPanel(DrawTarget& target, const Rect& rect, bool handwriting)
{
    target.FillRect(rect, PanelColour);
    target.FrameRect(rect, KeyEdgeColour);
    if (handwriting) {
        // Two thirds down: 53 pixels below the top of a panel 80 high.
        int y = rect.top + rect.Height() * 2 / 3;
        target.FillRect({ rect.left + 8, y, rect.right - 8, y + 2 }, KeyEdgeColour);
        return;
    }
    constexpr int Rows = 4;
    constexpr int Columns = 10;
    int rowHeight = rect.Height() / Rows;
    int keyWidth = rect.Width() / Columns;
    // Each key loses a pixel on every side, so a cell of 4 leaves a key of 2 and smaller ones
    // leave next to nothing.
    if (rowHeight < 4 || keyWidth < 4)
        return;
    for (int row = 0; row < Rows; ++row) {
        for (int column = 0; column < Columns; ++column) {
            // What the divisions leave over stays as a plain strip: a panel 245 wide has cells of
            // 24 and 5 spare pixels at the right.
            Rect key { rect.left + column * keyWidth + 1, rect.top + row * rowHeight + 1,
                rect.left + (column + 1) * keyWidth - 1, rect.top + (row + 1) * rowHeight - 1 };
            target.FillRect(key, KeyColour);
            target.FrameRect(key, KeyEdgeColour);
        }
    }
}

}

int MenuBarHeight()
{
    return TaskBarHeight();
}

bool HasInputPanel()
{
    std::lock_guard lock(Panel().mutex);
    return Panel().present;
}

std::optional<Rect> GetInputPanelRect()
{
    std::lock_guard lock(Panel().mutex);
    PanelState& panel = Panel();
    if (!panel.present)
        return std::nullopt;
    // Copied while the lock is held, so the caller gets a value and no reference into the state.
    return PlacedRectLocked(panel);
}

Rect InputPanelRect()
{
    return GetInputPanelRect().value_or(Rect {});
}

bool IsInputPanelVisible()
{
    std::lock_guard lock(Panel().mutex);
    return Panel().present && Panel().visible;
}

bool ShowInputPanel(bool visible, bool docked)
{
    {
        std::lock_guard lock(Panel().mutex);
        PanelState& panel = Panel();
        if (!panel.present)
            return false;
        Rect& rect = PlacedRectLocked(panel);
        // Hiding ignores docked and keeps the rectangle, so a moved panel that is hidden and shown
        // again undocked returns to where it was.
        Rect place = visible && docked ? DockedRect() : rect;
        // Nothing changes, so the call succeeds without announcing anything.
        if (panel.visible == visible && place == rect)
            return true;
        panel.visible = visible;
        rect = place;
    }
    AnnounceChange();
    return true;
}

bool MoveInputPanel(const Rect& rect)
{
    if (rect.IsEmpty())
        return false;
    {
        std::lock_guard lock(Panel().mutex);
        PanelState& panel = Panel();
        if (!panel.present)
            return false;
        // Before the panel is placed its rectangle is unset or out of date, so an equal value
        // there does not count as already being in place.
        if (panel.placed && panel.rect == rect)
            return true;
        panel.rect = rect;
        panel.placed = true;
    }
    AnnounceChange();
    return true;
}

bool HasInputPanelButton()
{
    std::lock_guard lock(Panel().mutex);
    return Panel().buttonPresent;
}

bool IsInputPanelButtonVisible()
{
    std::lock_guard lock(Panel().mutex);
    return Panel().buttonPresent && Panel().buttonVisible;
}

bool ShowInputPanelButton(bool visible)
{
    {
        std::lock_guard lock(Panel().mutex);
        if (!Panel().buttonPresent)
            return false;
        Panel().buttonVisible = visible;
    }
    // The button is no part of the panel's visibility or place, so the shell is told but no window
    // gets WM_SETTINGCHANGE.
    detail::ShellChanged();
    return true;
}

Rect InputPanelButtonRect()
{
    Size screen = ScreenSize();
    int height = MenuBarHeight();
    // Makes the button about one and a half times as wide as high: a bar of 26 gives 19 each side,
    // from x 101 to 139 on a screen 240 wide.
    int halfWidth = height * 3 / 4;
    return { screen.width / 2 - halfWidth, screen.height - height, screen.width / 2 + halfWidth, screen.height };
}

std::u16string FormatGuid(const Guid& guid)
{
    static constexpr char16_t Digits[] = u"0123456789ABCDEF";
    std::u16string text = u"{";
    // Writes the highest digit first and keeps leading zeros: 0x1A3 in 4 digits becomes 01A3.
    // ParseGuid relies on this fixed length.
    auto hex = [&](uint64_t value, int digits) {
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
            text += Digits[(value >> shift) & 0xF];
    };
    hex(guid.data1, 8);
    text += u'-';
    hex(guid.data2, 4);
    text += u'-';
    hex(guid.data3, 4);
    text += u'-';
    hex(guid.data4[0], 2);
    hex(guid.data4[1], 2);
    text += u'-';
    for (int i = 2; i < 8; ++i)
        hex(guid.data4[i], 2);
    text += u'}';
    return text;
}

std::optional<Guid> ParseGuid(std::u16string_view text)
{
    // Braces, then groups of 8, 4, 4, 4 and 12 digits split by hyphens.
    if (text.size() != 38 || text.front() != u'{' || text.back() != u'}')
        return std::nullopt;
    std::array<uint8_t, 16> bytes {};
    size_t at = 1;
    for (int i = 0; i < 16; ++i) {
        // The hyphen positions count from the opening brace at 0. Four bytes take positions 1 to
        // 8, which brings the reader to 9; the last byte takes 35 and 36, so reading the second
        // digit stays inside the 38 characters.
        if (at == 9 || at == 14 || at == 19 || at == 24) {
            if (text[at] != u'-')
                return std::nullopt;
            ++at;
        }
        int high = HexValue(text[at]);
        int low = HexValue(text[at + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[i] = static_cast<uint8_t>(high * 16 + low);
        at += 2;
    }
    Guid guid;
    // The bytes are in written order, highest first, so the result does not depend on the
    // machine's byte order.
    guid.data1 = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
    guid.data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
    guid.data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i)
        guid.data4[i] = bytes[8 + i];
    return guid;
}

const std::vector<InputMethod>& InputMethods()
{
    static const std::vector<InputMethod> methods { { u"Keyboard", KeyboardId }, { u"Handwriting", HandwritingId } };
    return methods;
}

bool SetCurrentInputMethod(const Guid& id)
{
    // The same two ids make up InputMethods; a method added there has to be accepted here too.
    if (id != KeyboardId && id != HandwritingId)
        return false;
    {
        std::lock_guard lock(Panel().mutex);
        Panel().current = id;
    }
    detail::ShellChanged();
    return true;
}

Guid CurrentInputMethod()
{
    std::lock_guard lock(Panel().mutex);
    return Panel().current;
}

bool SetFullScreen(WindowHandle window, uint32_t flags)
{
    if (!IsWindow(window))
        return false;
    // Where both flags of a pair are set, hiding wins; where neither is, the part stays as it was.
    // The same holds for the pairs below.
    if (flags & FullScreenFlags::HideTaskBar)
        SetTaskBarVisible(false);
    else if (flags & FullScreenFlags::ShowTaskBar)
        SetTaskBarVisible(true);
    {
        std::lock_guard lock(Panel().mutex);
        PanelState& panel = Panel();
        if (flags & FullScreenFlags::HideSipButton)
            panel.buttonVisible = false;
        else if (flags & FullScreenFlags::ShowSipButton)
            panel.buttonVisible = true;
        if (flags & FullScreenFlags::HideStartIcon)
            panel.startIconVisible = false;
        else if (flags & FullScreenFlags::ShowStartIcon)
            panel.startIconVisible = true;
        panel.lastFlags = flags;
    }
    detail::ShellChanged();
    return true;
}

uint32_t LastFullScreenFlags()
{
    std::lock_guard lock(Panel().mutex);
    return Panel().lastFlags;
}

bool IsStartIconVisible()
{
    std::lock_guard lock(Panel().mutex);
    return Panel().startIconVisible;
}

void SetInputPanelPresentForTests(bool present, bool buttonPresent)
{
    // Visibility and place are left alone, so a panel given back shows as it did before.
    std::lock_guard lock(Panel().mutex);
    Panel().present = present;
    Panel().buttonPresent = buttonPresent;
}

namespace detail {

bool HasShellOverlays()
{
    if (IsTaskBarVisible())
        return true;
    std::lock_guard lock(Panel().mutex);
    const PanelState& panel = Panel();
    // The start icon needs no test of its own, as it is drawn only along with the bars.
    return (panel.present && panel.visible) || (panel.buttonPresent && panel.buttonVisible);
}

void DrawShellOverlays(Surface& screen)
{
    if (!screen.IsValid())
        return;
    DrawTarget target(screen);
    const Size size = screen.Dimensions();
    const int bar = TaskBarHeight();
    const bool bars = IsTaskBarVisible();
    std::lock_guard lock(Panel().mutex);
    PanelState& panel = Panel();
    // Later parts cover earlier ones: the bars, then the button on the menu bar, then the panel.
    // The button and the panel have flags of their own and are drawn even when the bars are
    // hidden.
    if (bars) {
        target.FillRect({ 0, 0, size.width, bar }, TaskBarColour);
        if (panel.startIconVisible)
            target.FillRect({ bar / 4, bar / 4, bar * 3 / 4, bar * 3 / 4 }, StartIconColour);
        target.FillRect({ 0, size.height - bar, size.width, size.height }, MenuBarColour);
    }
    if (panel.buttonPresent && panel.buttonVisible) {
        Rect button = InputPanelButtonRect();
        target.FillRect(button, ButtonColour);
        Rect mark = button.Inflate(-button.Width() / 4, -button.Height() / 3);
        target.FrameRect(mark, ButtonMarkColour);
    }
    if (panel.present && panel.visible)
        DrawPanel(target, PlacedRectLocked(panel), panel.current == HandwritingId);
}

ShellPress ShellPressAt(Point screenPoint)
{
    std::lock_guard lock(Panel().mutex);
    PanelState& panel = Panel();
    // The button is asked first, so it still answers where a moved panel overlaps it.
    if (panel.buttonPresent && panel.buttonVisible && InputPanelButtonRect().Contains(screenPoint))
        return ShellPress::Button;
    if (panel.present && panel.visible && PlacedRectLocked(panel).Contains(screenPoint))
        return ShellPress::Taken;
    return ShellPress::None;
}

void ShellPressed(ShellPress press)
{
    if (press != ShellPress::Button)
        return;
    // Showing by the button docks, so it also brings a moved panel back to its usual place.
    ShowInputPanel(!IsInputPanelVisible(), true);
}

void ResetInputPanelForTests()
{
    std::lock_guard lock(Panel().mutex);
    PanelState& panel = Panel();
    panel.present = true;
    panel.buttonPresent = true;
    panel.visible = false;
    // Enough to drop the old rectangle, since it is worked out again before its next use.
    panel.placed = false;
    panel.buttonVisible = true;
    panel.startIconVisible = true;
    panel.lastFlags = 0;
    panel.current = KeyboardId;
}

void InputPanelScreenChanged()
{
    std::lock_guard lock(Panel().mutex);
    // The next use docks the panel for the new screen size, even if it had been moved; whether it
    // is visible does not change.
    Panel().placed = false;
}

}

}
