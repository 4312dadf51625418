#include "app/DefaultSettingProvider.h"
#include "core/TextFormat.h"
#include "core/TextRoutines.h"
#include "platform/files/FileSystem.h"
#include "platform/files/Screen.h"
#include "platform/files/TextEncoding.h"
#include "support/TempFolder.h"
#include "theme/Background.h"
#include "theme/Box.h"
#include "theme/Font.h"
#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"
#include "theme/ValueGrammar.h"

#include <gtest/gtest.h>

namespace nimbrel::test {
namespace {

// A VGA screen, an empty program folder and a store loaded as the program
// loads it: no theme archive, no language file, no "settings.ini".
class BuiltInLines : public ::testing::Test {
protected:
    BuiltInLines()
        : m_home(m_folder.Path())
    {
        SetScreenSize({ 480, 640 });
        ResetVgaScreenForTests();
        GetUserSettings().ResetForTests();
    }
    ~BuiltInLines() override
    {
        GetUserSettings().ResetForTests();
        ResetScreenForTests();
        ResetVgaScreenForTests();
    }

    void Load() { m_store.Load(&m_defaults, DefaultThemeFile); }

    std::string Text(const char16_t* type, const char16_t* name, const char16_t* key, bool* found = nullptr)
    {
        bool wasFound = false;
        std::u16string text = m_store.FindText(u"", type, name, key, wasFound);
        if (found)
            *found = wasFound;
        return ToUtf8(text);
    }

    TempFolder m_folder;
    ScopedProgramFolder m_home;
    DefaultSettingProvider m_defaults;
    SettingsStore m_store;
};

TEST_F(BuiltInLines, TheTablesHoldEveryLineInOrder)
{
    ASSERT_EQ(ApplicationDefaultLines().size(), 227u);
    ASSERT_EQ(BuiltInEnglishTextLines().size(), 168u);
    EXPECT_EQ(ApplicationDefaultLines().front(), u"window.*.title.text=Nimbrel Contact");
    EXPECT_EQ(ApplicationDefaultLines().back(), u"label.phonecalleditpanel.button.bg.font=none");
    EXPECT_EQ(BuiltInEnglishTextLines().front(), u"button.callitem.text=Call %s");
    EXPECT_EQ(BuiltInEnglishTextLines().back(), u"phonepadkey.C.text=C");
    // Every line is a key, "=" and a value.
    for (auto lines : { ApplicationDefaultLines(), BuiltInEnglishTextLines() })
        for (std::u16string_view line : lines)
            EXPECT_NE(line.find(u'='), std::u16string_view::npos) << ToUtf8(line);
}

TEST_F(BuiltInLines, WithoutAnyFileTheProgramHasItsTitleItsLookAndItsEnglishTexts)
{
    Load();
    EXPECT_EQ(Text(u"window", u"contact", u"title.text"), "Nimbrel Contact");
    EXPECT_EQ(Text(u"iconbutton", u"favoritebutton", u"text"), "Favorites");
    EXPECT_EQ(Text(u"iconbutton", u"smsbutton", u"text"), "SMS");
    EXPECT_EQ(Text(u"iconbutton", u"filterbutton", u"text"), "Filter...");
    EXPECT_EQ(Text(u"iconbutton", u"phonebutton", u"text"), "Phone");
    EXPECT_EQ(Text(u"checkbutton", u"option.fullscreen", u"text"), "Fullscreen");
    EXPECT_EQ(Text(u"button", u"optionpanel.dump", u"text"), "Dump Settings");
    EXPECT_EQ(Text(u"button", u"option.select.theme", u"text"), "Select theme...");
    // The application's lines replace the toolkit's where both speak.
    EXPECT_EQ(ToUtf8(m_store.FindValue(u"panel.*.background")->Text()), "fill(#FFFFFF)");
    EXPECT_EQ(ToUtf8(m_store.FindValue(u"button.*.background.pressed")->Text()), "fillalpha(#FFFFFF,120),margin(4)");
    EXPECT_EQ(Text(u"header", u"anyscreen", u"nonetwork.text"), "No network");
    // The three texts left open have wording of our own.
    for (auto key : { u"label.option.about.text", u"label.option.www.text", u"menubutton.chooselanguage.nolanguage.text" })
        EXPECT_FALSE(m_store.FindValue(key)->Text().empty()) << ToUtf8(key);
}

TEST_F(BuiltInLines, TheTrickyLinesReadAsWritten)
{
    Load();
    bool found = false;
    // Empty values are found, empty texts.
    EXPECT_EQ(Text(u"header", u"anyscreen", u"text", &found), "");
    EXPECT_TRUE(found);
    EXPECT_EQ(Text(u"phonepadkey", u"1", u"letter.text", &found), "");
    EXPECT_TRUE(found);
    // A key given twice: the later value.
    EXPECT_EQ(ToUtf8(m_store.FindValue(u"contactlist.*.item.lastsms.box")->Text()), "0,0,100%,100%");
    // "#" inside a key.
    EXPECT_EQ(ToUtf8(m_store.FindValue(u"phonepadkey.#.box")->Text()), "0,75%,33%,100%");
    EXPECT_EQ(Text(u"phonepadkey", u"#", u"letter.text"), "*");
    // Accented letters survive the source encoding; the map has 11 keys.
    const std::u16string keys(m_store.FindValue(u"phonepad.*.keys.map")->Text());
    std::vector<std::u16string> groups;
    SplitString(keys, u",", groups);
    EXPECT_EQ(groups.size(), 11u);
    EXPECT_EQ(groups.at(2), u"3def\u00E9\u00E8\u00EB\u00EA");
    // A border written with a space after its comma still reads as 1 pixel.
    const Background* bubble = m_store.GetBackground(u"", u"smslist", u"x", u"received.read.background");
    EXPECT_EQ(bubble->SolidBorder().width, 1);
    EXPECT_EQ(m_store.GetBackground(u"", u"smslist", u"x", u"received.unread.background")->SolidBorder().width, 2);
    // "2pt" reads as 2p: doubled on this screen.
    const Box* text = m_store.GetBox(u"", u"list", u"x", u"item.text.box");
    EXPECT_EQ(text->X1(), 4);
    EXPECT_EQ(text->Y1(), 16);
    // A font with no face takes the default face, at 12 pixels (no "p").
    const Font* title = m_store.GetFont(u"", u"label", u"option.title", u"font");
    EXPECT_EQ(title->FaceName(), u"Tahoma");
    EXPECT_EQ(title->PixelSize(), 12);
    EXPECT_EQ(title->Weight(), 700);
    // A field format keeps its "\n" as written, for the field-format engine.
    EXPECT_NE(m_store.FindValue(u"label.contactdetail.detaillines.format")->Text().find(u"\\n\\n%addressstreet"),
        std::u16string::npos);
    // Keys the program reads with no built-in line answer as missing texts.
    EXPECT_EQ(Text(u"", u"", u"sms.failed", &found), "..sms.failed");
    EXPECT_FALSE(found);
}

TEST_F(BuiltInLines, TextsUsedAsFormatsAreFilledOnlyThroughTheSafeFormatter)
{
    Load();
    auto format = [&](const char16_t* key, std::initializer_list<FormatArgument> arguments) {
        return ToUtf8(FormatText(m_store.FindValue(key)->Text(), arguments));
    };
    EXPECT_EQ(format(u"button.callitem.text", { u"+33 1 23 45" }), "Call +33 1 23 45");
    EXPECT_EQ(format(u"global.filter.city.text", { u"Zürich" }), "Living in Zürich");
    EXPECT_EQ(format(u"folderlist.*.item.count.format", { 12 }), "(12)");
    // A language file's hostile text: one substitution, the rest literal.
    m_store.ParseLine(u"confirm.delete.contact.message.text=%s%s%n%x%i");
    EXPECT_EQ(format(u"confirm.delete.contact.message.text", { u"Ann" }), "Ann%s%n%x%i");
}

TEST_F(BuiltInLines, ALanguageFileChangesOnlyTheTextsItSets)
{
    m_folder.Write("english.lang.ini", "button.ok.text=Okay\r\n");
    Load();
    EXPECT_EQ(Text(u"button", u"ok", u"text"), "Okay");
    EXPECT_EQ(Text(u"button", u"cancel", u"text"), "Cancel");
    EXPECT_EQ(Text(u"button", u"optionspanel.ok", u"text"), "Ok");
}

TEST_F(BuiltInLines, EveryThemeLoadReadsTheUserSettingsFileAgainAndTheLinesReturn)
{
    m_folder.Write("usersetting.ini", "theme=Other.zip\r\n");
    Load();
    EXPECT_EQ(GetUserSettings().Get(u"theme", u""), u"Other.zip");
    GetUserSettings().Set(u"theme", u"Unsaved.zip");
    m_store.ParseLine(u"window.*.title.text=Changed");
    m_store.LoadTheme(u"Other.zip");
    EXPECT_EQ(GetUserSettings().Get(u"theme", u""), u"Other.zip") << "the file's value, not the unsaved one";
    EXPECT_EQ(Text(u"window", u"contact", u"title.text"), "Nimbrel Contact");
}

TEST_F(BuiltInLines, TheTextsGoToTheStoreBeingLoaded)
{
    SettingsStore other;
    other.AddToolkitDefaults();
    m_defaults.AddDefaults(other);
    bool found = false;
    EXPECT_EQ(ToUtf8(other.FindText(u"", u"button", u"ok", u"text", found)), "Ok");
    EXPECT_TRUE(found);
}

}
}
