/*
 * Carries out one command of the modem tool: Run looks the first argument up in a table and hands
 * the rest to its handler, whose return value is the exit code. A handler checks its arguments
 * before it opens the messaging store or the registry, so a usage error changes nothing there.
 * UsageFail reports wrong arguments and Fail reports work that could not be done, both on standard
 * error, which leaves standard output to the results. Handlers with options share Parse and the
 * small argument converters, which fill an error text that the handler prefixes with its command
 * name.
 */
#include "ModemTool.h"

#include "mapi/MAPIFolder.h"
#include "mapi/MAPIMessage.h"
#include "mapi/MAPIMsgStore.h"
#include "mapi/MAPISession.h"
#include "platform/files/FileSystem.h"
#include "platform/files/TextEncoding.h"
#include "platform/messaging/MessageFolder.h"
#include "platform/messaging/MessageItem.h"
#include "platform/messaging/MessageSession.h"
#include "platform/messaging/MessageStore.h"
#include "platform/messaging/MessageTable.h"
#include "platform/messaging/MessagingRegistry.h"
#include "platform/messaging/ModemRecords.h"
#include "platform/messaging/PhoneCalls.h"
#include "platform/messaging/SmsReceiver.h"
#include "platform/messaging/TrafficGenerator.h"
#include "platform/messaging/MessageDatabase.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryStore.h"
#include "platform/storage/SqliteConnection.h"

#include <charconv>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

namespace nimbrel::modemtool {

namespace {

constexpr const char* Usage =
    "usage: modem [--home FOLDER] COMMAND [ARGUMENTS]\n"
    "The program folder (where messages.db and registry.db live) is FOLDER,\n"
    "else NIMBREL_HOME, else the folder of this tool. Times are UTC, as\n"
    "2026-05-01T10:00:00Z. Entry ids are written in hexadecimal.\n"
    "\n"
    "  sms NUMBER TEXT [--name N] [--at TIME]     receives an SMS; prints its entry id\n"
    "  sent NUMBER TEXT [--name N] [--at TIME]    files a sent copy as the program does; prints its entry id\n"
    "  call NUMBER [--missed] [--roaming] [--at TIME]   an incoming (or missed) call\n"
    "  report N [--failed]                        the delivery report of the N-th send\n"
    "  list inbox|sent|outbox|drafts|deleted      messages, oldest first\n"
    "  list calls                                 the call log, newest first\n"
    "  list sends | list dialed                   what the program sent and dialled, oldest first\n"
    "  mark ID read|unread                        changes a message's read state\n"
    "  delete ID                                  deletes a message\n"
    "  state                                      the unread count and the active calls\n"
    "  fail-next-send CODE                        the next send fails with CODE (hexadecimal, 8xxxxxxx)\n"
    "  service off|on                             switches the SMS service off or on\n"
    "  send-delay MS                              every send takes MS milliseconds (0-600000)\n"
    "  generate [--sms N] [--sent N] [--calls N] [--senders N] [--unread PERCENT]\n"
    "           [--numbers FILE] [--seed S] [--at TIME]\n"
    "                                              adds made-up traffic of the year before TIME\n";

// The positional arguments and options of one command.
struct Parsed {
    // Views into the caller's arguments, here and in the two members below; they are valid only as
    // long as that text lives.
    std::vector<std::string_view> positional;
    // Keyed by the option with its dashes, such as "--at". A repeated option keeps its last value.
    std::map<std::string_view, std::string_view> values;
    std::set<std::string_view> flags;
};

// Options taking a value and plain flags; anything else beginning with "--" is refused.
std::optional<Parsed> Parse(const Arguments& arguments, std::initializer_list<std::string_view> valueOptions,
    std::initializer_list<std::string_view> flagOptions, size_t positionalCount, std::string& error)
{
    // Options may stand before, between or after the positional arguments. On failure the error
    // text is set and nothing is returned.
    Parsed parsed;
    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        // The first bare "--" ends the options and is itself dropped. After it everything is
        // positional, so `sms 123 -- --hi` sends the text "--hi"; a second "--" would be text as
        // well.
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument.size() > 2 && argument.substr(0, 2) == "--") {
            if (std::find(valueOptions.begin(), valueOptions.end(), argument) != valueOptions.end()) {
                if (i + 1 >= arguments.size()) {
                    error = std::string(argument) + " needs a value";
                    return std::nullopt;
                }
                // The next argument is taken as the value whatever it looks like, even if it
                // begins with "--", and the index skips it so that it is not read again as an
                // argument.
                parsed.values[argument] = arguments[++i];
            } else if (std::find(flagOptions.begin(), flagOptions.end(), argument) != flagOptions.end()) {
                parsed.flags.insert(argument);
            } else {
                error = "unknown option " + std::string(argument);
                return std::nullopt;
            }
        } else {
            parsed.positional.push_back(argument);
        }
    }
    // The count must match exactly. A text with unquoted blanks is caught here: `sms 123 hello
    // world` gives three positional arguments where two are expected.
    if (parsed.positional.size() != positionalCount) {
        error = "expected " + std::to_string(positionalCount) + " argument" + (positionalCount == 1 ? "" : "s");
        return std::nullopt;
    }
    return parsed;
}

// Accepts decimal digits only, and the whole text must be used up: "12x" stops at the "x" and is
// refused, as are a sign, an empty text, a value too large for 64 bits and one above the limit.
// The limit itself is allowed.
std::optional<uint64_t> ParseCount(std::string_view text, uint64_t limit)
{
    uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > limit)
        return std::nullopt;
    return value;
}

// The time option, or now.
std::optional<FileTime> TimeOption(const Parsed& parsed, std::string& error)
{
    // Without the option there is no failure and the error text stays untouched. With a malformed
    // time the result is empty and the error text is set.
    auto found = parsed.values.find("--at");
    if (found == parsed.values.end())
        return CurrentFileTime();
    auto time = ParseUtcTime(found->second);
    if (!time)
        error = "not a UTC time such as 2026-05-01T10:00:00Z: " + std::string(found->second);
    return time;
}

// Only the length is checked, in UTF-16 units after conversion. The characters need not be digits,
// so a sender made of letters passes too.
std::optional<std::u16string> NumberArgument(std::string_view text, std::string& error)
{
    std::u16string number = FromUtf8(text);
    if (number.empty() || number.size() > MaxSenderLength) {
        error = "a number must have 1 to " + std::to_string(MaxSenderLength) + " characters";
        return std::nullopt;
    }
    return number;
}

std::string RegistryProblem()
{
    return storage::CannotOpenStore("the registry", MapPath(ProgramFolder() + u"\\registry.db"));
}

std::string DatabaseProblem()
{
    return storage::CannotOpenStore("the messaging store", messagestore::ProgramDatabasePath());
}

// Stores an SMS as if it had just arrived and prints its entry id. Once the message is stored the
// command succeeds, even when the running program could not be told.
int ReceiveCommand(const Arguments& arguments)
{
    std::string error;
    auto parsed = Parse(arguments, { "--name", "--at" }, {}, 2, error);
    if (!parsed)
        return UsageFail("sms: " + error);
    // Both converters run before either result is tested and they share one error text, so if
    // number and time are both wrong the complaint is about the time.
    auto number = NumberArgument(parsed->positional[0], error);
    auto time = TimeOption(*parsed, error);
    if (!number || !time)
        return UsageFail("sms: " + error);
    IncomingSms sms;
    sms.sender = *number;
    sms.text = FromUtf8(parsed->positional[1]);
    if (auto name = parsed->values.find("--name"); name != parsed->values.end())
        sms.senderName = FromUtf8(name->second);
    // The given time is when the message was sent; its arrival is always the present moment, even
    // with an `--at` in the past.
    sms.sentTime = *time;
    sms.arrivalTime = CurrentFileTime();
    // Without its registry the program cannot be told, though the message is stored.
    if (!ProgramRegistry())
        std::fprintf(stderr, "modem: %s; the program is not told\n", RegistryProblem().c_str());
    ReceiveOutcome outcome = ReceiveSms(sms);
    // A failed logon is told apart before the general test for negative results, so that the
    // complaint names the store and not the message.
    if (outcome.result == results::LogonFailed)
        return Fail(DatabaseProblem());
    if (outcome.result < 0)
        return Fail("sms: the message could not be stored (" + HexResult(outcome.result) + ")");
    std::printf("%s\n", HexBytes(outcome.entryId).c_str());
    // What happens to the message next depends on whether it was queued; both warnings below end
    // with this phrase. They go to standard error, so a script reading the entry id sees nothing
    // else.
    const char* queued = outcome.queued ? "it waits for the program in the queue" : "the program counts it when it next reads the store";
    if (outcome.announced == AnnounceResult::TimedOut)
        std::fprintf(stderr, "modem: the running program did not take the message within 2 s; %s\n", queued);
    else if (outcome.announced == AnnounceResult::Failed)
        std::fprintf(stderr, "modem: the SMS buffer or its lock is taken by another user; %s\n", queued);
    return Success;
}

// Files a message in Sent Items without sending anything: it creates the message there, fills it,
// saves it and prints its entry id.
int SentCommand(const Arguments& arguments)
{
    std::string error;
    auto parsed = Parse(arguments, { "--name", "--at" }, {}, 2, error);
    if (!parsed)
        return UsageFail("sent: " + error);
    auto number = NumberArgument(parsed->positional[0], error);
    auto time = TimeOption(*parsed, error);
    if (!number || !time)
        return UsageFail("sent: " + error);
    std::unique_ptr<MessageSession> session;
    if (!MapiLogon(session))
        return Fail(DatabaseProblem());
    auto store = OpenMsgStoreByName(session.get(), u"SMS");
    // Each step runs only if the one before gave an object, so one test of the message covers a
    // lacking store, a lacking folder and a failed creation.
    auto folder = store ? store->OpenFolder(tags::SentMailEntryId) : nullptr;
    auto message = folder ? folder->CreateMessage() : nullptr;
    if (!message)
        return Fail("sent: the store \"SMS\" has no Sent Items");
    MAPIRecipient recipient;
    if (auto name = parsed->values.find("--name"); name != parsed->values.end())
        recipient.displayName = FromUtf8(name->second);
    recipient.address = *number;
    recipient.addressType = u"SMS";
    recipient.recipientType = RecipientTo;
    // The steps run from left to right and stop at the first failure. Saving has to stay last, so
    // that a message which could not be filled completely is not saved.
    if (!message->AddRecipients({ recipient }) || !message->SetSmsText(FromUtf8(parsed->positional[1])) || !message->SetSentFlags()
        || !message->SetTimes(*time) || !message->SaveChanges())
        return Fail("sent: the copy could not be stored");
    // The id is read only after the save has succeeded.
    std::printf("%s\n", HexBytes(message->GetEntryId().entryId).c_str());
    return Success;
}

// The two flags are independent, so a call can be both missed and roaming. A failure to record the
// call is reported as a problem with the store.
int CallCommand(const Arguments& arguments)
{
    std::string error;
    auto parsed = Parse(arguments, { "--at" }, { "--missed", "--roaming" }, 1, error);
    if (!parsed)
        return UsageFail("call: " + error);
    auto number = NumberArgument(parsed->positional[0], error);
    auto time = TimeOption(*parsed, error);
    if (!number || !time)
        return UsageFail("call: " + error);
    IncomingCall call;
    call.number = *number;
    call.missed = parsed->flags.contains("--missed");
    call.roaming = parsed->flags.contains("--roaming");
    call.start = *time;
    if (!SimulateIncomingCall(call))
        return Fail(DatabaseProblem());
    return Success;
}

// Sends are counted from 1, so 0 is refused here as a usage error, while a number past the last
// send is found out by the store and reported as a failure.
int ReportCommand(const Arguments& arguments)
{
    std::string error;
    auto parsed = Parse(arguments, {}, { "--failed" }, 1, error);
    if (!parsed)
        return UsageFail("report: " + error);
    auto position = ParseCount(parsed->positional[0], UINT32_MAX);
    if (!position || *position == 0)
        return UsageFail("report: N must be a send's number, 1 for the first");
    HResult result = ReportDelivery(messagestore::ProgramDatabasePath(), *position, parsed->flags.contains("--failed"));
    // The two known results get messages of their own before the general test, which puts any
    // other failure down to the store.
    if (result == results::NotFound)
        return Fail("report: there is no send number " + std::to_string(*position));
    if (result == results::InvalidArgument)
        return Fail("report: send " + std::to_string(*position) + " failed or asked for no delivery report");
    if (result < 0)
        return Fail(DatabaseProblem());
    return Success;
}

// Accepts 1 to 536 bytes, that is 2 to 1072 hexadecimal digits. The empty case needs its own test
// because ParseHexBytes turns empty text into an empty list.
std::optional<std::vector<uint8_t>> EntryIdArgument(std::string_view text, std::string& error)
{
    auto bytes = ParseHexBytes(text);
    if (!bytes || bytes->empty() || bytes->size() > 536)
        error = "not an entry id: " + std::string(text);
    return bytes && !bytes->empty() && bytes->size() <= 536 ? bytes : std::nullopt;
}

// Setting the state a message already has counts as success, since only the final state is
// compared.
int MarkCommand(const Arguments& arguments)
{
    std::string error;
    auto parsed = Parse(arguments, {}, {}, 2, error);
    if (!parsed)
        return UsageFail("mark: " + error);
    auto id = EntryIdArgument(parsed->positional[0], error);
    if (!id)
        return UsageFail("mark: " + error);
    std::string_view state = parsed->positional[1];
    if (state != "read" && state != "unread")
        return UsageFail("mark: the state is read or unread, not " + std::string(state));
    std::unique_ptr<MessageSession> session;
    if (!MapiLogon(session))
        return Fail(DatabaseProblem());
    // The message is looked up by its id alone; the other fields of the row keep their defaults.
    MAPIRow row;
    row.entryId = *id;
    auto message = OpenMessageByEntryId(session.get(), row);
    if (!message)
        return Fail("mark: no message has the entry id " + std::string(parsed->positional[0]));
    bool read = state == "read";
    message->SetRead(read);
    // Reading the state back is how a change that did not take is noticed, as SetRead's own
    // outcome is not looked at.
    if (message->IsRead() != read)
        return Fail("mark: the message has no flags to change");
    return Success;
}

// Deletion goes through the folder, but the user gives only the message's id. So the message is
// opened first to learn its parent folder, and then the stores are tried in turn until one can
// open that folder.
int DeleteCommand(const Arguments& arguments)
{
    std::string error;
    auto parsed = Parse(arguments, {}, {}, 1, error);
    if (!parsed)
        return UsageFail("delete: " + error);
    auto id = EntryIdArgument(parsed->positional[0], error);
    if (!id)
        return UsageFail("delete: " + error);
    std::unique_ptr<MessageSession> session;
    if (MessageSession::Logon(session) < 0)
        return Fail(DatabaseProblem());
    std::unique_ptr<MessageItem> message;
    PropRow parent;
    const PropTag parentTag[] = { tags::ParentEntryId };
    // Anything but a full success counts as failure here, warnings included, because the parent's
    // id is needed below.
    if (session->OpenEntry(*id, message) < 0 || message->GetProps(parentTag, parent) != results::Ok)
        return Fail("delete: no message has the entry id " + std::string(parsed->positional[0]));
    // The folder belongs to one of the stores; the one that opens it holds the message.
    std::unique_ptr<MessageTable> stores;
    if (session->GetMsgStoresTable(stores) < 0)
        return Fail(DatabaseProblem());
    std::vector<PropRow> rows;
    // Fetches one store at a time. The loop ends when a query fails or brings no row; reaching
    // that end means no store could open the folder.
    while (stores->QueryRows(1, rows) >= 0 && rows.size() == 1) {
        std::unique_ptr<MessageStore> store;
        std::unique_ptr<MessageFolder> folder;
        // A store that does not open, or does not know the folder, is passed over and the next one
        // is tried.
        if (session->OpenMsgStore(rows[0][0].bytes, store) < 0 || store->OpenEntry(parent[0].bytes, folder) < 0)
            continue;
        const std::vector<uint8_t> ids[] = { *id };
        // The first store that opens the folder decides the outcome: a failed deletion ends the
        // command and no further store is tried.
        if (folder->DeleteMessages(ids) < 0)
            return Fail("delete: the message could not be deleted");
        return Success;
    }
    return Fail("delete: the message's store cannot be opened");
}

int StateCommand(const Arguments& arguments)
{
    if (!arguments.empty())
        return UsageFail("state: takes no arguments");
    auto registry = ProgramRegistry();
    if (!registry || !registry->IsOpen())
        return Fail(RegistryProblem());
    using namespace messagingregistry;
    // A value that is absent or not of the number type reads as 0, so a fresh registry prints zero
    // counts and no error.
    auto number = [&](RegistryRoot root, std::u16string_view key, std::u16string_view name) {
        auto value = registry->GetValue(root, key, name);
        return value && value->type == RegistryType::Number ? value->number : 0;
    };
    std::printf("Count %u\n", number(UnreadRoot, UnreadKey, UnreadCount));
    std::printf("Active Call Count %u\n", number(PhoneRoot, PhoneKey, ActiveCallCount));
    return Success;
}

int FailNextSendCommand(const Arguments& arguments)
{
    if (arguments.size() != 1)
        return UsageFail("fail-next-send: expected one code");
    std::string_view text = arguments[0];
    // A leading "0x" is removed because from_chars does not accept it in base 16. A bare "0x" is
    // left alone and then refused, as parsing stops at the "x".
    if (text.size() > 2 && (text.substr(0, 2) == "0x" || text.substr(0, 2) == "0X"))
        text.remove_prefix(2);
    uint32_t code = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), code, 16);
    // The top bit must be set, which makes the code negative once cast to a signed result:
    // 80004005 passes, 7FFFFFFF does not. A code of more than 32 bits is refused as out of range.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || code < 0x80000000u)
        return UsageFail("fail-next-send: CODE must be a failure code in hexadecimal, 80000000 to FFFFFFFF");
    if (!SetFailNextSend(messagestore::ProgramDatabasePath(), static_cast<HResult>(code)))
        return Fail(DatabaseProblem());
    return Success;
}

// The word must match exactly, in lower case. After the check anything that is not "on" can only
// be "off".
int ServiceCommand(const Arguments& arguments)
{
    if (arguments.size() != 1 || (arguments[0] != "on" && arguments[0] != "off"))
        return UsageFail("service: expected on or off");
    if (!SetSmsServiceOn(messagestore::ProgramDatabasePath(), arguments[0] == "on"))
        return Fail(DatabaseProblem());
    return Success;
}

int SendDelayCommand(const Arguments& arguments)
{
    // A wrong number of arguments and a bad number both end as an empty value, so one message
    // serves both. Zero is allowed.
    auto delay = arguments.size() == 1 ? ParseCount(arguments[0], MaxSendDelayMs) : std::nullopt;
    if (!delay)
        return UsageFail("send-delay: MS must be a number of milliseconds from 0 to " + std::to_string(MaxSendDelayMs));
    if (!SetSendDelay(messagestore::ProgramDatabasePath(), static_cast<uint32_t>(*delay)))
        return Fail(DatabaseProblem());
    return Success;
}

// Builds a plan from the options and then has the traffic made in one call. Options that are not
// given leave the plan's defaults in place.
int GenerateCommand(const Arguments& arguments)
{
    std::string error;
    auto parsed = Parse(arguments, { "--sms", "--sent", "--calls", "--senders", "--unread", "--numbers", "--seed", "--at" }, {}, 0, error);
    if (!parsed)
        return UsageFail("generate: " + error);
    TrafficPlan plan;
    auto end = TimeOption(*parsed, error);
    if (!end)
        return UsageFail("generate: " + error);
    plan.end = *end;
    struct Limit {
        std::string_view option;
        uint32_t* target;
        uint64_t limit;
    };
    // Ties each option to the plan field it fills and to its largest value. The pointers refer to
    // the local plan, so the table must not outlive it.
    const Limit limits[] = {
        { "--sms", &plan.inbox, 1000000 }, { "--sent", &plan.sent, 1000000 }, { "--calls", &plan.calls, 1000000 },
        { "--senders", &plan.senders, 1000000 }, { "--unread", &plan.unreadPercent, 100 },
    };
    for (const Limit& limit : limits) {
        if (auto found = parsed->values.find(limit.option); found != parsed->values.end()) {
            auto value = ParseCount(found->second, limit.limit);
            if (!value)
                return UsageFail("generate: " + std::string(limit.option) + " takes a number up to " + std::to_string(limit.limit));
            *limit.target = static_cast<uint32_t>(*value);
        }
    }
    if (auto found = parsed->values.find("--seed"); found != parsed->values.end()) {
        // The seed may use the full 64-bit range, unlike the counts above, which end up in 32-bit
        // fields.
        auto seed = ParseCount(found->second, UINT64_MAX);
        if (!seed)
            return UsageFail("generate: --seed takes a number");
        plan.seed = *seed;
    }
    if (auto found = parsed->values.find("--numbers"); found != parsed->values.end()) {
        auto bytes = ReadWholeFile(FromLinuxPath(found->second), 16u << 20);
        if (!bytes)
            return Fail("generate: cannot read " + std::string(found->second));
        std::u16string text = FromEightBit(*bytes);
        size_t start = 0;
        // Takes the file line by line. With "123\r\n456" the first pass cuts "123\r" and trims it
        // to "123", and the second finds no further line break, takes "456" and leaves the loop.
        while (start <= text.size()) {
            // This position hides the time of the same name outside, which has already been copied
            // into the plan.
            size_t end = text.find(u'\n', start);
            std::u16string line = text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
            // Strips carriage returns and blanks from the end only; a leading blank stays part of
            // the number.
            while (!line.empty() && (line.back() == u'\r' || line.back() == u' '))
                line.pop_back();
            // Blank and overlong lines are skipped without a message. Only a file that leaves no
            // number at all is an error.
            if (!line.empty() && line.size() <= MaxSenderLength)
                plan.numbers.push_back(line);
            if (end == std::u16string::npos)
                break;
            start = end + 1;
        }
        if (plan.numbers.empty())
            return Fail("generate: " + std::string(found->second) + " holds no number");
        // With a list of numbers and no explicit sender count, there are as many senders as
        // numbers: a file of 40 usable lines gives 40.
        if (!parsed->values.contains("--senders"))
            plan.senders = static_cast<uint32_t>(plan.numbers.size());
    }
    std::unique_ptr<MessageSession> session;
    if (MessageSession::Logon(session) < 0)
        return Fail(DatabaseProblem());
    TrafficCounts counts;
    if (!GenerateTraffic(*session, plan, &counts))
        return Fail("generate: the traffic could not be stored");
    std::printf("inbox %u (unread %u), sent %u, calls %u\n", counts.inbox, counts.unread, counts.sent, counts.calls);
    return Success;
}

}

void PrintUsage(std::FILE* out)
{
    std::fputs(Usage, out);
}

// Adds the tool's name and the line end, so callers pass the bare text. It returns the exit code,
// which lets a handler report and leave in one statement.
int Fail(const std::string& text)
{
    std::fprintf(stderr, "modem: %s\n", text.c_str());
    return Failure;
}

int UsageFail(const std::string& text)
{
    Fail(text);
    return UsageError;
}

// The caller must pass at least one argument, because the first is read without a test.
int Run(const Arguments& arguments)
{
    // Built on the first call and kept afterwards. A new command needs an entry here and a line in
    // the usage text.
    static const std::map<std::string_view, std::function<int(const Arguments&)>> Commands = {
        { "sms", ReceiveCommand }, { "sent", SentCommand }, { "call", CallCommand }, { "report", ReportCommand },
        { "list", RunList }, { "mark", MarkCommand }, { "delete", DeleteCommand }, { "state", StateCommand },
        { "fail-next-send", FailNextSendCommand }, { "service", ServiceCommand }, { "send-delay", SendDelayCommand },
        { "generate", GenerateCommand },
    };
    auto found = Commands.find(arguments[0]);
    if (found == Commands.end()) {
        const int code = UsageFail("unknown command \"" + std::string(arguments[0]) + "\"");
        PrintUsage(stderr);
        return code;
    }
    // The handler gets a copy without the command word, so its own first argument has index 0.
    return found->second(Arguments(arguments.begin() + 1, arguments.end()));
}

}
