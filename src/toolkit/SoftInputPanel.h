#pragma once

#include "platform/drawing/Geometry.h"
#include "platform/window/InputPanel.h"
#include "platform/window/Messages.h"
#include "toolkit/Action.h"

#include <cstdint>
#include <string_view>

namespace nimbrel {

class Window;

// The program runs full screen, so the shell's soft input panel, docked above
// the menu bar, is moved down over the hidden menu bar whenever the program
// shows it, and put back when the program gives it up. The window ends where
// the panel begins. The user's choice of input method is kept in the registry.

// The timer that checks the panel once, 250 ms after it was docked.
inline constexpr uintptr_t SipRepositionTimerId = 1235468;

// Where the choice is kept: "nosip" (the user does not want the panel) or an
// input method's id in its braced form.
inline constexpr std::u16string_view SipChoiceKey = u"Software\\Nimbrel\\Contact";
inline constexpr std::u16string_view SipChoiceValue = u"CurrentSIP";
inline constexpr std::u16string_view NoSipChoice = u"nosip";

// What the program knows about the panel, process-wide.
struct SipState {
    // Height of the menu bar below the docked panel; 0 until InitSip found a panel.
    int menuBarHeight { 0 };
    // The program asked for the panel (ShowSip); cleared when it is put back.
    bool shownByUs { false };
};
const SipState& GetSipState();

// Measures the menu bar below the panel and installs the window procedure's
// input-panel hooks; called once at start-up, before the settings load.
void InitSip();
// Puts the panel back above the menu bar and hides it when the program had shown it.
void RestoreSip(Window* window);
// Moves the shown panel down to the bottom of the screen and lays the window out again.
void DockSip(Window* window);
// Shows the panel docked at the bottom unless the user does not want it (or,
// with "no_sip_in_landscape", the screen lies sideways); returns the panel's
// rectangle when it was already docked and visible, else an empty one.
Rect ShowSip(Window* window);
// The panel's top down to the screen's bottom-right corner.
Rect GetDockedSipRect();
// Writes the choice: an input method's id, or "nosip" for null. Failures are ignored.
void SaveSipChoice(const Guid* inputMethod);
// Makes the input method current, keeps the choice and shows the panel.
void SwitchInputMethod(const Guid& inputMethod);
bool IsSipVisible();
bool IsSipShownByUs();
// The timer procedure of SipRepositionTimerId.
void SipRepositionTimerProc(WindowHandle window, MessageId message, uintptr_t timerId, uint32_t time);
// Enters or leaves full screen: puts the panel back, lays the window out and
// shows or hides the task bar (the panel button stays hidden). A child window
// or one that does not manage the panel is only laid out again.
void ApplyFullScreenWithPanel(Window* window, bool on);

// Forgets the state and removes the hooks. Tests only.
void ResetSipForTests();

// The header menu's commands.
class DisableSipAction final : public Action {
public:
    explicit DisableSipAction(Window* window) : m_window(window) { }
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;

private:
    Window* m_window;
};

class ShowSipAction final : public Action {
public:
    explicit ShowSipAction(WindowHandle owner) : m_owner(owner) { }
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;

private:
    WindowHandle m_owner;
};

class SwitchSipAction final : public Action {
public:
    explicit SwitchSipAction(const Guid& inputMethod) : m_inputMethod(inputMethod) { }
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;
    const Guid& InputMethodId() const { return m_inputMethod; }

private:
    Guid m_inputMethod;
};

}
