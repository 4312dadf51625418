/*
 * Checks that setting lines prepared once can be added to a store again and again with the result
 * of parsing them one by one. Contents is the yardstick: it takes a snapshot of what a store
 * holds, and two stores count as equal when their snapshots are. One test feeds the same lines to
 * two stores in step, one counts the values made by the preload factory, and one reloads a store
 * on changing screens and compares it with a fresh store. What depends on the store, such as
 * variables, an open archive or the screen, must be worked out when lines are added and not when
 * they are prepared.
 */
#include "SettingsTestSupport.h"

#include "theme/ThemeOption.h"

namespace nimbrel::test {
namespace {

using PreparedSettingLines = SettingsFixture;
using O = SettingsStore::Orientation;

// Everything a load leaves in a store that a later line or lookup can see.
struct Contents {
    std::vector<std::pair<std::u16string, std::u16string>> common, portrait, landscape, variables;
    std::vector<std::u16string> options;
    size_t settings { 0 };
    size_t text { 0 };
    bool operator==(const Contents&) const = default;
};

// Entries come out sorted, so the order of insertion does not matter. Options are reached through
// pointers, which differ from store to store, and are therefore turned into "key=value" text.
// Setting count and text size also reveal room that a replaced value would leave behind.
Contents ContentsOf(const SettingsStore& store)
{
    Contents contents { store.SortedEntries(O::Common), store.SortedEntries(O::Portrait), store.SortedEntries(O::Landscape),
        store.Variables(), {}, store.SettingCount(), store.TextSize() };
    for (const auto& option : store.ThemeOptions())
        contents.options.push_back(option->Key() + u"=" + option->GetCurrentValue());
    return contents;
}

struct LinesCase {
    const char* name;
    std::vector<std::u16string_view> lines;
};

TEST_F(PreparedSettingLines, StoreWhatParseLineStoresLineByLine)
{
    const LinesCase cases[] = {
        { "plain", { u"a.b=1", u"list.*.item.background=vgradient(#FFFFFF,#888888),margin(2)", u"k=" } },
        { "unused lines", { u"", u"  \t ", u"# a=1", u"=x", u"no equals sign", u"  a = b  ", u"\u00A0key=v\u00E4lue\u3000" } },
        { "orientations", { u"landscape.a.b=1", u"portrait.a.b=2", u"a.b=3", u"landscapex.a=4", u"landscape.a.b=5" } },
        { "later values replace earlier ones", { u"k=a long first value", u"k=short", u"k=a value longer than the first one", u"k=" } },
        { "variables", { u"$c=#FF0000", u"x.color=$c", u"$c=#00FF00", u"y.color=$c,$c", u"z.text=$missing", u"$=1" } },
        { "options", { u"custom.settings.look=plain.ini,dark.ini", u"custom.settings.look=dark.ini", u"custom.settingsx=1" } },
        { "preload marks without an archive", { u"a.background=fill(#FFFFFF),preload", u"b.background=,preload" } },
    };
    for (const LinesCase& test : cases) {
        SCOPED_TRACE(test.name);
        const SettingsStore::PreparedLines prepared(test.lines);
        SettingsStore parsed;
        SettingsStore added;
        // The second round stores every line over the values of the first.
        for (int round = 0; round < 2; ++round) {
            // Both stores keep their state between rounds. In the "variables" case the first round
            // ends by defining "$" as 1, so in the second z.text=$missing becomes "1missing".
            // Prepared lines thus cannot carry text expanded in advance.
            for (std::u16string_view line : test.lines)
                parsed.ParseLine(line);
            added.AddLines(prepared);
            EXPECT_EQ(ContentsOf(added), ContentsOf(parsed)) << "round " << round;
        }
    }
}

TEST_F(PreparedSettingLines, PreloadMarkedValuesAreMadeOnlyWithAnArchiveOpen)
{
    // A local struct cannot use an ordinary local variable of the function, so the counter is
    // static, and it is reset for when the test runs more than once in a process.
    static int made = 0;
    made = 0;
    struct Preloaded : SettingValue {
        explicit Preloaded(std::u16string_view) { ++made; }
    };
    static constexpr std::u16string_view Lines[] = { u"a.background=image(a.png),preload", u"b.background=,preload" };
    const SettingsStore::PreparedLines prepared(Lines);
    WriteTheme("T.zip", { { "settings.ini", "c=1" } });
    SettingsStore store;
    store.SetPreloadFactory([](SettingsStore&, std::u16string_view text) -> std::unique_ptr<SettingValue> {
        return std::make_unique<Preloaded>(text);
    });
    store.AddLines(prepared);
    EXPECT_EQ(made, 0);
    store.LoadTheme(u"T.zip");
    store.AddLines(prepared);
    // Two lines carry the mark but only one value is made: for b.background nothing is left before
    // ",preload". The theme's own line has no mark and adds nothing to the count.
    EXPECT_EQ(made, 1);
    EXPECT_NE(store.FindValue(u"a.background")->Parsed(ValueKind::Background), nullptr);
}

// Built-in lines as a program gives them, read once for the process.
class PreparedProvider : public IDefaultSettingProvider {
public:
    void AddDefaults(SettingsStore& store) override
    {
        static constexpr std::u16string_view Lines[] = {
            u"app.*.box=0,0,50%,20p",
            u"landscape.app.*.box=50%,0,100%,20p",
            u"default.item.height=30p",
        };
        // Prepared on the first call and shared by later loads, whatever store or screen they are
        // for. Lengths such as 30p must therefore stay unresolved in it.
        static const SettingsStore::PreparedLines prepared(Lines);
        store.AddLines(prepared);
    }
};

TEST_F(PreparedSettingLines, AThemeLoadedAgainOnAnotherScreenHasTheValuesOfAFreshLoad)
{
    WriteTheme("T.zip", { { "settings.ini", "app.main.text=Main\r\nlandscape.default.item.height=20p" } });
    PreparedProvider provider;
    SettingsStore reloaded;
    reloaded.Load(&provider, u"T.zip");
    struct ScreenCase {
        int width, height;
        int itemHeight; // pixels of the default item height: the built-in lines resolve on each screen
        int boxRight;
    };
    // On 240x320 one p is one pixel, so 30p is 30, and the box ends at 50% of 240, which is 120.
    // 640x480 is landscape with two pixels to a p: the theme's 20p gives 40 and the box reaches
    // the full 640. 480x640 is portrait again, with 30p as 60 and half of 480 as 240.
    const ScreenCase screens[] = { { 240, 320, 30, 120 }, { 640, 480, 40, 640 }, { 480, 640, 60, 240 } };
    for (const ScreenCase& screen : screens) {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height));
        UseScreen(screen.width, screen.height);
        // The reload has to follow the change of screen. The store still uses the provider given
        // to Load, so the built-in lines come back without naming it again.
        reloaded.LoadTheme(u"T.zip");
        SettingsStore fresh;
        fresh.Load(&provider, u"T.zip");
        EXPECT_EQ(ContentsOf(reloaded), ContentsOf(fresh));
        EXPECT_EQ(reloaded.GetInt(u"", u"list", u"", u"item.height"), screen.itemHeight);
        EXPECT_EQ(reloaded.GetBox(u"", u"app", u"main", u"box")->Resolve(Rect { 0, 0, screen.width, screen.height }).right, screen.boxRight);
        EXPECT_EQ(Utf8(reloaded.GetText(u"", u"app", u"main", u"text")), "Main");
    }
}

}
}
