#include "MessagingTestSupport.h"

#include <random>

namespace nimbrel::test {
namespace {

// A contact list that also keeps the time of the first Inbox message's last change.
class RecordingList final : public ICountedContactList {
public:
    SmartListControl& Rows() override { return list.Rows(); }
    ContactListItem* FindByPhoneNumber(std::u16string_view number) override { return list.FindByPhoneNumber(number); }
    uint64_t LastCallTime() const override { return list.lastCallTime; }
    void SetLastCallTime(uint64_t time) override { list.lastCallTime = time; }
    void SetLastSmsTime(uint64_t time) override { lastSmsTime = time; }
    void RowsChanged() override { list.RowsChanged(); }

    CountedTestList list;
    uint64_t lastSmsTime { 0 };
};

// The counts as the program first made them, message by message: every Inbox
// message opened in the table's order and counted on its own, then the calls
// newest first. The recount must give exactly what this gives.
void RecountMessageByMessage(RecordingList& counted)
{
    SmartListControl& rows = counted.Rows();
    SmartListControl::RowLock lock(rows);
    for (IListItem* item : rows.AllItems()) {
        if (auto* row = dynamic_cast<ContactListItem*>(item)) {
            row->SetSmsCount(0);
            row->SetUnreadCount(0);
            row->callCount = 0;
            row->newCallCount = 0;
        }
    }
    counted.SetLastCallTime(0);

    std::unique_ptr<MessageSession> session;
    ASSERT_TRUE(MapiLogon(session));
    auto inbox = OpenMsgStoreByName(session.get(), u"SMS")->OpenFolder(tags::InboxEntryId);
    std::vector<MAPIRow> table;
    ASSERT_TRUE(inbox->GetContentsRows(table));
    bool first = true;
    for (const MAPIRow& entry : table) {
        auto message = inbox->OpenMessage(entry);
        ASSERT_TRUE(message);
        if (first) {
            FileTime changed;
            if (message->GetLastModificationTime(changed))
                counted.SetLastSmsTime(static_cast<uint64_t>(changed.ticks));
            first = false;
        }
        const bool fromTable = !entry.senderAddress.empty();
        const std::u16string sender = fromTable ? entry.senderAddress : message->GetSenderAddress();
        const bool read = fromTable ? (entry.messageFlags & msgflags::Read) != 0 : message->IsRead();
        FileTime time;
        message->GetTime(time);
        ContactListItem* row = counted.FindByPhoneNumber(sender);
        if (row) {
            row->SetSmsCount(row->SmsCount() + 1);
            if (!read)
                row->SetUnreadCount(row->UnreadCount() + 1);
        } else {
            row = new SmsContactListItem(&rows, message->GetSenderName(), sender, read);
            rows.AddItem(row);
        }
        if (static_cast<uint64_t>(time.ticks) >= row->LastEventTime()) {
            row->SetLastEventTime(static_cast<uint64_t>(time.ticks));
            row->lastEventKind = 0;
            row->lastSmsText = message->GetSubject();
        }
    }

    CallLogHandle log = 0;
    ASSERT_GE(PhoneOpenCallLog(&log), 0);
    uint64_t newest = 0;
    bool firstCall = true;
    CallLogEntry entry;
    while (PhoneGetCallLogEntry(log, &entry) == results::Ok) {
        const auto start = static_cast<uint64_t>(entry.startTime.ticks);
        if (firstCall)
            newest = start;
        firstCall = false;
        if (entry.direction == CallDirection::Outgoing)
            continue;
        if (start == 0)
            break;
        const std::u16string number = entry.number.value_or(std::u16string());
        ContactListItem* row = counted.FindByPhoneNumber(number);
        if (row) {
            ++row->callCount;
        } else {
            auto* added = new SmsContactListItem(&rows, number, number, false);
            added->SetUnreadCount(0);
            added->SetSmsCount(0);
            added->callCount = 1;
            rows.AddItem(added);
            row = added;
        }
        if (start >= row->LastEventTime()) {
            row->SetLastEventTime(start);
            row->lastEventKind = 1;
        }
    }
    PhoneCloseCallLog(log);
    counted.SetLastCallTime(newest);
}

std::string Describe(RecordingList& counted)
{
    SmartListControl::RowLock lock(counted.Rows());
    std::string text = "last sms " + std::to_string(counted.lastSmsTime) + ", last call " + std::to_string(counted.LastCallTime()) + "\n";
    for (IListItem* item : counted.Rows().AllItems()) {
        auto* row = dynamic_cast<ContactListItem*>(item);
        if (!row)
            continue;
        std::string line = dynamic_cast<SmsContactListItem*>(row) ? "sender " : "contact ";
        for (char16_t c : row->firstLine + u" " + row->secondLine + u" | " + row->lastSmsText)
            line += c < 0x80 ? static_cast<char>(c) : '?';
        line += " | " + Counts(*row) + " event " + std::to_string(row->LastEventTime()) + " kind "
            + std::to_string(row->lastEventKind);
        text += line + "\n";
    }
    return text;
}

class SmsCountsReferenceTest : public ProgramTest {
protected:
    // The same contacts in both lists: one with two numbers, one with a short
    // number that longer senders contain.
    static void AddContacts(RecordingList& counted)
    {
        ContactListItem* anna = counted.list.Add(u"Anna", u"+49 171 1234567", 7);
        anna->phones.push_back({ u"030 123456", ContactProperty::HomePhone });
        // An event from before the pass, newer than some of the messages.
        anna->SetLastEventTime(static_cast<uint64_t>(Minute(30).ticks));
        // An event newer than all of his messages and calls: it stays his last.
        counted.list.Add(u"Bert", u"+49 30 555666", 8)->SetLastEventTime(static_cast<uint64_t>(Minute(200).ticks));
        counted.list.Add(u"Short", u"12345", 9);
    }

    // A received message with any of its values left out, as other programs may store it.
    static void AddReceived(MessageSession& session, const std::optional<std::u16string>& sender, const std::u16string& name,
        const std::u16string& text, std::optional<FileTime> time, bool read)
    {
        std::unique_ptr<MessageFolder> inbox;
        ASSERT_EQ(session.OpenSmsFolder(tags::InboxEntryId, inbox), results::Ok);
        std::unique_ptr<MessageItem> message;
        ASSERT_EQ(inbox->CreateMessage(message), results::Ok);
        std::vector<PropValue> values = { PropValue::Text(tags::Subject, text), PropValue::Number(tags::MessageFlags, read ? msgflags::Read : 0) };
        if (sender)
            values.push_back(PropValue::Text(tags::SenderEmailAddress, *sender));
        if (!name.empty())
            values.push_back(PropValue::Text(tags::SenderName, name));
        if (time)
            values.push_back(PropValue::Time(tags::CreationTime, *time));
        ASSERT_EQ(message->SetProps(values), results::Ok);
        ASSERT_EQ(message->SaveChanges(), results::Ok);
    }
};

TEST_F(SmsCountsReferenceTest, TheRecountGivesExactlyTheCountsOfCountingMessageByMessage)
{
    // Anna's two numbers written in several ways, a contact with a short number,
    // senders who are no contact (one of them containing the short number, one
    // without digits, one empty, one missing), read and unread, equal times,
    // messages without a time, sent copies, and calls of every direction.
    const std::vector<std::optional<std::u16string>> senders = {
        u"01711234567", u"+491711234567", u"+49 171 1234567", u"030123456", u"+4930123456", u"+4930555666",
        u"12345", u"9912345", u"+44 20 7946 0001", u"+44 20 7946 0002", u"0800 111", u"ACME", u"", std::nullopt,
    };
    const std::vector<std::u16string> names = { u"", u"Shop", u"Bank", u"+44 20 7946 0001" };
    std::mt19937 random(31);
    auto pick = [&](size_t count) { return static_cast<size_t>(random() % count); };
    {
        std::unique_ptr<MessageSession> session;
        ASSERT_TRUE(MapiLogon(session));
        for (int i = 0; i < 400; ++i) {
            const std::optional<FileTime> time = pick(10) == 0 ? std::nullopt : std::optional(Minute(static_cast<int>(pick(60))));
            AddReceived(*session, senders[pick(senders.size())], names[pick(names.size())], u"text " + std::u16string(1, char16_t(u'a' + i % 26)),
                time, pick(3) == 0);
        }
    }
    for (int i = 0; i < 20; ++i)
        Conversations::Sent({ u"+491711234567" }, u"sent", Minute(i));
    const CallDirection directions[] = { CallDirection::Missed, CallDirection::Incoming, CallDirection::Outgoing };
    for (int i = 0; i < 60; ++i) {
        const std::u16string number = senders[pick(senders.size())].value_or(u"");
        Conversations::Call(number, directions[pick(3)], Minute(10 + static_cast<int>(pick(60))));
    }

    RecordingList counted;
    RecordingList reference;
    AddContacts(counted);
    AddContacts(reference);
    SmsCounters counters;
    // Twice: the second pass counts into the rows the first one made.
    for (int pass = 0; pass < 2; ++pass) {
        counters.RecountSmsAndCalls(counted);
        RecountMessageByMessage(reference);
        {
            SmartListControl::RowLock lock(reference.Rows());
            for (IListItem* item : reference.Rows().AllItems()) {
                if (auto* row = dynamic_cast<ContactListItem*>(item))
                    row->newCallCount = 0;
            }
        }
        ASSERT_EQ(Describe(counted), Describe(reference)) << "pass " << pass;
    }
    EXPECT_EQ(counted.list.SenderRows().size(), 5u) << Describe(counted);
}

}
}
