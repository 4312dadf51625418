/*
 * Checks how theme options travel through the rows of the options dialog. Loading a theme yields
 * options, InsertThemeOptionRows replaces the old group in a fake list with rows for them, and the
 * save calls read edited rows back into the process-wide user settings. The fake records removed
 * names and offered choices, so tests can compare both the list and what was done to it.
 */
#include "SettingsTestSupport.h"

#include "theme/ThemeOption.h"
#include "theme/ThemeOptionList.h"

#include <algorithm>

namespace nimbrel::test {
namespace {

// The defaults suit one of the dialog's own rows: outside the theme group, unchecked and with
// nothing picked.
ThemeOptionRow MakeRow(ThemeOptionRow::Kind kind, std::u16string_view name, bool group = false, bool checked = false,
    std::u16string_view picked = {})
{
    ThemeOptionRow row;
    row.kind = kind;
    row.name = name;
    row.themeGroup = group;
    row.checked = checked;
    row.picked = picked;
    return row;
}

// The options dialog's list reduced to what the theme's options see.
class FakeOptionList final : public IThemeOptionList {
public:
    FakeOptionList()
    {
        // The dialog's own rows, with the theme button fourth.
        for (const char16_t* name : { u"option.about", u"option.www", u"option.general", u"option.select.theme",
                 u"option.select.language", u"option.fullscreen", u"option.nosipinlandscape", u"option.default.application",
                 u"option.sms", u"option.sms.bringtofront", u"option.advanced", u"optionpanel.dump", u"option.developer" })
            rows.push_back(MakeRow(ThemeOptionRow::Kind::Other, name));
    }

    int RowCount() const override { return static_cast<int>(rows.size()); }
    ThemeOptionRow Row(int index) const override { return rows.at(static_cast<size_t>(index)); }
    void RemoveRow(int index) override
    {
        // The name is copied before the erase destroys the row.
        released.push_back(ToUtf8(rows.at(static_cast<size_t>(index)).name));
        rows.erase(rows.begin() + index);
    }
    void InsertGroupHeader(int index, std::u16string_view name) override
    {
        Insert(index, MakeRow(ThemeOptionRow::Kind::Other, name, true));
    }
    void InsertCheckRow(int index, std::u16string_view key, bool checked) override
    {
        Insert(index, MakeRow(ThemeOptionRow::Kind::Check, key, true, checked));
    }
    void InsertPickRow(int index, std::u16string_view key, std::u16string_view current, const std::vector<std::u16string>& choices) override
    {
        Insert(index, MakeRow(ThemeOptionRow::Kind::Pick, key, true, false, current));
        // Only the choices of the latest pick row are kept.
        pickChoices = choices;
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& row : rows)
            names.push_back(ToUtf8(row.name));
        return names;
    }
    // The pointer goes into rows, so inserting or removing a row can invalidate it. Null means
    // that no row has the name.
    ThemeOptionRow* Find(std::u16string_view name)
    {
        auto found = std::find_if(rows.begin(), rows.end(), [&](const ThemeOptionRow& row) { return row.name == name; });
        return found == rows.end() ? nullptr : &*found;
    }

    std::vector<ThemeOptionRow> rows;
    std::vector<std::string> released;
    std::vector<std::u16string> pickChoices;

private:
    void Insert(int index, ThemeOptionRow row) { rows.insert(rows.begin() + index, std::move(row)); }
};

// Index 4 is the place right after option.select.theme, which stands at index 3 in the fake's own
// rows.
std::vector<std::string> WithGroup(std::vector<std::string> names, const std::vector<std::string>& group)
{
    names.insert(names.begin() + 4, group.begin(), group.end());
    return names;
}

using ThemeOptionRows = SettingsFixture;

// Themes with two options, one option and none are loaded in turn into one list, so each rebuild
// must undo the previous one.
TEST_F(ThemeOptionRows, TheGroupStandsAfterTheThemeButtonAndARebuildRemovesExactlyIt)
{
    WriteTheme("Two.zip", { { "settings.ini", "custom.settings.colors=blue.ini,red.ini\r\ncustom.settings.bigtext=big.ini\r\n" } });
    WriteTheme("One.zip", { { "settings.ini", "custom.settings.glow=glow.ini\r\n" } });
    WriteTheme("None.zip", { { "settings.ini", "k=v\r\n" } });
    GetUserSettings().Set(u"colors", u"red.ini");
    FakeOptionList list;
    const std::vector<std::string> base = list.Names();
    SettingsStore store;

    store.LoadTheme(u"Two.zip");
    // The dialog first places an empty group after the default-application row.
    list.InsertGroupHeader(8, u"option.theme");
    // Index 8 follows option.default.application at index 7. The rebuild releases that header and
    // puts a new one at index 4, so the group moves up.
    store.InsertThemeOptionRows(list);
    EXPECT_EQ(list.Names(), WithGroup(base, { "option.theme", "colors", "bigtext" }));
    EXPECT_EQ(list.released, std::vector<std::string> { "option.theme" });
    EXPECT_EQ(list.Find(u"colors")->kind, ThemeOptionRow::Kind::Pick);
    EXPECT_EQ(list.Find(u"colors")->picked, u"red.ini");
    EXPECT_EQ(list.pickChoices, (std::vector<std::u16string> { u"blue.ini", u"red.ini" }));
    EXPECT_EQ(list.Find(u"bigtext")->kind, ThemeOptionRow::Kind::Check);
    EXPECT_FALSE(list.Find(u"bigtext")->checked);

    list.released.clear();
    store.LoadTheme(u"One.zip");
    store.InsertThemeOptionRows(list);
    EXPECT_EQ(list.Names(), WithGroup(base, { "option.theme", "glow" }));
    // Sorted so that the order of removal does not matter.
    std::sort(list.released.begin(), list.released.end());
    EXPECT_EQ(list.released, (std::vector<std::string> { "bigtext", "colors", "option.theme" }));

    list.released.clear();
    store.LoadTheme(u"None.zip");
    store.InsertThemeOptionRows(list);
    EXPECT_EQ(list.Names(), base);
    // The header and the glow row went; a theme without options gets no new header.
    EXPECT_EQ(list.released.size(), 2u);
}

// The option's only choice is full.ini, yet a stored 1 checks the box too: the row depends on
// whether the value is empty, not on whether it matches the choice.
TEST_F(ThemeOptionRows, AOneChoiceRowIsCheckedForAnyNonEmptyValue)
{
    WriteTheme("Dream.zip", { { "settings.ini", "custom.settings.fullscreen=full.ini\r\n" } });
    for (const char16_t* value : { u"1", u"full.ini", u"anything" }) {
        GetUserSettings().Set(u"fullscreen", value);
        SettingsStore store;
        store.LoadTheme(u"Dream.zip");
        FakeOptionList list;
        store.InsertThemeOptionRows(list);
        ASSERT_NE(list.Find(u"fullscreen"), nullptr);
        EXPECT_TRUE(list.Find(u"fullscreen")->checked) << ToUtf8(value);
    }
}

// One row as the user left it, with the setting before and after saving. For a check row picked
// stays empty and checked counts.
struct SaveCase {
    const char* what;
    const char16_t* declaration;
    const char16_t* stored;  // null: no user setting
    ThemeOptionRow::Kind kind;
    bool checked;
    const char16_t* picked;
    bool changed;
    const char16_t* afterwards;  // the user setting then, null: none
};

TEST_F(ThemeOptionRows, SavingStoresOnlyAChangedChoice)
{
    using K = ThemeOptionRow::Kind;
    // Picking blue.ini with nothing stored equals the current default, so no setting is created.
    // Checking stores the choice's name, big.ini, and unchecking stores an empty text instead of
    // removing the setting. Where only the case differs, the stored spelling stays: BIG.ini is not
    // rewritten as big.ini.
    const SaveCase cases[] = {
        { "pick another", u"blue.ini,red.ini", nullptr, K::Pick, false, u"red.ini", true, u"red.ini" },
        { "pick the default", u"blue.ini,red.ini", nullptr, K::Pick, false, u"blue.ini", false, nullptr },
        { "pick the same in another case", u"blue.ini,red.ini", u"red.ini", K::Pick, false, u"RED.INI", false, u"red.ini" },
        { "check on", u"big.ini", nullptr, K::Check, true, u"", true, u"big.ini" },
        { "check off", u"big.ini", u"big.ini", K::Check, false, u"", true, u"" },
        { "still on, stored in another case", u"big.ini", u"BIG.ini", K::Check, true, u"", false, u"BIG.ini" },
        { "an option without choices", u",", nullptr, K::Pick, false, u"", false, nullptr },
    };
    for (const SaveCase& test : cases) {
        SCOPED_TRACE(test.what);
        GetUserSettings().ResetForTests();
        if (test.stored)
            GetUserSettings().Set(u"opt", test.stored);
        ThemeOption option(u"custom.settings.opt", test.declaration);
        FakeOptionList list;
        list.rows.push_back(MakeRow(test.kind, u"opt", true, test.checked, test.picked));
        EXPECT_EQ(option.SaveFromList(list), test.changed);
        // The marker keeps an absent setting apart from one stored as empty, as after "check off".
        const std::u16string missing = u"<none>";
        EXPECT_EQ(ToUtf8(GetUserSettings().Get(u"opt", missing)), ToUtf8(test.afterwards ? test.afterwards : missing));
    }
}

// The rows hold b.ini and then c.ini for opt, so c.ini is stored; the row for other between them
// has no effect.
TEST_F(ThemeOptionRows, TheLastRowOfTheKeyDecidesAndOtherKindsAreSkipped)
{
    ThemeOption option(u"custom.settings.opt", u"a.ini,b.ini,c.ini");
    FakeOptionList list;
    list.rows.push_back(MakeRow(ThemeOptionRow::Kind::Pick, u"opt", true, false, u"b.ini"));
    list.rows.push_back(MakeRow(ThemeOptionRow::Kind::Pick, u"other", true, false, u"a.ini"));
    list.rows.push_back(MakeRow(ThemeOptionRow::Kind::Pick, u"opt", true, false, u"c.ini"));
    EXPECT_TRUE(option.SaveFromList(list));
    EXPECT_EQ(ToUtf8(GetUserSettings().Get(u"opt", u"")), "c.ini");
}

TEST_F(ThemeOptionRows, SavingTheOptionsTellsWhetherAnyChanged)
{
    WriteTheme("Dream.zip", { { "settings.ini", "custom.settings.colors=blue.ini,red.ini\r\ncustom.settings.bigtext=big.ini\r\n" } });
    SettingsStore store;
    store.LoadTheme(u"Dream.zip");
    FakeOptionList list;
    store.InsertThemeOptionRows(list);
    // Untouched rows show the current values, blue.ini by default and an unchecked box, so nothing
    // differs.
    EXPECT_FALSE(store.SaveThemeOptions(list));
    list.Find(u"bigtext")->checked = true;
    EXPECT_TRUE(store.SaveThemeOptions(list));
    EXPECT_EQ(ToUtf8(GetUserSettings().Get(u"bigtext", u"")), "big.ini");
    // The previous save made big.ini the current value, so the same rows are no longer a change.
    EXPECT_FALSE(store.SaveThemeOptions(list));
}

}
}
