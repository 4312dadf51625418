/*
 * Follows setting lines from raw bytes to stored values. Bytes from an archive member, a file or
 * memory are split into lines and decoded; each line is trimmed, divided into key and value,
 * expanded with the variables known so far, and put into the map for its orientation. The built-in
 * lines come first, then those of the provider, then the theme's, and a later line for a key
 * replaces an earlier one, so the order of loading decides which value wins. Other tests cover the
 * limits on expansion and size, and what becomes of members that cannot be read.
 */
#include "SettingsTestSupport.h"

namespace nimbrel::test {
namespace {

using SettingsLines = SettingsFixture;

struct LineCase {
    const char16_t* line;
    bool used;
    const char16_t* key;   // where the value lands (common map), or null
    const char16_t* value;
};

TEST_F(SettingsLines, ParseLineSplitsAtTheFirstEqualsAfterTrimming)
{
    // Trimming affects only the ends of the whole line, and it includes U+00A0 and U+3000. Blanks
    // beside the equals sign stay, so "a = b" gives the key "a " and the value " b". A "#" makes a
    // comment only as the first character left after trimming, and a line with an empty key is not
    // used.
    const LineCase cases[] = {
        { u"", false, nullptr, nullptr },
        { u"   \t ", false, nullptr, nullptr },
        { u"# comment=1", false, nullptr, nullptr },
        { u"   # indented comment=1", false, nullptr, nullptr },
        { u"=value", false, nullptr, nullptr },
        { u"=a=b", false, nullptr, nullptr },
        { u"no equals sign", false, nullptr, nullptr },
        { u"a=b", true, u"a", u"b" },
        { u"  a.b=c d  ", true, u"a.b", u"c d" },
        { u"a = b", true, u"a ", u" b" },
        { u"a=b=c", true, u"a", u"b=c" },
        { u"a=", true, u"a", u"" },
        { u"a#b=1", true, u"a#b", u"1" },
        { u"\u00A0key=value\u3000", true, u"key", u"value" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(Utf8(test.line));
        SettingsStore store;
        EXPECT_EQ(store.ParseLine(test.line), test.used);
        if (test.key) {
            const StoredSetting* setting = store.FindValue(test.key);
            ASSERT_NE(setting, nullptr);
            EXPECT_EQ(Utf8(setting->Text()), Utf8(test.value));
        }
    }
}

TEST_F(SettingsLines, LaterLineForTheSameKeyReplacesTheEarlierOneAndItsObject)
{
    SettingsStore store;
    Feed(store, { u"panel.*.box=0,0,10,10" });
    // This lookup makes the parsed box before the second line arrives. If the replacement kept
    // that object, the next lookup would still give 10.
    EXPECT_EQ(store.GetBox(u"", u"panel", u"", u"box")->X2(), 10);
    Feed(store, { u"panel.*.box=0,0,30,30" });
    EXPECT_EQ(store.GetBox(u"", u"panel", u"", u"box")->X2(), 30);
}

TEST_F(SettingsLines, OrientationPrefixesChooseTheMapAndAreRemoved)
{
    SettingsStore store;
    // A prefix counts only with its dot, so "landscapex.a" is an ordinary key and lands in the
    // common map.
    Feed(store, { u"landscape.a.b=1", u"portrait.a.b=2", u"a.b=3", u"landscapex.a=4" });
    using O = SettingsStore::Orientation;
    EXPECT_EQ(store.SortedEntries(O::Landscape), (std::vector<std::pair<std::u16string, std::u16string>> { { u"a.b", u"1" } }));
    EXPECT_EQ(store.SortedEntries(O::Portrait), (std::vector<std::pair<std::u16string, std::u16string>> { { u"a.b", u"2" } }));
    EXPECT_EQ(store.SortedEntries(O::Common),
        (std::vector<std::pair<std::u16string, std::u16string>> { { u"a.b", u"3" }, { u"landscapex.a", u"4" } }));
}

struct VariableCase {
    const char* name;
    std::vector<const char16_t*> lines;
    const char16_t* expected; // value of "default.v"
};

TEST_F(SettingsLines, VariablesAreSubstitutedInDefinitionOrder)
{
    // Variables are applied one after another in the order of their first definition, each to the
    // text left by the one before. With $p=$ and then $q=Q, "$pq" turns into "$q" and then "Q".
    // Defined the other way round, $q finds nothing in "$pq", and the "$q" that $p makes
    // afterwards stays. A name is replaced wherever its characters occur: with $bg=red defined
    // first, "$bgdark" becomes "reddark" before $bgdark has its turn.
    const VariableCase cases[] = {
        { "plain use", { u"$c=#FF0000", u"default.v=fill($c)" }, u"fill(#FF0000)" },
        { "every occurrence", { u"$c=1", u"default.v=$c,$c,$c" }, u"1,1,1" },
        { "definition uses earlier variables", { u"$a=1", u"$b=$a$a", u"default.v=$b" }, u"11" },
        { "redefinition extends its earlier value", { u"$a=x", u"$a=$a,y", u"default.v=$a" }, u"x,y" },
        { "shorter name replaces inside a longer one", { u"$bg=red", u"$bgdark=blue", u"default.v=$bgdark" }, u"reddark" },
        { "unknown variable stays", { u"$a=1", u"default.v=$b" }, u"$b" },
        { "no variables at all", { u"default.v=cost $5" }, u"cost $5" },
        { "a variable line needs no equals after its name", { u"$=x", u"default.v=$" }, u"x" },
        { "a substituted value brings in a later variable", { u"$a=$b", u"$b=1", u"default.v=$a" }, u"1" },
        { "a name made by a substitution counts for later variables", { u"$p=$", u"$q=Q", u"default.v=$pq" }, u"Q" },
        { "but not for earlier ones", { u"$q=Q", u"$p=$", u"default.v=$pq" }, u"$q" },
        { "a redefinition keeps the first definition's place", { u"$b=1", u"$a=$b", u"$b=2", u"default.v=$a$b" }, u"12" },
        { "names with odd characters", { u"$a b=1", u"$$=2", u"default.v=$a b$$" }, u"12" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        SettingsStore store;
        for (auto* line : test.lines)
            EXPECT_TRUE(store.ParseLine(line));
        const StoredSetting* setting = store.FindValue(u"default.v");
        ASSERT_NE(setting, nullptr);
        EXPECT_EQ(Utf8(setting->Text()), Utf8(test.expected));
        // Variables are kept apart from the settings, so none of them can be found by a lookup.
        for (const auto& variable : store.Variables())
            EXPECT_EQ(store.FindValue(variable.first), nullptr);
    }
}

TEST_F(SettingsLines, ExpansionIsCappedAndTheEarlierValueStays)
{
    DeveloperMode(true);
    SettingsStore store;
    store.ParseLine(u"$a=" + std::u16string(1000, u'x'));
    // Doubling twenty times would make a billion characters.
    for (int i = 0; i < 20; ++i)
        store.ParseLine(u"$a=$a$a");
    ASSERT_EQ(store.Variables().size(), 1u);
    size_t capped = store.Variables()[0].second.size();
    EXPECT_LE(capped, SettingsStore::MaxExpandedLength);
    // Six doublings give 1000 * 64 = 64,000 characters. The seventh would give 128,000, which is
    // over the limit, so that line and those after it leave the value as it was.
    EXPECT_EQ(capped, 64000u);

    // Three uses would make 192,000 characters. A setting line over the limit is stored exactly as
    // written, not expanded in part, and is logged in developer mode.
    std::u16string line = u"default.v=";
    for (int i = 0; i < 3; ++i)
        line += u"$a";
    store.ParseLine(line);
    EXPECT_EQ(Utf8(store.FindValue(u"default.v")->Text()), "$a$a$a");
    std::string log = m_folder.Read("log.txt");
    EXPECT_NE(log.find("Can't replace setting for: default.v=$a$a$a\n"), std::string::npos);
}

TEST_F(SettingsLines, ExpansionHasABudgetPerLoad)
{
    // Each line would make 60,000 characters: far more in all than a load may make.
    std::string lines = "$big=" + std::string(60000, 'x') + "\r\n";
    // A thousand lines of 60,000 characters would come to 60 million. Each one is within the limit
    // for a single expansion, so only the budget for the whole load can stop them.
    for (int i = 0; i < 1000; ++i)
        lines += "k" + std::to_string(i) + "=$big\r\n";
    m_folder.Write("settings.ini", lines);
    SettingsStore store;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        store.LoadTheme(u"Missing.zip");
        store.LoadFile(u"settings.ini");
        size_t expanded = 0;
        for (int i = 0; i < 1000; ++i) {
            std::u16string_view text = store.FindValue(u"k" + FromUtf8(std::to_string(i)))->Text();
            // Lines read after the budget is spent keep the variable's name as their text.
            if (text == u"$big")
                continue;
            EXPECT_EQ(text.size(), 60000u);
            ++expanded;
        }
        // A new load has the whole budget again.
        EXPECT_GT(expanded, 10u);
        // The lower bound shows that a good number of lines were expanded before the budget ran
        // out, and this one that their total stays within it. The last key, k999, must be among
        // those left unexpanded.
        EXPECT_LE(expanded * 60000, SettingVariables::WorkBudget);
        EXPECT_EQ(Utf8(store.FindValue(u"k999")->Text()), "$big");
    }
}

TEST_F(SettingsLines, AThousandChainedVariablesGiveTheirValues)
{
    // Each name ends in "_", so none begins another.
    auto name = [](int i) { return u"$v" + FromUtf8(std::to_string(i)) + u"_"; };
    SettingsStore store;
    store.ParseLine(name(0) + u"=x");
    // Each definition is expanded when it is read, so the stored values contain no names: $v1_ is
    // "xy", $v2_ is "xyy", and $v999_ is an x followed by 999 times y.
    for (int i = 1; i < 1000; ++i)
        store.ParseLine(name(i) + u"=" + name(i - 1) + u"y");
    store.ParseLine(u"k.last=" + name(999));
    store.ParseLine(u"k.two=" + name(1) + name(0));
    EXPECT_EQ(Utf8(store.FindValue(u"k.last")->Text()), "x" + std::string(999, 'y'));
    // $v1_ gives "xy" and $v0_ gives "x", in the order in which the line uses them.
    EXPECT_EQ(Utf8(store.FindValue(u"k.two")->Text()), "xyx");
}

TEST_F(SettingsLines, ALaterValueForAKeyTakesNoNewRoom)
{
    SettingsStore store;
    store.ParseLine(u"k.a=" + std::u16string(1000, u'a'));
    // Measured after the longest value, 1000 characters. The later ones have 0 to 999, so each
    // fits into the room already taken, even after an empty value has been stored there.
    size_t settings = store.SettingCount();
    size_t text = store.TextSize();
    for (int i = 0; i < 10000; ++i) {
        store.ParseLine(u"k.a=" + std::u16string(static_cast<size_t>(i % 1000), u'b'));
        store.LoadSettingsBytes("k.a=" + std::string(static_cast<size_t>(i % 1000), 'c'));
    }
    EXPECT_EQ(store.SettingCount(), settings);
    EXPECT_EQ(store.TextSize(), text);
    // The last pass has i = 9999, and 9999 % 1000 = 999. TextSize is unchanged although this value
    // is one character shorter than the first, so it measures room taken and not the current
    // length.
    EXPECT_EQ(store.FindValue(u"k.a")->Text(), std::u16string(999, u'c'));
}

TEST_F(SettingsLines, LeftoverDollarIsLoggedInDeveloperModeOnly)
{
    SettingsStore store;
    store.ParseLine(u"default.v=$missing");
    EXPECT_FALSE(m_folder.Exists("log.txt"));
    DeveloperMode(true);
    store.ParseLine(u"$other=1");
    store.ParseLine(u"default.v=$missing");
    // The log holds exactly one message. The definition of $other also contains a dollar sign but
    // is not reported, and neither is the first $missing line, which came before developer mode
    // was on.
    EXPECT_EQ(m_folder.Read("log.txt"), "Can't replace setting for: default.v=$missing\n");
}

TEST_F(SettingsLines, ToolkitDefaultsAreTheBuiltInTable)
{
    // Lengths in p depend on the screen, so it is set before any of them is read: here 42p are 84
    // pixels.
    UseScreen(480, 640);
    SettingsStore store;
    EXPECT_EQ(SettingsStore::ToolkitDefaultCount(), 129u);
    store.AddToolkitDefaults();
    // As many keys as table lines, all in the common map: no line of the table repeats a key of
    // another, and none is bound to an orientation.
    EXPECT_EQ(store.SortedEntries(SettingsStore::Orientation::Common).size(), 129u);
    EXPECT_EQ(store.GetInt(u"", u"list", u"", u"item.height"), 84);
    EXPECT_EQ(Utf8(store.FindValue(u"folderlist.*.file.extensions")->Text()), ".bmp,.jpeg,.jpg,.png,.gif");
    EXPECT_EQ(Utf8(store.FindValue(u"default.scrollbar.scroller.background")->Text()), "fillalpha(#000000, 127),margin(1)");
    EXPECT_EQ(Utf8(store.FindValue(u"list.selectlist.box")->Text()), "12p,42p,100%,-30p");
    EXPECT_EQ(store.GetBox(u"", u"button", u"ok", u"box")->Resolve(Rect { 0, 0, 480, 640 }), (Rect { 0, 560, 240, 640 }));
}

class CountingProvider : public IDefaultSettingProvider {
public:
    void AddDefaults(SettingsStore& store) override
    {
        ++calls;
        store.ParseLine(u"global.slide.duration=111");
        store.ParseLine(u"app.*.title=Application");
    }
    int calls { 0 };
};

TEST_F(SettingsLines, ProviderLinesFollowAndOverrideTheToolkitLines)
{
    CountingProvider provider;
    SettingsStore store;
    store.Load(&provider, u"Missing.zip");
    // Load asks the provider once. The store remembers it, and LoadTheme below asks it again, so a
    // provider has to live as long as the store may still load themes.
    EXPECT_EQ(provider.calls, 1);
    EXPECT_EQ(store.GetGlobalInt(u"slide.duration"), 111);
    EXPECT_EQ(Utf8(store.GetText(u"", u"app", u"main", u"title")), "Application");
    store.LoadTheme(u"Missing.zip");
    EXPECT_EQ(provider.calls, 2);
}

struct MemberCase {
    const char* name;
    std::string bytes;
    std::vector<std::pair<const char16_t*, const char16_t*>> expected;
};

std::string Utf16Member(std::u16string_view text)
{
    // FF FE is the little-endian byte-order mark, so the low byte of each unit comes first: U+00E9
    // is written as E9 00.
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

TEST_F(SettingsLines, ThemeMemberLinesEndAtCrLfOrCrLf)
{
    // A line that is valid UTF-8 is read as such and otherwise as Windows-1252, decided line by
    // line: "caf\xC3\xA9" and "caf\xE9" both give the same word within one member. A byte left
    // over at the end of UTF-16 text is dropped. The literals after a UTF-8 mark are split because
    // the "a" would otherwise be taken as a further hex digit of \xBF. The NUL case passes its
    // length, 9, as the text would end at the NUL without it.
    const MemberCase cases[] = {
        { "CR LF", "a=1\r\nb=2\r\n", { { u"a", u"1" }, { u"b", u"2" } } },
        { "LF only", "a=1\nb=2\nc=3", { { u"a", u"1" }, { u"b", u"2" }, { u"c", u"3" } } },
        { "CR only keeps the next character", "a=1\rb=2\r", { { u"a", u"1" }, { u"b", u"2" } } },
        { "mixed", "a=1\r\n\r\nb=2\n\rc=3", { { u"a", u"1" }, { u"b", u"2" }, { u"c", u"3" } } },
        { "comments and blanks", "# x=1\r\n\r\n  # y=2\r\nz=3", { { u"z", u"3" } } },
        { "UTF-16 twin", Utf16Member(u"a=1\r\nb=\u00E9t\u00E9\r\n"), { { u"a", u"1" }, { u"b", u"\u00E9t\u00E9" } } },
        { "UTF-16 LF only", Utf16Member(u"a=1\nb=2"), { { u"a", u"1" }, { u"b", u"2" } } },
        { "UTF-16 odd byte count", Utf16Member(u"a=1\nb=2") + "x", { { u"a", u"1" }, { u"b", u"2" } } },
        { "8-bit Windows-1252", "a=caf\xE9\r\n", { { u"a", u"caf\u00E9" } } },
        { "8-bit UTF-8", "a=caf\xC3\xA9\r\n", { { u"a", u"caf\u00E9" } } },
        { "8-bit lines decoded each on its own", "a=caf\xC3\xA9\r\nb=caf\xE9\r\nc=\xC3\xA9t\xC3\xA9\n",
            { { u"a", u"caf\u00E9" }, { u"b", u"caf\u00E9" }, { u"c", u"\u00E9t\u00E9" } } },
        { "UTF-8 byte-order mark", "\xEF\xBB\xBF" "a=1\r\nb=2", { { u"a", u"1" }, { u"b", u"2" } } },
        { "byte-order mark before 8-bit text", "\xEF\xBB\xBF" "a=caf\xC3\xA9", { { u"a", u"caf\u00E9" } } },
        { "white space and comments around plain lines", "  a=1  \r\n\t# b=2\r\n\xC2\xA0 c=3\r\n", { { u"a", u"1" }, { u"c", u"3" } } },
        { "NUL inside", std::string("a=1\0x\nb=2", 9), { { u"b", u"2" } } },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        WriteTheme("T.zip", { { "settings.ini", test.bytes } });
        SettingsStore store;
        store.LoadTheme(u"T.zip");
        // The same content given as bytes, without an archive, reads the same.
        SettingsStore fromBytes;
        fromBytes.LoadSettingsBytes(test.bytes);
        // Only the listed keys are checked. The NUL case names b alone and says nothing about the
        // line that holds the NUL.
        for (auto [key, value] : test.expected) {
            for (const SettingsStore* loaded : { &store, &fromBytes }) {
                const StoredSetting* setting = loaded->FindValue(key);
                ASSERT_NE(setting, nullptr) << Utf8(key);
                EXPECT_EQ(Utf8(setting->Text()), Utf8(value));
            }
        }
    }
}

TEST_F(SettingsLines, LongLinesAreKeptWhole)
{
    std::string longValue(100000, 'v');
    // The short line after the long one shows that reading goes on at the right place. The same
    // length is tried through the archive and through a plain file, since those are separate ways
    // in.
    WriteTheme("T.zip", { { "settings.ini", "a=" + longValue + "\r\nb=2" } });
    m_folder.Write("settings.ini", "c=" + longValue + "\n");
    SettingsStore store;
    store.LoadTheme(u"T.zip");
    store.LoadFile(u"settings.ini");
    EXPECT_EQ(store.FindValue(u"a")->Text().size(), longValue.size());
    EXPECT_EQ(Utf8(store.FindValue(u"b")->Text()), "2");
    EXPECT_EQ(store.FindValue(u"c")->Text().size(), longValue.size());
}

TEST_F(SettingsLines, MemberNamesCompareWithoutCase)
{
    WriteTheme("T.zip", { { "Settings.INI", "a=1" }, { "sub/Extra.ini", "b=2" } });
    SettingsStore store;
    store.LoadTheme(u"T.zip");
    EXPECT_NE(store.FindValue(u"a"), nullptr);
    // The backslash matches the slash in the member's name, and the case of letters is ignored in
    // folder and file names alike.
    EXPECT_TRUE(store.LoadThemeFile(u"SUB\\extra.ini"));
    EXPECT_NE(store.FindValue(u"b"), nullptr);
    EXPECT_FALSE(store.LoadThemeFile(u"missing.ini"));
    ZipEntryInfo info;
    EXPECT_TRUE(store.FindThemeEntry(u"settings.ini", info));
    // The member "a=1" has three bytes before compression.
    EXPECT_EQ(info.uncompressedSize, 3);
}

TEST_F(SettingsLines, DamagedOrMissingArchivesLoadOnlyTheBuiltInLines)
{
    const std::pair<const char*, std::string> cases[] = {
        { "not a zip", "this is not an archive" },
        { "empty file", "" },
        { "truncated", "PK\x03\x04\x14\x00\x00\x00\x08\x00" },
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        m_folder.Write("Bad.zip", bytes);
        SettingsStore store;
        store.LoadTheme(u"Bad.zip");
        EXPECT_EQ(store.ThemeArchive(), nullptr);
        // The store remembers the name it was asked for even though no archive could be opened.
        // The map then holds just the 129 toolkit lines, and the file on disk is left as it was.
        EXPECT_EQ(Utf8(store.ThemeFileName()), "Bad.zip");
        EXPECT_EQ(store.SortedEntries(SettingsStore::Orientation::Common).size(), 129u);
        EXPECT_EQ(m_folder.Read("Bad.zip"), bytes);
    }
}

TEST_F(SettingsLines, DamagedMemberLoadsNothingAndTheNextLoadWorks)
{
    ZipWriter writer(m_folder.Path() + "/T.zip");
    ZipMemberOptions damaged;
    // This checksum does not match the data, so reading the member fails although its bytes can be
    // unpacked.
    damaged.claimedCrc = 0x12345678;
    writer.Add("settings.ini", "a=1\r\nb=2\r\n", damaged);
    writer.Add("vga.ini", "c=3");
    ASSERT_TRUE(writer.Close());
    // The 480x640 screen makes the theme load read "vga.ini" as well, which gives this test a
    // sound member beside the damaged one.
    UseScreen(480, 640);
    SettingsStore store;
    store.LoadTheme(u"T.zip");
    EXPECT_NE(store.FindValue(u"c"), nullptr);
    // The lines of the damaged member would parse, but none is used: a member counts as a whole or
    // not at all.
    EXPECT_EQ(store.FindValue(u"a"), nullptr);
}

TEST_F(SettingsLines, ARefusedMemberIsLoggedOnceInDeveloperMode)
{
    ZipWriter writer(m_folder.Path() + "/T.zip");
    ZipMemberOptions damaged;
    damaged.claimedCrc = 0x12345678;
    writer.Add("settings.ini", "a=1\r\n", damaged);
    writer.Add("vga.ini", "c=3\r\ncustom.settings.big=big.ini\r\n");
    // Larger than any settings file may be; zeros pack small.
    writer.Add("big.ini", std::string(size_t(SettingsStore::MaxSettingsMemberSize) + 1, '\0'));
    ASSERT_TRUE(writer.Close());
    // The theme line custom.settings.big only offers the file; this user setting chooses it, and
    // the choice is what gets "big.ini" loaded.
    GetUserSettings().Set(u"big", u"big.ini");
    UseScreen(480, 640);
    SettingsStore store;
    store.LoadTheme(u"T.zip");
    EXPECT_FALSE(m_folder.Exists("log.txt"));
    DeveloperMode(true);
    GetUserSettings().Set(u"big", u"big.ini");
    // The expected order shows the sequence of a load: "vga.ini" with its "big.ini", then
    // "settings.ini", then "vga.ini" once more. Read last, its values win over those of
    // "settings.ini". The log repeats the message for "big.ini", as it has no memory of earlier
    // refusals.
    store.LoadTheme(u"T.zip");
    // "vga.ini" is read twice and loads "big.ini" each time; a missing member is no fault.
    EXPECT_EQ(m_folder.Read("log.txt"), "Can't load settings: big.ini\n"
                                        "Can't load settings: settings.ini\n"
                                        "Can't load settings: big.ini\n");
    EXPECT_NE(store.FindValue(u"c"), nullptr);
}

TEST_F(SettingsLines, ARefusedMemberIsNamedWithItsReasonOnStandardErrorOnceAndTheRestLoads)
{
    ZipWriter writer(m_folder.Path() + "/T.zip");
    ZipMemberOptions damaged;
    damaged.claimedCrc = 0x12345678;
    ZipMemberOptions encrypted;
    encrypted.password = "secret";
    writer.Add("settings.ini", "a=1\r\n", damaged);
    writer.Add("vga.ini", "c=3\r\ncustom.settings.big=big.ini\r\ncustom.settings.locked=locked.ini\r\n");
    // Larger than any settings file may be; zeros pack small.
    writer.Add("big.ini", std::string(size_t(SettingsStore::MaxSettingsMemberSize) + 1, '\0'));
    writer.Add("locked.ini", "d=4\r\n", encrypted);
    ASSERT_TRUE(writer.Close());
    // Both members are chosen by the user, so each reading of "vga.ini" tries to load them.
    GetUserSettings().Set(u"big", u"big.ini");
    GetUserSettings().Set(u"locked", u"locked.ini");
    UseScreen(480, 640);
    SettingsStore store;
    // The capture spans both loads. "big.ini" and "locked.ini" are each refused four times in them
    // and "settings.ini" twice, yet each is named once.
    testing::internal::CaptureStderr();
    // "vga.ini" is read twice, and so are the members it names.
    store.LoadTheme(u"T.zip");
    store.LoadTheme(u"T.zip");
    const std::string errors = testing::internal::GetCapturedStderr();
    const std::string archive = m_folder.Path() + "/T.zip";
    // The messages follow the order of first reading: "vga.ini" comes before "settings.ini", so
    // the two members it names are reported first. The size is 32 MiB plus the one byte added
    // above, 33,554,432 + 1.
    EXPECT_EQ(errors,
        "The theme file big.ini of " + archive + " cannot be used: it unpacks to 33554433 bytes, more than the 33554432 a settings file may hold.\n"
        "The theme file locked.ini of " + archive + " cannot be used: it is encrypted.\n"
        "The theme file settings.ini of " + archive + " cannot be used: it is damaged.\n");
    EXPECT_NE(store.FindValue(u"c"), nullptr);
}

TEST_F(SettingsLines, PreloadValuesAreParsedAtLoadOnlyWithAnArchiveOpen)
{
    static int made = 0;
    made = 0;
    struct Preloaded : SettingValue {
        explicit Preloaded(std::u16string_view) { ++made; }
    };
    WriteTheme("T.zip", { { "settings.ini", "list.*.background=image(a.png),preload\r\nlist.*.other=,preload" } });
    SettingsStore store;
    store.SetPreloadFactory([](SettingsStore& owner, std::u16string_view text) -> std::unique_ptr<SettingValue> {
        // The archive is open while the factory runs, so it can read the pictures.
        EXPECT_NE(owner.ThemeArchive(), nullptr);
        return std::make_unique<Preloaded>(text);
    });
    // No archive is open yet, so the line is stored as text and the factory is not called.
    store.ParseLine(u"early.background=fill(#FFFFFF),preload");
    EXPECT_EQ(made, 0);
    store.LoadTheme(u"T.zip");
    // Of the two marked lines only "list.*.background" makes a value; "list.*.other" has nothing
    // before its mark and keeps no parsed background.
    EXPECT_EQ(made, 1);
    const StoredSetting* setting = store.FindValue(u"list.*.background");
    ASSERT_NE(setting->Parsed(ValueKind::Background), nullptr);
    // A box lookup of the same key parses a box of its own.
    EXPECT_EQ(store.FindValue(u"list.*.other")->Parsed(ValueKind::Background), nullptr);
    // A setting keeps its parsed objects by kind, so asking for a box neither returns nor replaces
    // the preloaded background.
    EXPECT_NE(static_cast<const void*>(store.GetBox(u"", u"list", u"", u"background")),
        static_cast<const void*>(setting->Parsed(ValueKind::Background)));
}

}
}
