/*
 * Fills a message store with made-up inbox messages, sent messages and call log entries according
 * to a plan. GenerateTraffic settles the pool of phone numbers and the end time, opens both
 * folders, then creates everything inside one session batch, stopping at the first failure. The
 * random choices come from one seeded generator, so the order of its draws is part of the result:
 * adding, removing or moving a draw changes what follows for the same seed. The same plan repeats
 * its data if its end time is set.
 */
#include "platform/messaging/TrafficGenerator.h"

#include "platform/messaging/MessageFolder.h"
#include "platform/messaging/MessageItem.h"
#include "platform/messaging/MessageSession.h"
#include "platform/messaging/MessageStoreInternals.h"

#include <algorithm>
#include <array>

namespace nimbrel {

namespace {

// splitmix64: small, fast and the same everywhere.
class Random {
public:
    explicit Random(uint64_t seed) : m_state(seed) { }
    uint64_t Next()
    {
        // The state just steps by a constant and the mixing works on a copy; unsigned overflow
        // wraps by definition, so a seed of 0 works like the rest.
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    uint64_t Below(uint64_t limit) { return limit == 0 ? 0 : Next() % limit; }

private:
    uint64_t m_state;
};

// Picked by index, so a change of count or order changes the texts a seed gives.
constexpr std::array<const char16_t*, 8> Phrases = {
    u"Are we still on for tonight?", u"Running ten minutes late, sorry!", u"Call me when you can.",
    u"Happy birthday! 🎉", u"Der Zug hat Verspätung.", u"Merci pour hier soir, c'était super.",
    u"Can you pick up some bread on the way home?\r\nAnd milk.", u"Встретимся у входа в 7.",
};

std::u16string Digits(uint64_t number)
{
    std::string text = std::to_string(number);
    return std::u16string(text.begin(), text.end());
}

std::u16string MadeUpNumber(uint32_t index)
{
    // The remainder keeps seven digits: index 0 gives 1000000, 8999999 gives 9999999, and 9000000
    // starts over.
    return u"+49 151 " + Digits(1000000 + index % 9000000);
}

FileTime RandomTime(Random& random, FileTime end)
{
    constexpr int64_t Year = 365LL * 24 * 3600 * FileTimeTicksPerSecond;
    // Ranges from the end itself back to one tick less than 365 days before it, never later than
    // the end.
    return FileTime { end.ticks - static_cast<int64_t>(random.Below(Year)) };
}

}

bool GenerateTraffic(MessageSession& session, const TrafficPlan& plan, TrafficCounts* counts)
{
    TrafficCounts made;
    Random random(plan.seed);
    FileTime end = plan.end.ticks != 0 ? plan.end : CurrentFileTime();
    std::vector<std::u16string> numbers = plan.numbers;
    // Adds at most one number, since the first one ends the loop; even a plan for no senders needs
    // it, as pickNumber must have something to pick from.
    for (uint32_t i = 0; numbers.empty() && i < std::max<uint32_t>(plan.senders, 1); ++i)
        numbers.push_back(MadeUpNumber(i));
    // Tops the list up: 2 given numbers and 5 senders add the made-up numbers 2, 3 and 4. Given
    // numbers beyond the sender count are kept.
    for (uint32_t i = static_cast<uint32_t>(numbers.size()); numbers.size() < plan.senders; ++i)
        numbers.push_back(MadeUpNumber(i));
    auto pickNumber = [&] { return numbers[random.Below(numbers.size())]; };
    auto pickText = [&](uint32_t index) { return std::u16string(Phrases[random.Below(Phrases.size())]) + u" #" + Digits(index); };

    std::unique_ptr<MessageFolder> inbox;
    std::unique_ptr<MessageFolder> sentItems;
    if (session.OpenSmsFolder(tags::InboxEntryId, inbox) < 0 || session.OpenSmsFolder(tags::SentMailEntryId, sentItems) < 0)
        return false;
    HResult result = session.RunBatch([&] {
        for (uint32_t i = 0; i < plan.inbox; ++i) {
            std::unique_ptr<MessageItem> message;
            // Draws 0 to 99, so 0 percent marks none unread and 100 marks all; 30 takes the draws
            // 0 to 29.
            bool unread = random.Below(100) < plan.unreadPercent;
            std::u16string sender = pickNumber();
            FileTime time = RandomTime(random, end);
            const PropValue values[] = {
                PropValue::Text(tags::MessageClass, u"IPM.SMStext"),
                PropValue::Text(tags::Subject, pickText(i)),
                PropValue::Text(tags::SenderEmailAddress, sender),
                PropValue::Text(tags::SenderName, sender),
                PropValue::Number(tags::MessageFlags, unread ? 0 : msgflags::Read),
                PropValue::Time(tags::CreationTime, time),
                PropValue::Time(tags::MessageDeliveryTime, time),
            };
            if (inbox->CreateMessage(message) < 0 || message->SetProps(values) < 0 || message->SaveChanges() < 0)
                return false;
            ++made.inbox;
            made.unread += unread ? 1 : 0;
        }
        for (uint32_t i = 0; i < plan.sent; ++i) {
            std::unique_ptr<MessageItem> message;
            std::u16string number = pickNumber();
            FileTime time = RandomTime(random, end);
            const PropRow recipient[] = { {
                PropValue::Number(tags::RecipientType, RecipientTo),
                PropValue::Text(tags::AddressType, u"SMS"),
                PropValue::Text(tags::EmailAddress, number),
                PropValue::Text(tags::DisplayName, number),
            } };
            const PropValue values[] = {
                PropValue::Text(tags::MessageClass, u"IPM.SMStext"),
                PropValue::Text(tags::Subject, pickText(i)),
                PropValue::Number(tags::MessageFlags, msgflags::Read | msgflags::Submit | msgflags::FromMe),
                PropValue::Number(tags::MessageStatus, 0x60000),
                PropValue::Time(tags::MessageDeliveryTime, time),
                PropValue::Time(tags::DeliverTime, time),
                PropValue::Time(tags::CreationTime, time),
                PropValue::Time(tags::ReceiptTime, time),
            };
            if (sentItems->CreateMessage(message) < 0 || message->AddRecipients(recipient) < 0 || message->SetProps(values) < 0
                || message->SaveChanges() < 0)
                return false;
            ++made.sent;
        }
        for (uint32_t i = 0; i < plan.calls; ++i) {
            CallLogEntry entry;
            uint64_t kind = random.Below(3);
            // The draw is 0, 1 or 2 and is cast as it stands, so the values of CallDirection must
            // match that range.
            entry.direction = static_cast<CallDirection>(kind);
            entry.outgoing = entry.direction == CallDirection::Outgoing;
            // A missed call makes no draw here; of the others about 9 in 10 connect.
            entry.connected = entry.direction != CallDirection::Missed && random.Below(10) != 0;
            entry.roaming = random.Below(20) == 0;
            entry.number = pickNumber();
            entry.startTime = RandomTime(random, end);
            entry.endTime = FileTime { entry.startTime.ticks + static_cast<int64_t>(random.Below(600)) * FileTimeTicksPerSecond };
            if (!messagestore::AppendCallLogEntry(*session.State()->connection, entry))
                return false;
            ++made.calls;
        }
        return true;
    });
    // Filled after a failed batch as well, with the items made before the failure; the return
    // value tells whether the batch succeeded.
    if (counts)
        *counts = made;
    return result >= 0;
}

}
