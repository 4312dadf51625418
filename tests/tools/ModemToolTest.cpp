/*
 * Runs the modem command-line tool as a child process on a temporary program folder and checks its
 * output, its exit codes and what it leaves in the store, the registry count and the shared SMS
 * buffer. RunModem starts the tool and captures both streams; the fixture's Run and Listing build
 * on it, and Fields splits the tab-separated lines. Some tests also play the program's side in the
 * test process, by sending, calling or serving the channel, so they prove that both processes meet
 * in the same folder and under the same names.
 */
#include "support/MessagingFixtures.h"

#include "platform/ipc/InstanceChannel.h"
#include "platform/ipc/SharedMemory.h"
#include "platform/messaging/PhoneCalls.h"
#include "platform/messaging/SmsBufferExchange.h"
#include "platform/messaging/SmsLibrary.h"
#include "toolkit/Window.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. It is passed to posix_spawn so that the tool
// inherits the environment of the test.
extern char** environ;

namespace nimbrel {
namespace {

// An exitCode of -1 means there is no exit code: a pipe or the start failed, or a signal ended the
// tool.
struct ToolRun {
    int exitCode { -1 };
    std::string out;
    std::string err;

    // The newline at the end of the output adds no empty last line, while a blank line in the
    // middle is kept.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
};

// Runs tools/modem on a program folder, as another process.
ToolRun RunModem(const std::string& home, std::vector<std::string> arguments)
{
    std::string tool = test::BinaryDir() + "/tools/modem/modem";
    // Both inserts go to the front, so the order becomes tool, --home, folder, arguments. With an
    // empty home the option is left out and the tool sees just the arguments.
    if (!home.empty())
        arguments.insert(arguments.begin(), { "--home", home });
    arguments.insert(arguments.begin(), tool);
    // These pointers lead into the strings of "arguments", so that vector must not change until
    // the child is started. The list ends with a null pointer, as posix_spawn requires.
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // The child has no use for the read ends and would otherwise inherit them.
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    pid_t child = 0;
    int spawned = posix_spawn(&child, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write ends. As long as it held them, the pipes would not report
    // their end after the tool exits, and the loop below would sit out its timeout.
    close(out[1]);
    close(err[1]);
    ToolRun run;
    pollfd fds[2] = { { out[0], POLLIN, 0 }, { err[0], POLLIN, 0 } };
    std::string* targets[2] = { &run.out, &run.err };
    int open = spawned == 0 ? 2 : 0;
    // Both pipes are watched together. Reading one to its end first could block for good if the
    // tool filled the other and waited for room. The 20 seconds count anew for each wait, not for
    // the whole run.
    while (open > 0 && poll(fds, 2, 20000) > 0) {
        for (int i = 0; i < 2; ++i) {
            // POLLHUP counts as well, because a closed pipe without data may report that alone;
            // the read then returns 0 and the pipe is finished. A descriptor set to -1 is ignored
            // by poll.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[4096];
            ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                targets[i]->append(buffer, static_cast<size_t>(got));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    // Descriptors are still open here if the start failed or poll timed out or failed.
    for (auto& fd : fds) {
        if (fd.fd >= 0)
            close(fd.fd);
    }
    if (spawned != 0)
        return run;
    int status = 0;
    // Reaps the child, so no zombie stays behind, and waits for its exit if only its streams are
    // finished.
    waitpid(child, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Splits at tabs. An empty field between two tabs is kept, but one after a final tab is not:
// "a\t\tb" gives three fields, "a\t" gives one.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');)
        fields.push_back(field);
    return fields;
}

// Each Run is a new process, so what a later Listing shows has been through the store and not
// through the memory of the tool.
class ModemToolTest : public test::MessagingFixture {
protected:
    ToolRun Run(std::vector<std::string> arguments) { return RunModem(m_folder.Path(), std::move(arguments)); }
    // The fields of each line after the entry id.
    std::vector<std::string> Listing(const std::string& what, bool dropId = true)
    {
        // A failed listing is reported with EXPECT, since ASSERT cannot be used in a function that
        // returns a value.
        ToolRun run = Run({ "list", what });
        EXPECT_EQ(run.exitCode, 0) << run.err;
        std::vector<std::string> lines;
        for (const std::string& line : run.Lines())
            lines.push_back(dropId ? line.substr(line.find('\t') + 1) : line);
        return lines;
    }
};

TEST_F(ModemToolTest, ReceivedAndSentMessagesAreListedOldestFirstWithTheirTextsEscaped)
{
    // The newer message is stored first, so the listing can pass only by sorting on the time and
    // not on the order of arrival.
    ToolRun first = Run({ "sms", "+49 151 1234567", "Tab\there\nnext \\ line", "--at", "2026-05-01T10:00:00Z" });
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ToolRun second = Run({ "sms", "ACME", "Früh: Привет 😀", "--name", "Acme Corp", "--at", "2026-04-30T08:30:00Z" });
    ASSERT_EQ(second.exitCode, 0) << second.err;
    ToolRun sent = Run({ "sent", "+49 171 7654321", "On my way", "--name", "Anna", "--at", "2026-05-02T12:00:05Z" });
    ASSERT_EQ(sent.exitCode, 0) << sent.err;
    ToolRun nameless = Run({ "sent", "0170 1", "Hi", "--at", "2026-05-03T00:00:00Z" });
    ASSERT_EQ(nameless.exitCode, 0) << nameless.err;

    auto inbox = Run({ "list", "inbox" }).Lines();
    ASSERT_EQ(inbox.size(), 2u);
    EXPECT_EQ(Fields(inbox[0])[0] + "\n", second.out) << "the id printed on receipt lists the message";
    // Tab, newline and backslash come out as two characters each. Otherwise the text would break
    // the rule of one line per message and one tab between fields.
    EXPECT_EQ(Listing("inbox"), (std::vector<std::string> {
                                    "unread\t2026-04-30 08:30:00\tACME\tFrüh: Привет 😀",
                                    "unread\t2026-05-01 10:00:00\t+49 151 1234567\tTab\\there\\nnext \\\\ line",
                                }));
    EXPECT_EQ(Listing("sent"), (std::vector<std::string> {
                                   "read\t2026-05-02 12:00:05\t+49 171 7654321 (Anna)\tOn my way",
                                   "read\t2026-05-03 00:00:00\t0170 1\tHi",
                               }));
    EXPECT_TRUE(Listing("drafts").empty());
    EXPECT_TRUE(Listing("outbox").empty());
    EXPECT_TRUE(Listing("deleted").empty());
    // The count covers the two unread received messages; the two sent ones are listed as read and
    // add nothing.
    EXPECT_EQ(Run({ "state" }).out, "Count 2\nActive Call Count 0\n");
}

TEST_F(ModemToolTest, TerminalControlsInASenderOrTextAreListedEscaped)
{
    // The last literal is split before "1m" because a hex escape takes every hex digit that
    // follows, so the 1 would become part of it. The bytes C2 9B are the UTF-8 form of the single
    // control character U+009B and are listed as one \x9B.
    ASSERT_EQ(Run({ "sms", "+49\x1b[2J151", "hi \x1b]0;owned\x07 \xc2\x9b" "1m", "--at", "2026-05-01T10:00:00Z" }).exitCode, 0);
    ASSERT_EQ(Run({ "sent", "\x1b[31m0170", "bye\x1b[0m", "--name", "\x1b[5mAnna", "--at", "2026-05-01T10:00:01Z" }).exitCode, 0);
    const ToolRun inbox = Run({ "list", "inbox" });
    const ToolRun sent = Run({ "list", "sent" });
    for (const std::string& out : { inbox.out, sent.out }) {
        EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
        EXPECT_EQ(out.find("\xc2\x9b"), std::string::npos) << out;
    }
    EXPECT_EQ(Listing("inbox"), (std::vector<std::string> { "unread\t2026-05-01 10:00:00\t+49\\x1B[2J151\thi \\x1B]0;owned\\x07 \\x9B1m" }));
    EXPECT_EQ(Listing("sent"), (std::vector<std::string> { "read\t2026-05-01 10:00:01\t\\x1B[31m0170 (\\x1B[5mAnna)\tbye\\x1B[0m" }));
}

// Follows the unread count through the steps: two new messages, one marked read gives 1, marked
// unread again gives 2, and deleting it gives 1. A second delete of the same id finds nothing and
// exits with 1.
TEST_F(ModemToolTest, MarkAndDeleteReachTheStoreAndTheCount)
{
    std::string id = Run({ "sms", "1", "a" }).out;
    ASSERT_FALSE(id.empty());
    // Takes off the newline that follows the printed id, so it can be used as an argument.
    id.pop_back();
    Run({ "sms", "2", "b" });
    EXPECT_EQ(Run({ "mark", id, "read" }).exitCode, 0);
    EXPECT_EQ(Fields(Listing("inbox")[0])[0], "read");
    EXPECT_EQ(RegistryCount(), 1u);
    EXPECT_EQ(Run({ "mark", id, "unread" }).exitCode, 0);
    EXPECT_EQ(RegistryCount(), 2u);
    EXPECT_EQ(Run({ "delete", id }).exitCode, 0);
    EXPECT_EQ(Listing("inbox").size(), 1u);
    EXPECT_EQ(RegistryCount(), 1u);
    ToolRun again = Run({ "delete", id });
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find("no message"), std::string::npos) << again.err;
}

// The older call is entered first, and the order is the reverse of the message listings. A missed
// call does not raise the message count.
TEST_F(ModemToolTest, CallsAreLoggedNewestFirst)
{
    ASSERT_EQ(Run({ "call", "0151 1", "--missed", "--roaming", "--at", "2026-05-01T09:00:00Z" }).exitCode, 0);
    ASSERT_EQ(Run({ "call", "+49 151 2", "--at", "2026-05-01T11:00:00Z" }).exitCode, 0);
    EXPECT_EQ(Listing("calls", false), (std::vector<std::string> {
                                           "2026-05-01 11:00:00\tincoming\tconnected\t-\t+49 151 2",
                                           "2026-05-01 09:00:00\tmissed\t-\troaming\t0151 1",
                                       }));
    EXPECT_EQ(Run({ "state" }).out, "Count 0\nActive Call Count 0\n");
}

TEST_F(ModemToolTest, HooksSetByTheToolReachTheProgramsSendsAndTheRecordsComeBack)
{
    ASSERT_TRUE(Logon());
    // Sends as the program would: open, send, close. The text is passed as UTF-16 bytes with the
    // low byte first, and a leading plus makes the number international.
    auto send = [](std::u16string number, std::u16string text, bool report) {
        SmsHandle handle = 0;
        HResult opened = SmsOpen(TextSmsProtocol, smsmode::Send, &handle);
        if (opened < 0)
            return opened;
        std::vector<uint8_t> bytes;
        for (char16_t c : text) {
            bytes.push_back(static_cast<uint8_t>(c));
            bytes.push_back(static_cast<uint8_t>(c >> 8));
        }
        TextProviderData data;
        data.messageOptions = report ? smsprovider::StatusReport : 0;
        SmsAddress address { number[0] == u'+' ? SmsAddressType::International : SmsAddressType::Unknown, number };
        HResult result = SmsSendMessage(handle, address, bytes, data);
        SmsClose(handle);
        return result;
    };
    // The hook is used up by one send: the first call returns the given code and the second goes
    // through.
    ASSERT_EQ(Run({ "fail-next-send", "80004005" }).exitCode, 0);
    EXPECT_EQ(send(u"+49 151 1", u"first", true), results::CallFailed);
    EXPECT_EQ(send(u"+49 151 1", u"second", true), results::Ok);
    ASSERT_EQ(Run({ "service", "off" }).exitCode, 0);
    // A send refused while the service is off leaves no record, so the long message below is
    // number 3 and not 4.
    EXPECT_EQ(send(u"0151", u"third", false), results::ServiceNotActive);
    ASSERT_EQ(Run({ "service", "on" }).exitCode, 0);
    ASSERT_EQ(Run({ "send-delay", "50" }).exitCode, 0);
    // One character more than the 160 that fit a single SMS, so the record must show 2 parts.
    EXPECT_EQ(send(u"0151", std::u16string(161, u'x'), false), results::Ok);

    ASSERT_EQ(Run({ "report", "2" }).exitCode, 0);
    EXPECT_EQ(Run({ "report", "1" }).exitCode, 1) << "the failed send has no report";
    EXPECT_EQ(Run({ "report", "3" }).exitCode, 1) << "it asked for none";
    EXPECT_EQ(Run({ "report", "4" }).exitCode, 1) << "no such send";
    std::vector<std::string> sends;
    for (const std::string& line : Listing("sends", false))
        sends.push_back(line.substr(line.find('\t') + 1));
    // After the dropped first field come number, address type, parts, report wish, result code,
    // delivery and text. Only the second send shows "delivered", since "report 2" was the one
    // report that was accepted.
    EXPECT_EQ(sends, (std::vector<std::string> {
                         "+49 151 1\tinternational\t1\treport\t80004005\t-\tfirst",
                         "+49 151 1\tinternational\t1\treport\t00000000\tdelivered\tsecond",
                         "0151\tunknown\t2\t-\t00000000\t-\t" + std::string(161, 'x'),
                     }));

    PhoneMakeCallInfo call;
    call.destination = u"0151 (2)";
    call.calledParty = u"Anna";
    // The short duration is meant for this one call. The simulated call is ended before the log is
    // read, and the duration is then set to 2000 for what follows.
    SetCallDurationForTests(10);
    ASSERT_EQ(PhoneMakeCall(call), results::Ok);
    EndSimulatedCalls();
    SetCallDurationForTests(2000);
    auto dialed = Listing("dialed", false);
    ASSERT_EQ(dialed.size(), 1u);
    EXPECT_EQ(dialed[0].substr(dialed[0].find('\t') + 1), "0151 (2)\tAnna\t1\t00000000");
    EXPECT_EQ(Fields(Listing("calls", false)[0])[1], "outgoing");
}

// Each case must print a "modem: " message on the error stream and nothing on the output, so a
// script reading the output never takes an error for data.
TEST_F(ModemToolTest, ErrorsPrintAClearMessageAndExitWithTwoForTheCommandLineAndOneForTheStore)
{
    std::string id = Run({ "sms", "1", "a" }).out;
    id.pop_back();
    std::string unknownId = id;
    // Changes just the last character, so the id keeps a valid form but names no message. That
    // makes it a store error with exit code 1, while "xyz" is refused as an argument with 2.
    unknownId[unknownId.size() - 1] = unknownId.back() == '0' ? '1' : '0';
    struct Case {
        std::vector<std::string> arguments;
        // 2: the command line does not fit the usage; 1: the store has no such thing.
        int exitCode;
    };
    const std::vector<Case> cases = {
        { { "bogus" }, 2 },
        { { "sms", "1" }, 2 },
        { { "sms", "", "text" }, 2 },
        { { "sms", std::string(256, '1'), "text" }, 2 },
        { { "sms", "1", "text", "--at", "2026-13-01T00:00:00Z" }, 2 },
        { { "sms", "1", "text", "--at", "yesterday" }, 2 },
        { { "sms", "1", "text", "--name" }, 2 },
        { { "sms", "1", "text", "--colour", "red" }, 2 },
        { { "call" }, 2 },
        { { "call", "1", "--at", "2026-05-01 10:00:00" }, 2 },
        { { "report", "0" }, 2 },
        { { "report", "x" }, 2 },
        { { "report", "9" }, 1 },
        { { "list" }, 2 },
        { { "list", "everything" }, 2 },
        { { "mark", id }, 2 },
        { { "mark", id, "maybe" }, 2 },
        { { "mark", "xyz", "read" }, 2 },
        { { "mark", unknownId, "read" }, 1 },
        { { "delete", "" }, 2 },
        { { "delete", std::string(1074, 'a') }, 2 },
        { { "state", "now" }, 2 },
        { { "fail-next-send", "1234" }, 2 },
        { { "fail-next-send", "zz" }, 2 },
        { { "fail-next-send" }, 2 },
        { { "service", "maybe" }, 2 },
        { { "send-delay", "-1" }, 2 },
        { { "send-delay", "600001" }, 2 },
        { { "generate", "--sms", "lots" }, 2 },
        { { "generate", "--numbers", "/no/such/file" }, 1 },
    };
    for (const auto& [arguments, exitCode] : cases) {
        ToolRun run = Run(arguments);
        // Names the failing case by its first two arguments, cut to 20 characters because some
        // cases pass very long ones.
        std::string shown = arguments.empty() ? "" : arguments[0] + (arguments.size() > 1 ? " " + arguments[1].substr(0, 20) : "");
        EXPECT_EQ(run.exitCode, exitCode) << shown;
        EXPECT_NE(run.err.find("modem: "), std::string::npos) << shown << ": " << run.err;
        EXPECT_TRUE(run.out.empty()) << shown;
    }
    EXPECT_EQ(RunModem("", {}).exitCode, 2) << "no command";
    ToolRun missing = RunModem(m_folder.Path() + "/nowhere", { "list", "inbox" });
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("messages.db"), std::string::npos) << missing.err;
    // The one message left is the one stored at the start of the test.
    EXPECT_EQ(Listing("inbox").size(), 1u) << "no failed command changed the store";
}

// The same seed and the same --at in two folders must give the same calls. Only calls are
// compared, as the message listings carry entry ids.
TEST_F(ModemToolTest, GenerateMakesTheSameTrafficFromTheSameSeed)
{
    const std::vector<std::string> plan = { "generate", "--sms", "60", "--sent", "10", "--calls", "7", "--senders", "5", "--unread", "50",
        "--seed", "3", "--at", "2026-05-01T10:00:00Z" };
    ToolRun run = Run(plan);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, 9), "inbox 60 ");
    auto inbox = Listing("inbox");
    EXPECT_EQ(inbox.size(), 60u);
    EXPECT_EQ(Listing("sent").size(), 10u);
    EXPECT_EQ(Listing("calls", false).size(), 7u);
    std::set<std::string> senders;
    for (const std::string& line : inbox)
        senders.insert(Fields(line)[2]);
    // At most five, because a random choice among five senders need not hit each of them.
    EXPECT_LE(senders.size(), 5u);

    test::TempFolder other;
    ASSERT_EQ(RunModem(other.Path(), plan).exitCode, 0);
    ToolRun otherList = RunModem(other.Path(), { "list", "calls" });
    EXPECT_EQ(otherList.out, Run({ "list", "calls" }).out) << "calls carry no entry id: the same traffic lists the same";

    test::TempFolder third;
    // The blank line and the carriage return test the reading of the file: neither may show up as
    // a sender or as part of one.
    third.Write("numbers.txt", "+49 151 1\n\n0170 2\r\n");
    ASSERT_EQ(RunModem(third.Path(), { "generate", "--sms", "20", "--sent", "0", "--calls", "0", "--numbers", third.Path() + "/numbers.txt" })
                  .exitCode,
        0);
    senders.clear();
    for (const std::string& line : RunModem(third.Path(), { "list", "inbox" }).Lines())
        senders.insert(Fields(line)[3]);
    EXPECT_EQ(senders, (std::set<std::string> { "+49 151 1", "0170 2" }));
}

// Checks the order inside the tool: the record is in the buffer and the program is told before the
// count goes up. The handler reads the count at the moment of the message and must still see 0;
// after the tool has ended it is 1.
TEST_F(ModemToolTest, AnSmsFromTheToolReachesTheRunningProgramBeforeTheCountRises)
{
    ASSERT_TRUE(Logon());
    using namespace messagingregistry;
    // Switches the interception on for this folder, before the tool runs.
    ASSERT_TRUE(RegistrySetDWORD(RulesRoot, RulesKey, InterceptionRule, 1));
    // The program's side: its buffer and channel under their real names for this folder.
    auto host = SmsBufferHost::Create(SmsBufferName);
    ASSERT_TRUE(host);
    SharedMemory* buffer = &host->Buffer();
    auto channel = InstanceChannel::TryBecomeServer(MainWindowInstanceName());
    ASSERT_TRUE(channel);
    std::mutex mutex;
    std::vector<SmsBufferRecord> taken;
    std::vector<std::optional<uint32_t>> counts;
    // Shares the vectors with the test body under the mutex. A request with another name is
    // answered with false and leaves no trace in the results.
    channel->SetHandler([&](const InstanceRequest& request) {
        std::lock_guard lock(mutex);
        if (request.messageName != NewSmsMessageName)
            return false;
        if (auto record = TakeSmsBufferRecord(*buffer))
            taken.push_back(*record);
        counts.push_back(RegistryCount());
        return true;
    });
    ToolRun run = Run({ "sms", "+49 151 1234567", "Are you there?" });
    // Ends the channel before the results are read. The handler refers to the mutex and vectors,
    // which are declared after the channel and would be destroyed before it.
    channel.reset();
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err;
    std::lock_guard lock(mutex);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(Fields(Listing("inbox", false)[0])[0], run.out.substr(0, run.out.size() - 1));
    EXPECT_EQ(taken[0].sender, u"+49 151 1234567");
    // One element also proves that the handler was called for just one message.
    EXPECT_EQ(counts, std::vector<std::optional<uint32_t>> { 0u });
    EXPECT_EQ(RegistryCount(), 1u);
}

// The buffer name is the same constant for both folders, so only the tool's own check of the
// folder can keep it from writing over this record.
TEST_F(ModemToolTest, AnSmsForAnotherProgramFolderLeavesThisFoldersWaitingRecordAlone)
{
    // This folder's program has not yet taken the record it was told of.
    auto buffer = SharedMemory::Create(SmsBufferName, SmsBufferSize);
    ASSERT_TRUE(buffer);
    const SmsBufferRecord waiting { { 1, 2, 3 }, u"+49 151 1" };
    ASSERT_TRUE(WriteSmsBufferRecord(buffer->Data(), SmsBufferSize, waiting));
    // Another folder with the interception registered but no program of its own running.
    test::TempFolder other;
    {
        RegistryStore registry(other.Path() + "/registry.db");
        using namespace messagingregistry;
        ASSERT_TRUE(registry.CreateKey(RulesRoot, RulesKey));
        ASSERT_TRUE(registry.SetValue(RulesRoot, RulesKey, InterceptionRule, RegistryValue { RegistryType::Number, 1, {} }));
    }
    ToolRun run = RunModem(other.Path(), { "sms", "+49 170 2", "elsewhere" });
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Entry id and sender must both be as they were written; the new SMS goes to the other
    // folder's store alone.
    EXPECT_EQ(ReadSmsBufferRecord(buffer->Data(), SmsBufferSize), waiting);
    EXPECT_EQ(RunModem(other.Path(), { "list", "inbox" }).Lines().size(), 1u) << "the other folder keeps its own SMS";
    SharedMemory::Remove(SmsBufferName);
}

// The tool's side takes the channel name from MainWindowInstanceName, the window has its own
// InstanceName. If the two differed, a notice sent under the first would miss a window listening
// under the second.
TEST(ModemInstanceName, TheInterceptionAddressesTheMainWindowsChannel)
{
    test::TempFolder folder;
    // The program folder is set before either name is asked for, so both are formed under the same
    // folder.
    test::ScopedProgramFolder home(folder.Path());
    class ContactWindow final : public Window {
    public:
        ContactWindow() : Window(u"contact") { }
        void BuildUi() override { }
    } window;
    EXPECT_EQ(MainWindowInstanceName(), window.InstanceName());
}

}
}
