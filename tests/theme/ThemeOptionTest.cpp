/*
 * Checks how a custom.settings line becomes a theme option and pulls another archive member into
 * the store. The line's value lists the choices, the user setting under the option's key picks
 * one, and LoadTheme reads the chosen member on reaching the line. A saved choice therefore takes
 * effect at the next load. Generated chains of members test repeated reads and nesting depth.
 */
#include "SettingsTestSupport.h"

#include "theme/ThemeOption.h"

#include <map>

namespace nimbrel::test {
namespace {

using ThemeOptions = SettingsFixture;

struct OptionCase {
    const char* name;
    const char16_t* value;
    const char16_t* userValue; // null: no user setting
    ThemeOption::Kind kind;
    const char16_t* current;
};

TEST_F(ThemeOptions, KindAndCurrentValueFollowTheChoices)
{
    using K = ThemeOption::Kind;
    // Several choices make a pick-one, which falls back to its first choice when the stored one is
    // unknown, empty or absent. Matching ignores case and treats both slashes alike, but returns
    // the spelling of the declaration: SUB\red.ini gives sub/Red.ini. An on/off option returns the
    // stored text itself, so x comes back although the declared choice is empty.
    const OptionCase cases[] = {
        { "pick one, no choice yet", u"blue.ini,red.ini", nullptr, K::PickOne, u"blue.ini" },
        { "pick one, chosen", u"blue.ini,red.ini", u"red.ini", K::PickOne, u"red.ini" },
        { "pick one, stale choice", u"blue.ini,red.ini", u"green.ini", K::PickOne, u"blue.ini" },
        { "pick one, chosen in other case", u"blue.ini,red.ini", u"RED.INI", K::PickOne, u"red.ini" },
        { "pick one, other separator and case", u"sub/blue.ini,sub/Red.ini", u"SUB\\red.ini", K::PickOne, u"sub/Red.ini" },
        { "pick one, empty choice", u"blue.ini,red.ini", u"", K::PickOne, u"blue.ini" },
        { "on/off, off", u"big.ini", nullptr, K::OnOff, u"" },
        { "on/off, on", u"big.ini", u"big.ini", K::OnOff, u"big.ini" },
        { "empty value is one empty choice", u"", u"x", K::OnOff, u"x" },
        { "commas only: no choice", u",", u"x", K::Empty, u"" },
        { "empty pieces dropped", u"a.ini,,b.ini", nullptr, K::PickOne, u"a.ini" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        GetUserSettings().ResetForTests();
        if (test.userValue)
            GetUserSettings().Set(u"colors", test.userValue);
        ThemeOption option(u"custom.settings.colors", test.value);
        EXPECT_EQ(Utf8(option.Key()), "colors");
        EXPECT_EQ(option.GetKind(), test.kind);
        EXPECT_EQ(Utf8(option.GetCurrentValue()), Utf8(test.current));
    }
}

// k.a stands only before the declaration, so blue.ini overrides it. k.b goes from before to blue
// to after, because its last line follows the declaration. The option's own line is stored with
// its full list, not with the chosen name.
TEST_F(ThemeOptions, DeclarationLoadsTheChosenMemberWhereItStands)
{
    WriteTheme("Dream.zip",
        {
            { "settings.ini", "k.a=before\r\nk.b=before\r\ncustom.settings.colors=blue.ini,red.ini\r\nk.b=after\r\n" },
            { "blue.ini", "k.a=blue\r\nk.b=blue\r\nk.c=blue\r\n" },
            { "red.ini", "k.a=red\r\nk.c=red\r\n" },
        });
    SettingsStore store;
    store.LoadTheme(u"Dream.zip");
    EXPECT_EQ(Utf8(store.FindValue(u"k.a")->Text()), "blue");
    EXPECT_EQ(Utf8(store.FindValue(u"k.b")->Text()), "after");
    EXPECT_EQ(Utf8(store.FindValue(u"custom.settings.colors")->Text()), "blue.ini,red.ini");
    ASSERT_EQ(store.ThemeOptions().size(), 1u);

    // The user picks red; the saved choice applies at the next load.
    EXPECT_TRUE(store.SaveThemeOptions([](const ThemeOption&) { return std::u16string(u"red.ini"); }));
    EXPECT_FALSE(store.SaveThemeOptions([](const ThemeOption&) { return std::u16string(u"red.ini"); }));
    EXPECT_EQ(Utf8(GetUserSettings().Get(u"colors", u"")), "red.ini");
    store.LoadTheme(u"Dream.zip");
    EXPECT_EQ(Utf8(store.FindValue(u"k.a")->Text()), "red");
}

// Three spellings must match: RED.INI is stored, red.ini is declared and Red.ini is in the
// archive. Otherwise the default, blue.ini, would apply.
TEST_F(ThemeOptions, AStoredChoiceInAnotherCaseLoadsThatMember)
{
    WriteTheme("Dream.zip",
        {
            { "settings.ini", "custom.settings.colors=blue.ini,red.ini\r\n" },
            { "blue.ini", "k.a=blue\r\n" },
            { "Red.ini", "k.a=red\r\n" },
        });
    GetUserSettings().Set(u"colors", u"RED.INI");
    SettingsStore store;
    store.LoadTheme(u"Dream.zip");
    EXPECT_EQ(Utf8(store.FindValue(u"k.a")->Text()), "red");
    // The same choice picked again in the options is no change.
    EXPECT_FALSE(store.SaveThemeOptions([](const ThemeOption&) { return std::u16string(u"red.ini"); }));
}

TEST_F(ThemeOptions, FannedOutOptionsLoadEachMemberOncePerRead)
{
    // Every member declares four options that all choose the next member, nine
    // deep: without a bound the last member would load 4^8 times. Each load of
    // member m<i> adds an "x" to the variable $m<i>.
    std::string top;
    // All four options default to m1.ini; the second choice, none.ini, only makes them pick-one
    // and is not in the archive.
    for (int j = 0; j < 4; ++j)
        top += "custom.settings.top" + std::to_string(j) + "=m1.ini,none.ini\r\n";
    std::vector<std::pair<std::string, std::string>> members = { { "settings.ini", top } };
    for (int i = 1; i <= 9; ++i) {
        // For m1 the line is $m1=$m1x. While $m1 is unset its name stays as text, so one read
        // leaves $m1x, and a second read would leave a longer value.
        std::string member = "$m" + std::to_string(i) + "=$m" + std::to_string(i) + "x\r\n";
        // The keys hold both numbers, as in o3_2, so no two declarations share an option and the
        // final count is exact.
        for (int j = 0; j < 4; ++j)
            member += "custom.settings.o" + std::to_string(i) + "_" + std::to_string(j) + "=m" + std::to_string(i + 1) + ".ini,none.ini\r\n";
        members.emplace_back("m" + std::to_string(i) + ".ini", member);
    }
    WriteTheme("Dream.zip", members);
    SettingsStore store;
    store.LoadTheme(u"Dream.zip");
    std::map<std::u16string, std::u16string> variables(store.Variables().begin(), store.Variables().end());
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(Utf8(variables[u"$m" + FromUtf8(std::to_string(i))]), "$m" + std::to_string(i) + "x") << i;
    EXPECT_EQ(variables.count(u"$m9"), 0u) << "nine deep is past the nesting bound";
    // Four options come from settings.ini and four from each of m1 to m8; m9 is not read, so its
    // four are missing.
    EXPECT_EQ(store.ThemeOptions().size(), 4u + 8 * 4);
}

// blue.ini first sets k.a to blue, settings.ini changes it to theme, and the second read of
// vga.ini brings blue back. A once-only guard lasting the whole load would leave theme. k.b, which
// blue.ini lacks, stays theme.
TEST_F(ThemeOptions, TheResolutionMemberReadAgainLoadsItsOptionMemberAgain)
{
    // The load order reads "vga.ini" before and after "settings.ini": the member
    // its option chooses applies both times, so it overrides "settings.ini".
    WriteTheme("Dream.zip",
        {
            { "vga.ini", "custom.settings.colors=blue.ini,red.ini\r\n" },
            { "settings.ini", "k.a=theme\r\nk.b=theme\r\n" },
            { "blue.ini", "k.a=blue\r\n" },
        });
    UseScreen(480, 640);
    SettingsStore store;
    store.LoadTheme(u"Dream.zip");
    EXPECT_EQ(Utf8(store.FindValue(u"k.a")->Text()), "blue");
    EXPECT_EQ(Utf8(store.FindValue(u"k.b")->Text()), "theme");
    EXPECT_EQ(store.ThemeOptions().size(), 1u);
}

TEST_F(ThemeOptions, EmptyOptionKeyDeclaresNothingButTheLineIsStored)
{
    WriteTheme("Dream.zip", { { "settings.ini", "custom.settings=a.ini\r\ncustom.settings.=a.ini\r\n" }, { "a.ini", "k.a=1" } });
    SettingsStore store;
    store.LoadTheme(u"Dream.zip");
    EXPECT_TRUE(store.ThemeOptions().empty());
    EXPECT_EQ(store.FindValue(u"k.a"), nullptr);
    EXPECT_NE(store.FindValue(u"custom.settings"), nullptr);
    EXPECT_NE(store.FindValue(u"custom.settings."), nullptr);
}

TEST_F(ThemeOptions, RepeatedDeclarationUpdatesTheOneOption)
{
    WriteTheme("Dream.zip", { { "settings.ini", "custom.settings.font=a.ini,b.ini\r\ncustom.settings.font=c.ini,d.ini\r\n" } });
    SettingsStore store;
    store.LoadTheme(u"Dream.zip");
    ASSERT_EQ(store.ThemeOptions().size(), 1u);
    // The later list replaces the earlier one; the choices are not merged.
    EXPECT_EQ(store.ThemeOptions()[0]->Choices(), (std::vector<std::u16string> { u"c.ini", u"d.ini" }));
}

TEST_F(ThemeOptions, NestingIsBoundedAndAMemberNeverLoadsItself)
{
    // Each member declares a pick-one option whose default is the next member; "loop" chooses itself.
    std::vector<std::pair<std::string, std::string>> members = { { "settings.ini", "custom.settings.o0=m1.ini,none.ini\r\n" } };
    // Twelve members reach past the limit, so the chain ends by the bound and not for want of a
    // member.
    for (int i = 1; i <= 12; ++i) {
        std::string next = "m" + std::to_string(i + 1) + ".ini";
        members.emplace_back("m" + std::to_string(i) + ".ini",
            "k.depth" + std::to_string(i) + "=1\r\ncustom.settings.o" + std::to_string(i) + "=" + next + ",none.ini\r\n");
    }
    // k.vga stands after the self-reference, which shows that reading goes on past the refused
    // load.
    members.emplace_back("vga.ini", "custom.settings.loop=vga.ini,none.ini\r\nk.vga=1\r\n");
    WriteTheme("Dream.zip", members);
    UseScreen(480, 640);
    SettingsStore store;
    store.LoadTheme(u"Dream.zip");
    EXPECT_NE(store.FindValue(u"k.depth8"), nullptr);
    EXPECT_EQ(store.FindValue(u"k.depth9"), nullptr);
    EXPECT_NE(store.FindValue(u"k.vga"), nullptr);
    // o0 to o8 make nine, since m8 is read and declares o8 although m9 is not loaded, and loop is
    // the tenth.
    EXPECT_EQ(store.ThemeOptions().size(), 10u);
}

// The option's key is looked up among the user settings without the custom.settings prefix, so it
// meets a setting of the same name.
TEST_F(ThemeOptions, OptionMayShareAProgramUserSetting)
{
    WriteTheme("Dream.zip", { { "settings.ini", "custom.settings.fullscreen=full.ini\r\n" }, { "full.ini", "k.full=1" } });
    GetUserSettings().Set(u"fullscreen", u"full.ini");
    SettingsStore store;
    store.LoadTheme(u"Dream.zip");
    EXPECT_NE(store.FindValue(u"k.full"), nullptr);
    EXPECT_EQ(Utf8(store.ThemeOptions()[0]->GetCurrentValue()), "full.ini");
}

}
}
