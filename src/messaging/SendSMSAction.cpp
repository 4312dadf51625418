#include "messaging/SendSMSAction.h"

#include "contacts/ContactListItem.h"
#include "messaging/SMSMessage.h"
#include "messaging/SMSPanel.h"
#include "messaging/SmsSmartListControl.h"
#include "platform/window/Display.h"
#include "platform/window/WindowSystem.h"
#include "screens/ContactContainerPanel.h"
#include "screens/ContactScreenHost.h"
#include "screens/ContactSmartListControl.h"
#include "toolkit/ProgressBar.h"
#include "toolkit/TextInputControl.h"

#include <system_error>
#include <thread>
#include <vector>

namespace nimbrel {

namespace {

// The contact's first line and the failure text of its list (the main
// contact list for a row that belongs to none).
void ReadContact(const ContactListItem* contact, SmsSendRequest& request)
{
    const LightControl* failureOwner = contact ? contact->Owner() : nullptr;
    if (contact) {
        if (SmartListControl* owner = contact->Owner()) {
            SmartListControl::RowLock lock(*owner);
            request.recipientName = contact->firstLine;
        } else {
            request.recipientName = contact->firstLine;
        }
    }
    if (!failureOwner) {
        if (ContactContainerPanel* screen = HostMainContactScreen())
            failureOwner = screen->ContactList();
    }
    request.failureText = failureOwner ? failureOwner->GetString(u"sms.failed", -1) : std::u16string(u"sms.failed");
}

// On the user interface thread, once the worker is done.
void FinishSend(SmsSendState& state, const SmsSendRequest& request, const SmsSendOutcome& outcome)
{
    SMSPanel* panel = state.panel;
    if (!panel)
        return;
    SmsSmartListControl* list = panel->ConversationList();
    if (panel->Contact() == request.contact.Get()) {
        std::vector<ListItemRef> unread;
        {
            SmartListControl::RowLock lock(*list);
            for (IListItem* row : list->AllItems()) {
                auto* bubble = dynamic_cast<SMSMessage*>(row);
                if (bubble && !bubble->IsRead())
                    unread.emplace_back(bubble);
            }
        }
        // Store work, outside the list's lock.
        std::vector<SMSMessage*> bubbles;
        bubbles.reserve(unread.size());
        for (const ListItemRef& row : unread)
            bubbles.push_back(static_cast<SMSMessage*>(row.Get()));
        SMSMessage::SetRead(bubbles, true);
        list->SetSelectedIndex(-1);
        panel->AppendBubble(MakeSendBubble(list, request, outcome));
        // A text typed since the long press stays.
        TextInputControl* compose = panel->ComposeBox();
        if (!outcome.Failed() && compose->GetText() == request.text)
            compose->SetText(u"");
    }
    panel->SendProgress()->Finish();
    InvalidateRect(state.window, nullptr);
}

}

SMSMessage* MakeSendBubble(SmartListControl* list, const SmsSendRequest& request, const SmsSendOutcome& outcome)
{
    auto* bubble = new SMSMessage(list);
    bubble->SetText(outcome.Failed() ? SendFailureText(request.failureText, outcome.result) : request.text);
    bubble->SetSent(true);
    bubble->SetFailed(outcome.Failed());
    bubble->SetTime(outcome.time);
    if (!outcome.Failed())
        bubble->SetEntry(outcome.sentCopy);
    return bubble;
}

SendSMSAction::SendSMSAction(SMSPanel* panel)
    : m_state(std::make_shared<SmsSendState>())
{
    m_state->panel = panel;
    m_state->window = panel ? panel->OwnerWindow() : WindowHandle {};
}

SendSMSAction::~SendSMSAction()
{
    // A worker that ends later finds no screen.
    m_state->panel = nullptr;
}

void SendSMSAction::Execute(intptr_t, intptr_t, intptr_t)
{
    SMSPanel* panel = m_state->panel;
    if (!panel)
        return;
    TextInputControl* compose = panel->ComposeBox();
    SmsSendRequest request;
    request.text = compose->GetText();
    if (request.text.empty())
        return;
    if (m_state->sending.exchange(true))
        return;
    request.number = panel->CurrentNumber().number;
    request.contact = ListItemRef(panel->Contact());
    ReadContact(panel->Contact(), request);

    panel->SendProgress()->Start();
    // Editing ends here, at once: the compose box keeps what was typed.
    SetFocus(m_state->window);

    ++m_state->started;
    auto send = std::make_unique<DirectSendSMSAction>(m_state, std::move(request));
    NoteSmsSendStarted();
    // A scripted run takes its next step once the outcome is on the screen.
    auto hold = std::make_shared<ScriptHold>();
    try {
        // The screen never waits for a send; the exit waits only a while (one that hangs in the phone is left).
        std::thread([send = std::move(send), hold]() mutable {
            ActionThreadProc(send.get());
            hold.reset();
            NoteSmsSendEnded();
        }).detach();
    } catch (const std::system_error&) {
        NoteSmsSendEnded();
        m_state->sending = false;
        panel->SendProgress()->Finish();
    }
}

DirectSendSMSAction::DirectSendSMSAction(std::shared_ptr<SmsSendState> state, SmsSendRequest request)
    : m_state(std::move(state))
    , m_request(std::move(request))
{
}

void DirectSendSMSAction::Execute(intptr_t, intptr_t, intptr_t)
{
    const SmsSendOutcome outcome = SendSmsAndRecord(m_request.recipientName, m_request.number, m_request.text);
    SmsSendState& state = *m_state;
    RunOnWindowThread(state.window, [&] { FinishSend(state, m_request, outcome); });
    state.sending = false;
}

}
