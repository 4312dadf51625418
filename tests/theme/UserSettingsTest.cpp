/*
 * Pins down how user settings are read from, changed in and written to usersetting.ini in the
 * program folder. The file is loaded at first use, so tests write it before the first Get or Set.
 * Set changes memory only, until Save writes the entries, and Load discards what was not saved.
 * GetBool can cache its answer in a numbered slot, which Set and Load clear.
 */
#include "platform/files/FileSystem.h"
#include "support/TempFolder.h"
#include "theme/UserSettings.h"

#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace nimbrel {
namespace {

class UserSettingsTest : public ::testing::Test {
protected:
    void WriteFile(const std::string& bytes) { folder.Write("usersetting.ini", bytes); }

    // The folder must exist before home takes its path. settings can be built before a file is
    // written because it loads later.
    test::TempFolder folder;
    test::ScopedProgramFolder home { folder.Path() };
    UserSettings settings;
};

// Spaces around the equals sign stay: "developer = 1" gives the key "developer " with the value "
// 1", so a lookup of developer falls back to the default. Of the two fullscreen lines the last one
// wins.
TEST_F(UserSettingsTest, LinesAreSplitAtTheFirstEqualsSignWithoutTrimmingKeyOrValue)
{
    WriteFile("# comment\r\n\r\n  theme=Night.zip  \r\ndeveloper = 1\r\n=orphan\r\nnoequals\r\n"
              "fullscreen=0\r\nfullscreen=1\r\nformula=a=b\r\n");
    EXPECT_EQ(settings.Get(u"theme", u"x"), u"Night.zip");
    EXPECT_EQ(settings.Get(u"developer ", u"x"), u" 1");
    EXPECT_FALSE(settings.GetBool(u"developer", false));
    EXPECT_TRUE(settings.IsFullScreen());
    EXPECT_EQ(settings.Get(u"formula", u""), u"a=b");
    EXPECT_EQ(settings.Get(u"noequals", u"absent"), u"absent");
    EXPECT_EQ(settings.Get(u"", u"absent"), u"absent");
    EXPECT_EQ(settings.Get(u"# comment", u"absent"), u"absent");
}

TEST_F(UserSettingsTest, OnlyTheExactTextOneIsTrue)
{
    WriteFile("a=1\nb=0\nc=\nd=01\ne=yes\nf=true\ng= 1\nh=1 \n");
    EXPECT_TRUE(settings.GetBool(u"a", false));
    // The default is the opposite of the expected result, so an answer taken from the default
    // would fail.
    for (const char16_t* key : { u"b", u"c", u"d", u"e", u"f", u"g" })
        EXPECT_FALSE(settings.GetBool(key, true)) << static_cast<char>(key[0]);
    EXPECT_TRUE(settings.GetBool(u"h", false)) << "the line is trimmed before it is split";
    EXPECT_TRUE(settings.GetBool(u"missing", true));
    EXPECT_FALSE(settings.GetBool(u"missing", false));
    EXPECT_EQ(settings.Get(u"c", u"default"), u"") << "an empty value is a value";
}

TEST_F(UserSettingsTest, AMissingFileGivesEveryDefault)
{
    EXPECT_TRUE(settings.IsFullScreen());
    EXPECT_EQ(settings.Get(u"theme", DefaultThemeFile), u"Dream.zip");
    EXPECT_FALSE(settings.GetBool(u"developer", false, 6));
}

// Slot 7 first holds false from nocache=0 and gives that for another key, and again after the file
// changes on disk. Load and later Set clear it, so the new values are looked up.
TEST_F(UserSettingsTest, ACachedBooleanIsForgottenBySetAndLoad)
{
    WriteFile("nocache=0\n");
    EXPECT_FALSE(settings.GetBool(u"nocache", false, 7));
    EXPECT_FALSE(settings.GetBool(u"unset", true, 7)) << "a slot answers for its call site, whatever the key";
    EXPECT_TRUE(settings.GetBool(u"unset", true)) << "no slot: looked up";
    WriteFile("nocache=1\n");
    EXPECT_FALSE(settings.GetBool(u"nocache", false, 7));
    settings.Load();
    EXPECT_TRUE(settings.GetBool(u"nocache", false, 7));
    EXPECT_TRUE(settings.Set(u"nocache", u"0"));
    EXPECT_FALSE(settings.GetBool(u"nocache", false, 7));
    EXPECT_TRUE(settings.GetBool(u"other", true, 99));
    EXPECT_FALSE(settings.GetBool(u"other", false, 99)) << "a slot out of range never caches";
    EXPECT_TRUE(settings.GetBool(u"other", true, -1));
    EXPECT_FALSE(settings.GetBool(u"other", false, -1));
}

TEST_F(UserSettingsTest, SaveWritesOnlyTheEntriesEachEndingInCrLf)
{
    WriteFile("# kept? no\r\n\r\ntheme=Night.zip\r\n");
    EXPECT_TRUE(settings.Set(u"language", u"fran\u00e7ais.lang.ini"));
    ASSERT_TRUE(settings.Save());
    std::string saved = folder.Read("usersetting.ini");
    EXPECT_EQ(saved.find('#'), std::string::npos);
    // The literal is split because the letter a is a hex digit and would join the escape before
    // it. language comes first although it was added last.
    EXPECT_EQ(saved, "language=fran\xC3\xA7" "ais.lang.ini\r\ntheme=Night.zip\r\n");

    UserSettings reread;
    EXPECT_EQ(reread.Get(u"language", u""), u"fran\u00e7ais.lang.ini");
    EXPECT_EQ(reread.Get(u"theme", u""), u"Night.zip");
}

TEST_F(UserSettingsTest, AFailedSaveKeepsTheOldFileAndTheValuesInMemory)
{
    WriteFile("theme=Night.zip\n");
    // Set loads the file, so it has to come before the file is removed.
    EXPECT_TRUE(settings.Set(u"theme", u"Day.zip"));
    std::filesystem::remove(folder.Path() + "/usersetting.ini");
    // A directory with something in it takes the file's name, so the save cannot put a file in its
    // place.
    std::filesystem::create_directory(folder.Path() + "/usersetting.ini");
    folder.Write("usersetting.ini/keep", "old");
    EXPECT_FALSE(settings.Save());
    EXPECT_EQ(folder.Read("usersetting.ini/keep"), "old");
    EXPECT_EQ(settings.Get(u"theme", u""), u"Day.zip");
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        EXPECT_EQ(entry.path().filename(), "usersetting.ini") << "no temporary file is left behind";
}

TEST_F(UserSettingsTest, SetRefusesWhatTheFileCouldNotGiveBack)
{
    struct Case {
        std::u16string key;
        std::u16string value;
        bool accepted;
    };
    // The refused texts would read back differently: a line break in the value would start a
    // second entry b=c, the key a=b would split at its own sign, a leading # would make a comment,
    // and outer spaces, Unicode ones included, would be trimmed. Inner spaces and later signs
    // survive, as theme#=#x=y still splits after theme#.
    const Case cases[] = {
        { u"theme", u"a\nb=c", false },
        { u"theme", u"a\rb", false },
        { u"the\nme", u"x", false },
        { u"a=b", u"x", false },
        { u"", u"x", false },
        { u" theme", u"x", false },
        { u"theme ", u"x", false },
        { u"\u00A0theme", u"x", false },
        { u"#theme", u"x", false },
        { u"theme", u" x", false },
        { u"theme", u"x\t", false },
        { u"theme", u"x\u3000", false },
        { u"the me", u"a b", true },
        { u"theme#", u"#x=y", true },
        { u"theme", u"", true },
        { u"th\u00e9me", u"caf\u00e9", true },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.key.begin(), test.key.end()) + "=" + std::string(test.value.begin(), test.value.end()));
        WriteFile("theme=Night.zip\n");
        UserSettings written;
        EXPECT_EQ(written.Set(test.key, test.value), test.accepted);
        if (!test.accepted) {
            // A refusal leaves the old value, and b shows that no second entry slipped in.
            EXPECT_EQ(written.Get(u"theme", u""), u"Night.zip");
            EXPECT_EQ(written.Get(u"b", u"absent"), u"absent");
            continue;
        }
        // What is accepted comes back from the file as it was.
        ASSERT_TRUE(written.Save());
        UserSettings read;
        EXPECT_EQ(read.Get(test.key, u"absent"), test.value);
    }
}

TEST_F(UserSettingsTest, LoadReplacesUnsavedValuesWithTheFile)
{
    WriteFile("theme=Night.zip\n");
    EXPECT_TRUE(settings.SetBool(u"developer", true));
    EXPECT_EQ(settings.Get(u"theme", u""), u"Night.zip") << "Set loads the file first";
    EXPECT_TRUE(settings.GetBool(u"developer", false));
    settings.Load();
    EXPECT_FALSE(settings.GetBool(u"developer", false));
}

TEST_F(UserSettingsTest, Utf16FilesAreRead)
{
    std::string bytes = "\xFF\xFE";
    // Each ASCII character becomes two bytes, low byte first, to match the FF FE mark.
    for (char c : std::string("theme=Blue.zip\r\nfullscreen=0\r\n"))
        bytes += std::string { c, '\0' };
    WriteFile(bytes);
    EXPECT_EQ(settings.Get(u"theme", u""), u"Blue.zip");
    EXPECT_FALSE(settings.IsFullScreen());
}

TEST_F(UserSettingsTest, ReadersOnAnotherThreadSeeWholeValuesWhileTheFileIsReloaded)
{
    WriteFile("show_separator_in_list=1\nshow_all_contact=0\n");
    std::atomic<bool> stop { false };
    std::atomic<int> wrong { 0 };
    std::thread reader([&] {
        while (!stop) {
            // This entry is 1 in the file and is not changed, so false would mean that the reader
            // saw the settings half loaded.
            if (!settings.GetBool(u"show_separator_in_list", false, 5))
                ++wrong;
            std::u16string value = settings.Get(u"show_all_contact", u"0");
            if (value != u"0" && value != u"1")
                ++wrong;
        }
    });
    for (int i = 0; i < 200; ++i) {
        // Load returns show_all_contact to 0 and Set then alternates 0 and 1, so the reader may
        // see no other value.
        settings.Load();
        settings.Set(u"show_all_contact", i % 2 ? u"1" : u"0");
    }
    stop = true;
    reader.join();
    EXPECT_EQ(wrong, 0);
}

TEST(UserSettingsGlobal, TheProcessWideSettingsAreTheProgramFoldersFile)
{
    test::TempFolder folder;
    test::ScopedProgramFolder home(folder.Path());
    folder.Write("usersetting.ini", "\xEF\xBB\xBFtheme=Night.zip\r\n");
    UserSettings& settings = GetUserSettings();
    // Other tests may already have filled the shared object, so it is reset to load from this
    // folder; the reset at the end does the same for those that follow.
    settings.ResetForTests();
    EXPECT_EQ(settings.Get(u"theme", DefaultThemeFile), u"Night.zip") << "loaded on first use, the byte-order mark skipped";
    EXPECT_TRUE(settings.Set(u"language", u"german.lang.ini"));
    ASSERT_TRUE(settings.Save());
    // Save writes no byte-order mark, though the file had one.
    EXPECT_EQ(folder.Read("usersetting.ini"), "language=german.lang.ini\r\ntheme=Night.zip\r\n");
    settings.ResetForTests();
}

}
}
