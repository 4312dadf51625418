#pragma once

#include "platform/messaging/MessageResults.h"
#include "platform/window/Messages.h"
#include "toolkit/Action.h"

#include <optional>
#include <string>

namespace nimbrel {

// Dials a known number at once: the owner window fades, the call is placed,
// the window waits two seconds and goes back to the contact list, whatever
// the phone answered. The contact list's call hook runs one, so the card's
// call buttons, the list's call row and the SMS screen's "Call Number"
// entries all dial through it. Running it changes nothing in it.
class PlaceCallAction final : public Action {
public:
    PlaceCallAction(WindowHandle ownerWindow, std::u16string_view number, std::u16string_view calledParty);
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;

    // Fades the owner window, then places the call; the phone's answer.
    HResult PlaceCall(const std::u16string& number, const std::u16string& calledParty);

    const std::u16string& Number() const { return m_number; }
    const std::u16string& CalledParty() const { return m_calledParty; }
    WindowHandle OwnerWindow() const { return m_ownerWindow; }

    // The pause after placing the call, before the contact list comes back.
    static constexpr uint32_t PauseMilliseconds = 2000;

private:
    std::u16string m_number;
    std::u16string m_calledParty;
    WindowHandle m_ownerWindow;
};

// Places a call to the number as it stands (neither checked nor normalised:
// the phone refuses what it cannot dial), with the called-party text for the
// phone's own screen when there is one. No failure is shown. A traced run
// prints "call NUMBER" for every call placed, whichever screen placed it.
HResult MakePhoneCall(const std::u16string& number, const std::optional<std::u16string>& calledParty);

}
