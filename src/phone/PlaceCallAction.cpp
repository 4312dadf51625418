#include "phone/PlaceCallAction.h"

#include "platform/files/Clock.h"
#include "platform/messaging/PhoneCalls.h"
#include "platform/window/Trace.h"
#include "screens/ContactScreenHost.h"
#include "toolkit/animation/ScreenTransitions.h"

namespace nimbrel {

HResult MakePhoneCall(const std::u16string& number, const std::optional<std::u16string>& calledParty)
{
    // Every way of dialling comes through here, so a scripted run sees each call once.
    TraceLine("call", number);
    PhoneMakeCallInfo request;
    request.flags = phonecall::Default;
    request.destination = number;
    request.calledParty = calledParty;
    return PhoneMakeCall(request);
}

PlaceCallAction::PlaceCallAction(WindowHandle ownerWindow, std::u16string_view number, std::u16string_view calledParty)
    : m_number(number)
    , m_calledParty(calledParty)
    , m_ownerWindow(ownerWindow)
{
}

HResult PlaceCallAction::PlaceCall(const std::u16string& number, const std::u16string& calledParty)
{
    // The screen goes dark first; the phone's own call screen takes over after it.
    FadeWindowToColor(m_ownerWindow);
    return MakePhoneCall(number, calledParty);
}

void PlaceCallAction::Execute(intptr_t, intptr_t, intptr_t)
{
    // Copies: the call or the list coming back may free the control that holds this action.
    const std::u16string number = m_number;
    const std::u16string calledParty = m_calledParty;
    const WindowHandle owner = m_ownerWindow;
    PlaceCall(number, calledParty);
    Sleep(PauseMilliseconds);
    ShowContactList(owner, true);
}

}
