/*
 * Checks the two text files that settings code writes for people: the sorted dump of a store and
 * the diagnostic log, along with the formatting of messages. Most tests fill a store or send
 * messages and then read the file back from the temporary folder, comparing it byte for byte where
 * the whole content is known. Log tests switch developer mode on first, because nothing is logged
 * without it.
 */
#include "SettingsTestSupport.h"

#include <thread>

namespace nimbrel::test {
namespace {

using SettingsDump = SettingsFixture;
using DiagnosticLog = SettingsFixture;

TEST_F(SettingsDump, WritesEverySectionSortedByKey)
{
    SettingsStore store;
    // The lines come unsorted on purpose. $var does not appear in the dump, only its value in
    // zeta.box=1. Keys that end in ".text" go to the localization part, where
    // landscape.header.text keeps its prefix, while list.*.item.text.box ends in ".box" and stays
    // with the ordinary settings.
    Feed(store,
        {
            u"$var=1",
            u"zeta.box=$var",
            u"alpha.box=2",
            u"landscape.b.size=3",
            u"landscape.a.size=4",
            u"portrait.c.size=5",
            u"button.ok.text=OK",
            u"list.*.item.text.box=1,2,3,4",
            u"about.text=\u00A9 Someone",
            u"landscape.header.text=Wide",
        });
    ASSERT_TRUE(store.Dump());
    const std::string expected =
        "# settings dump\r\n"
        "# use it only as reference, DO NOT USE AS SETTINGS.INI file\r\n"
        "\r\n"
        "# settings used for landscape\r\n"
        "a.size=4\r\n"
        "b.size=3\r\n"
        "\r\n"
        "# settings used for portrait\r\n"
        "\r\n"
        "c.size=5\r\n"
        "\r\n"
        "# settings used for both\r\n"
        "\r\n"
        "alpha.box=2\r\n"
        "list.*.item.text.box=1,2,3,4\r\n"
        "zeta.box=1\r\n"
        "\r\n"
        "# localization\r\n"
        "# DO NOT CHANGE COPYRIGHT OR ABOUT INFORMATION\r\n"
        "\r\n"
        "about.text=\xC2\xA9 Someone\r\n"
        "button.ok.text=OK\r\n"
        "landscape.header.text=Wide\r\n"
        "\r\n"
        "# done\r\n";
    EXPECT_EQ(m_folder.Read("dump.txt"), expected);
}

TEST_F(SettingsDump, SameSettingsGiveTheSameDumpWhateverTheLoadOrder)
{
    SettingsStore first;
    SettingsStore second;
    first.AddToolkitDefaults();
    std::vector<std::u16string> lines;
    for (int i = 0; i < 200; ++i)
        lines.push_back(u"k" + FromUtf8(std::to_string(i)) + u".box=" + FromUtf8(std::to_string(i)));
    for (const auto& line : lines)
        first.ParseLine(line);
    // The 200 keys differ from one another, so reversing the lines and adding the defaults last
    // changes the order of insertion but no value.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line)
        second.ParseLine(*line);
    second.AddToolkitDefaults();
    ASSERT_TRUE(first.Dump(u"one.txt"));
    ASSERT_TRUE(second.Dump(u"two.txt"));
    EXPECT_EQ(m_folder.Read("one.txt"), m_folder.Read("two.txt"));
}

TEST_F(SettingsDump, DumpInTheMiddleOfALoadSeesWhatIsLoadedSoFar)
{
    struct DumpingProvider : IDefaultSettingProvider {
        void AddDefaults(SettingsStore& store) override
        {
            // The provider runs inside Load, so this dump is taken while the store is only partly
            // filled.
            store.ParseLine(u"app.*.box=1,2,3,4");
            dumped = store.Dump(u"early.txt");
        }
        bool dumped { false };
    } provider;
    SettingsStore store;
    store.Load(&provider, u"Dream.zip");
    EXPECT_TRUE(provider.dumped);
    EXPECT_NE(m_folder.Read("early.txt").find("app.*.box=1,2,3,4\r\n"), std::string::npos);
}

TEST_F(SettingsDump, ReportsFailureAndKeepsTheOldFile)
{
    SettingsStore store;
    store.ParseLine(u"a.box=1");
    // A folder in the way of the file.
    m_folder.Write("dump.txt/keep", "x");
    // A folder that is not empty cannot be replaced by a file, so the save has to fail and leave
    // its content alone.
    EXPECT_FALSE(store.Dump());
    EXPECT_EQ(m_folder.Read("dump.txt/keep"), "x");
    // A missing folder in the path is not created; the dump reports failure.
    EXPECT_FALSE(store.Dump(u"no such folder\\dump.txt"));
}

TEST_F(DiagnosticLog, MissingTextIsLoggedOnlyInDeveloperMode)
{
    SettingsStore store;
    for (int i = 0; i < 5; ++i)
        store.GetText(u"", u"menubutton", u"foo", u"text");
    EXPECT_FALSE(m_folder.Exists("log.txt"));

    DeveloperMode(true);
    store.GetText(u"", u"menubutton", u"foo", u"text");
    store.GetText(u"main", u"label", u"", u"caption");
    // The message joins all four parts of the lookup with dots, and an empty part keeps its dot:
    // ".menubutton" at the start and "label..caption" in the middle.
    EXPECT_EQ(m_folder.Read("log.txt"), "Can't find string: .menubutton.foo.text\nCan't find string: main.label..caption\n");
}

TEST_F(DiagnosticLog, LogStartsAfreshOnceAndCutsLongMessages)
{
    m_folder.Write("log.txt", "previous run\n");
    DeveloperMode(true);
    WriteLogMessage(u"first\n");
    WriteLogMessage(std::u16string(5000, u'x'));
    std::string log = m_folder.Read("log.txt");
    EXPECT_EQ(log.substr(0, 6), "first\n");
    // The first message replaced the previous run's text and the second was added after it. Of its
    // 5000 characters 1023 are kept, with no line end added, which makes 6 + 1023 = 1029 bytes.
    EXPECT_EQ(log.size(), 6u + 1023u);
}

TEST_F(DiagnosticLog, MessagesFromSeveralThreadsStayWhole)
{
    DeveloperMode(true);
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([t] {
            std::u16string line(200, static_cast<char16_t>(u'a' + t));
            line += u"\n";
            for (int i = 0; i < 50; ++i)
                WriteLogMessage(line);
        });
    }
    for (auto& writer : writers)
        writer.join();
    std::string log = m_folder.Read("log.txt");
    // Four threads write 50 lines of 201 bytes each, 40,200 in all. The loop below steps by 201
    // and relies on this total, so a mismatch ends the test here.
    ASSERT_EQ(log.size(), 4u * 50u * 201u);
    for (size_t start = 0; start < log.size(); start += 201) {
        std::string line = log.substr(start, 201);
        // A line must repeat its own first letter 200 times, so text mixed from two threads fails.
        // The order of the lines among threads is left open.
        EXPECT_EQ(line, std::string(200, line[0]) + "\n");
    }
}

TEST_F(DiagnosticLog, LoadStatisticsAreLoggedAtTheEndOfTheStartUpLoad)
{
    DeveloperMode(true);
    int pictureLogs = 0;
    // The callback refers to a local counter, so it has to be taken out again before this function
    // ends.
    SetPictureCacheLogger([&] { ++pictureLogs; });
    SettingsStore store;
    store.Load(nullptr, u"Dream.zip");
    SetPictureCacheLogger(nullptr);
    EXPECT_EQ(m_folder.Read("log.txt").rfind("## usedmemory: ", 0), 0u);
    EXPECT_EQ(pictureLogs, 1);
}

TEST(TextFormat, FillsOnlyTheKnownPlaceholders)
{
    struct Case {
        const char16_t* format;
        const char* expected;
    };
    // Both arguments are texts, so only %s takes them. In "%d %s %n" the skipped %d uses up no
    // argument and %s still gets "key". A third %s finds none left and stays as written, while %%
    // becomes a single percent sign.
    const Case cases[] = {
        { u"%s=%s", "key=value" },
        { u"%d items, %i%%", "%d items, %i%" },
        { u"%d %s %n", "%d key %n" },
        { u"%s %s %s", "key value %s" },
        { u"%x %n %5s %", "%x %n %5s %" },
    };
    for (const auto& test : cases)
        EXPECT_EQ(ToUtf8(FormatText(test.format, { u"key", u"value" })), test.expected);
    // Numbers fill %i and %d. The second, 2 to the power of 40, does not fit in 32 bits and must
    // come out whole.
    EXPECT_EQ(ToUtf8(FormatText(u"%i ms, %d", { -42, int64_t(1) << 40 })), "-42 ms, 1099511627776");
}

}
}
