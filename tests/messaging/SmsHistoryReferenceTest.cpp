/*
 * Checks the history load against a slow reference loader: both fill lists from the same stores,
 * and their rows and progress counts must agree. A seeded generator first writes Inbox messages,
 * sent copies and calls. The reference then walks both folders from the end of their tables, takes
 * the later of the two messages on offer, and reads the call log down to that message's time. A
 * contact with two numbers and a bare sender are each loaded at four history sizes.
 */
#include "MessagingTestSupport.h"

#include "messaging/SmsHistoryLoader.h"
#include "messaging/SmsSmartListControl.h"
#include "toolkit/ProgressNotification.h"

#include <random>

namespace nimbrel::test {
namespace {

class RecordingNotification final : public ProgressNotification {
public:
    int Report(int count) override
    {
        reports.push_back(count);
        return count;
    }
    std::vector<int> reports;
};

// The history as the program first loaded it: both folders read whole, and
// every message opened as the walk reaches it to see whether it is the
// contact's. The load must give exactly what this gives.
void LoadOpeningEveryMessage(ContactListItem& contact, SmartListControl& list, ProgressNotification& notification, int historySize)
{
    // The message a folder currently offers to the merge. The bubble stays null when the message
    // is not the contact's, but its time still counts, so foreign messages also decide how far the
    // call log is read.
    struct Head {
        FileTime time;
        std::unique_ptr<SMSMessage> bubble;
    };
    struct Side {
        std::unique_ptr<MAPIFolder> folder;
        std::vector<MAPIRow> rows;
        // Index of the next row to open, counting down to 0. An empty table starts at 0 - 1 = -1,
        // so that folder offers nothing.
        int64_t position { -1 };
        std::optional<Head> head;
        bool sent { false };
    };
    std::unique_ptr<MessageSession> session;
    ASSERT_TRUE(MapiLogon(session));
    auto store = OpenMsgStoreByName(session.get(), u"SMS");
    Side inbox;
    Side sent;
    sent.sent = true;
    for (Side* side : { &inbox, &sent }) {
        side->folder = store->OpenFolder(side->sent ? tags::SentMailEntryId : tags::InboxEntryId);
        side->folder->GetContentsRows(side->rows);
        side->position = static_cast<int64_t>(side->rows.size()) - 1;
    }
    auto matches = [&](const Side& side, const MAPIRow& row, MAPIMessage& message) {
        // An Inbox row carries its sender in the table, while a sent copy's recipients must be
        // read from the message. One match is enough, so a copy to both of the contact's numbers
        // makes one bubble.
        if (!side.sent)
            return contact.MatchesPhoneNumber(row.senderAddress);
        std::vector<MAPIRecipient> recipients;
        message.GetRecipients(recipients);
        return std::any_of(recipients.begin(), recipients.end(), [&](const MAPIRecipient& r) { return contact.MatchesPhoneNumber(r.address); });
    };
    auto peek = [&](Side& side) {
        // The position moves before the message is opened, so one that fails to open is passed
        // over and the loop still ends. A head not taken in the last round is kept and offered
        // again.
        while (!side.head && side.position >= 0) {
            const MAPIRow& row = side.rows[static_cast<size_t>(side.position--)];
            auto message = side.folder->OpenMessage(row);
            if (!message)
                continue;
            Head head;
            message->GetTime(head.time);
            if (matches(side, row, *message))
                head.bubble = std::make_unique<SMSMessage>(&list, &contact, *message, row, side.sent);
            side.head = std::move(head);
        }
        return side.head.has_value();
    };
    CallLogHandle log = 0;
    ASSERT_GE(PhoneOpenCallLog(&log), 0);
    for (;;) {
        // Checked once a round, so a round may overshoot: at size 20 with 19 rows, a message and
        // two matching calls make 22.
        if (list.GetItemCount() >= historySize)
            break;
        notification.Report(list.GetItemCount());
        const bool inboxLeft = peek(inbox);
        const bool sentLeft = peek(sent);
        if (!inboxLeft && !sentLeft)
            break;
        Side& side = inboxLeft && (!sentLeft || inbox.head->time.ticks >= sent.head->time.ticks) ? inbox : sent;
        Head head = std::move(*side.head);
        side.head.reset();
        if (head.bubble)
            list.AddItemAtTop(head.bubble.release());
        // Calls are read only in a round that has a message; entries left when both folders run
        // out stay unread. The entry that ends the loop is already consumed: for a message at
        // minute 50 and calls read at 70, 60, 40 and 30, this round takes the first three and
        // leaves 30 to the next.
        while (log) {
            CallLogEntry entry;
            if (PhoneGetCallLogEntry(log, &entry) != results::Ok) {
                PhoneCloseCallLog(log);
                // Zero keeps later rounds out of this loop and prevents a second close at the end.
                log = 0;
                break;
            }
            if (contact.MatchesPhoneNumber(entry.number.value_or(std::u16string()))) {
                auto* call = new SMSMessage(&list);
                call->SetText(CallBubbleText(entry));
                call->SetCall(true);
                call->SetSent(entry.outgoing);
                call->SetTime(entry.startTime);
                list.AddItemAtTop(call);
                notification.Report(list.GetItemCount());
            }
            if (entry.startTime.ticks <= head.time.ticks)
                break;
        }
    }
    if (log)
        PhoneCloseCallLog(log);
    notification.Report(0);
}

// One line per row in list order, so comparing two strings checks order, text, time and flags
// together. The unchecked cast requires that the list holds nothing but SMSMessage bubbles.
std::string Describe(SmartListControl& list)
{
    SmartListControl::RowLock lock(list);
    std::string text;
    for (IListItem* row : list.AllItems()) {
        auto* bubble = static_cast<SMSMessage*>(row);
        for (char16_t c : bubble->UnwrappedText())
            text += c < 0x80 ? static_cast<char>(c) : '?';
        text += " at " + std::to_string(bubble->Time().ticks) + (bubble->IsCall() ? " call" : "") + (bubble->IsSent() ? " sent" : "")
            + (bubble->IsRead() ? " read" : "") + "\n";
    }
    return text;
}

class SmsHistoryReferenceTest : public ProgramTest { };

TEST_F(SmsHistoryReferenceTest, TheLoadGivesExactlyTheRowsOfOpeningEveryMessage)
{
    // The contact's two numbers in several spellings among other senders,
    // sent copies to one or several recipients, equal times, messages without
    // a time, and calls of every direction woven in.
    const std::vector<std::u16string> numbers = { u"01711234567", u"+491711234567", u"+49 171 1234567", u"030123456", u"+4930555666",
        u"+44 20 7946 0001", u"12345", u"ACME", u"" };
    // The fixed seed repeats the same data from run to run. A draw added or removed changes
    // everything drawn after it.
    std::mt19937 random(7);
    auto pick = [&](size_t count) { return static_cast<size_t>(random() % count); };
    auto time = [&]() -> std::optional<FileTime> {
        return pick(15) == 0 ? std::nullopt : std::optional(Minute(static_cast<int>(pick(200))));
    };
    // One session and one commit, as the modem tool's traffic is made.
    std::unique_ptr<MessageSession> session;
    ASSERT_TRUE(MapiLogon(session));
    auto store = OpenMsgStoreByName(session.get(), u"SMS");
    auto inbox = store->OpenFolder(tags::InboxEntryId);
    auto sentItems = store->OpenFolder(tags::SentMailEntryId);
    ASSERT_EQ(session->RunBatch([&] {
        for (int i = 0; i < 300; ++i) {
            auto message = inbox->CreateMessage();
            message->SetSmsText(u"in " + std::u16string(1, char16_t(u'a' + i % 26)));
            const std::u16string sender = numbers[pick(numbers.size())];
            std::vector<PropValue> values = { PropValue::Text(tags::SenderEmailAddress, sender),
                PropValue::Number(tags::MessageFlags, pick(2) == 0 ? msgflags::Read : 0) };
            if (auto at = time())
                values.push_back(PropValue::Time(tags::CreationTime, *at));
            if (message->Item()->SetProps(values) < 0 || !message->SaveChanges())
                return false;
        }
        for (int i = 0; i < 80; ++i) {
            std::vector<MAPIRecipient> to = { { u"", numbers[pick(numbers.size())], u"SMS", static_cast<int>(RecipientTo) } };
            if (pick(3) == 0)
                to.push_back({ u"", numbers[pick(numbers.size())], u"SMS", static_cast<int>(RecipientTo) });
            auto message = sentItems->CreateMessage();
            // A sent copy without a time gets an empty FileTime, whereas an Inbox message without
            // one has the property left out.
            if (!message->AddRecipients(to) || !message->SetSmsText(u"out " + std::u16string(1, char16_t(u'a' + i % 26)))
                || !message->SetSentFlags() || !message->SetTimes(time().value_or(FileTime {})) || !message->SaveChanges())
                return false;
        }
        return true;
    }),
        results::Ok);
    sentItems.reset();
    inbox.reset();
    store.reset();
    session.reset();
    const CallDirection directions[] = { CallDirection::Missed, CallDirection::Incoming, CallDirection::Outgoing };
    for (int i = 0; i < 60; ++i)
        Conversations::Call(numbers[pick(numbers.size())], directions[pick(3)], Minute(static_cast<int>(pick(200))), pick(2) == 0, pick(5) == 0);

    ListItemRef anna(MakeContact(nullptr, u"Anna", u"+49 171 1234567"));
    auto& contact = *static_cast<ContactListItem*>(anna.Get());
    contact.phones.push_back({ u"030 123456", ContactProperty::HomePhone });
    ListItemRef sender(new SmsContactListItem(nullptr, u"ACME", u"ACME", true));
    for (ContactListItem* who : { &contact, static_cast<ContactListItem*>(sender.Get()) }) {
        // Size 1 stops after the first round that adds a row. 1000 exceeds the 300 + 80 messages
        // and 60 calls, so the limit is never reached and both folders are walked to their ends.
        for (int size : { 1, 7, 20, 1000 }) {
            SmsSmartListControl loaded(nullptr, WindowHandle {}, u"sms");
            SmsSmartListControl reference(nullptr, WindowHandle {}, u"sms");
            RecordingNotification loadedReports;
            RecordingNotification referenceReports;
            ListHistorySink sink(loaded);
            LoadSmsHistory(*who, &loaded, sink, loadedReports, { size, true });
            LoadOpeningEveryMessage(*who, reference, referenceReports, size);
            EXPECT_EQ(Describe(loaded), Describe(reference)) << "history size " << size;
            // Reports of the same count in a row say nothing new: the counts
            // reported, up to the total at the end, must agree.
            for (std::vector<int>* reports : { &loadedReports.reports, &referenceReports.reports }) {
                // The reference ends with a report of 0, so its record is never empty here. Rounds
                // that add no row repeat a count: 0, 0, 1, 1, 2 shrinks to 0, 1, 2.
                reports->pop_back();
                reports->erase(std::unique(reports->begin(), reports->end()), reports->end());
            }
            EXPECT_EQ(loadedReports.reports, referenceReports.reports) << "history size " << size;
            if (size == 20) {
                // This also proves that the generated data holds enough rows for either contact to
                // reach the limit.
                EXPECT_GE(loaded.GetItemCount(), 20) << "the limit is checked before each message and its calls";
            }
        }
    }
}

}
}
