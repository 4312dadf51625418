/*
 * Checks how a lookup turns context, type, control name and key into one stored entry, and how the
 * entry's text becomes a number, flag, colour, text or parsed object. Most tests feed lines
 * straight into a store and read them back through the typed getters, with the screen size and the
 * landscape flag as the outside state that changes results. Parsed objects stay with their entry
 * and are shared by later lookups, also between threads, so several tests compare pointers. The
 * last tests cover the hashing and the table below the store, where a key joined from pieces must
 * hash like the whole text.
 */
#include "SettingsTestSupport.h"

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <thread>

namespace nimbrel::test {
namespace {

using SettingsResolution = SettingsFixture;

// An empty expectedKey means that no candidate matches.
struct ResolutionCase {
    const char* name;
    std::vector<const char16_t*> lines;
    const char16_t* context;
    const char16_t* type;
    const char16_t* controlName;
    const char16_t* expectedKey;
};

TEST_F(SettingsResolution, TriesTheSixCandidatesMostSpecificFirst)
{
    // For context "options", type "button" and name "ok" the order is options.button.ok.box,
    // options.button.*.box, button.ok.box, button.*.box, default.box. An empty name puts
    // button.box in front of these, and an empty context leaves out the two that start with it. An
    // empty name is still a name in the other candidates, hence "button..box".
    const ResolutionCase cases[] = {
        { "type and key only with an empty name", { u"button.box=1", u"options.button..box=2", u"button.*.box=3" }, u"options", u"button", u"", u"button.box" },
        { "type and key skipped with a name", { u"button.box=1", u"button.*.box=3" }, u"options", u"button", u"ok", u"button.*.box" },
        { "full key with context wins", { u"options.button.ok.box=1", u"options.button.*.box=2", u"button.ok.box=3" }, u"options", u"button", u"ok", u"options.button.ok.box" },
        { "context star before the plain name", { u"options.button.*.box=2", u"button.ok.box=3" }, u"options", u"button", u"ok", u"options.button.*.box" },
        { "plain name before the star", { u"button.ok.box=3", u"button.*.box=4" }, u"options", u"button", u"ok", u"button.ok.box" },
        { "context ignored when empty", { u".button.ok.box=1", u"button.*.box=4" }, u"", u"button", u"ok", u"button.*.box" },
        { "empty name gives two dots", { u"button..box=1", u"default.box=2" }, u"", u"button", u"", u"button..box" },
        { "default last", { u"default.box=5", u"list.*.other=1" }, u"options", u"button", u"ok", u"default.box" },
        { "names may hold dots", { u"textcontrol.phonecalleditpanel.numberedit.box=1" }, u"", u"textcontrol", u"phonecalleditpanel.numberedit", u"textcontrol.phonecalleditpanel.numberedit.box" },
        { "keys are case-sensitive", { u"Button.*.box=1" }, u"", u"button", u"ok", u"" },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        SettingsStore store;
        for (auto* line : test.lines)
            store.ParseLine(line);
        // Starts with a text that is no key, so the case without a match also proves that the
        // resolver empties it.
        std::u16string found = u"unset";
        const StoredSetting* setting = store.ResolveKey(test.context, test.type, test.controlName, u"box", &found);
        EXPECT_EQ(Utf8(found), Utf8(test.expectedKey));
        EXPECT_EQ(setting != nullptr, *test.expectedKey != 0);
    }
}

TEST_F(SettingsResolution, GlobalLookupsUseTheGlobalType)
{
    SettingsStore store;
    store.AddToolkitDefaults();
    EXPECT_EQ(store.GetGlobalInt(u"slide.duration"), 250);
    // Global lookups pass an empty name, so "global..title" with two dots matches. The colour is
    // not set under "global" and falls through to "default".
    Feed(store, { u"global..title=two dots", u"default.color=#FF0000" });
    EXPECT_EQ(Utf8(store.GetGlobalText(u"title")), "two dots");
    // Red is in the lowest byte of a colour value, so #FF0000 reads as 0x0000FF.
    EXPECT_EQ(store.GetGlobalColor(u"color"), 0x0000FFu);
}

TEST_F(SettingsResolution, OrientationValueHidesTheCommonOneWhileItsFlagIsSet)
{
    SettingsStore store;
    // Each key has a common value and one for a single orientation. In portrait, size takes its
    // own 10 while width falls back to the common 40; in landscape it is 20 and 30.
    Feed(store, { u"portrait.list.*.size=10", u"list.*.size=20", u"landscape.list.*.width=30", u"list.*.width=40" });
    store.SetLandscape(false);
    EXPECT_EQ(store.GetInt(u"", u"list", u"", u"size"), 10);
    EXPECT_EQ(store.GetInt(u"", u"list", u"", u"width"), 40);
    store.SetLandscape(true);
    EXPECT_EQ(store.GetInt(u"", u"list", u"", u"size"), 20);
    EXPECT_EQ(store.GetInt(u"", u"list", u"", u"width"), 30);
}

TEST_F(SettingsResolution, OrientationOnlyValueIsMissingInTheOtherOrientation)
{
    SettingsStore store;
    // In portrait button.*.size has no usable value. The search must go on to default.size and
    // give 3, not stop at the entry that only landscape can use.
    Feed(store, { u"landscape.button.*.size=7", u"default.size=3" });
    store.SetLandscape(false);
    EXPECT_EQ(store.GetInt(u"", u"button", u"", u"size"), 3);
    store.SetLandscape(true);
    EXPECT_EQ(store.GetInt(u"", u"button", u"", u"size"), 7);
}

TEST_F(SettingsResolution, SetLandscapeResetsCachesOnlyWhenTheFlagChanges)
{
    SettingsStore store;
    int resets = 0;
    store.SetCacheResetCallback([&] { ++resets; });
    // A new store is not in landscape, so this call changes nothing. Of the four calls, only the
    // second and the fourth change the flag.
    EXPECT_FALSE(store.SetLandscape(false));
    EXPECT_TRUE(store.SetLandscape(true));
    EXPECT_FALSE(store.SetLandscape(true));
    EXPECT_TRUE(store.SetLandscape(false));
    EXPECT_EQ(resets, 2);
}

struct IntCase {
    const char16_t* text;
    int32_t qvga;
    int32_t vga;
};

TEST_F(SettingsResolution, IntegersFollowThePixelUnitAndSaturate)
{
    // A "p" directly after the digits doubles the number at 480x640 and leaves it alone at
    // 240x320. Reading stops at the first character that does not belong to the number: "p12" has
    // no digits in front and gives 0, and "10,20p" gives 10 because the "p" belongs to the 20. The
    // limit applies after doubling too: 2000000000p would be 4000000000 and becomes 2147483647.
    const IntCase cases[] = {
        { u"12", 12, 12 },
        { u"12p", 12, 24 },
        { u"-6p", -6, -12 },
        { u"p12", 0, 0 },
        { u"p5p", 0, 0 },
        { u"10,20p", 10, 20 },
        { u"  42", 42, 42 },
        { u"+7x", 7, 7 },
        { u"abc", 0, 0 },
        { u"", 0, 0 },
        { u"99999999999999999999", 2147483647, 2147483647 },
        { u"-99999999999999999999", -2147483647 - 1, -2147483647 - 1 },
        { u"2000000000p", 2000000000, 2147483647 },
        { u"-2000000000p", -2000000000, -2147483647 - 1 },
    };
    for (auto [width, height] : { std::pair { 240, 320 }, std::pair { 480, 640 } }) {
        UseScreen(width, height);
        for (const auto& test : cases) {
            SCOPED_TRACE(Utf8(test.text));
            SettingsStore store;
            store.ParseLine(std::u16string(u"label.*.size=") + test.text);
            EXPECT_EQ(store.GetInt(u"", u"label", u"x", u"size"), width > 479 ? test.vga : test.qvga);
        }
    }
}

TEST_F(SettingsResolution, BooleanIsTrueOnlyForTheIntegerOne)
{
    // The text is read as an integer and compared with 1, so "01" and "1x" are true while "yes"
    // and "true" read as 0. "1p" is 2 on this large screen and therefore false; on the small
    // screen below it stays 1 and is true.
    const std::pair<const char16_t*, bool> cases[] = {
        { u"1", true }, { u"01", true }, { u"1x", true }, { u"2", false }, { u"yes", false }, { u"true", false }, { u"0", false }, { u"1p", false },
    };
    UseScreen(480, 640);
    for (auto [text, expected] : cases) {
        SCOPED_TRACE(Utf8(text));
        SettingsStore store;
        store.ParseLine(std::u16string(u"default.flag=") + text);
        EXPECT_EQ(store.GetBool(u"", u"x", u"", u"flag"), expected);
    }
    UseScreen(240, 320);
    SettingsStore store;
    store.ParseLine(u"default.flag=1p");
    EXPECT_TRUE(store.GetBool(u"", u"x", u"", u"flag"));
}

// Switches LC_NUMERIC to a locale with a decimal comma: an installed one, or
// one compiled into a temporary folder. False when neither is possible.
bool UseDecimalCommaLocale(const TempFolder& folder)
{
    for (const char* name : { "de_DE.UTF-8", "fr_FR.UTF-8", "de_DE.utf8" }) {
        if (std::setlocale(LC_NUMERIC, name))
            return true;
    }
    std::string command = "localedef -i de_DE -f UTF-8 -c '" + folder.Path() + "/de_DE.UTF-8' >/dev/null 2>&1";
    // A non-zero exit alone is not taken as failure, since localedef can report warnings and still
    // write the locale. Only when LC_NUMERIC is missing as well does the function give up.
    if (std::system(command.c_str()) != 0 && !folder.Exists("de_DE.UTF-8/LC_NUMERIC"))
        return false;
    // The C library looks in LOCPATH when setlocale runs, so the variable is needed for the next
    // call only. It is removed again so that later calls search the usual places.
    setenv("LOCPATH", folder.Path().c_str(), 1);
    bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    unsetenv("LOCPATH");
    return switched;
}

TEST_F(SettingsResolution, FloatsIgnoreTheProcessLocale)
{
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    TempFolder locales;
    bool switched = UseDecimalCommaLocale(locales);
    if (switched) {
        // Proves that the comma is really in force: with a decimal point locale atof would stop at
        // the comma and return 1.
        EXPECT_EQ(std::atof("1,5"), 1.5);
    }
    SettingsStore store;
    store.AddToolkitDefaults();
    Feed(store, { u"default.a=-2.5e2", u"default.b=abc", u"default.c=1e999", u"default.d= 3.25x", u"default.e=1,5" });
    // All values are read while the comma locale is active and checked after the old one is back.
    // "1,5" must give 1, since the comma ends the number in settings whatever the locale says.
    float friction = store.GetFloat(u"", u"list", u"", u"scroll.friction");
    float a = store.GetFloat(u"", u"x", u"", u"a");
    float b = store.GetFloat(u"", u"x", u"", u"b");
    float c = store.GetFloat(u"", u"x", u"", u"c");
    float d = store.GetFloat(u"", u"x", u"", u"d");
    float e = store.GetFloat(u"", u"x", u"", u"e");
    float missing = store.GetFloat(u"", u"x", u"", u"missing");
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_FLOAT_EQ(friction, 1.01f);
    EXPECT_FLOAT_EQ(a, -250.0f);
    EXPECT_EQ(b, 0.0f);
    // 1e999 does not fit a float. The check accepts the largest float as well as infinity, but not
    // 0.
    EXPECT_GT(c, 1e38f);
    EXPECT_FLOAT_EQ(d, 3.25f);
    EXPECT_FLOAT_EQ(e, 1.0f);
    EXPECT_EQ(missing, 0.0f);
    // The test also passes without such a locale, so the report records whether one was used.
    RecordProperty("decimal_comma_locale", switched ? "yes" : "not available");
}

TEST_F(SettingsResolution, ColoursParseAtEveryLookup)
{
    SettingsStore store;
    Feed(store, { u"default.a=#FF8000", u"default.b=255,128,0", u"default.c=255,128" });
    // The bytes from low to high are red FF, green 80 and blue 00. The list 255,128,0 gives the
    // same value; a list of two numbers gives NoColor, which differs from the 0 of a missing key.
    EXPECT_EQ(store.GetColor(u"", u"x", u"", u"a"), 0x000080FFu);
    EXPECT_EQ(store.GetColor(u"", u"x", u"", u"b"), 0x000080FFu);
    EXPECT_EQ(store.GetColor(u"", u"x", u"", u"c"), NoColor);
    EXPECT_EQ(store.GetColor(u"", u"x", u"", u"missing"), 0u);
}

TEST_F(SettingsResolution, MissingTextShowsItsOwnKey)
{
    SettingsStore store;
    store.AddToolkitDefaults();
    // Starts as true so that the failed lookup has to clear it. The later lookup of an empty text
    // has to set it again.
    bool found = true;
    EXPECT_EQ(Utf8(store.FindText(u"", u"menubutton", u"foo", u"text", found)), "menubutton.foo.text");
    EXPECT_FALSE(found);
    // The key shown for a missing text leaves out the context "ctx" and keeps both dots around the
    // empty name.
    EXPECT_EQ(Utf8(store.GetText(u"ctx", u"label", u"", u"text")), "label..text");
    // An empty built-in text is found and empty.
    EXPECT_EQ(Utf8(store.FindText(u"", u"propertybutton", u"x", u"text", found)), "");
    EXPECT_TRUE(found);
    EXPECT_EQ(Utf8(store.GetText(u"", u"confirm", u"q", u"leftbutton.text")), "Yes");
}

TEST_F(SettingsResolution, MissingObjectsGiveTheDefaults)
{
    SettingsStore store;
    // A missing box is never null. The lookup hands out one default box, the same object for
    // different keys, and it resolves to the whole outer rectangle. A missing image has no such
    // default and gives null.
    const Box* box = store.GetBox(u"", u"button", u"ok", u"box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->Resolve(Rect { 10, 20, 110, 220 }), (Rect { 10, 20, 110, 220 }));
    EXPECT_EQ(store.GetBox(u"", u"label", u"", u"other.box"), box);
    EXPECT_EQ(store.GetParsedValue(ValueKind::Image, nullptr, nullptr, u"", u"x", u"", u"picture"), nullptr);
}

TEST_F(SettingsResolution, ObjectIsParsedOnceAndSharedByEveryLookupOfItsKey)
{
    UseScreen(480, 640);
    SettingsStore store;
    Feed(store, { u"button.*.box=0,-40p,100%,100%" });
    // Both lookups end at button.*.box, so they get the same object although context and name
    // differ.
    const Box* first = store.GetBox(u"options", u"button", u"ok", u"box");
    const Box* second = store.GetBox(u"", u"button", u"cancel", u"box");
    EXPECT_EQ(first, second);
    // At this screen size -40p is -80, and a negative coordinate counts from the far edge: 640 -
    // 80 = 560.
    EXPECT_EQ(first->Resolve(Rect { 0, 0, 480, 640 }), (Rect { 0, 560, 480, 640 }));
    EXPECT_EQ(store.FindValue(u"button.*.box")->Parsed(ValueKind::Box), first);
}

// A stand-in for a second parsed kind (the store keeps one object per kind per entry).
class CountingValue : public SettingValue {
public:
    explicit CountingValue(std::u16string_view text)
        : m_text(text)
    {
        // Counts constructions, so a test can tell a shared object from one that was parsed twice.
        // The counter is static, and each test that reads it sets it to 0 first.
        ++s_made;
    }
    std::u16string m_text;
    static inline std::atomic<int> s_made { 0 };
};

TEST_F(SettingsResolution, EachKindKeepsItsOwnObjectForTheSameEntry)
{
    SettingsStore store;
    Feed(store, { u"label.*.thing=1,2,3,4" });
    CountingValue::s_made = 0;
    const Box* box = store.GetBox(u"", u"label", u"", u"thing");
    // The same text "1,2,3,4" is parsed a second time under another kind. Neither object may
    // replace the other, so asking again for each kind returns the first pointers, and the count
    // stays at 1.
    auto* other = store.GetParsed<CountingValue>(ValueKind::Font, u"x", u"", u"label", u"", u"thing");
    EXPECT_EQ(store.GetBox(u"", u"label", u"", u"thing"), box);
    EXPECT_EQ(store.GetParsed<CountingValue>(ValueKind::Font, u"x", u"", u"label", u"", u"thing"), other);
    EXPECT_NE(static_cast<const void*>(box), static_cast<const void*>(other));
    EXPECT_EQ(Utf8(other->m_text), "1,2,3,4");
    EXPECT_EQ(CountingValue::s_made, 1);
}

TEST_F(SettingsResolution, OrientationSwitchParsesTheOtherOrientationsText)
{
    SettingsStore store;
    Feed(store, { u"landscape.panel.*.box=0,0,10,10", u"panel.*.box=0,0,20,20" });
    store.SetLandscape(true);
    const Box* landscape = store.GetBox(u"", u"panel", u"", u"box");
    EXPECT_EQ(landscape->X2(), 10);
    store.SetLandscape(false);
    const Box* common = store.GetBox(u"", u"panel", u"", u"box");
    EXPECT_EQ(common->X2(), 20);
    store.SetLandscape(true);
    // The landscape object outlives the switch to portrait and back. The common text was parsed
    // into a separate object, so pointers taken earlier stay valid.
    EXPECT_EQ(store.GetBox(u"", u"panel", u"", u"box"), landscape);
}

TEST_F(SettingsResolution, ReadersOnOtherThreadsShareOneParsedObject)
{
    SettingsStore store;
    Feed(store, { u"row.*.item.picture.box=1,2,3,4" });
    CountingValue::s_made = 0;
    std::vector<std::thread> readers;
    // Sized before the threads start, so each thread writes only its own slot and the vector never
    // moves. Reading it is fine once all threads are joined.
    std::vector<const void*> seen(8);
    for (int i = 0; i < 8; ++i) {
        readers.emplace_back([&, i] {
            // The lock covers the whole lookup, including the parse that the first reader causes.
            // Eight threads may arrive at once, yet one object may be made.
            SettingsStore::ReadLock lock(store);
            seen[i] = store.GetParsed<CountingValue>(ValueKind::Image, nullptr, u"", u"row", u"", u"item.picture.box");
        });
    }
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(CountingValue::s_made, 1);
    for (const void* value : seen)
        EXPECT_EQ(value, seen[0]);
}

TEST_F(SettingsResolution, LoadWaitsForAReaderThatHoldsTheStore)
{
    SettingsStore store;
    Feed(store, { u"default.value=before" });
    std::atomic<bool> holding { false };
    std::atomic<bool> release { false };
    std::u16string seenWhileHeld;
    std::thread reader([&] {
        SettingsStore::ReadLock lock(store);
        const StoredSetting* setting = store.FindValue(u"default.value");
        // Set only after the lock is held and the entry is found, so the writer cannot start its
        // clear too early.
        holding = true;
        while (!release)
            std::this_thread::yield();
        // The entry must still be alive: the clear waits for this lock.
        seenWhileHeld = setting->Text();
    });
    while (!holding)
        std::this_thread::yield();
    std::thread writer([&] { store.Clear(); store.ParseLine(u"default.value=after"); });
    // Gives the writer time to reach Clear while the lock is still held. A clear that did not wait
    // would destroy the entry during this pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Must come before the joins: the reader waits for this flag and the writer waits for the
    // reader's lock.
    release = true;
    reader.join();
    writer.join();
    EXPECT_EQ(Utf8(seenWhileHeld), "before");
    EXPECT_EQ(Utf8(store.FindValue(u"default.value")->Text()), "after");
}

TEST(SettingKeyTable, JoinedHashesEqualTheHashOfTheJoinedText)
{
    // Then appends a piece to a hash without needing the joined text, so a lookup can try several
    // keys without building strings. The result must match in hash, length and scrambled value.
    HashedText joined = HashedText::Of(u"options").Then(HashedText::Of(u".")).Then(HashedText::Of(u"button.*")).Then(HashedText::Of(u".background.pressed"));
    HashedText whole = HashedText::Of(u"options.button.*.background.pressed");
    EXPECT_EQ(joined.hash, whole.hash);
    EXPECT_EQ(joined.length, whole.length);
    EXPECT_EQ(joined.Scrambled(), whole.Scrambled());
    EXPECT_NE(whole.Scrambled(), HashedText::Of(u"options.button.*.background.presseD").Scrambled());
    std::u16string longKey(1000, u'x');
    // The pieces are 300 and 700 characters long, to cover joins well beyond the usual key length.
    HashedText longJoined = HashedText::Of(std::u16string_view(longKey).substr(0, 300)).Then(HashedText::Of(std::u16string_view(longKey).substr(300)));
    EXPECT_EQ(longJoined.Scrambled(), HashedText::Of(longKey).Scrambled());

    // Every length and every split point: the loads hash keys as bytes, the lookups as UTF-16 pieces.
    std::string ascii;
    for (int length = 0; length <= 40; ++length) {
        std::u16string wide = FromUtf8(ascii);
        HashedText whole16 = HashedText::Of(wide);
        EXPECT_EQ(HashedText::Of(ascii).hash, whole16.hash) << length;
        // Splits at 0 and at the full length are included, so joining an empty piece on either
        // side must leave the hash unchanged.
        for (int split = 0; split <= length; ++split) {
            HashedText parts = HashedText::Of(std::u16string_view(wide).substr(0, split)).Then(HashedText::Of(std::u16string_view(wide).substr(split)));
            ASSERT_EQ(parts.hash, whole16.hash) << length << " split at " << split;
        }
        // Adds one letter per round and starts again at "a" after 26, so the text has exactly the
        // next round's length.
        ascii.push_back(static_cast<char>('a' + length % 26));
    }
}

TEST(SettingKeyTable, KeepsEveryEntryAcrossGrowth)
{
    struct Value {
        int number { 0 };
    };
    SettingKeyTable<Value> table;
    // Each entry stores its own index, so an entry lost or mixed up while the table grows shows as
    // a wrong number.
    for (int i = 0; i < 5000; ++i)
        table.FindOrAdd(u"key." + FromUtf8(std::to_string(i))).value.number = i;
    EXPECT_EQ(table.Size(), 5000u);
    for (int i = 0; i < 5000; i += 7)
        EXPECT_EQ(table.Find(u"key." + FromUtf8(std::to_string(i)))->value.number, i);
    EXPECT_EQ(table.Find(u"key.5000"), nullptr);
    auto& kept = table.FindOrAdd(u"key.3");
    EXPECT_EQ(kept.key, u"key.3");
    // Adding a key that exists returns the same entry, not a second one.
    EXPECT_EQ(&table.FindOrAdd(u"key.3"), &kept);
    table.Clear();
    EXPECT_EQ(table.Find(u"key.1"), nullptr);
    // The entry held 1 before the clear. Adding the key again must give a fresh value, not the old
    // one.
    EXPECT_EQ(table.FindOrAdd(u"key.1").value.number, 0);
}

}
}
