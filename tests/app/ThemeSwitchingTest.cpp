/*
 * Runs the options dialog against a temporary folder of theme archives and language files, and
 * checks what a switch of theme or language does to settings, panels and saved choices. SetUp
 * writes two themes and two languages whose marker keys show which file supplied a value. Most
 * tests start the program, open the dialog, switch, and then read the merged settings store, the
 * user settings and the dialog's rows. Files that must be there at start are written before
 * Start(), and Pump() follows where queued work has to finish before the checks.
 */
#include "OptionsFixture.h"

#include "app/ThemeSwitching.h"
#include "platform/window/Trace.h"
#include "toolkit/BorderPanel.h"
#include "toolkit/Button.h"
#include "toolkit/ConfirmDialog.h"
#include "toolkit/HeaderLabel.h"
#include "toolkit/list/SimpleItem.h"

#include <filesystem>
#include <thread>

namespace nimbrel::test {
namespace {

// Joins label and file name into one string such as "Dream=Dream.zip", so that one comparison
// covers both and the order.
std::vector<std::string> Labels(const std::vector<SwitchableFile>& files)
{
    std::vector<std::string> labels;
    for (const SwitchableFile& file : files)
        labels.push_back(ToUtf8(file.label) + "=" + ToUtf8(file.file));
    return labels;
}

class ThemeSwitching : public OptionsTest {
protected:
    // Both themes set k.theme, while k.dreamonly and k.nightonly are set by one theme each, which
    // shows whether old values were dropped. k.lang is set by the themes and by the language
    // files, which shows which of them wins. The names after "custom.settings." become the rows of
    // the options group: "colors" and "bigtext" for Dream, "glow" for Night.
    void SetUp() override
    {
        OptionsTest::SetUp();
        WriteTheme("Dream.zip",
            { { "settings.ini",
                  "custom.settings.colors=blue.ini,red.ini\r\ncustom.settings.bigtext=big.ini\r\n"
                  "k.theme=dream\r\nk.dreamonly=dream\r\nk.lang=dream\r\ndefault.item.height=50p\r\n" },
                { "blue.ini", "k.color=blue\r\n" }, { "red.ini", "k.color=red\r\n" } });
        WriteTheme("Night.zip",
            { { "settings.ini", "custom.settings.glow=glow.ini\r\nk.theme=night\r\nk.nightonly=night\r\nk.lang=night\r\n" },
                { "glow.ini", "k.glow=on\r\n" } });
        m_folder.Write("english.lang.ini", "k.lang=english\r\n");
        // German also sets the title of the options page, so a test can see the language in a
        // control and not just in the store.
        m_folder.Write("german.lang.ini", "k.lang=german\r\nheader.options.text=Einstellungen\r\n");
    }
};

TEST_F(ThemeSwitching, TheMenusListRegularFilesByTheirEndingInNameOrder)
{
    WriteTheme("NIGHT2.ZIP", { { "settings.ini", "" } });
    m_folder.Write("notes.txt", "");
    m_folder.Write("german.LANG.INI.bak", "");
    m_folder.Write("French.LANG.INI", "");
    std::filesystem::create_directory(m_folder.Path() + "/folder.zip");
    // These two bytes are not valid UTF-8. The name ends in .zip, yet the list below has no entry
    // for it.
    m_folder.Write("\xFF\xFE.zip", "");
    // The order ignores case: comparing raw characters would put NIGHT2 before Night, and French
    // before english. The ending is matched without regard to case too, and is left out of the
    // label.
    EXPECT_EQ(Labels(ListThemeFiles()), (std::vector<std::string> { "Dream=Dream.zip", "Night=Night.zip", "NIGHT2=NIGHT2.ZIP" }));
    EXPECT_EQ(Labels(ListLanguageFiles()),
        (std::vector<std::string> { "english=english.lang.ini", "French=French.LANG.INI", "german=german.lang.ini" }));
}

TEST_F(ThemeSwitching, TheButtonsOpenMenusOfLiteralEntriesOverTheDialog)
{
    Start();
    OptionsPanel& dialog = OpenOptions();
    dialog.ThemeButton()->Click(0, 0, 0);
    // The open menu is expected as the dialog's first child; the test without language files uses
    // the same position to show that no menu opened.
    auto* menu = dynamic_cast<BorderPanel*>(dialog.ChildAt(0));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Utf8(menu->Name()), "choosetheme");
    ASSERT_EQ(menu->Root()->Children().size(), 2u);
    // A file name is shown as it is and not looked up as the key of a text.
    EXPECT_FALSE(menu->Root()->Children()[0]->LabelIsKey());
    EXPECT_EQ(Utf8(menu->Root()->Children()[1]->Text()), "Night");
    auto* choose = dynamic_cast<ChooseThemeAction*>(menu->Root()->Children()[1]->GetAction());
    ASSERT_NE(choose, nullptr);
    EXPECT_EQ(Utf8(choose->ThemeFile()), "Night.zip");
}

TEST_F(ThemeSwitching, WithoutLanguageFilesASheetSaysSoWithOneButton)
{
    // Removed before Start(), so the program never sees a language file in the folder.
    std::filesystem::remove(m_folder.Path() + "/english.lang.ini");
    std::filesystem::remove(m_folder.Path() + "/german.lang.ini");
    Start();
    OptionsPanel& dialog = OpenOptions();
    dialog.LanguageButton()->Click(0, 0, 0);
    ConfirmDialog* sheet = nullptr;
    // The sheet is a child of the window, not of the dialog, and its position is not fixed here,
    // so the children are searched until one has the right type.
    for (size_t i = 0; i < m_window->ChildCount() && !sheet; ++i)
        sheet = dynamic_cast<ConfirmDialog*>(m_window->ChildAt(i));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->Caller(), &dialog);
    EXPECT_TRUE(sheet->OkButton()->IsVisible());
    EXPECT_FALSE(sheet->CancelButton()->IsVisible());
    EXPECT_EQ(Utf8(sheet->OkButton()->Text()), "Yes");
    // No menu opened.
    EXPECT_EQ(dynamic_cast<BorderPanel*>(dialog.ChildAt(0)), nullptr);
}

TEST_F(ThemeSwitching, AThemeSwitchReloadsEveryScreenAndKeepsTheDialogWithTheNewGroup)
{
    Start();
    OptionsPanel& dialog = OpenOptions();
    EXPECT_EQ(Names(dialog), OptionRowNamesWith({ "option.theme", "colors", "bigtext" }));
    // A cached setting of the old theme that the new one does not set.
    auto* fullscreen = RowControl<CheckButton>(dialog, u"option.fullscreen");
    // This read comes before the switch so that the control has a value to cache: 50, from Dream's
    // default.item.height.
    EXPECT_EQ(fullscreen->GetInt(u"item.height", ControlItem::HostedItemHeightSlot), 50);

    dialog.SwitchTheme(u"Night.zip");
    Pump();
    // The counter still stands at 1 after the switch, so a theme change must not start another
    // load.
    EXPECT_EQ(m_counting.loads, 1);
    EXPECT_EQ(FindActivePanel(m_handle), &dialog);
    EXPECT_EQ(Utf8(GetSettingsStore().ThemeFileName()), "Night.zip");
    EXPECT_EQ(SettingText(u"k.nightonly"), "night");
    EXPECT_EQ(SettingText(u"k.dreamonly"), "<none>");
    // Night.zip sets k.lang to "night", but the language file is applied after the theme and wins.
    EXPECT_EQ(SettingText(u"k.lang"), "english");
    // Night sets no item height, so 42 shows that the control dropped its cached 50 and asked
    // again.
    EXPECT_EQ(fullscreen->GetInt(u"item.height", ControlItem::HostedItemHeightSlot), 42);
    EXPECT_EQ(Names(dialog), OptionRowNamesWith({ "option.theme", "glow" }));
    EXPECT_EQ(Utf8(GetUserSettings().Get(u"theme", u"")), "Night.zip");
}

// The flag says which switch comes first; the expected outcome is the same for both orders.
struct PendingCase {
    const char* what;
    bool languageFirst;
};

TEST_F(ThemeSwitching, ThemeAndLanguageChosenInEitherOrderAreBothShownAndSaved)
{
    for (const PendingCase& test : { PendingCase { "theme, then language", false }, PendingCase { "language, then theme", true } }) {
        SCOPED_TRACE(test.what);
        // Written anew for each round, because the round before saved Night and German into this
        // file.
        m_folder.Write("usersetting.ini", "theme=Dream.zip\r\nlanguage=english.lang.ini\r\n");
        Start();
        OptionsPanel& dialog = OpenOptions();
        if (test.languageFirst)
            dialog.SwitchLanguage(u"german.lang.ini");
        dialog.SwitchTheme(u"Night.zip");
        if (!test.languageFirst)
            dialog.SwitchLanguage(u"german.lang.ini");
        // Whichever switch came second must not undo the first, neither in the store nor in the
        // user settings.
        EXPECT_EQ(SettingText(u"k.theme"), "night");
        EXPECT_EQ(SettingText(u"k.lang"), "german");
        EXPECT_EQ(Utf8(GetUserSettings().Get(u"theme", u"")), "Night.zip");
        EXPECT_EQ(Utf8(GetUserSettings().Get(u"language", u"")), "german.lang.ini");
        // The user settings already hold both choices here. Confirming the dialog is what brings
        // them into the saved file.
        dialog.OnOk(0, 0, 0);
        Pump();
        EXPECT_EQ(UserFile()["theme"], "Night.zip");
        EXPECT_EQ(UserFile()["language"], "german.lang.ini");
        // Closes this round's window so that the next Start() begins with a new one.
        CloseWindow();
    }
}

TEST_F(ThemeSwitching, CancelAfterASwitchKeepsTheNewLookAndWritesNothing)
{
    const std::string file = "theme=Dream.zip\r\n";
    m_folder.Write("usersetting.ini", file);
    Start();
    OptionsPanel& dialog = OpenOptions();
    dialog.SwitchTheme(u"Night.zip");
    dialog.OnCancel(0, 0, 0);
    Pump();
    EXPECT_EQ(FindActivePanel(m_handle), m_window->ContactContainer());
    // The file must be the same byte for byte, so a rewrite with equal values in another layout
    // would fail too.
    EXPECT_EQ(m_folder.Read("usersetting.ini"), file);
    // Cancelling does not go back to Dream: the look stays switched although the choice was not
    // saved.
    EXPECT_EQ(SettingText(u"k.theme"), "night");
    EXPECT_EQ(m_counting.loads, 1);
}

TEST_F(ThemeSwitching, ALanguageSwitchLoadsTheThemeFirstAndTheFoldersFileLast)
{
    // k.folder is set here and in the German file, k.lang in the theme and in the German file.
    // Reading "german" for k.lang and "folder" for k.folder proves the order theme, language,
    // folder file, with later values replacing earlier ones.
    m_folder.Write("settings.ini", "global.fade.duration=0\r\nk.folder=folder\r\n");
    m_folder.Write("german.lang.ini", "k.lang=german\r\nk.folder=german\r\n");
    Start();
    OptionsPanel& dialog = OpenOptions();
    dialog.SwitchLanguage(u"german.lang.ini");
    EXPECT_EQ(SettingText(u"k.theme"), "dream");
    EXPECT_EQ(SettingText(u"k.lang"), "german");
    EXPECT_EQ(SettingText(u"k.folder"), "folder");
    EXPECT_EQ(FindActivePanel(m_handle), &dialog);
}

TEST_F(ThemeSwitching, ABrokenArchiveLeavesTheBuiltInLookAndTheDialogOpen)
{
    // Begins with the signature of a zip entry and goes on with 100 bytes that form no valid
    // entry, so the file looks like an archive until it is read.
    m_folder.Write("Broken.zip", std::string("PK\x03\x04", 4) + std::string(100, '\x7F'));
    Start();
    OptionsPanel& dialog = OpenOptions();
    dialog.SwitchTheme(u"Broken.zip");
    Pump();
    EXPECT_EQ(FindActivePanel(m_handle), &dialog);
    // Neither the broken theme nor the Dream theme used before may leave a value behind. The
    // language is still applied on top, as the next check shows.
    EXPECT_EQ(SettingText(u"k.theme"), "<none>");
    EXPECT_EQ(SettingText(u"k.lang"), "english");
    // The built-in texts are there.
    EXPECT_EQ(Utf8(GetSettingsStore().GetText(u"", u"header", u"options", u"text")), "Options");
    // Without a theme that offers options, the dialog has just its standard rows.
    EXPECT_EQ(Names(dialog), OptionRowNames);
}

struct BadLanguageCase {
    const char* what;
    std::string bytes;  // written as "bad.lang.ini"; empty: no such file
    // Needed because an empty file and an absent file both have empty bytes.
    bool write;
};

TEST_F(ThemeSwitching, ALanguageFileThatCannotBeUsedLeavesTheBuiltInTexts)
{
    // The binary case gives its length of 9 explicitly: its text starts with a zero byte, and
    // without the length the string would end there.
    const BadLanguageCase cases[] = {
        { "gone before it was chosen", "", false },
        { "empty", "", true },
        { "binary", std::string("\0\xFF\xFE\x01=\r\n\x80\x81", 9) + std::string(5000, '\xC3'), true },
        { "lines without a key", "=\r\n==\r\nno equals sign\r\n.=x\r\n", true },
        { "a folder in its place", "", false },
    };
    for (const BadLanguageCase& test : cases) {
        SCOPED_TRACE(test.what);
        // Clears what the case before left under this name, be it a file or a folder. Nothing
        // happens if the name is free.
        std::filesystem::remove_all(m_folder.Path() + "/bad.lang.ini");
        if (test.write)
            m_folder.Write("bad.lang.ini", test.bytes);
        else if (std::string(test.what).starts_with("a folder"))
            std::filesystem::create_directory(m_folder.Path() + "/bad.lang.ini");
        Start();
        OptionsPanel& dialog = OpenOptions();
        dialog.SwitchLanguage(u"bad.lang.ini");
        Pump();
        EXPECT_EQ(FindActivePanel(m_handle), &dialog);
        // The theme's value stands where the language file said nothing; the built-in texts are there.
        EXPECT_EQ(SettingText(u"k.lang"), "dream");
        EXPECT_EQ(Utf8(GetSettingsStore().GetText(u"", u"header", u"options", u"text")), "Options");
        // The choice itself is kept even though the file gave no values.
        EXPECT_EQ(Utf8(GetUserSettings().Get(u"language", u"")), "bad.lang.ini");
        UpdateWindow(m_handle);
        CloseWindow();
    }
}

TEST_F(ThemeSwitching, EveryPagePaintsAfterASwitch)
{
    Start();
    OptionsPanel& dialog = OpenOptions();
    // Paints once with the old theme, so that the controls have cached values which the switches
    // must replace.
    UpdateWindow(m_handle);
    dialog.SwitchTheme(u"Night.zip");
    dialog.SwitchLanguage(u"german.lang.ini");
    // Each page in turn, painted with what it cached before and after.
    std::vector<Panel*> pages { &dialog, m_window->ContactContainer(), m_window->ContactCard(), m_window->SmsScreen() };
    // Exactly one page is visible in each round. Invalidating the whole window makes UpdateWindow
    // paint it at once, not when messages are next handled.
    for (Panel* shown : pages) {
        for (Panel* page : pages)
            page->SetVisible(page == shown);
        InvalidateRect(m_handle, nullptr);
        UpdateWindow(m_handle);
    }
    EXPECT_EQ(Utf8(dialog.Header()->Title()), "Einstellungen");
}

TEST_F(ThemeSwitching, SwitchesWhileALoaderFillsAListAreSafe)
{
    Start();
    OptionsPanel& dialog = OpenOptions();
    // A list of the window that a worker fills as the contact loading thread does.
    auto* list = static_cast<SmartListControl*>(m_window->AddChild(std::make_unique<SmartListControl>(m_handle, u"loaded")));
    list->SetVisible(false);
    std::atomic<bool> done { false };
    std::thread loader([&] {
        // The store's lock is taken and released for each item, so the switches on the main thread
        // get their turn between two items.
        for (int i = 0; i < 1000; ++i) {
            // Store work first, under the store's shared lock; the list's lock only to add.
            SettingsStore::ReadLock lock(GetSettingsStore());
            // The text depends on which settings are loaded at that moment, so the test checks the
            // number of items and not their words.
            std::u16string text = GetSettingsStore().GetText(u"", u"k", u"", u"lang") + u" " + FromUtf8(std::to_string(i));
            list->AddItem(new SimpleItem(list, text));
        }
        done = true;
    });
    for (int i = 0; i < 20; ++i) {
        // Even rounds choose Night and odd ones Dream. The last round is 19, which is why Dream is
        // expected at the end.
        dialog.SwitchTheme(i % 2 ? u"Dream.zip" : u"Night.zip");
        Pump();
    }
    // The thread uses the list and a local flag by reference, so it must have ended before the
    // count is read and before these go out of scope.
    loader.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(list->GetItemCount(), 1000);
    EXPECT_EQ(Utf8(GetSettingsStore().ThemeFileName()), "Dream.zip");
}

}
}
