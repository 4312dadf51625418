#pragma once

#include "messaging/SmsSending.h"
#include "platform/window/Messages.h"
#include "toolkit/Action.h"
#include "toolkit/list/IListItem.h"

#include <atomic>
#include <memory>
#include <string>

namespace nimbrel {

class SMSMessage;
class SMSPanel;
class SmartListControl;

// Everything one send needs, taken on the user interface thread at the long
// press, so the worker never reads the screen, which may show another
// number or contact by the time it is done.
struct SmsSendRequest {
    std::u16string number;
    std::u16string text;
    // The contact's first line: the copy's recipient name.
    std::u16string recipientName;
    // The "sms.failed" text of the contact's list, read now (the worker reads no settings).
    std::u16string failureText;
    ListItemRef contact;
};

// What the send button and its workers share. It outlives the screen while a
// worker still runs.
struct SmsSendState {
    // A send runs: further long presses are ignored until its worker ends.
    std::atomic<bool> sending { false };
    // Sends started, for tests.
    std::atomic<int> started { 0 };
    // User interface thread only; null once the screen is gone.
    SMSPanel* panel { nullptr };
    WindowHandle window;
};

// The send button's long-press action: takes the number, the text and the
// contact, runs the 15-second progress bar over the compose box, ends
// editing and starts a worker with a `DirectSendSMSAction`. An empty compose
// box, or a send still running, does nothing: one long press, one SMS.
class SendSMSAction final : public Action {
public:
    explicit SendSMSAction(SMSPanel* panel);
    ~SendSMSAction() override;
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;

    bool IsSending() const { return m_state->sending.load(); }
    const std::shared_ptr<SmsSendState>& State() const { return m_state; }

private:
    std::shared_ptr<SmsSendState> m_state;
};

// The send itself, on its worker: sends and files the copy, then on the user
// interface thread adds the outcome to the conversation (only while the
// screen still shows that contact), empties the compose box after a success
// and ends the progress bar. A send that hangs in the phone keeps its worker
// waiting; nothing waits for it.
class DirectSendSMSAction final : public Action {
public:
    DirectSendSMSAction(std::shared_ptr<SmsSendState> state, SmsSendRequest request);
    void Execute(intptr_t a, intptr_t b, intptr_t c) override;

private:
    std::shared_ptr<SmsSendState> m_state;
    SmsSendRequest m_request;
};

// The bubble of a send: the sent text, or the failure text with the code;
// sent, with the send's time, and the Sent Items copy's entry id so that read
// changes and deletes reach the stored copy.
SMSMessage* MakeSendBubble(SmartListControl* list, const SmsSendRequest& request, const SmsSendOutcome& outcome);

}
