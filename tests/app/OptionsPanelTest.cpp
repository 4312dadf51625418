/*
 * Drives the options dialog through a real headless window and checks what it leaves behind: rows,
 * usersetting.ini, registry values, the log, message boxes and the number of theme loads. A test
 * writes its settings and themes into the temporary folder first, because Start loads them and
 * then zeroes the load counter. It then opens the dialog, sets controls directly and calls OnOk or
 * OnCancel, and Pump handles the queued messages before results are read. The last tests repeat
 * this with small theme archives whose options add rows of their own.
 */
#include "OptionsFixture.h"

#include "app/DefaultApplication.h"
#include "core/DiagnosticLog.h"
#include "platform/files/FileSystem.h"
#include "toolkit/Button.h"
#include "support/BuildPaths.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace nimbrel::test {
namespace {

// Binary mode keeps line ends and image data byte for byte, so demo files can be repacked
// unchanged. A file that can't be opened gives an empty string, not an error.
std::string ReadFileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST_F(OptionsTest, TheDialogOpensOverTheListWithItsRowsInOrder)
{
    Start();
    // Taken before the dialog opens, since afterwards the active panel is the dialog itself and
    // the list could no longer be found this way.
    Panel* list = FindActivePanel(m_handle);
    OptionsPanel& dialog = OpenOptions();
    EXPECT_EQ(FindActivePanel(m_handle), &dialog);
    EXPECT_EQ(dialog.PreviousPanel(), list);
    EXPECT_FALSE(list->IsVisible());
    EXPECT_EQ(Utf8(dialog.Name()), "options");
    EXPECT_EQ(Utf8(dialog.List()->Name()), "optionspanel.list");
    EXPECT_EQ(Names(dialog), OptionRowNames);
    // Every row's control reads its settings in the dialog's context: the built-in texts show.
    auto* fullscreen = RowControl<CheckButton>(dialog, u"option.fullscreen");
    ASSERT_NE(fullscreen, nullptr);
    EXPECT_EQ(Utf8(fullscreen->Context()), "options");
    dialog.List()->Layout(GetClientRect(m_handle));
    UpdateWindow(m_handle);
    EXPECT_EQ(Utf8(fullscreen->Text()), "Fullscreen");
}

TEST_F(OptionsTest, TheChecksFollowTheUserSettingsWhereOnlyOneIsTrue)
{
    // Only the exact text "1" is true; a missing key takes its default.
    m_folder.Write("usersetting.ini",
        "fullscreen=0\r\nno_sip_in_landscape=true\r\nonnewsms_bring_to_front= 1\r\nuse_classic_sms=1\r\n"
        "show_separator_in_list=0\r\nshow_contact_picture=1\r\nshow_message_counter=true\r\ndeveloper=1\r\nnocache=0\r\n");
    // Nine keys are in the file and three are not: include_call_in_log and show_favorite_picture
    // default to true, show_all_contact to false. The space in "= 1" is part of the value, so that
    // check is off, just as "true" is.
    const std::map<std::string, bool> expected {
        { "fullscreen", false }, { "no_sip_in_landscape", false }, { "onnewsms_bring_to_front", false },
        { "use_classic_sms", true }, { "include_call_in_log", true }, { "show_separator_in_list", false },
        { "show_all_contact", false }, { "show_contact_picture", true }, { "show_message_counter", false },
        { "show_favorite_picture", true }, { "developer", true }, { "nocache", false },
    };
    Start();
    OptionsPanel& dialog = OpenOptions();
    // Equal sizes catch a check missing from either table; in the loop, at() throws for a key this
    // map doesn't know.
    ASSERT_EQ(expected.size(), OptionChecks.size());
    for (const OptionCheck& check : OptionChecks) {
        CheckButton* button = dialog.FindCheck(check.name);
        ASSERT_NE(button, nullptr) << Utf8(check.name);
        EXPECT_EQ(button->IsChecked(), expected.at(Utf8(check.key))) << Utf8(check.key);
    }
    // This box has no key in the user file. It follows the registry, which the setup has emptied.
    EXPECT_FALSE(dialog.FindCheck(u"option.default.application")->IsChecked());
}

TEST_F(OptionsTest, OkWithoutChangesRewritesAllTwelveKeysAndNeverReloads)
{
    m_folder.Write("usersetting.ini", "theme=Dream.zip\r\nuse_classic_sms=1\r\nmine=kept\r\n");
    Start();
    OptionsPanel& dialog = OpenOptions();
    dialog.OnOk(0, 0, 0);
    Pump();
    EXPECT_EQ(FindActivePanel(m_handle), m_window->ContactContainer());
    // These two keys have no check in the dialog and must survive the rewrite. The whole map is
    // compared, so a lost key and an unexpected extra one both fail: two entries here plus the
    // twelve checks make fourteen.
    std::map<std::string, std::string> expected { { "theme", "Dream.zip" }, { "mine", "kept" } };
    for (const OptionCheck& check : OptionChecks)
        expected[Utf8(check.key)] = check.defaultValue ? "1" : "0";
    // Set after the loop, which has just put this key's default there; the value from the file has
    // to win over it.
    expected["use_classic_sms"] = "1";
    EXPECT_EQ(UserFile(), expected);
    EXPECT_EQ(m_counting.loads, 0);
    // Leaving the box unchecked with nothing registered must not even create the key.
    EXPECT_FALSE(RegistryKey::Open(RegistryRoot::LocalMachine, DefaultContactsKey).has_value());
}

TEST_F(OptionsTest, CancelWritesNothing)
{
    const std::string file = "developer=0\r\nfullscreen=1\r\n";
    m_folder.Write("usersetting.ini", file);
    Start();
    OptionsPanel& dialog = OpenOptions();
    dialog.FindCheck(u"option.developer")->SetChecked(true);
    dialog.FindCheck(u"option.default.application")->SetChecked(true);
    dialog.OnCancel(0, 0, 0);
    Pump();
    // Compared as raw text, not as a map, so added defaults or a changed order of lines would show
    // too.
    EXPECT_EQ(m_folder.Read("usersetting.ini"), file);
    EXPECT_FALSE(IsDefaultContactsApplication());
    EXPECT_FALSE(RegistryKey::Open(RegistryRoot::LocalMachine, DefaultContactsKey).has_value());
}

TEST_F(OptionsTest, CheckingDeveloperModeMakesTheNextMessageStartTheLog)
{
    Start();
    // Nothing resets the log between OK and the message, so logging has to pick up the changed
    // setting by itself.
    ResetLogForTests();
    OptionsPanel& dialog = OpenOptions();
    dialog.FindCheck(u"option.developer")->SetChecked(true);
    dialog.OnOk(0, 0, 0);
    Pump();
    LogMessage(u"hello\n");
    EXPECT_EQ(m_folder.Read("log.txt"), "hello\n");
    ResetLogForTests();
}

// One round of the registration test: the entry before the dialog opens, the box as it opens and
// as it is at OK, and the entry expected then. The last field holds the word "ours" or "other",
// not a path. The stored pointer borrows from a string in the test, which must outlive the table.
struct RegistrationCase {
    const char* what;
    const char16_t* stored;  // "1" before the dialog opens; null: no entry
    bool opensChecked;
    bool check;              // the box at OK
    const char* afterwards;  // "1" after OK; "" for none
};

TEST_F(OptionsTest, RegistrationReflectsAndChangesOnlyOurOwnEntry)
{
    Start();
    const std::u16string ours = QuotedProgramPath();
    EXPECT_EQ(ours, u"\"" + ProgramFolder() + u"\\nimbrel.exe\"");
    const std::u16string other = u"\"\\Windows\\poutlook.exe\"";
    const RegistrationCase cases[] = {
        { "none, left unchecked", nullptr, false, false, "" },
        { "none, checked", nullptr, false, true, "ours" },
        { "ours, kept", ours.c_str(), true, true, "ours" },
        { "ours, unchecked", ours.c_str(), true, false, "" },
        { "another program's, left unchecked", other.c_str(), false, false, "other" },
        { "another program's, checked", other.c_str(), false, true, "ours" },
    };
    for (const RegistrationCase& test : cases) {
        SCOPED_TRACE(test.what);
        // The window stays open for all the cases, so only this deletion keeps one case's entry
        // out of the next.
        RegistryDeleteKey(RegistryRoot::LocalMachine, DefaultContactsKey);
        if (test.stored) {
            RegistrySetString(RegistryRoot::LocalMachine, DefaultContactsKey, u"1", test.stored);
            // Both values make up an entry. Writing the flag as well lets the check below expect 1
            // even where OK changes nothing.
            RegistrySetDWORD(RegistryRoot::LocalMachine, DefaultContactsKey, u"ContactsFlag", 1);
        }
        OptionsPanel& dialog = OpenOptions();
        CheckButton* box = dialog.FindCheck(u"option.default.application");
        EXPECT_EQ(box->IsChecked(), test.opensChecked);
        box->SetChecked(test.check);
        dialog.OnOk(0, 0, 0);
        Pump();
        const std::string expected = test.afterwards;
        const auto path = RegistryGetString(RegistryRoot::LocalMachine, DefaultContactsKey, u"1");
        const auto flag = RegistryGetDWORD(RegistryRoot::LocalMachine, DefaultContactsKey, u"ContactsFlag");
        // Unregistering has to remove both values; a flag left alone would be half an entry.
        if (expected.empty()) {
            EXPECT_FALSE(path.has_value());
            EXPECT_FALSE(flag.has_value());
        } else {
            ASSERT_TRUE(path.has_value());
            // For "another program's, checked" the box opens unchecked because the stored path
            // isn't ours, and OK replaces that path with ours. Left unchecked, the other program's
            // path stays as it was.
            EXPECT_EQ(*path, expected == "ours" ? ours : other);
            EXPECT_EQ(flag, std::optional<uint32_t>(1));
        }
        EXPECT_EQ(IsDefaultContactsApplication(), expected == "ours");
    }
}

TEST_F(OptionsTest, ARegisteredPathLongerThan255CharactersIsReadWhole)
{
    // A program folder deep enough that the quoted path passes 255 characters.
    const std::string deep = m_folder.Path() + "/" + std::string(120, 'a') + "/" + std::string(120, 'b');
    std::filesystem::create_directories(deep);
    ScopedProgramFolder home(deep);
    // Reset after the program folder has changed, so that the registry starts empty for the deep
    // folder.
    ResetRegistryForTests();
    // Guards the test itself: with a shorter path it would pass without reaching the long case.
    // The two names and their separators give 242 characters, the quotes and \nimbrel.exe another
    // 14, so 256 even before the temporary folder's own path.
    ASSERT_GT(QuotedProgramPath().size(), 255u);
    EXPECT_FALSE(IsDefaultContactsApplication());
    EXPECT_TRUE(SetDefaultContactsApplication(true));
    // A path cut short on reading would not equal the program's own, and this would still be
    // false.
    EXPECT_TRUE(IsDefaultContactsApplication());
    EXPECT_TRUE(SetDefaultContactsApplication(false));
    EXPECT_FALSE(IsDefaultContactsApplication());
    ResetRegistryForTests();
}

TEST_F(OptionsTest, TheDumpSaysWhetherItWasWritten)
{
    Start();
    OptionsPanel& dialog = OpenOptions();
    dialog.DumpButton()->Click(0, 0, 0);
    EXPECT_TRUE(m_folder.Exists("dump.txt"));
    // A folder in its place cannot be replaced by the file.
    std::filesystem::remove(m_folder.Path() + "/dump.txt");
    std::filesystem::create_directory(m_folder.Path() + "/dump.txt");
    dialog.DumpButton()->Click(0, 0, 0);
    // The record was cleared in the setup and holds the boxes of both clicks in order: success
    // first, then failure.
    const auto boxes = RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, u"Settings dumped to dump.txt");
    EXPECT_EQ(boxes[0].caption, u"dump");
    EXPECT_EQ(boxes[1].text, u"Could not write dump.txt");
    EXPECT_EQ(boxes[1].caption, u"dump");
}

// The first two rows are our own texts: each fits its row on one line, on
// the large screen in the built-in look and on the small one in the demo's.
TEST_F(OptionsTest, TheAboutAndWebLinesFitTheirRows)
{
    struct Case {
        const char* name;
        Size screen;
        bool demo;
        const char* language;
    };
    // The built-in look must come first. Later cases leave Dream.zip and usersetting.ini in the
    // folder, and a built-in case after them would start with the demo theme.
    const Case cases[] = {
        { "480x640 built-in look", { 480, 640 }, false, "" },
        { "480x640 demo", { 480, 640 }, true, "english.lang.ini" },
        { "240x320 demo", { 240, 320 }, true, "english.lang.ini" },
        { "480x640 demo in German", { 480, 640 }, true, "german.lang.ini" },
        { "240x320 demo in German", { 240, 320 }, true, "german.lang.ini" },
    };
    std::vector<std::pair<std::string, std::string>> demoTheme;
    for (const auto& entry : std::filesystem::directory_iterator(SourceDir() + "/demo/theme"))
        demoTheme.emplace_back(entry.path().filename().string(), ReadFileBytes(entry.path().string()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a window created at its own screen size, so the previous one goes first.
        // In the first round there is none and this does nothing.
        CloseWindow();
        SetScreenSize(c.screen);
        ResetVgaScreenForTests();
        if (c.demo) {
            WriteTheme("Dream.zip", demoTheme);
            m_folder.Write(c.language, ReadFileBytes(SourceDir() + "/demo/" + c.language));
            m_folder.Write("usersetting.ini", std::string("theme=Dream.zip\r\nlanguage=") + c.language + "\r\ncolors=colors-dark.ini\r\n");
        }
        Start();
        OptionsPanel& dialog = OpenOptions();
        dialog.List()->Layout(GetClientRect(m_handle));
        UpdateWindow(m_handle);
        for (std::u16string_view name : { u"option.about", u"option.www" }) {
            SCOPED_TRACE(Utf8(name));
            auto* label = RowControl<Label>(dialog, name);
            ASSERT_NE(label, nullptr);
            // An empty text would fit any row and prove nothing.
            ASSERT_FALSE(label->Text().empty());
            const Rect row = label->Bounds();
            const Rect textBox = label->GetBox(u"text.box", 8)->Resolve(row);
            Rect drawn { textBox.left, textBox.top, textBox.right, textBox.top };
            label->GetFont(u"font", 0)->MeasureText(label->Text(), drawn);
            EXPECT_LE(drawn.bottom, row.bottom) << Utf8(label->Text()) << " wraps below its row";
            EXPECT_LE(drawn.right, textBox.right);
        }
    }
}

// Dream.zip offers two options: colors lists two files and becomes a pick-one row, bigtext lists
// one and becomes a check. The keys k.redonly and k.big stand only in option files, so finding
// them proves that file was loaded. Plain.zip offers no options.
class ThemeOptionsInTheDialog : public OptionsTest {
protected:
    void SetUp() override
    {
        OptionsTest::SetUp();
        WriteTheme("Dream.zip",
            { { "settings.ini", "k.color=none\r\ncustom.settings.colors=blue.ini,red.ini\r\ncustom.settings.bigtext=big.ini\r\n" },
                { "blue.ini", "k.color=blue\r\n" }, { "red.ini", "k.color=red\r\nk.redonly=red\r\n" },
                { "big.ini", "k.big=yes\r\n" } });
        WriteTheme("Plain.zip", { { "settings.ini", "k.color=plain\r\n" } });
    }
};

TEST_F(ThemeOptionsInTheDialog, TheGroupStandsAfterTheThemeButton)
{
    Start();
    OptionsPanel& dialog = OpenOptions();
    // The header and the two options go in at index 4, right behind option.select.theme, making 25
    // rows of the usual 22.
    EXPECT_EQ(Names(dialog), OptionRowNamesWith({ "option.theme", "colors", "bigtext" }));
    ASSERT_NE(RowControl<ContainerPanel>(dialog, u"colors"), nullptr);
    LightControl* choice = PickRowPart(dialog, u"colors", u"settinglabel");
    ASSERT_NE(choice, nullptr);
    // The input carries the current choice as its name. Nothing is stored yet, so it is the first
    // file listed.
    EXPECT_EQ(Utf8(choice->Name()), "blue.ini");
    EXPECT_NE(PickRowPart(dialog, u"colors", u"propertybutton"), nullptr);
    auto* bigtext = RowControl<CheckButton>(dialog, u"bigtext");
    ASSERT_NE(bigtext, nullptr);
    EXPECT_FALSE(bigtext->IsChecked());
    // No built-in text: the header shows its own key.
    auto* header = RowControl<SeparatorLabel>(dialog, u"option.theme");
    ASSERT_NE(header, nullptr);
    header->Layout(GetClientRect(m_handle));
    EXPECT_EQ(Utf8(header->Text()), "separatorlabel.option.theme.text");
}

TEST_F(ThemeOptionsInTheDialog, AChangedOptionReloadsOnceAndAnUnchangedOneNever)
{
    Start();
    // The theme's own value is "none"; blue.ini, the default choice, is laid over it.
    EXPECT_EQ(SettingText(u"k.color"), "blue");
    {
        OptionsPanel& dialog = OpenOptions();
        dialog.OnOk(0, 0, 0);
        Pump();
        EXPECT_EQ(m_counting.loads, 0);
    }
    {
        OptionsPanel& dialog = OpenOptions();
        // What the picker does when red is chosen.
        Pick(dialog, u"colors", u"red.ini");
        RowControl<CheckButton>(dialog, u"bigtext")->SetChecked(true);
        dialog.OnOk(0, 0, 0);
        Pump();
        // Two options changed, yet the theme loads once. The counter runs on through the test: 0
        // after the first OK, 1 here and still 1 at the end.
        EXPECT_EQ(m_counting.loads, 1);
        EXPECT_EQ(SettingText(u"k.color"), "red");
        EXPECT_EQ(SettingText(u"k.redonly"), "red");
        EXPECT_EQ(SettingText(u"k.big"), "yes");
        EXPECT_EQ(UserFile()["colors"], "red.ini");
        // A checked theme option is stored as its file name, not as "1".
        EXPECT_EQ(UserFile()["bigtext"], "big.ini");
    }
    {
        // The same choice again, named in another case, changes nothing.
        OptionsPanel& dialog = OpenOptions();
        Pick(dialog, u"colors", u"RED.INI");
        dialog.OnOk(0, 0, 0);
        Pump();
        EXPECT_EQ(m_counting.loads, 1);
    }
}

TEST_F(ThemeOptionsInTheDialog, AThemeWithoutOptionsShowsNoGroupAndNeverReloads)
{
    m_folder.Write("usersetting.ini", "theme=Plain.zip\r\n");
    Start();
    OptionsPanel& dialog = OpenOptions();
    EXPECT_EQ(Names(dialog), OptionRowNames);
    // A changed user setting alone is saved without loading the theme again.
    dialog.FindCheck(u"option.nocache")->SetChecked(true);
    dialog.OnOk(0, 0, 0);
    Pump();
    EXPECT_EQ(m_counting.loads, 0);
    EXPECT_EQ(UserFile()["nocache"], "1");
}

}
}
