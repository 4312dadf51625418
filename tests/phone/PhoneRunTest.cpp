// The program run as a user would run it, headless under a script, with the
// modem's records read back through its tool: an SMS sent from a
// conversation, the pad typing into the list, and calls from the "Call" row
// and from the number-editing dialog.

#include "app/ProgramRunSupport.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace nimbrel::test {
namespace {

// A tool of the build run on the program folder; its standard output.
std::string Tool(const TempFolder& home, const std::string& tool, const std::string& arguments)
{
    const std::string command = "'" + BinaryDir() + "/tools/" + tool + "/" + tool + "' --home '" + home.Path() + "' " + arguments
        + " > '" + home.Path() + "/tool.txt' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return home.Read("tool.txt");
}

// Anna, with one SMS of hers waiting, so the SMS view lists her first.
void AddAnna(const TempFolder& home)
{
    Tool(home, "contacts", "add firstname=Anna lastname=Berg mobilephone=+4917112345");
    Tool(home, "modem", "sms +4917112345 'Hello there'");
}

TEST(PhoneRun, ALongPressOnSendSendsTheComposedTextAndFilesItsCopy)
{
    struct Case {
        const char* what;
        // Taps the compose box (or not) and types the text.
        const char* compose;
    };
    const Case cases[] = {
        { "typed into the tapped compose box", "tap 90 298\ntext \"Hi Anna\"\n" },
        { "typed at once on the conversation: the first character starts the text", "text \"Hi Anna\"\n" },
    };
    for (const Case& c : cases) {
        TempFolder home;
        AddAnna(home);
        const std::string script = std::string("wait 2000\n"
                                               "tap 60 70\n"
                                               "wait 1500\n")
            + c.compose
            // "Send", above the input panel that the text box brings up.
            + "press 210 225\n"
              "wait 800\n"
              "release 210 225\n"
              "wait 500\n"
              "quit\n";
        const ProgramRun run = RunProgramProcess(home, "-sms", script);
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_TRUE(HasLine(run, "caption Berg, Anna")) << c.what;
        const std::string sent = Tool(home, "modem", "list sent");
        EXPECT_NE(sent.find("+4917112345 (Berg, Anna)\tHi Anna"), std::string::npos) << c.what << "\n" << sent;
        EXPECT_NE(Tool(home, "modem", "list sends").find("Hi Anna"), std::string::npos) << c.what;
    }
}

TEST(PhoneRun, ThePadTypesIntoTheListAndTheCallRowDialsTheTypedNumber)
{
    TempFolder home;
    AddAnna(home);
    const std::string script = "wait 1000\n"
                               "tap 210 305\n" // the phone button
                               "wait 800\n"
                               "tap 120 208\n" // 5
                               "tap 200 176\n" // 3
                               "tap 200 273\n" // C
                               "tap 200 176\n" // 3
                               "tap 120 104\n" // "Call 53"
                               "wait 3000\n"
                               "quit\n";
    const ProgramRun run = RunProgramProcess(home, "", script);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    const auto at = [&](const std::string& line) { return std::find(run.lines.begin(), run.lines.end(), line) - run.lines.begin(); };
    ASSERT_TRUE(HasLine(run, "caption > 53"));
    ASSERT_TRUE(HasLine(run, "caption > 5"));
    EXPECT_LT(at("caption > 53"), at("caption > 5"));
    const std::string dialed = Tool(home, "modem", "list dialed");
    EXPECT_NE(dialed.find("\t53\t"), std::string::npos) << dialed;
    EXPECT_EQ(std::count(run.lines.begin(), run.lines.end(), "call 53"), 1) << "the row's call is traced once";
    EXPECT_NE(Tool(home, "modem", "list calls").find("outgoing"), std::string::npos) << "hung up after the pause";
}

// The rows of a typed number nobody has stay as the calls are counted: the
// one placed from its "Call" row, and a missed call from someone else.
TEST(PhoneRun, TheTypedNumbersRowsStayAfterACallAndAMissedCallFromAnotherNumber)
{
    TempFolder home;
    AddAnna(home);
    const std::string script = "wait 1000\n"
                               "text \"98989\"\n"
                               "wait 500\n"
                               "tap 120 104\n" // "Call 98989"
                               "wait 3000\n"
                               "tap 120 104\n"
                               "wait 3000\n"
                               "shot called.png\n"
                               "pause 3000\n"
                               "tap 120 104\n"
                               "wait 3000\n"
                               "quit\n";
    // The missed call comes while the program pauses, after both calls.
    std::thread modem([&home] {
        for (int i = 0; i < 1500 && !std::filesystem::exists(home.Path() + "/called.png"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Tool(home, "modem", "call 01701111 --missed");
    });
    const ProgramRun run = RunProgramProcess(home, "", script);
    modem.join();
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(std::count(run.lines.begin(), run.lines.end(), "call 98989"), 3);
    const std::string dialed = Tool(home, "modem", "list dialed");
    size_t numbers = 0;
    for (size_t at = dialed.find("\t98989\t"); at != std::string::npos; at = dialed.find("\t98989\t", at + 1))
        ++numbers;
    EXPECT_EQ(numbers, 3u) << dialed;
    EXPECT_NE(Tool(home, "modem", "list calls").find("01701111"), std::string::npos) << "the missed call came";
}

TEST(PhoneRun, TheCallDialogDialsTheNumberAsEdited)
{
    TempFolder home;
    AddAnna(home);
    const std::string script = "wait 1000\n"
                               "press 60 110\n" // hold Anna's row
                               "wait 1000\n"
                               "release 60 110\n"
                               "wait 1000\n"
                               "tap 200 225\n" // the dialog's 9
                               "tap 60 298\n" // "Ok"
                               "wait 2000\n"
                               "quit\n";
    const ProgramRun run = RunProgramProcess(home, "", script);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    const std::string dialed = Tool(home, "modem", "list dialed");
    EXPECT_NE(dialed.find("\t+49171123459\t"), std::string::npos) << dialed;
    EXPECT_EQ(std::count(run.lines.begin(), run.lines.end(), "call +49171123459"), 1) << "the dialog's call is traced once";
}

// Every long press that opens a dialog over a screen, closed either way: the
// screen's next tap does what it says (a tap lost to the press the dialog
// took would leave the expected line out).
TEST(PhoneRun, TheFirstTapAfterALongPressDialogClosesIsNotLost)
{
    struct Case {
        const char* name;
        const char* steps;      // after the start, ending in the tap under test
        const char* expected;   // the line that tap leads to, after the dialog's
    };
    // 240x320: Anna's row, her card's call button, the dialog's Ok and Cancel,
    // the card's Note and More, the main screen's SMS button.
    const Case cases[] = {
        { "a held row, Cancel, then a tap on the row opens the card",
            "press 60 110\nwait 1000\nrelease 60 110\nwait 800\ntap 180 298\nwait 600\ntap 60 110\nwait 800\n",
            "panel contactdetail" },
        { "a held row, Cancel, then the SMS button",
            "press 60 110\nwait 1000\nrelease 60 110\nwait 800\ntap 180 298\nwait 600\ntap 60 305\nwait 800\n",
            "caption Contacts with SMS" },
        { "a held call button, Cancel, then Note",
            "tap 60 110\nwait 800\npress 120 257\nwait 1000\nrelease 120 257\nwait 800\ntap 180 298\nwait 600\ntap 150 157\nwait 600\n",
            "panel note" },
        { "a held call button, Ok, then More",
            "tap 60 110\nwait 800\npress 120 257\nwait 1000\nrelease 120 257\nwait 800\ntap 60 298\nwait 2600\ntap 210 157\nwait 600\n",
            "menu contact.menu: viewcontact|editcontact|setpicture|setfavorite|removecontact|cancel" },
    };
    TempFolder home;
    AddAnna(home);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = RunProgramProcess(home, "", std::string("wait 1000\n") + c.steps + "quit\n");
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        const auto dialog = std::find(run.lines.begin(), run.lines.end(), "panel phonecalledit");
        ASSERT_NE(dialog, run.lines.end()) << "the long press opens the call dialog";
        EXPECT_NE(std::find(dialog, run.lines.end(), c.expected), run.lines.end());
    }
}

}
}

