/*
 * Each test starts the program as a process of its own, through RunProgramProcess, and judges it
 * only by what it leaves behind: the exit code, the lines it printed, its error text and the
 * screenshots its script asked for. The script plays the finger, and the further arguments set
 * environment variables and a command to start the program through. The first tests play gestures
 * on a 240x320 screen, the middle ones give the program folders it must refuse, and the last ones
 * choose the SDL backend with and without a display.
 */
#include "ProgramRunSupport.h"

#include "support/AnotherUser.h"
#include "support/PngReader.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace nimbrel::test {
namespace {

TEST(ProgramRun, AScriptedRunShowsTheListSwipesToFavouritesAndClosesFromThePad)
{
    TempFolder home;
    // The swipe runs along y 150 from x 20 to 220, nearly the whole width. The second finger stays
    // down for 600 ms and is still down at "shot pad.png", so the pad is pictured open. There is
    // no "quit": the release at 150 100 has to close the program.
    const std::string script = "wait 200\n"
                               "shot list.png\n"
                               "press 20 150\n"
                               "move 120 150\n"
                               "release 220 150\n"
                               "wait 100\n"
                               "shot favorites.png\n"
                               "press 210 305\n"
                               "wait 600\n"
                               "shot pad.png\n"
                               "move 160 100\n"
                               "move 150 100\n"
                               "release 150 100\n"
                               "wait 100\n";
    const ProgramRun run = RunProgramProcess(home, "", script);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(HasLine(run, "caption Nimbrel Contact"));
    EXPECT_TRUE(HasLine(run, "caption Favorite"));

    const Surface list = LoadPng(home.Path() + "/list.png");
    const Surface favorites = LoadPng(home.Path() + "/favorites.png");
    const Surface pad = LoadPng(home.Path() + "/pad.png");
    // Fatal, unlike the checks before it, because the pixel comparisons below mean nothing if one
    // of the pictures could not be read.
    ASSERT_TRUE(list.IsValid() && favorites.IsValid() && pad.IsValid());
    EXPECT_EQ(list.Width(), 240);
    EXPECT_EQ(list.Height(), 320);
    // The header's title changed with the view; the icon bar did not.
    bool titleChanged = false;
    // Searches the top 40 rows column by column. Both loops test the flag, so the first differing
    // pixel ends the search.
    for (int x = 0; x < 240 && !titleChanged; ++x)
        for (int y = 0; y < 40 && !titleChanged; ++y)
            titleChanged = list.PixelAt(x, y) != favorites.PixelAt(x, y);
    EXPECT_TRUE(titleChanged);
    EXPECT_EQ(list.PixelAt(5, 315), favorites.PixelAt(5, 315));
    // Over the dimmed screen the pad's strip lies above the bar.
    EXPECT_NE(pad.PixelAt(5, 20), list.PixelAt(5, 20));
    // Row 275 is 40 rows above the pixel compared in the bar at 315, so a pad that only dimmed or
    // covered the bar would not pass by this check.
    EXPECT_NE(pad.PixelAt(5, 275), list.PixelAt(5, 275));
}

TEST(ProgramRun, TheSymbolPadLaunchesTheConfiguredContactsApplicationByItsWords)
{
    TempFolder home;
    // The finger that opened the pad is lifted at 10 305, and a separate tap at 10 100 makes the
    // choice. The test above chooses with the same finger that opened the pad.
    const std::string script = "press 210 305\n"
                               "wait 600\n"
                               "release 10 305\n"
                               "press 10 100\n"
                               "release 10 100\n"
                               "wait 50\n"
                               "quit\n";
    // The single quotes are for the shell; the double quotes and the semicolon inside them belong
    // to the value. The expected line holds them unchanged, so a value cut at ";" or stripped of
    // its quotes fails the test.
    const ProgramRun run = RunProgramProcess(home, "", script, "NIMBREL_CONTACTS_APP='contacts-app --open \"x;y\"'");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    // The last printed line helps to explain a failure; the test for an empty list is needed
    // because back() must not be called on one.
    EXPECT_TRUE(HasLine(run, "launch contacts-app --open \"x;y\"")) << (run.lines.empty() ? "" : run.lines.back());
}

TEST(ProgramRun, TheQuickCornerTapMinimises)
{
    TempFolder home;
    // No wait stands between press and release, which keeps the tap in the top right corner quick.
    const ProgramRun run = RunProgramProcess(home, "", "wait 100\npress 230 5\nrelease 230 5\nwait 100\nquit\n");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(HasLine(run, "minimize"));
}

TEST(ProgramRun, AnUnusableProgramFolderIsNamedInABoxAndTheProgramEndsWithOne)
{
    TempFolder home;
    home.Write("file", "");
    // A single name of 300 characters is beyond the 255 bytes that Linux file systems commonly
    // allow for one.
    const std::string tooLong = home.Path() + "/" + std::string(300, 'x');
    std::filesystem::create_directory(home.Path() + "/linked");
    // The links point to a file that does not exist. Opening one of them for writing could create
    // planted.db, which the check after the loop would notice.
    for (const char* store : { "registry.db", "contacts.db" })
        std::filesystem::create_symlink(home.Path() + "/planted.db", home.Path() + "/linked/" + store);
    // `what` only labels failures, `folder` becomes NIMBREL_HOME, `message` is the complete text
    // expected, and `launcher` is a command put before the program, empty for none.
    struct Case {
        const char* what;
        std::string folder;
        std::string message;
        const char* launcher;
    };
    std::vector<Case> cases = {
        { "a file", home.Path() + "/file", "The program folder " + home.Path() + "/file cannot be used: it is not a folder.", "" },
        { "a name too long", tooLong, "The program folder " + tooLong + " cannot be used: its name is too long.", "" },
        { "a missing folder", home.Path() + "/missing", "The program folder " + home.Path() + "/missing cannot be used: it does not exist.", "" },
        { "a store that is a link", home.Path() + "/linked",
            "The file " + home.Path() + "/linked/registry.db cannot be used: it is a symbolic link.", "" },
    };
    // Taking on another user needs rights that not every test machine gives, so this case is added
    // only where they exist; the other four run regardless.
    if (CanSwitchUser()) {
        // The folder is root's: another user may read it but not write in it.
        std::filesystem::create_directory(home.Path() + "/readonly");
        // The other user must be able to pass through the parent folder, or the run would fail
        // there and not at the read-only folder.
        chmod(home.Path().c_str(), 0755);
        cases.push_back({ "a folder the user may not write in", home.Path() + "/readonly",
            "The program folder " + home.Path() + "/readonly cannot be used: permission denied: this user may not read and write in it.",
            "setpriv --reuid=65534 --regid=65534 --clear-groups" });
    }
    for (const Case& c : cases) {
        const ProgramRun run = RunProgramProcess(home, "", "", "NIMBREL_HOME='" + c.folder + "'", c.launcher);
        EXPECT_EQ(run.exitCode, 1) << c.what << ": " << run.errors;
        // Comparing the whole list also proves that the program printed nothing besides the
        // message box.
        EXPECT_EQ(run.lines, std::vector<std::string> { "messagebox Error: " + c.message }) << c.what << ": " << run.errors;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << c.what << ": " << run.errors;
        // The tools name the store they cannot open and fail as well.
        const std::string contacts = RunCapturingOutput(home,
            "NIMBREL_HOME='" + c.folder + "' " + c.launcher + " '" + BinaryDir() + "/tools/contacts/contacts' list").errors;
        // Only the beginning is compared, as the reason that follows differs from case to case.
        EXPECT_TRUE(contacts.starts_with("contacts: cannot open " + c.folder + "/contacts.db")) << c.what << ": " << contacts;
    }
    EXPECT_FALSE(std::filesystem::exists(home.Path() + "/planted.db")) << "nothing was made where the link points";
    EXPECT_FALSE(std::filesystem::exists(home.Path() + "/missing")) << "a missing folder is not made";
}

TEST(ProgramRun, ALinkBesideAStoreIsNamedByTheProgramAndTheToolsAndNothingIsMadeWhereItPoints)
{
    TempFolder home;
    // Holds the links' targets apart from the program folders: "folder" exists and is empty,
    // "planted" does not exist. After the loop both must be unchanged, which covers every case at
    // once.
    TempFolder elsewhere;
    std::filesystem::create_directory(elsewhere.Path() + "/folder");
    // `file` is the link's name and `store` the database it lies beside. They differ because these
    // suffixes are the ones SQLite gives to its companion files, and the error has to name both.
    struct Case {
        const char* file;
        const char* target;
        // A command of the tool that opens the store, and the start of its error
        // line (the store and then the file are named after it).
        const char* tool;
        const char* command;
        const char* error;
        const char* store;
    } cases[] = {
        { "contacts.db-wal", "planted", "tools/contacts/contacts", "list", "contacts: cannot open ", "contacts.db" },
        { "contacts.db-shm", "folder", "tools/contacts/contacts", "list", "contacts: cannot open ", "contacts.db" },
        { "messages.db-wal", "planted", "tools/modem/modem", "list inbox", "modem: cannot open the messaging store ", "messages.db" },
        { "registry.db-wal", "planted", "tools/device-sim/device-sim", "state show", "device-sim: cannot open the registry ", "registry.db" },
        { "registry.db-journal", "folder", "tools/device-sim/device-sim", "state show", "device-sim: cannot open the registry ", "registry.db" },
    };
    for (const Case& c : cases) {
        // A new folder for each case, so that the link under test is the only one the program and
        // the tool can meet.
        TempFolder folder;
        const std::string file = folder.Path() + "/" + c.file;
        std::filesystem::create_symlink(elsewhere.Path() + "/" + c.target, file);
        const std::string message = "The file " + file + " cannot be used: it is a symbolic link.";
        // The script ends a run that went on regardless.
        const ProgramRun run = RunProgramProcess(home, "", "quit\n", "NIMBREL_HOME='" + folder.Path() + "'");
        EXPECT_EQ(run.exitCode, 1) << c.file << ": " << run.errors;
        EXPECT_EQ(run.lines, std::vector<std::string> { "messagebox Error: " + message }) << c.file;
        EXPECT_NE(run.errors.find(message), std::string::npos) << c.file << ": " << run.errors;
        const ProcessRun tool = RunCapturingOutput(home, "NIMBREL_HOME='" + folder.Path() + "' '" + BinaryDir() + "/" + c.tool + "' " + c.command);
        EXPECT_NE(tool.exitCode, 0) << c.file;
        // For the first case the whole text is "contacts: cannot open F/contacts.db:
        // F/contacts.db-wal: it is a symbolic link" and a line break, where F is the case's
        // folder.
        EXPECT_EQ(tool.errors, c.error + folder.Path() + "/" + c.store + ": " + file + ": it is a symbolic link\n") << c.file;
    }
    EXPECT_FALSE(std::filesystem::exists(elsewhere.Path() + "/planted")) << "nothing was made where a link points";
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.Path() + "/folder"));
}

TEST(ProgramRun, AWindowAskedForWithoutADisplayEndsTheProgramWithOne)
{
    TempFolder home;
    // SDL's invisible drivers are no display, unless named in SDL's own variable.
    const ProgramRun run = RunProgramProcess(home, "", "quit\n", "NIMBREL_BACKEND=sdl", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 60");
    EXPECT_EQ(run.exitCode, 1) << run.errors;
    EXPECT_NE(run.errors.find("no display"), std::string::npos) << run.errors;
    // SDL_VIDEODRIVER is no longer among the variables removed, so the dummy driver named here
    // reaches SDL and the same script ends normally.
    const ProgramRun named = RunProgramProcess(home, "", "quit\n", "NIMBREL_BACKEND=sdl SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy",
        "env -u DISPLAY -u WAYLAND_DISPLAY timeout 60");
    EXPECT_EQ(named.exitCode, 0) << named.errors;
}

TEST(ProgramRun, TheSameTourRunsInARealWindowUnderXvfb)
{
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb): the SDL run under a virtual X server is skipped";
    TempFolder home;
    // `-a` lets xvfb-run look for a free server number, so that runs side by side do not collide.
    // Leak detection is switched off for this run alone.
    const ProgramRun run = RunProgramProcess(home, "", "wait 200\npress 20 150\nmove 120 150\nrelease 220 150\nwait 100\nshot swipe.png\nquit\n",
        "NIMBREL_BACKEND=sdl SDL_AUDIODRIVER=dummy LSAN_OPTIONS=detect_leaks=0", "xvfb-run -a");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(LoadPng(home.Path() + "/swipe.png").IsValid());
}

}
}
