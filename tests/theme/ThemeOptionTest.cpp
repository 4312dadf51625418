#include "SettingsTestSupport.h"

#include "theme/ThemeOption.h"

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
    const OptionCase cases[] = {
        { "pick one, no choice yet", u"blue.ini,red.ini", nullptr, K::PickOne, u"blue.ini" },
        { "pick one, chosen", u"blue.ini,red.ini", u"red.ini", K::PickOne, u"red.ini" },
        { "pick one, stale choice", u"blue.ini,red.ini", u"green.ini", K::PickOne, u"blue.ini" },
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
    EXPECT_EQ(store.ThemeOptions()[0]->Choices(), (std::vector<std::u16string> { u"c.ini", u"d.ini" }));
}

TEST_F(ThemeOptions, NestingIsBoundedAndAMemberNeverLoadsItself)
{
    // Each member declares a pick-one option whose default is the next member; "loop" chooses itself.
    std::vector<std::pair<std::string, std::string>> members = { { "settings.ini", "custom.settings.o0=m1.ini,none.ini\r\n" } };
    for (int i = 1; i <= 12; ++i) {
        std::string next = "m" + std::to_string(i + 1) + ".ini";
        members.emplace_back("m" + std::to_string(i) + ".ini",
            "k.depth" + std::to_string(i) + "=1\r\ncustom.settings.o" + std::to_string(i) + "=" + next + ",none.ini\r\n");
    }
    members.emplace_back("vga.ini", "custom.settings.loop=vga.ini,none.ini\r\nk.vga=1\r\n");
    WriteTheme("Dream.zip", members);
    UseScreen(480, 640);
    SettingsStore store;
    store.LoadTheme(u"Dream.zip");
    EXPECT_NE(store.FindValue(u"k.depth8"), nullptr);
    EXPECT_EQ(store.FindValue(u"k.depth9"), nullptr);
    EXPECT_NE(store.FindValue(u"k.vga"), nullptr);
    EXPECT_EQ(store.ThemeOptions().size(), 10u);
}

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
