#pragma once

#include "mapi/MAPIRow.h"
#include "platform/files/FileTime.h"
#include "toolkit/list/IListItem.h"

#include <span>
#include <string>

namespace nimbrel {

class ContactListItem;
class MAPIMessage;
class SmsSmartListControl;

// One bubble of a conversation: a received or sent SMS, a send that failed,
// or a call of the call log. It measures its height from its text with the
// settings of its style (sent or received, read, unread or call) and paints
// them as a bubble with a date-and-time line. A tap on an SMS opens its menu
// (read state, delete, delete all, resend); read changes and deletes go
// straight to the messaging store, and the unread counts follow.
//
// Bubbles are made on the history loader and the send worker and added to
// the list there; every field below changes under the list's lock once the
// bubble is in a list.
class SMSMessage : public IListItem {
public:
    // A stored SMS: text, time (0 without one) and read state from the
    // message, the entry id from the row.
    SMSMessage(SmartListControl* list, ContactListItem* contact, MAPIMessage& message, const MAPIRow& entry, bool sent);
    // An empty bubble (read, no time, no entry id) that its maker fills in.
    explicit SMSMessage(SmartListControl* list);
    ~SMSMessage() override;

    int Paint(PaintContext& context, const Rect& row, const Rect& clip, bool highlighted) override;
    // Measures the bubble for the row's width (again only when the width
    // changed or it was marked for it) and returns its height.
    int Attach(SmartListControl* list, const Rect& rowArea) override;
    // An SMS in a conversation list opens the bubble's menu; calls ignore taps.
    void OnClick(SmartListControl* list, int x, int y) override;
    char16_t GetIndexLetter() override;
    // The conversation list keeps its bubbles in this order.
    int64_t OrderTime() const override { return m_time.ticks; }

    // Sets the read state in the store, and the contact's and the window's
    // unread counts with it. A call, or the state it has already, changes
    // nothing; a message the store no longer has keeps its state (but counts
    // as changed by hand).
    void SetRead(bool read);
    // The same for many bubbles, which the caller holds, through one logon
    // and one transaction: the store changes for every one of them or, when
    // the transaction fails, for none; the counts follow once at the end.
    static void SetRead(std::span<SMSMessage* const> bubbles, bool read);
    // Removes the stored message (marked read first); the contact's SMS count
    // drops only when the store removed it. The caller takes the bubble out
    // of its list. Nothing for calls.
    bool DeleteFromStore();

    // Both texts: the one shown is wrapped again at the next measurement.
    void SetText(std::u16string text);
    const std::u16string& Text() const { return m_text; }
    const std::u16string& UnwrappedText() const { return m_unwrappedText; }
    bool IsCall() const { return m_isCall; }
    void SetCall(bool call) { m_isCall = call; }
    bool IsSent() const { return m_sent; }
    void SetSent(bool sent) { m_sent = sent; }
    bool IsRead() const { return m_read; }
    bool IsFailed() const { return m_failed; }
    void SetFailed(bool failed) { m_failed = failed; }
    bool ChangedByHand() const { return m_changedByHand; }
    ContactListItem* Contact() const;
    FileTime Time() const { return m_time; }
    // Before the bubble joins a list, which keeps its rows in time order.
    void SetTime(FileTime time) { m_time = time; }
    const MAPIRow& Entry() const { return m_entry; }
    // The stored copy the bubble stands for (a sent copy filed after the
    // bubble was made), set before the bubble joins a list, which files it.
    void SetEntry(MAPIRow entry) { m_entry = std::move(entry); }
    const std::u16string& InfoLine() const { return m_infoLine; }
    int BubbleWidth() const { return m_bubbleWidth; }
    int MeasuredWidth() const { return m_measuredWidth; }
    // Measure again at the next paint or content-height query.
    void MarkForMeasure();

private:
    int m_bubbleWidth { -1 };
    std::u16string m_text;
    std::u16string m_unwrappedText;
    bool m_isCall { false };
    bool m_sent { false };
    bool m_read { true };
    bool m_failed { false };
    bool m_changedByHand { false };
    // Held, so the row outlives the bubble even when the contact list lets it go.
    ListItemRef m_contact;
    int m_measuredWidth { -1 };
    FileTime m_time;
    std::u16string m_infoLine;
    MAPIRow m_entry;
};

// The date-and-time line of a bubble: the local date and time of a UTC time,
// or "<nodate>" for a time whose upper 32 bits are 0 or that cannot be converted.
std::u16string BubbleInfoLine(FileTime utc);

// The look of one bubble style, read from the conversation list's settings
// "STYLE.box", ".text.box", ".background", ".font", ".info.font" and ".compressbubble".
enum class BubbleStyle { ReceivedRead, ReceivedUnread, SentRead, SentUnread, ReceivedCall, SentCall, Count };
BubbleStyle StyleOf(bool sent, bool isCall, bool read);
// "received.read" and so on.
std::u16string_view BubbleStyleName(BubbleStyle style);

}
