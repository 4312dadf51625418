/*
 * Loads a settings store from small files written into the fixture's folder and checks which
 * source each key ends up with. The order that the expected values prove is built-in defaults, the
 * theme's resolution member and "settings.ini", the resolution member again, the language file,
 * and last the program folder's "settings.ini". The screen size and the shared user settings steer
 * a load, so the tests set them before calling Load or LoadTheme. Other tests cover what a theme
 * load throws away, and how byte order marks and UTF-16 files are read.
 */
#include "SettingsTestSupport.h"

namespace nimbrel::test {
namespace {

class SettingsLoadOrder : public SettingsFixture {
protected:
    // Every source sets the keys of its own level and the ones above it, so
    // each key shows which source won.
    void WriteAllSources()
    {
        // The resolution members also set k.lang and k.folder. If their second reading came after
        // the language file or the folder's "settings.ini", "vga" or "qvga" would show up in those
        // keys.
        WriteTheme("Dream.zip",
            {
                { "vga.ini", "k.res=vga\r\nk.theme=vga-first\r\nk.res2=vga\r\nk.lang=vga\r\nk.folder=vga\r\n" },
                { "qvga.ini", "k.res=qvga\r\nk.theme=qvga-first\r\nk.res2=qvga\r\nk.lang=qvga\r\nk.folder=qvga\r\n" },
                { "settings.ini", "k.theme=theme\r\nk.res2=theme\r\nk.lang=theme\r\nk.folder=theme\r\nk.themeonly=theme\r\n" },
            });
        m_folder.Write("english.lang.ini", "k.lang=english\r\nk.folder=english\r\n");
        m_folder.Write("german.lang.ini", "k.lang=german\r\nk.folder=german\r\n");
        m_folder.Write("settings.ini", "k.folder=folder\r\n");
    }
};

class KeyProvider : public IDefaultSettingProvider {
public:
    // No other source sets k.app, so it keeps "app". The duration 99 replaces the toolkit's 250,
    // which shows that the provider's lines are applied over the toolkit defaults.
    void AddDefaults(SettingsStore& store) override
    {
        for (auto* line : { u"k.app=app", u"k.res=app", u"k.theme=app", u"k.res2=app", u"k.lang=app", u"k.folder=app", u"global.slide.duration=99" })
            store.ParseLine(line);
    }
};

// The vga column is expected at 480x640 and the qvga column at 240x320. A key without the "k."
// prefix is looked up by its parts.
struct PrecedenceCase {
    const char16_t* key;
    const char* vga;
    const char* qvga;
};

TEST_F(SettingsLoadOrder, LaterSourcesOverrideEarlierOnes)
{
    const PrecedenceCase cases[] = {
        { u"k.app", "app", "app" },
        { u"slide.duration", "99", "99" },
        { u"res", "vga", "qvga" },
        // The resolution member is read again after the theme's "settings.ini".
        { u"theme", "vga-first", "qvga-first" },
        { u"res2", "vga", "qvga" },
        { u"themeonly", "theme", "theme" },
        { u"lang", "english", "english" },
        { u"folder", "folder", "folder" },
    };
    WriteAllSources();
    KeyProvider provider;
    for (auto [width, height] : { std::pair { 480, 640 }, std::pair { 240, 320 } }) {
        // The size has to be set before the load, which picks "vga.ini" or "qvga.ini" by it.
        UseScreen(width, height);
        SettingsStore store;
        store.Load(&provider, u"Dream.zip");
        for (const auto& test : cases) {
            SCOPED_TRACE(Utf8(test.key));
            std::u16string key = test.key;
            // A full key is read straight from the table. A short one goes through the resolver:
            // type "k", no name and key "theme" find "k.theme". For slide.duration this result is
            // dropped and the global number is read instead.
            std::u16string text = key.starts_with(u"k.") ? std::u16string(store.FindValue(key)->Text()) : store.GetText(u"", u"k", u"", key);
            if (key == u"slide.duration")
                text = FromUtf8(std::to_string(store.GetGlobalInt(key)));
            EXPECT_EQ(Utf8(text), width > 479 ? test.vga : test.qvga);
        }
    }
}

TEST_F(SettingsLoadOrder, UserSettingsChooseTheThemeAndTheLanguage)
{
    WriteAllSources();
    WriteTheme("Other.zip", { { "settings.ini", "k.theme=other\r\nk.lang=other\r\n" } });
    // The archive on disk is "Other.zip". It is found in spite of the different case, and
    // ThemeFileName keeps the spelling of the setting. The "Dream.zip" given to Load is only the
    // fallback.
    m_folder.Write("usersetting.ini", "theme=other.ZIP\r\nlanguage=german.lang.ini\r\n");
    GetUserSettings().Load();
    SettingsStore store;
    store.Load(nullptr, u"Dream.zip");
    EXPECT_EQ(Utf8(store.ThemeFileName()), "other.ZIP");
    EXPECT_EQ(Utf8(store.FindValue(u"k.theme")->Text()), "other");
    EXPECT_EQ(Utf8(store.FindValue(u"k.lang")->Text()), "german");
    EXPECT_EQ(Utf8(store.FindValue(u"k.folder")->Text()), "folder");
}

TEST_F(SettingsLoadOrder, AnEmptyThemeOrLanguageSettingLoadsNone)
{
    struct Case {
        const char* userSettings;
        bool theme;
        const char* language; // k.lang after the load
    };
    // An empty value means none, while an absent one means the default. With "language=" no
    // language file is read, so k.lang keeps "vga" from the second reading of the resolution
    // member, not "theme".
    const Case cases[] = {
        { "theme=\r\n", false, "english" },
        { "language=\r\n", true, "vga" },
        { "theme=\r\nlanguage=\r\n", false, nullptr },
        { "", true, "english" },
    };
    WriteAllSources();
    UseScreen(480, 640);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.userSettings);
        // The last case expects the defaults again after "theme=" and "language=", so loading the
        // user settings must drop what the previous file had set.
        m_folder.Write("usersetting.ini", test.userSettings);
        GetUserSettings().Load();
        SettingsStore store;
        store.Load(nullptr, u"Dream.zip");
        EXPECT_EQ(store.ThemeArchive() != nullptr, test.theme);
        EXPECT_EQ(Utf8(store.ThemeFileName()), test.theme ? "Dream.zip" : "");
        const StoredSetting* language = store.FindValue(u"k.lang");
        EXPECT_EQ(language ? Utf8(language->Text()) : std::string(), test.language ? test.language : "");
        // The program folder's "settings.ini" loads in every case.
        EXPECT_EQ(Utf8(store.FindValue(u"k.folder")->Text()), "folder");
    }
}

TEST_F(SettingsLoadOrder, MissingSourcesAreSkipped)
{
    // No file is written here. The load must still leave the toolkit's value in place, and looking
    // for the archive must not create it.
    SettingsStore store;
    store.Load(nullptr, u"Dream.zip");
    EXPECT_EQ(store.ThemeArchive(), nullptr);
    EXPECT_EQ(store.GetGlobalInt(u"slide.duration"), 250);
    EXPECT_FALSE(m_folder.Exists("Dream.zip"));
}

TEST_F(SettingsLoadOrder, VariablesCrossSourceBoundariesUntilTheNextThemeLoad)
{
    // "vga.ini" is read before the theme's "settings.ini", so $accent is known when k.a is parsed
    // and "fill($accent)" becomes "fill(#112233)". The folder's file comes later still and sees
    // the same variable.
    WriteTheme("Dream.zip", { { "vga.ini", "$accent=#112233\r\n" }, { "settings.ini", "k.a=fill($accent)\r\n" } });
    m_folder.Write("settings.ini", "k.b=$accent\r\n");
    UseScreen(480, 640);
    SettingsStore store;
    store.Load(nullptr, u"Dream.zip");
    EXPECT_EQ(Utf8(store.FindValue(u"k.a")->Text()), "fill(#112233)");
    EXPECT_EQ(Utf8(store.FindValue(u"k.b")->Text()), "#112233");
    // The old theme's keys and variables go even though the new archive does not exist.
    store.LoadTheme(u"Missing.zip");
    EXPECT_TRUE(store.Variables().empty());
    EXPECT_EQ(store.FindValue(u"k.a"), nullptr);
}

TEST_F(SettingsLoadOrder, LandscapeFlagIsSetAtTheEndOfEveryThemeLoad)
{
    WriteTheme("Dream.zip", { { "settings.ini", "landscape.k.v=wide\r\nk.v=tall\r\n" } });
    struct Case {
        const char16_t* theme;
        Size screen;
        bool landscape;
    };
    // Landscape means wider than high, so the square 500x500 is not landscape. The missing theme
    // shows that the flag does not depend on an archive being opened.
    const Case cases[] = {
        { u"Dream.zip", { 640, 480 }, true },
        { u"Dream.zip", { 480, 640 }, false },
        { u"Missing.zip", { 640, 480 }, true },
        { u"Missing.zip", { 480, 640 }, false },
        { u"Missing.zip", { 500, 500 }, false },
    };
    // One store serves all the cases, so the flag has to change in both directions.
    SettingsStore store;
    for (const auto& test : cases) {
        SCOPED_TRACE(Utf8(test.theme));
        SetScreenSize(test.screen);
        store.LoadTheme(test.theme);
        EXPECT_EQ(store.IsLandscape(), test.landscape);
    }
    SetScreenSize({ 640, 480 });
    store.LoadTheme(u"Dream.zip");
    EXPECT_EQ(Utf8(store.GetText(u"", u"k", u"", u"v")), "wide");
}

TEST_F(SettingsLoadOrder, ThemeLoadStartsFromAnEmptyStoreAndReopensTheArchive)
{
    WriteTheme("Dream.zip", { { "settings.ini", "k.a=1\r\n" } });
    SettingsStore store;
    int clears = 0;
    // Set before the first load, so clearing the still empty store counts too: one call for each
    // of the two loads, none for ParseLine.
    store.SetClearCallback([&] { ++clears; });
    store.LoadTheme(u"Dream.zip");
    store.ParseLine(u"k.extra=1");
    // The member changes on disk; the same theme name reads it afresh.
    WriteTheme("Dream.zip", { { "settings.ini", "k.b=2\r\n" } });
    store.LoadTheme(u"Dream.zip");
    EXPECT_EQ(store.FindValue(u"k.a"), nullptr);
    EXPECT_EQ(store.FindValue(u"k.extra"), nullptr);
    EXPECT_NE(store.FindValue(u"k.b"), nullptr);
    EXPECT_EQ(clears, 2);
}

TEST_F(SettingsLoadOrder, AUtf8ByteOrderMarkStartsNoLine)
{
    // The mark stands directly before the first key of each file. Left in the text it would become
    // part of that key, and looking up "k.theme" would find nothing.
    const std::string mark = "\xEF\xBB\xBF";
    WriteTheme("Dream.zip", { { "settings.ini", mark + "k.theme=theme\r\n" } });
    m_folder.Write("english.lang.ini", mark + "k.lang=english\r\n");
    m_folder.Write("settings.ini", mark + "k.folder=folder\r\n");
    m_folder.Write("usersetting.ini", mark + "fullscreen=0\r\n");
    GetUserSettings().Load();
    SettingsStore store;
    store.Load(nullptr, u"Dream.zip");
    for (auto [key, value] : { std::pair { u"k.theme", "theme" }, { u"k.lang", "english" }, { u"k.folder", "folder" } }) {
        const StoredSetting* setting = store.FindValue(key);
        ASSERT_NE(setting, nullptr) << Utf8(key);
        EXPECT_EQ(Utf8(setting->Text()), value);
    }
    EXPECT_FALSE(GetUserSettings().IsFullScreen());
}

TEST_F(SettingsLoadOrder, PlainFilesReadUtf16OfEitherOrder)
{
    std::string little = "\xFF\xFE";
    std::string big = "\xFE\xFF";
    // Each unit is written low byte first to one string and high byte first to the other: U+00E9
    // becomes E9 00 and 00 E9. The text ends its lines once with "\r\n" and once with "\n", and
    // neither may leave a trace in the value.
    for (char16_t c : std::u16string(u"k.x=\u00E9\r\nk.y=2\n")) {
        little += static_cast<char>(c & 0xFF);
        little += static_cast<char>(c >> 8);
        big += static_cast<char>(c >> 8);
        big += static_cast<char>(c & 0xFF);
    }
    for (const std::string& bytes : { little, big }) {
        m_folder.Write("lang.ini", bytes);
        SettingsStore store;
        EXPECT_TRUE(store.LoadFile(u"lang.ini"));
        EXPECT_EQ(Utf8(store.FindValue(u"k.x")->Text()), "\xC3\xA9");
        EXPECT_EQ(Utf8(store.FindValue(u"k.y")->Text()), "2");
    }
    SettingsStore store;
    EXPECT_FALSE(store.LoadFile(u"missing.ini"));
}

}
}
