/*
 * Feeds lines of queries to the settings-probe program and compares the lines it prints, one for
 * each query, in order. The fixture fills a scratch program folder with a theme archive, a
 * language file, a settings file and the user's choices; some keys stand in two of them, so an
 * answer shows which source won. Run starts a fresh process against that folder, so only files
 * carry over between two runs.
 */
#include "support/TempFolder.h"
#include "support/ZipWriter.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace nimbrel::test {
namespace {

class SettingsProbe : public ::testing::Test {
protected:
    // k.lang stands in the theme and in english.lang.ini, k.folder in english.lang.ini and in the
    // folder's settings.ini; the tests expect the second of each pair to win. The user's
    // size=small.ini picks one of the two files listed in custom.settings.size.
    SettingsProbe()
    {
        WriteZip(m_home.Path() + "/Dream.zip",
            {
                { "vga.ini", "$accent=#102030\r\nk.res=vga\r\nlandscape.k.side=wide\r\nk.side=tall\r\nbutton.*.box=0,-40p,100%,100%\r\n" },
                { "qvga.ini", "k.res=qvga\r\n" },
                { "settings.ini", "k.theme=theme\r\nk.lang=theme\r\nk.color=$accent\r\nk.badcolor=1,2\r\ncustom.settings.size=big.ini,small.ini\r\n" },
                { "big.ini", "k.size=big\r\n" },
                { "small.ini", "k.size=small\r\n" },
            });
        m_home.Write("english.lang.ini", "k.lang=english\r\nlabel.hello.text=Hello \xC3\xA9\r\nk.folder=english\r\n");
        m_home.Write("settings.ini", "k.folder=folder\r\n");
        m_home.Write("usersetting.ini", "size=small.ini\r\nfullscreen=0\r\n");
    }

    // Standard error is dropped, so only answers are compared. If the process cannot start, the
    // result is empty, which matches no expectation here.
    std::string Run(const std::string& queries, const std::string& options = "", const char* screen = "480x640")
    {
        m_home.Write("queries.txt", queries);
        std::string command = "NIMBREL_HOME='" + m_home.Path() + "' NIMBREL_SCREEN=" + screen + " '" + BinaryDir()
            + "/tools/settings-probe/settings-probe' "
            + options + " < '" + m_home.Path() + "/queries.txt' 2>/dev/null";
        std::string output;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[4096];
            size_t count;
            while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0)
                output.append(buffer, count);
            // Waits for the probe to end, so a dump it wrote is complete when a test reads it.
            pclose(pipe);
        }
        return output;
    }

    TempFolder m_home;
};

TEST_F(SettingsProbe, AnswersEveryKindOfQueryInOrder)
{
    std::string queries =
        "text - k - res\n"
        "text - k - theme\n"
        "text - k - lang\n"
        "text - k - folder\n"
        "text - k - size\n"
        "text - k - side\n"
        "text - label hello text\n"
        "text - menubutton foo text\n"
        "color - k - color\n"
        "color - k - badcolor\n"
        "color - k - nocolor\n"
        "int options list - item.height\n"
        "bool - x - missing\n"
        "float - list - scroll.friction\n"
        "box options button ok box 0 0 480 640\n"
        "box options button other box 0 0 480 640\n"
        "box - nothing - box 10 20 110 220\n"
        "gint slide.duration\n"
        "gtext nothing\n"
        "user size\n"
        "user missing\n";
    // The 40p of button.*.box doubles to 80 on this screen and counts from the bottom: 640 - 80 =
    // 560. A box without a setting gives back the reference rectangle; a malformed color gives
    // none, a missing one #000000.
    std::string expected =
        "vga\n"
        "theme\n"
        "english\n"
        "folder\n"
        "small\n"
        "tall\n"
        "Hello \xC3\xA9\n"
        "menubutton.foo.text\n"
        "#102030\n"
        "none\n"
        "#000000\n"
        "84\n"
        "0\n"
        "1.01\n"
        "0 560 240 640\n"
        "0 560 480 640\n"
        "10 20 110 220\n"
        "250\n"
        "global..nothing\n"
        "small.ini\n"
        "\n";
    EXPECT_EQ(Run(queries), expected);
}

TEST_F(SettingsProbe, ReadsTheScreenAndTheLandscapeFlag)
{
    EXPECT_EQ(Run("text - k - res\nint - list - item.height\n", "", "240x320"), "qvga\n42\n");
    EXPECT_EQ(Run("text - k - side\n", "--landscape"), "wide\n");
}

TEST_F(SettingsProbe, LoadsTheApplicationsBuiltInLinesAsTheProgramDoes)
{
    // The fixture sets none of these keys, so the answers must come from the program itself.
    EXPECT_EQ(Run("text - window contact title.text\n"
                  "text - iconbutton favoritebutton text\n"
                  "text - header contacts nonetwork.text\n"
                  "box - contactlist x box 0 0 480 640\n"),
        "Nimbrel Contact\n"
        "Favorites\n"
        "No network\n"
        "24 84 480 580\n");
}

TEST_F(SettingsProbe, MalformedQueriesGiveAnErrorAndTheProbeGoesOn)
{
    // The valid query at the end must still be answered after four bad lines, the empty one
    // included.
    std::string output = Run("int a b\nfrobnicate\nbox - a - box 1 2 x 4\n\ngint slide.duration\n");
    EXPECT_EQ(output,
        "error: int takes 4 arguments, got 2\n"
        "error: unknown query \"frobnicate\"\n"
        "error: box needs four whole numbers for the reference rectangle\n"
        "error: empty query\n"
        "250\n");
}

TEST_F(SettingsProbe, DumpsIntoTheProgramFolder)
{
    EXPECT_EQ(Run("dump dump.txt\ndump /no/such/folder/dump.txt\n"), "ok\nfailed\n");
    std::string dump = m_home.Read("dump.txt");
    EXPECT_NE(dump.find("k.folder=folder\r\n"), std::string::npos);
    EXPECT_NE(dump.find("label.hello.text=Hello"), std::string::npos);
}

}
}
