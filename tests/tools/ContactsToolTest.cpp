/*
 * Runs the built contacts tool as a child process on a temporary program folder and checks its
 * exit codes and printed text. RunContacts starts the tool, waits for it and reads back what it
 * wrote. Runs share nothing but that folder, so within a test the order of commands decides the
 * contact ids and what later commands see. The notification tests also open the folder's database
 * in the test process and wait for the tool's writes to arrive as window messages.
 */
#include "platform/WindowTestSupport.h"
#include "platform/contacts/ContactStore.h"
#include "support/PictureFixtures.h"
#include "support/TempFolder.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

// POSIX leaves this declaration to the program. It is passed on so that the tool runs in the
// test's own environment.
extern char** environ;

namespace nimbrel {
namespace {

struct ToolRun {
    // Stays -1 when the tool could not be started, and is -1 too when a signal ended it, so
    // neither can pass for a real exit code.
    int exitCode { -1 };
    std::string output;
    std::string errors;
};

// Runs the contacts tool on a program folder, its output captured.
ToolRun RunContacts(const test::TempFolder& home, std::vector<std::string> arguments)
{
    std::string tool = test::BinaryDir() + "/tools/contacts/contacts";
    // The tool's path becomes argv[0] and the folder comes before the command: { "list" } turns
    // into contacts --home FOLDER list.
    arguments.insert(arguments.begin(), { tool, "--home", home.Path() });
    std::vector<char*> argv;
    // These pointers lead into the strings of arguments, so that vector must not change until the
    // tool has been spawned.
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    // The argument array must end in a null pointer.
    argv.push_back(nullptr);
    // Files rather than pipes: the tool can write any amount while this process sits in waitpid,
    // where a full pipe would block both. Each run truncates them, so no text is left over from
    // the run before.
    std::string out = home.Path() + "/.out", err = home.Path() + "/.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ToolRun run;
    pid_t child = 0;
    int spawned = posix_spawn(&child, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns an error number instead of setting errno. On failure there is no child
    // to wait for.
    if (spawned != 0)
        return run;
    int status = 0;
    waitpid(child, &status, 0);
    // A process ended by a signal has no exit status to read.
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
    EXPECT_EQ(imported.exitCode, 2) << "some imported, some skipped";
    EXPECT_EQ(imported.output, "card 2 (line 11, \"M\xC3\xBCller, J\xC3\xBCrgen\") skipped: no END:VCARD\n2 imported, 1 skipped\n");

    ToolRun list = Run({ "list" });
    // The skipped card uses up no id: Lee, third in the file, is contact 2.
    EXPECT_EQ(list.output, "1\tZola, \xC3\x89mile\tmobile:+33 6 12 34 56 78\thome1:01 23\n2\tLee, Ann\tmobile:0171 5550123\n");
    // A name the formatter does not know is copied as it stands, so %notes stays in the output
    // although the card has a note.
    EXPECT_EQ(Run({ "format", "1", "%firstname %lastname (%company) %notes %phone" }).output,
        "\xC3\x89mile Zola (L'Aurore) %notes +33 6 12 34 56 78\n");
    // The stored 01715550123 and the wanted 491715550123 differ at the front, but both end in
    // 15550123.
    EXPECT_EQ(Run({ "match", "+49 171 5550123" }).output, "2\n") << "the last eight digits tie";
    EXPECT_EQ(Run({ "match", "0123" }).output, "1\n") << "Zola's home number is 01 23 exactly: it wins over Lee's that contains it";
    // Text without a digit matches nobody, rather than everybody.
    EXPECT_EQ(Run({ "match", "abc" }).output, "");

    ToolRun row = Run({ "row", "1" });
    EXPECT_NE(row.output.find("sort key: ZOLA, \xC3\x89MILE\n"), std::string::npos) << row.output;
    EXPECT_NE(row.output.find("second line: +33 6 12 34 56 78 (L'Aurore)\n"), std::string::npos);
    EXPECT_NE(row.output.find("phone: home1:01 23\nphone: mobile:+33 6 12 34 56 78\n"), std::string::npos);

    // Writes the file that cache-read, a process of its own, loads below, so it has to run first.
    EXPECT_EQ(Run({ "cache" }).output, "cached 2\n");
    std::string cache = m_home.Read("contact.cache.txt");
    EXPECT_TRUE(cache.starts_with("v0.15\r\r\n#2\r\r\n")) << "Lee sorts before Zola";
    ToolRun read = Run({ "cache-read" });
    EXPECT_EQ(read.exitCode, 0);
    // These two searches only show that both contacts were read back; their order is checked by
    // the start of the file above.
    EXPECT_NE(read.output.find("first line: Lee, Ann\n"), std::string::npos);
    EXPECT_NE(read.output.find("first line: Zola, \xC3\x89mile\n"), std::string::npos);
}

TEST_F(ContactsToolTest, MatchNamesWhoHoldsTheNumberExactlyElseEveryoneItsLastDigitsTieTo)
{
    // Both numbers end in 12345678, so only a comparison of the whole number tells them apart.
    // 0171 12345678 equals neither of them in full, so it falls back to the last digits and names
    // both contacts.
    ASSERT_EQ(Run({ "add", "firstname=Alice", "mobilephone=+1 555 12345678" }).output, "1\n");
    ASSERT_EQ(Run({ "add", "firstname=Bob", "mobilephone=+49 171 12345678" }).output, "2\n");
    const std::vector<std::pair<std::string, std::string>> cases = {
        { "+4917112345678", "2\n" },
        { "+1 (555) 1234-5678", "1\n" },
        { "0171 12345678", "1\n2\n" },
        { "999", "" },
    };
    for (const auto& [number, owners] : cases)
        EXPECT_EQ(Run({ "match", number }).output, owners) << number;
}

// A picture the program decodes, padded after its end to `size` bytes.
std::string PhotoOfSize(size_t size)
{
    std::string jpeg = test::MakeJpeg(64, 48, test::GradientPixels(64, 48, false));
    // The zeros follow the JPEG's end marker, where a decoder has already stopped, so the picture
    // still reads as 64x48. The size must not be below that of the JPEG itself, or the resize
    // would cut it.
    jpeg.resize(size, '\0');
    return jpeg;
}

// Base64 folded as phones export a photo: 74 characters a line, continuations led by a blank.
std::string FoldedBase64(std::string_view bytes)
{
    static const char* const Digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Converted to uint8_t first, because a plain char may be signed and a byte from 0x80 up
        // would then fill the higher bits with ones.
        uint32_t group = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            group |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            group |= static_cast<uint8_t>(bytes[i + 2]);
        // The first two digits are present in every group; digit k after that needs byte k - 1 of
        // the group, and '=' stands in when the input has ended. A lone 'x' (0x78) gives the
        // values 30 and 0, so "eA==".
        for (int k = 0; k < 4; ++k)
            text += k <= 1 || i + k - 1 < bytes.size() ? Digits[(group >> (18 - 6 * k)) & 63] : '=';
    }
    std::string folded;
    // The line break and blank go before every piece but the first. The blank only marks the
    // continuation and is no part of the data. The last piece may be shorter, as substr stops at
    // the end of the text.
    for (size_t at = 0; at < text.size(); at += 74)
        folded += (at ? "\r\n " : "") + text.substr(at, 74);
    return folded;
}

TEST_F(ContactsToolTest, ImportSaysWhatWasImportedAndSkippedAndExitsByIt)
{
    // Left open on purpose: a case adds a PHOTO or NOTE line and the END:VCARD, or uses it as it
    // is for a card that breaks off. The other card, ann, is complete.
    const std::string pia = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Pic;Pia;;;\r\nTEL;TYPE=CELL:+1 555 0199\r\n";
    const std::string ann = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Lee;Ann\r\nTEL;CELL:555\r\nEND:VCARD\r\n";
    struct Case {
        const char* what;
        std::string file;
        // A literal is split where a digit follows a hex escape, as between \x9B and 31m, because
        // C++ would otherwise read the digits as part of the escape.
        std::string contents;
        // 0 when every card was stored, even if a field was left out or cut; 2 when some were
        // stored and some skipped; 1 when none was stored.
        int exitCode;
        std::string output;
        // A command run after the import, and what it prints.
        std::vector<std::string> then;
        std::string thenOutput;
    };
    const std::vector<Case> cases = {
        { "every card imported", "book.vcf", ann + ann, 0, "2 imported, 0 skipped\n", { "list" }, "1\tLee, Ann\tmobile:555\n2\tLee, Ann\tmobile:555\n" },
        { "some cards skipped", "book.vcf", ann + "BEGIN:VCARD\r\nVERSION:3.0\r\nX-CUSTOM:1\r\nEND:VCARD\r\n" + pia, 2,
            "card 2 (line 6) skipped: no name, company, number or address\ncard 3 (line 10, \"Pic, Pia\") skipped: no END:VCARD\n"
            "1 imported, 2 skipped\n",
            {}, {} },
        { "an empty file", "empty.vcf", "", 1, "line 1: the file is empty\n0 imported, 0 skipped\n", { "list" }, "" },
        { "no card in the file", "notes.vcf", "just some text\n", 1, "line 1: no BEGIN:VCARD\n0 imported, 0 skipped\n", {}, {} },
        { "every card skipped", "book.vcf", "BEGIN:VCARD\r\nVERSION:5.0\r\nN:Fut;Fay\r\nEND:VCARD\r\n", 1,
            "card 1 (line 1, \"Fut, Fay\") skipped: unsupported version 5.0\n0 imported, 1 skipped\n", {}, {} },
        { "a folded 800 KiB photo", "photo.vcf", pia + "PHOTO;ENCODING=b;TYPE=JPEG:" + FoldedBase64(PhotoOfSize(800 * 1024)) + "\r\nEND:VCARD\r\n", 0,
            "1 imported, 0 skipped\n", { "get", "1", "firstname", "mobilephone", "picture" },
            "firstname=Pia\nmobilephone=+1 555 0199\npicture=819200 64x48\n" },
        { "a photo over 8 MiB", "photo.vcf", pia + "PHOTO;ENCODING=b;TYPE=JPEG:" + FoldedBase64(PhotoOfSize((8u << 20) + 3)) + "\r\nEND:VCARD\r\n", 0,
            "card 1 (line 1, \"Pic, Pia\"): PHOTO left out: larger than 8 MiB, the most the store holds\n1 imported, 0 skipped\n",
            { "get", "1", "mobilephone", "picture" }, "mobilephone=+1 555 0199\npicture=none\n" },
        { "a photo that is no picture", "photo.vcf", pia + "PHOTO;ENCODING=b;TYPE=JPEG:" + FoldedBase64(std::string(5000, 'x')) + "\r\nEND:VCARD\r\n", 0,
            "card 1 (line 1, \"Pic, Pia\"): PHOTO left out: not a picture the program can show\n1 imported, 0 skipped\n",
            { "get", "1", "picture" }, "picture=none\n" },
        { "a 3 MB note", "note.vcf", ann + pia + "NOTE:" + std::string(3u << 20, 'n') + "\r\nEND:VCARD\r\n", 0,
            "card 2 (line 6, \"Pic, Pia\"): NOTE cut to 1048576 characters, the most the store holds\n2 imported, 0 skipped\n",
            { "format", "2", "%lastname" }, "Pic\n" },
        { "a CSV row with a stray quote", "rows.csv",
            "firstname,notes,mobilephone\r\n\"Bob\",\"Open quote,\"unterminated,+49123\r\nAnn,fine,555\r\n", 2,
            "row 1 (line 2, \"Bob\") skipped: cell 2 goes on after its closing quote\n1 imported, 1 skipped\n", { "list" }, "1\tAnn\tmobile:555\n" },
        { "a CSV quote that never closes", "rows.csv", "firstname,lastname\nAnn,Lee\n\"Bob,Roe\nCid,Doe\nDan,Foe\nEve,Goe\n", 2,
            "row 2 (line 3) skipped: a quoted cell never ends; nothing after it was read\n"
            "row 3 (line 4) skipped: inside the quoted cell of row 2 that never ends\n"
            "row 4 (line 5) skipped: inside the quoted cell of row 2 that never ends\n"
            "row 5 (line 6) skipped: inside the quoted cell of row 2 that never ends\n1 imported, 4 skipped\n",
            { "list" }, "1\tLee, Ann\n" },
        { "a charset, a tel: URI with an extension and a yearless birthday", "book.vcf",
            "BEGIN:VCARD\r\nVERSION:4.0\r\nN;CHARSET=WINDOWS-1251:\xCF\xE5\xF2\xF0\xEE\xE2;\xC8\xE2\xE0\xED\r\n"
            "TEL;VALUE=uri;TYPE=work:tel:+1-555-555-0100;ext=42\r\nBDAY:--0415\r\nEND:VCARD\r\n",
            0,
            "card 1 (line 1, \"\xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2, \xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\"): "
            "TEL +1-555-555-0100 stored without its extension 42, which cannot be dialled\n"
            "card 1 (line 1, \"\xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2, \xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\"): "
            "BDAY --0415 left out: it has no year, and the store keeps only whole dates\n1 imported, 0 skipped\n",
            { "list" }, "1\t\xD0\x9F\xD0\xB5\xD1\x82\xD1\x80\xD0\xBE\xD0\xB2, \xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\tbusiness1:+1-555-555-0100\n" },
        { "terminal escapes in a card", "book.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nN:\x1B[2J;\xC2\x9B" "31m;;;\r\nBDAY:x\r\nEND:VCARD\r\n", 0,
            "card 1 (line 1, \"\\x1B[2J, \\x9B31m\"): BDAY x left out: not a whole date\n1 imported, 0 skipped\n", {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder for each case, so ids start at 1 again and no contact carries over from
        // the case before.
        test::TempFolder home;
        home.Write(c.file, c.contents);
        ToolRun run = RunContacts(home, { "import", home.Path() + "/" + c.file });
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.output, c.output);
        // Reports on cards and rows belong to the normal output. The error stream stays empty even
        // where the import ends with 1.
        EXPECT_EQ(run.errors, "");
        // An empty command means the case checks the import alone.
        if (!c.then.empty()) {
            EXPECT_EQ(RunContacts(home, c.then).output, c.thenOutput);
        }
    }
}

TEST_F(ContactsToolTest, ErrorsExplainThemselvesAndWriteNothing)
{
    // The one contact that each failing command below has to leave as it is.
    ASSERT_EQ(Run({ "add", "firstname=Ann", "mobilephone=555" }).output, "1\n");
    // 2: the command line does not fit the usage; 1: what it names is not there.
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string message;
    };
    // Where good and bad fields are mixed, the good one comes first: lastname=Lee is followed by
    // favorite=yes. The list after the loop still shows plain Ann, so a good field is not stored
    // ahead of the bad one. Ids that are zero, not a number, or as large as 32 bits allow all get
    // the same answer as an unused one.
    const std::vector<Case> cases = {
        { { "add", "firstname=Bob", "shoesize=42" }, 2, "contacts: unknown field 'shoesize'\n" },
        { { "add", "firstname=Bob", "birthday=someday" }, 2, "contacts: 'someday' is no date for birthday (YYYY-MM-DD or M/D/YYYY)\n" },
        { { "set", "1", "lastname=Lee", "favorite=yes" }, 2, "contacts: favorite is 1 or 0\n" },
        { { "set", "7", "lastname=Lee" }, 1, "contacts: no contact with the id '7'\n" },
        { { "set", "4294967295", "lastname=Lee" }, 1, "contacts: no contact with the id '4294967295'\n" },
        { { "delete", "x1" }, 1, "contacts: no contact with the id 'x1'\n" },
        { { "format", "0", "%fileas" }, 1, "contacts: no contact with the id '0'\n" },
        { { "import", m_home.Path() + "/missing.vcf" }, 1, "contacts: cannot read '" + m_home.Path() + "/missing.vcf' (or it is larger than 64 MiB)\n" },
        { { "generate", "ten" }, 2, "contacts: generate N [--seed S], N up to 1000000\n" },
        { { "frobnicate" }, 2, "contacts: unknown command 'frobnicate' (contacts --help lists the commands)\n" },
        { { "format", "1" }, 2, "contacts: format takes ID 'FORMAT'\n" },
    };
    for (const Case& c : cases) {
        ToolRun run = Run(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments[0];
        EXPECT_EQ(run.errors, c.message);
    }
    EXPECT_EQ(Run({ "list" }).output, "1\tAnn\tmobile:555\n") << "nothing half-written";
    // No command at all counts as a usage error.
    EXPECT_EQ(Run({}).exitCode, 2);
    // An empty value clears a field, so the number disappears from the list while the new last
    // name appears.
    ASSERT_EQ(Run({ "set", "1", "lastname=Lee", "mobilephone=" }).exitCode, 0);
    EXPECT_EQ(Run({ "list" }).output, "1\tLee, Ann\n");
    ASSERT_EQ(Run({ "delete", "1" }).exitCode, 0);
    EXPECT_EQ(Run({ "list" }).output, "");
}

TEST_F(ContactsToolTest, CardFieldsAreSetAndReadBackOneLineEach)
{
    // The note holds a line break and a backslash. Reading it back prints them as \r\n and a
    // doubled backslash, which keeps one line for each field and lets a typed backslash be told
    // from an escape.
    ASSERT_EQ(Run({ "add", "firstname=Ann", "notes=one\r\ntwo \\ three", "favorite=1", "birthday=1990-02-28" }).output, "1\n");
    EXPECT_EQ(Run({ "get", "1", "notes", "favorite", "birthday", "anniversary", "picture" }).output,
        "notes=one\\r\\ntwo \\\\ three\nfavorite=1\nbirthday=1990-02-28\nanniversary=\npicture=none\n");

    m_home.Write("face.jpg", test::MakeJpeg(32, 24, test::GradientPixels(32, 24, false)));
    m_home.Write("text.jpg", "not a picture");
    std::string big = test::MakeJpeg(16, 16, test::GradientPixels(16, 16, false));
    // A real picture padded to 8388609 bytes, one over 8 MiB, so its size is the only ground for
    // refusing it.
    big.resize((8u << 20) + 1, '\0');
    m_home.Write("big.jpg", big);
    // Opening a pipe for reading normally blocks until somebody writes to it, and nobody does
    // here. RunContacts waits without a limit, so a tool that got stuck on it would hang the test.
    ASSERT_EQ(mkfifo((m_home.Path() + "/pipe.jpg").c_str(), 0600), 0);
    ASSERT_EQ(Run({ "set", "1", "picture=" + m_home.Path() + "/face.jpg", "favorite=0" }).exitCode, 0);
    // The expected size is that of the file itself, so the picture has to be stored at its full
    // length.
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
    // The same split as for the other commands: a missing contact gives 1, an unknown field name
    // gives 2.
    EXPECT_EQ(Run({ "get", "2", "notes" }).exitCode, 1);
    EXPECT_EQ(Run({ "get", "1", "shoesize" }).exitCode, 2);
}

TEST_F(ContactsToolTest, TerminalControlsInAContactAreListedEscaped)
{
    // Printed raw, ESC [2J would clear a terminal and ESC ]0; would set its title.
    ASSERT_EQ(Run({ "add", "firstname=Ann\x1b[2J", "lastname=Lee\x07", "mobilephone=555\x1b]0;x\x07" }).output, "1\n");
    const std::string list = Run({ "list" }).output;
    // Each control byte turns into \x and two upper-case hex digits, while the printable
    // characters after it stay as they are.
    EXPECT_EQ(list, "1\tLee\\x07, Ann\\x1B[2J\tmobile:555\\x1B]0;x\\x07\n");
    const std::string row = Run({ "row", "1" }).output;
    // Only the absence of the raw bytes is checked here, not how the row shows them.
    EXPECT_EQ(row.find('\x1b'), std::string::npos) << row;
    EXPECT_EQ(row.find('\x07'), std::string::npos) << row;
}

TEST_F(ContactsToolTest, GeneratedContactsAreTheSameForTheSameSeed)
{
    // A second folder, so that the two runs share nothing but the seed and the count.
    test::TempFolder other;
    ASSERT_EQ(Run({ "generate", "60", "--seed", "7" }).output, "generated 60\n");
    ASSERT_EQ(RunContacts(other, { "generate", "60", "--seed", "7" }).exitCode, 0);
    std::string list = Run({ "list" }).output;
    EXPECT_EQ(list, RunContacts(other, { "list" }).output);
    // One line for each contact, which also means no generated name brings a line break of its
    // own.
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 60);
    // Without the cast, a signed char would be negative for such bytes and never reach 0x80.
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
    // The same database the tool works on when its home is this folder, now open in two processes.
    auto program = ContactStore::Open(m_home.Path() + "/contacts.db");
    ASSERT_TRUE(program);
    program->SetNotificationWindow(window);
    // Local changes are asked for as well, so that their absence at the end says something about
    // where the change came from.
    program->SetFolderNotifications(NotifyLocalChanges | NotifyRemoteChanges);
    // Drops what the window received while it was being set up, so the counts below start from the
    // tool's change.
    recorder.messages.clear();

    ToolRun added = RunContacts(m_home, { "add", "firstname=Ann", "mobilephone=555" });
    ASSERT_EQ(added.output, "1\n");
    // Timed from the tool's exit, so its start and its write do not use up the half second.
    auto start = std::chrono::steady_clock::now();
    // The notice reaches the recorder through the window's messages, so they must be pumped while
    // waiting. The loop ends early once it has come.
    while (recorder.Count(ContactItemCreatedRemotelyMessage) == 0 && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(500)) {
        testing::PumpUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const Message* created = recorder.Last(ContactItemCreatedRemotelyMessage);
    ASSERT_NE(created, nullptr);
    // The message carries the id of the new contact.
    EXPECT_EQ(created->wParam, 1u);
    EXPECT_EQ(recorder.Count(ContactItemCreatedMessage), 0u) << "not a change of this process";
    program->StopWatching();
}

TEST_F(ContactsToolNotificationTest, TheToolsWriteWakesTheWatcherThatWouldOtherwiseLookOnlyHourly)
{
    testing::Recorder recorder;
    WindowHandle window = testing::MakeWindow(recorder, { 0, 0, 100, 100 });
    testing::PumpUntilIdle();
    auto program = ContactStore::Open(m_home.Path() + "/contacts.db");
    ASSERT_TRUE(program);
    // An hour in milliseconds, set before notifications are turned on. The wait below lasts 20
    // seconds at most, so regular polling cannot be what delivers the messages.
    program->SetPollInterval(60 * 60 * 1000);
    program->SetNotificationWindow(window);
    program->SetFolderNotifications(NotifyRemoteChanges);
    recorder.messages.clear();

    ASSERT_EQ(RunContacts(m_home, { "add", "firstname=Ann" }).output, "1\n");
    ASSERT_EQ(RunContacts(m_home, { "add", "firstname=Bob" }).output, "2\n");
    // The bound only ends a failing run; the file's change notice brings the news.
    const auto start = std::chrono::steady_clock::now();
    // Waits for both contacts, since the two writes may be noticed separately.
    while (recorder.Count(ContactItemCreatedRemotelyMessage) < 2 && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
        testing::PumpUntilIdle();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::vector<WParam> created;
    for (const Message& message : recorder.messages)
        if (message.id == ContactItemCreatedRemotelyMessage)
            created.push_back(message.wParam);
    // Compares ids in order of arrival, so a contact reported twice or out of turn fails as well
    // as a missing one.
    EXPECT_EQ(created, (std::vector<WParam> { 1, 2 }));
    program->StopWatching();
}

}
}
