#include "platform/WindowTestSupport.h"
#include "platform/contacts/ContactStore.h"
#include "support/PictureFixtures.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace nimbrel {
namespace {

struct ToolRun {
    int exitCode { -1 };
    std::string output;
    std::string errors;
};

// Runs the contacts tool on a program folder, its output captured.
ToolRun RunContacts(const test::TempFolder& home, std::vector<std::string> arguments)
{
    std::string tool = std::string(NIMBREL_BINARY_DIR) + "/tools/contacts/contacts";
    arguments.insert(arguments.begin(), { tool, "--home", home.Path() });
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::string out = home.Path() + "/.out", err = home.Path() + "/.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ToolRun run;
    pid_t child = 0;
    int spawned = posix_spawn(&child, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    waitpid(child, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = home.Read(".out");
    run.errors = home.Read(".err");
    return run;
}

class ContactsToolTest : public ::testing::Test {
protected:
    ToolRun Run(std::vector<std::string> arguments) { return RunContacts(m_home, std::move(arguments)); }

    test::TempFolder m_home;
};

TEST_F(ContactsToolTest, ImportsAVCardFileThenListsFormatsMatchesAndCaches)
{
    m_home.Write("book.vcf",
        "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Zola;\xC3\x89mile;;;\r\nORG:L'Aurore\r\nTEL;TYPE=CELL:+33 6 12 34 56 78\r\n"
        "TEL;TYPE=HOME:01 23\r\nCATEGORIES:Writers\r\nNOTE:A long note that was fol\r\n ded\r\nEND:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen\r\nTEL;WORK:030 1234\r\n"
        "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Lee;Ann\r\nTEL;CELL:0171 5550123\r\nEND:VCARD\r\n");
    ToolRun imported = Run({ "import", m_home.Path() + "/book.vcf" });
    EXPECT_EQ(imported.exitCode, 0);
    EXPECT_EQ(imported.output, "imported 2\ncard 2 (line 11): no END:VCARD\n");

    ToolRun list = Run({ "list" });
    EXPECT_EQ(list.output, "1\tZola, \xC3\x89mile\tmobile:+33 6 12 34 56 78\thome1:01 23\n2\tLee, Ann\tmobile:0171 5550123\n");
    EXPECT_EQ(Run({ "format", "1", "%firstname %lastname (%company) %notes %phone" }).output,
        "\xC3\x89mile Zola (L'Aurore) %notes +33 6 12 34 56 78\n");
    EXPECT_EQ(Run({ "match", "+49 171 5550123" }).output, "2\n") << "the last eight digits tie";
    EXPECT_EQ(Run({ "match", "0123" }).output, "1\n2\n") << "a 4-digit query inside long numbers";
    EXPECT_EQ(Run({ "match", "abc" }).output, "");

    ToolRun row = Run({ "row", "1" });
    EXPECT_NE(row.output.find("sort key: ZOLA, \xC3\x89MILE\n"), std::string::npos) << row.output;
    EXPECT_NE(row.output.find("second line: +33 6 12 34 56 78 (L'Aurore)\n"), std::string::npos);
    EXPECT_NE(row.output.find("phone: home1:01 23\nphone: mobile:+33 6 12 34 56 78\n"), std::string::npos);

    EXPECT_EQ(Run({ "cache" }).output, "cached 2\n");
    std::string cache = m_home.Read("contact.cache.txt");
    EXPECT_TRUE(cache.starts_with("v0.15\r\r\n#2\r\r\n")) << "Lee sorts before Zola";
    ToolRun read = Run({ "cache-read" });
    EXPECT_EQ(read.exitCode, 0);
    EXPECT_NE(read.output.find("first line: Lee, Ann\n"), std::string::npos);
    EXPECT_NE(read.output.find("first line: Zola, \xC3\x89mile\n"), std::string::npos);
}

TEST_F(ContactsToolTest, ErrorsExplainThemselvesAndWriteNothing)
{
    ASSERT_EQ(Run({ "add", "firstname=Ann", "mobilephone=555" }).output, "1\n");
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const std::vector<Case> cases = {
        { { "add", "firstname=Bob", "shoesize=42" }, "contacts: unknown field 'shoesize'\n" },
        { { "add", "firstname=Bob", "birthday=someday" }, "contacts: 'someday' is no date for birthday (YYYY-MM-DD or M/D/YYYY)\n" },
        { { "set", "1", "lastname=Lee", "favorite=yes" }, "contacts: favorite is 1 or 0\n" },
        { { "set", "7", "lastname=Lee" }, "contacts: no contact with the id '7'\n" },
        { { "set", "4294967295", "lastname=Lee" }, "contacts: no contact with the id '4294967295'\n" },
        { { "delete", "x1" }, "contacts: no contact with the id 'x1'\n" },
        { { "format", "0", "%fileas" }, "contacts: no contact with the id '0'\n" },
        { { "import", m_home.Path() + "/missing.vcf" }, "contacts: cannot read '" + m_home.Path() + "/missing.vcf' (or it is larger than 64 MiB)\n" },
        { { "generate", "ten" }, "contacts: generate N [--seed S], N up to 1000000\n" },
    };
    for (const Case& c : cases) {
        ToolRun run = Run(c.arguments);
        EXPECT_EQ(run.exitCode, 1) << c.arguments[0];
        EXPECT_EQ(run.errors, c.message);
    }
    EXPECT_EQ(Run({ "list" }).output, "1\tAnn\tmobile:555\n") << "nothing half-written";
    EXPECT_EQ(Run({ "frobnicate" }).exitCode, 1);
    EXPECT_EQ(Run({}).exitCode, 1);
    ASSERT_EQ(Run({ "set", "1", "lastname=Lee", "mobilephone=" }).exitCode, 0);
    EXPECT_EQ(Run({ "list" }).output, "1\tLee, Ann\n");
    ASSERT_EQ(Run({ "delete", "1" }).exitCode, 0);
    EXPECT_EQ(Run({ "list" }).output, "");
}

TEST_F(ContactsToolTest, CardFieldsAreSetAndReadBackOneLineEach)
{
    ASSERT_EQ(Run({ "add", "firstname=Ann", "notes=one\r\ntwo \\ three", "favorite=1", "birthday=1990-02-28" }).output, "1\n");
    EXPECT_EQ(Run({ "get", "1", "notes", "favorite", "birthday", "anniversary", "picture" }).output,
        "notes=one\\r\\ntwo \\\\ three\nfavorite=1\nbirthday=1990-02-28\nanniversary=\npicture=none\n");

    m_home.Write("face.jpg", test::MakeJpeg(32, 24, test::GradientPixels(32, 24, false)));
    m_home.Write("text.jpg", "not a picture");
    std::string big = test::MakeJpeg(16, 16, test::GradientPixels(16, 16, false));
    big.resize((8u << 20) + 1, '\0');
    m_home.Write("big.jpg", big);
    ASSERT_EQ(mkfifo((m_home.Path() + "/pipe.jpg").c_str(), 0600), 0);
    ASSERT_EQ(Run({ "set", "1", "picture=" + m_home.Path() + "/face.jpg", "favorite=0" }).exitCode, 0);
    const std::string stored = "picture=" + std::to_string(m_home.Read("face.jpg").size()) + " 32x24\n";
    EXPECT_EQ(Run({ "get", "1", "picture", "favorite" }).output, stored + "favorite=0\n");
    // Refused files keep the stored picture; a pipe is never waited on.
    for (const char* refused : { "text.jpg", "big.jpg", "pipe.jpg", "missing.jpg" }) {
        const ToolRun run = Run({ "set", "1", "picture=" + m_home.Path() + "/" + refused });
        EXPECT_EQ(run.exitCode, 1) << refused;
        EXPECT_FALSE(run.errors.empty()) << refused;
        EXPECT_EQ(Run({ "get", "1", "picture" }).output, stored) << refused;
    }
    ASSERT_EQ(Run({ "set", "1", "picture=" }).exitCode, 0);
    EXPECT_EQ(Run({ "get", "1", "picture" }).output, "picture=none\n");
    EXPECT_EQ(Run({ "get", "2", "notes" }).exitCode, 1);
    EXPECT_EQ(Run({ "get", "1", "shoesize" }).exitCode, 1);
}

TEST_F(ContactsToolTest, TerminalControlsInAContactAreListedEscaped)
{
    ASSERT_EQ(Run({ "add", "firstname=Ann\x1b[2J", "lastname=Lee\x07", "mobilephone=555\x1b]0;x\x07" }).output, "1\n");
    const std::string list = Run({ "list" }).output;
    EXPECT_EQ(list, "1\tLee\\x07, Ann\\x1b[2J\tmobile:555\\x1b]0;x\\x07\n");
    const std::string row = Run({ "row", "1" }).output;
    EXPECT_EQ(row.find('\x1b'), std::string::npos) << row;
    EXPECT_EQ(row.find('\x07'), std::string::npos) << row;
}

TEST_F(ContactsToolTest, GeneratedContactsAreTheSameForTheSameSeed)
{
    test::TempFolder other;
    ASSERT_EQ(Run({ "generate", "60", "--seed", "7" }).output, "generated 60\n");
    ASSERT_EQ(RunContacts(other, { "generate", "60", "--seed", "7" }).exitCode, 0);
    std::string list = Run({ "list" }).output;
    EXPECT_EQ(list, RunContacts(other, { "list" }).output);
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 60);
    bool nonAscii = std::any_of(list.begin(), list.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    EXPECT_TRUE(nonAscii);
}

class ContactsToolNotificationTest : public testing::HeadlessTest {
protected:
    test::TempFolder m_home;
};

TEST_F(ContactsToolNotificationTest, TheToolsChangesReachTheProgramWithinHalfASecond)
{
    testing::Recorder recorder;
    WindowHandle window = testing::MakeWindow(recorder, { 0, 0, 100, 100 });
    testing::PumpUntilIdle();
    auto program = ContactStore::Open(m_home.Path() + "/contacts.db");
    ASSERT_TRUE(program);
    program->SetNotificationWindow(window);
    program->SetFolderNotifications(NotifyLocalChanges | NotifyRemoteChanges);
    recorder.messages.clear();

    ToolRun added = RunContacts(m_home, { "add", "firstname=Ann", "mobilephone=555" });
    ASSERT_EQ(added.output, "1\n");
    auto start = std::chrono::steady_clock::now();
    while (recorder.Count(ContactItemCreatedRemotelyMessage) == 0 && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(500)) {
        testing::PumpUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const Message* created = recorder.Last(ContactItemCreatedRemotelyMessage);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->wParam, 1u);
    EXPECT_EQ(recorder.Count(ContactItemCreatedMessage), 0u) << "not a change of this process";
    program->StopWatching();
}

}
}
