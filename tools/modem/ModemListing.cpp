/*
 * Prints stored messages, calls, sends and dialled calls as tab-separated lines on standard
 * output, and converts times, entry ids and result codes for the other commands. RunList picks a
 * listing by its word; the listing reads its records from the messaging store, turns each column
 * into text and hands the row to PrintLine. A store that cannot be opened ends in Fail, while an
 * empty listing prints nothing and succeeds. The parsers return no value for malformed text and
 * leave the complaint to their caller.
 */
#include "ModemTool.h"

#include "core/TextRoutines.h"
#include "mapi/MAPIFolder.h"
#include "mapi/MAPIMessage.h"
#include "mapi/MAPIMsgStore.h"
#include "mapi/MAPISession.h"
#include "platform/files/TextEncoding.h"
#include "platform/messaging/CallLog.h"
#include "platform/messaging/MessageDatabase.h"
#include "platform/messaging/MessageSession.h"
#include "platform/messaging/ModemRecords.h"
#include "platform/storage/SqliteConnection.h"

#include <cstdio>

namespace nimbrel::modemtool {

namespace {

// Joins the fields as they are, so free text has to pass through EscapeField first: a raw tab or
// line break in a subject would shift the columns or split the row. No fields at all would still
// print an empty line.
void PrintLine(const std::vector<std::string>& fields)
{
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += '\t';
        line += fields[i];
    }
    line += '\n';
    // The length is passed along, so a zero byte inside a field would not cut the line short.
    std::fwrite(line.data(), 1, line.size(), stdout);
}

// Builds one column from all recipients, for example "123 (Ann), 456" when only the first has a
// display name. The text is escaped once, after joining; a message without recipients gives an
// empty column.
std::string Recipients(MAPIMessage& message)
{
    std::vector<MAPIRecipient> recipients;
    message.GetRecipients(recipients);
    std::u16string text;
    for (const MAPIRecipient& recipient : recipients) {
        if (!text.empty())
            text += u", ";
        text += recipient.address;
        if (!recipient.displayName.empty())
            text += u" (" + recipient.displayName + u")";
    }
    return EscapeField(text);
}

// The index is the folder's place as RunList numbers it. With fromMe set the fourth column names
// the recipients instead of the sender.
int ListFolder(int index, bool fromMe)
{
    std::unique_ptr<MessageSession> session;
    if (!MapiLogon(session))
        return Fail(storage::CannotOpenStore("the messaging store", messagestore::ProgramDatabasePath()));
    auto store = OpenMsgStoreByName(session.get(), u"SMS");
    auto folder = store ? store->OpenFolderByIndex(index) : nullptr;
    if (!folder)
        return Fail("list: the store \"SMS\" lacks that folder");
    std::vector<MAPIRow> rows;
    folder->GetContentsRows(rows);
    for (const MAPIRow& row : rows) {
        auto message = folder->OpenMessage(row);
        if (!message)
            continue; // deleted by someone else meanwhile
        FileTime time;
        std::string when = message->GetTime(time) ? FormatUtcTime(time) : "-";
        // A received message without a sender address falls back to its recipients, so the column
        // still shows what is known.
        std::string who = fromMe || row.senderAddress.empty() ? Recipients(*message) : EscapeField(row.senderAddress);
        // Bit 0 of the message flags is the read mark of MAPI. The entry id comes first, in the
        // form that `mark` and `delete` take.
        PrintLine({ HexBytes(row.entryId), row.messageFlags & 1 ? "read" : "unread", when, who, EscapeField(message->GetSubject()) });
    }
    return Success;
}

int ListCalls()
{
    auto calls = ReadCallLog(messagestore::ProgramDatabasePath());
    if (!calls)
        return Fail(storage::CannotOpenStore("the messaging store", messagestore::ProgramDatabasePath()));
    for (const CallLogEntry& call : *calls) {
        // Whatever is neither missed nor incoming is printed as outgoing, so a further direction
        // would need its own case here.
        const char* direction = call.direction == CallDirection::Missed ? "missed"
            : call.direction == CallDirection::Incoming                 ? "incoming"
                                                                        : "outgoing";
        PrintLine({ FormatUtcTime(call.startTime), direction, call.connected ? "connected" : "-", call.roaming ? "roaming" : "-",
            call.number ? EscapeField(*call.number) : "-" });
    }
    return Success;
}

int ListSends()
{
    auto sends = ReadSmsSends(messagestore::ProgramDatabasePath());
    if (!sends)
        return Fail(storage::CannotOpenStore("the messaging store", messagestore::ProgramDatabasePath()));
    for (const SmsSendRecord& send : *sends) {
        // Indexed by the numeric value of the delivery state, so the order must match the
        // enumeration: 0 prints "-", 2 prints "delivered". A new state needs a new entry here.
        static const char* const Deliveries[] = { "-", "pending", "delivered", "failed" };
        PrintLine({ FormatUtcTime(send.time), EscapeField(send.address),
            send.addressType == SmsAddressType::International ? "international" : "unknown", std::to_string(send.parts),
            send.statusReport ? "report" : "-", HexResult(send.result), Deliveries[static_cast<uint32_t>(send.delivery)],
            EscapeField(send.text) });
    }
    return Success;
}

int ListDialed()
{
    auto calls = ReadDialedCalls(messagestore::ProgramDatabasePath());
    if (!calls)
        return Fail(storage::CannotOpenStore("the messaging store", messagestore::ProgramDatabasePath()));
    for (const DialedCallRecord& call : *calls) {
        PrintLine({ FormatUtcTime(call.time), EscapeField(call.destination), call.calledParty ? EscapeField(*call.calledParty) : "-",
            std::to_string(call.flags), HexResult(call.result) });
    }
    return Success;
}

}

// Takes exactly one word. The indexes passed to ListFolder must stay in step with the store's
// folder order, and the flag is true for the folders that hold the user's own messages.
int RunList(const Arguments& arguments)
{
    if (arguments.size() != 1)
        return UsageFail("list: expected one of inbox, sent, outbox, drafts, deleted, calls, sends, dialed");
    std::string_view what = arguments[0];
    // The folders by their place among the store's standard folders.
    if (what == "deleted")
        return ListFolder(0, false);
    if (what == "drafts")
        return ListFolder(1, true);
    if (what == "inbox")
        return ListFolder(2, false);
    if (what == "outbox")
        return ListFolder(3, true);
    if (what == "sent")
        return ListFolder(4, true);
    if (what == "calls")
        return ListCalls();
    if (what == "sends")
        return ListSends();
    if (what == "dialed")
        return ListDialed();
    return UsageFail("list: expected one of inbox, sent, outbox, drafts, deleted, calls, sends, dialed, not " + std::string(what));
}

// The length is tested first, which keeps the fixed positions below inside the text. Ranges are
// not checked here: the conversion at the end gets the fields as read and its answer is returned.
std::optional<FileTime> ParseUtcTime(std::string_view text)
{
    // Exactly YYYY-MM-DDTHH:MM:SSZ.
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':' || text[19] != 'Z')
        return std::nullopt;
    // Reads a fixed run of digits, refusing signs and blanks: "2026" builds up as 2, 20, 202,
    // 2026. The longest field has four digits, so the value cannot overflow.
    auto field = [&](size_t offset, size_t length) -> std::optional<int> {
        int value = 0;
        for (size_t i = offset; i < offset + length; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return std::nullopt;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    auto year = field(0, 4), month = field(5, 2), day = field(8, 2), hour = field(11, 2), minute = field(14, 2), second = field(17, 2);
    if (!year || !month || !day || !hour || !minute || !second)
        return std::nullopt;
    return SystemTimeToFileTime(SystemTime { *year, *month, *day, *hour, *minute, *second, 0 });
}

// Writes a blank instead of "T" and no "Z", so the result has 19 characters and is not a form
// ParseUtcTime accepts. A time that cannot be split into fields prints as "-".
std::string FormatUtcTime(FileTime time)
{
    auto fields = FileTimeToSystemTime(time);
    if (!fields)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", fields->year, fields->month, fields->day, fields->hour,
        fields->minute, fields->second);
    return text;
}

std::string EscapeField(std::u16string_view text)
{
    return ToUtf8(EscapeControlCharacters(text));
}

// Two lower-case digits per byte, high half first, so 10 becomes "0a" and ParseHexBytes can read
// the result back.
std::string HexBytes(const std::vector<uint8_t>& bytes)
{
    static const char Digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t byte : bytes) {
        out += Digits[byte >> 4];
        out += Digits[byte & 0xF];
    }
    return out;
}

// Accepts both letter cases; "1F" gives 1 << 4 | 15 = 31. Empty text yields an empty list, not a
// failure, so a caller that needs bytes must test for that itself.
std::optional<std::vector<uint8_t>> ParseHexBytes(std::string_view text)
{
    if (text.size() % 2 != 0)
        return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < text.size(); i += 2) {
        int high = digit(text[i]);
        int low = digit(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(high << 4 | low));
    }
    return bytes;
}

// The cast to unsigned keeps the bit pattern of negative codes: -2147467259 prints as 80004005,
// and 0 as 00000000.
std::string HexResult(int32_t result)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08x", static_cast<uint32_t>(result));
    return text;
}

}
