/*
 * Reloads a store after the user settings have changed and checks that the result equals a fresh
 * start with the same choices. The fixture writes two themes and two language files whose values
 * name their source, and its provider re-reads "usersetting.ini" during the theme load, which
 * overwrites choices held only in memory. Reload therefore takes a callback in which the caller
 * can put those choices back before the language file is picked. The last test reloads with
 * damaged or odd files and expects the remaining sources to apply.
 */
#include "SettingsTestSupport.h"

namespace nimbrel::test {
namespace {

// Re-reads "usersetting.ini" as the application's provider does at every theme load.
class RereadingProvider final : public IDefaultSettingProvider {
public:
    // Loading the user settings here discards unsaved changes in the middle of a theme load.
    // k.dreamonly is also set by Dream.zip, so its value tells whether that theme is still in
    // effect.
    void AddDefaults(SettingsStore& store) override
    {
        GetUserSettings().Load();
        store.ParseLine(u"k.builtin=app");
        store.ParseLine(u"k.dreamonly=app");
        ++loads;
    }
    int loads { 0 };
};

class SettingsReload : public SettingsFixture {
protected:
    SettingsReload()
    {
        WriteTheme("Dream.zip", { { "settings.ini", "k.theme=dream\r\nk.lang=dream\r\nk.folder=dream\r\nk.dreamonly=dream\r\n" } });
        WriteTheme("Night.zip", { { "settings.ini", "k.theme=night\r\nk.lang=night\r\nk.folder=night\r\nk.nightonly=night\r\n" } });
        m_folder.Write("english.lang.ini", "k.lang=english\r\nk.folder=english\r\n");
        m_folder.Write("german.lang.ini", "k.lang=german\r\nk.folder=german\r\n");
        m_folder.Write("settings.ini", "k.folder=folder\r\n");
    }

    std::string Value(const SettingsStore& store, std::u16string_view key) const
    {
        const StoredSetting* found = store.FindValue(key);
        return found ? Utf8(found->Text()) : "<none>";
    }

    RereadingProvider m_provider;
};

// The theme and language columns hold the expected values of k.theme and k.lang, not file names.
struct ReloadCase {
    const char* what;
    const char* file;  // "usersetting.ini"
    const char* theme;
    const char* language;
};

TEST_F(SettingsReload, LoadsAsTheStartUpDoesFromTheUserSettings)
{
    const ReloadCase cases[] = {
        { "nothing chosen", "", "dream", "english" },
        { "both chosen", "theme=Night.zip\r\nlanguage=german.lang.ini\r\n", "night", "german" },
        { "an empty language loads none", "language=\r\n", "dream", "dream" },
        { "names in another case", "theme=NIGHT.ZIP\r\nlanguage=German.Lang.Ini\r\n", "night", "german" },
    };
    for (const ReloadCase& test : cases) {
        SCOPED_TRACE(test.what);
        m_folder.Write("usersetting.ini", test.file);
        GetUserSettings().Load();
        SettingsStore store;
        store.Load(&m_provider, DefaultThemeFile);
        // Reload gets neither the provider nor the default theme; the store keeps both from Load.
        // With nothing chosen it must come back to "dream" and "english".
        store.Reload();
        EXPECT_EQ(Value(store, u"k.theme"), test.theme);
        EXPECT_EQ(Value(store, u"k.lang"), test.language);
        // The program folder's own file wins over the language file and the theme.
        EXPECT_EQ(Value(store, u"k.folder"), "folder");
    }
}

TEST_F(SettingsReload, ASwitchLeavesNothingOfTheOldThemeAndKeepsTheChoiceNotYetSaved)
{
    m_folder.Write("usersetting.ini", "theme=Dream.zip\r\n");
    GetUserSettings().Load();
    SettingsStore store;
    store.Load(&m_provider, DefaultThemeFile);
    EXPECT_EQ(Value(store, u"k.dreamonly"), "dream");
    int resets = 0;
    // Set after the first load, so that only resets caused by Reload are counted.
    store.SetCacheResetCallback([&] { ++resets; });

    // Chosen in memory only: the theme load re-reads the file, which still names Dream.
    GetUserSettings().Set(u"theme", u"Night.zip");
    GetUserSettings().Set(u"language", u"german.lang.ini");
    bool afterLoadSawTheFile = false;
    // The theme name is taken before the theme load, so Night.zip is opened. The provider then
    // re-reads the file, which names Dream.zip and no language. The callback runs next and
    // restores both choices, and only then is the language file read. Without the second Set,
    // k.lang would be "english".
    store.Reload([&] {
        afterLoadSawTheFile = GetUserSettings().Get(u"theme", u"") == u"Dream.zip";
        GetUserSettings().Set(u"theme", u"Night.zip");
        GetUserSettings().Set(u"language", u"german.lang.ini");
    });
    EXPECT_TRUE(afterLoadSawTheFile);
    EXPECT_EQ(Utf8(store.ThemeFileName()), "Night.zip");
    EXPECT_EQ(Value(store, u"k.nightonly"), "night");
    // A key only the old theme set returns to its built-in value.
    EXPECT_EQ(Value(store, u"k.dreamonly"), "app");
    EXPECT_EQ(Value(store, u"k.lang"), "german");
    EXPECT_EQ(Utf8(GetUserSettings().Get(u"theme", u"")), "Night.zip");
    EXPECT_GE(resets, 1);
    // One call from Load and one from Reload.
    EXPECT_EQ(m_provider.loads, 2);
}

TEST_F(SettingsReload, BadArchivesAndLanguageFilesLeaveTheBuiltInLook)
{
    m_folder.Write("Broken.zip", std::string("PK\x03\x04 truncated", 14));
    m_folder.Write("empty.zip", "");
    // The first line is far longer than an ordinary one. It must arrive whole, and the line after
    // it must still be read as a setting of its own.
    m_folder.Write("long.lang.ini", "k.lang=" + std::string(5000, 'x') + "\r\nk.lang2=after\r\n");
    m_folder.Write("comments.lang.ini", "# k.lang=no\r\n#\r\n");
    // The length is given because the text holds zero bytes, at which a plain literal would end.
    // It is 2 bytes of mark plus 11 characters of 2 bytes, 24 in all. The last line has no line
    // end and still counts.
    m_folder.Write("wide.lang.ini", std::string("\xFE\xFF\0k\0.\0l\0a\0n\0g\0=\0w\0i\0d\0e", 24));
    struct Case {
        const char16_t* theme;
        const char16_t* language;
        const char* lang;
    };
    // "long" is a marker for the size check below, not a value. The comment-only file sets
    // nothing, so k.lang stays "dream" from the theme.
    const Case cases[] = {
        { u"Broken.zip", u"english.lang.ini", "english" },
        { u"empty.zip", u"missing.lang.ini", "<none>" },
        { u"Dream.zip", u"long.lang.ini", "long" },
        { u"Dream.zip", u"comments.lang.ini", "dream" },
        { u"Dream.zip", u"wide.lang.ini", "wide" },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(Utf8(test.language));
        GetUserSettings().Set(u"theme", test.theme);
        GetUserSettings().Set(u"language", test.language);
        // This store has no provider and was never loaded, so nothing re-reads "usersetting.ini"
        // and the choices set above stay in force during the reload.
        SettingsStore store;
        store.Reload();
        EXPECT_EQ(Value(store, u"k.folder"), "folder");
        const std::string lang = Value(store, u"k.lang");
        if (std::string_view(test.lang) == "long") {
            EXPECT_EQ(lang.size(), 5000u);
            EXPECT_EQ(Value(store, u"k.lang2"), "after");
        } else {
            EXPECT_EQ(lang, test.lang);
        }
    }
}

}
}
