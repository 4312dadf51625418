#pragma once

#include "messaging/SMSMessage.h"
#include "platform/messaging/CallLog.h"

#include <memory>
#include <string>

namespace nimbrel {

class ContactListItem;
class ProgressNotification;
class SmartListControl;

// Where a history load puts its bubbles.
class ISmsHistorySink {
public:
    virtual ~ISmsHistorySink() = default;
    // The rows the conversation holds now.
    virtual int RowCount() = 0;
    // Adds the bubble at the top of the conversation (which sorts itself by
    // time); false, the bubble freed, when the load has to stop.
    virtual bool AddAtTop(std::unique_ptr<SMSMessage> bubble) = 0;
    // The load has read its last row: bubbles held back go to the conversation.
    virtual void Flush() { }
};

// A sink that adds straight to a list.
class ListHistorySink final : public ISmsHistorySink {
public:
    explicit ListHistorySink(SmartListControl& list) : m_list(list) { }
    int RowCount() override;
    bool AddAtTop(std::unique_ptr<SMSMessage> bubble) override;

private:
    SmartListControl& m_list;
};

// What a load reads from the settings, read on the user interface thread
// before the load starts.
struct SmsHistorySettings {
    // The contact list's "item.sms.history.size": the rows a load stops at.
    int historySize { 20 };
    // The user setting "include_call_in_log": calls of the call log join the conversation.
    bool includeCalls { true };
};
// The settings for a contact, from its own list (the main contact list).
SmsHistorySettings ReadSmsHistorySettings(const ContactListItem& contact);

// The SMS store the history reads: the registry's "Account Name", or "SMS"
// when it cannot be read or is empty.
std::u16string SmsAccountName();

// The text of a call bubble: "Missed Call", "Incoming Call", "Call" or
// "Failed Call" (empty for any other direction), with " (Roaming)".
std::u16string CallBubbleText(const CallLogEntry& entry);

// Fills a conversation with the newest messages and calls of one contact:
// the Inbox and Sent Items of the SMS store are merged newest first (the
// contact's messages found by the store's address index, each opened as the
// walk reaches it), each message of the contact becomes a bubble, and behind
// each message, the contact's or not, the calls of the contact newer than it
// are pulled in from the call log (with the first call not newer). Once the
// call log is read to its end, the messages of others change nothing more and
// the walk goes on through the contact's messages alone.
// The load ends when the conversation holds the history size at the start of
// a step, when both folders are exhausted, or when the notification answers
// -1 or the sink refuses a bubble; nothing it opened outlives it. Reports
// the row count at the start of each step and after each call, and the
// total at the end. Runs on the history loader thread.
void LoadSmsHistory(const ContactListItem& contact, SmartListControl* bubbleList, ISmsHistorySink& sink,
    ProgressNotification& notification, const SmsHistorySettings& settings);

}
