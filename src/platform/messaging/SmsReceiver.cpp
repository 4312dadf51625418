#include "platform/messaging/SmsReceiver.h"

#include "platform/messaging/MessageFolder.h"
#include "platform/messaging/MessageItem.h"
#include "platform/messaging/MessageSession.h"
#include "platform/messaging/MessageStore.h"
#include "platform/messaging/MessageTable.h"
#include "platform/messaging/MessagingRegistry.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryStore.h"

namespace nimbrel {

bool IsSmsInterceptionRegistered()
{
    auto registry = ProgramRegistry();
    if (!registry || !registry->IsOpen())
        return false;
    using namespace messagingregistry;
    auto value = registry->GetValue(RulesRoot, RulesKey, InterceptionRule);
    return value && value->type == RegistryType::Number;
}

ReceiveOutcome ReceiveSms(const IncomingSms& sms, const AnnounceOptions& options)
{
    ReceiveOutcome outcome;
    if (sms.sender.empty() || sms.sender.size() > MaxSenderLength) {
        outcome.result = results::InvalidArgument;
        return outcome;
    }
    std::unique_ptr<MessageSession> session;
    outcome.result = MessageSession::Logon(session);
    if (outcome.result < 0)
        return outcome;
    // "Count" waits until the program has heard of the message, or it would count it twice.
    session->SetUnreadCountSync(false);
    std::unique_ptr<MessageFolder> inbox;
    std::unique_ptr<MessageItem> message;
    if (session->OpenSmsFolder(tags::InboxEntryId, inbox) < 0 || inbox->CreateMessage(message) < 0) {
        outcome.result = results::NotFound;
        return outcome;
    }
    const PropValue values[] = {
        PropValue::Text(tags::MessageClass, u"IPM.SMStext"),
        PropValue::Text(tags::Subject, sms.text),
        PropValue::Text(tags::SenderEmailAddress, sms.sender),
        PropValue::Text(tags::SenderName, sms.senderName.value_or(sms.sender)),
        PropValue::Number(tags::MessageFlags, 0),
        PropValue::Time(tags::CreationTime, sms.sentTime),
        PropValue::Time(tags::MessageDeliveryTime, sms.arrivalTime),
    };
    outcome.result = message->SetProps(values);
    if (outcome.result >= 0)
        outcome.result = message->SaveChanges();
    if (outcome.result < 0)
        return outcome;
    PropRow id;
    const PropTag entryId[] = { tags::EntryId };
    if (message->GetProps(entryId, id) == results::Ok)
        outcome.entryId = id[0].bytes;
    if (IsSmsInterceptionRegistered()) {
        const SmsBufferRecord record { outcome.entryId, sms.sender };
        outcome.announced = AnnounceNewSms(record, options);
        // Queued before "Count" rises, so the program finds it when it hears of the change.
        // Also when no program was found: one that runs where this process does not look
        // (started with another runtime folder) still hears of it; one that starts later
        // drops the queue, as its own first count takes in every stored SMS.
        if (outcome.announced != AnnounceResult::Handled)
            outcome.queued = QueueUntakenSms(record);
    }
    session->SyncUnreadCount();
    return outcome;
}

}
