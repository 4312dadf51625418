/*
 * Checks the registry at three levels: RegistryStore on its own database file, the program-wide
 * functions and RegistryKey on top of it, and window messages posted when a watched value changes.
 * Most store tests write through one path and read through another, such as a reopened store, the
 * memory copy or a second store on the same file that stands for another program. Outside writes
 * become known through a background poller or a direct call to CheckForOutsideChanges, which the
 * tests use when they want the result without waiting. Each fixture works in a temporary folder,
 * and those using the program-wide registry also reset it before and after each test.
 */
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryStore.h"
#include "platform/files/TextEncoding.h"
#include "support/TempFolder.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace nimbrel {
namespace {

constexpr auto Machine = RegistryRoot::LocalMachine;
constexpr auto User = RegistryRoot::CurrentUser;

// The text part stays empty, so comparing with a stored value checks the kind and the number
// together.
RegistryValue Number(uint32_t number)
{
    return RegistryValue { RegistryType::Number, number, {} };
}

RegistryValue Text(std::u16string text)
{
    return RegistryValue { RegistryType::String, 0, std::move(text) };
}

// GoogleTest builds a new fixture for each test, so no test sees another's database. Stores are
// locals of the test body and therefore close before the folder member is destroyed.
class RegistryStoreTest : public ::testing::Test {
protected:
    std::string DatabasePath() const { return m_folder.Path() + "/registry.db"; }

    test::TempFolder m_folder;
};

TEST_F(RegistryStoreTest, ValuesSurviveReopeningTheDatabase)
{
    {
        // This store lives in its own scope so that it is closed before the second one opens. The
        // values read later must then come from the file and not from anything the first store
        // kept in memory.
        RegistryStore store(DatabasePath());
        ASSERT_TRUE(store.IsOpen());
        ASSERT_TRUE(store.CreateKey(Machine, u"System\\State\\Phone"));
        EXPECT_TRUE(store.SetValue(Machine, u"System\\State\\Phone", u"Signal Strength Raw", Number(80)));
        EXPECT_TRUE(store.SetValue(Machine, u"System\\State\\Phone", u"Current Operator Name", Text(u"Nördlicht \u4e2d")));
        // The largest 32-bit number would come back as -1 or be refused if it passed through a
        // signed 32-bit integer on its way.
        EXPECT_TRUE(store.SetValue(Machine, u"System\\State\\Phone", u"Big", Number(0xFFFFFFFFu)));
    }
    RegistryStore store(DatabasePath());
    EXPECT_EQ(store.GetValue(Machine, u"System\\State\\Phone", u"Signal Strength Raw"), Number(80));
    EXPECT_EQ(store.GetValue(Machine, u"System\\State\\Phone", u"Current Operator Name"), Text(u"Nördlicht \u4e2d"));
    EXPECT_EQ(store.GetValue(Machine, u"System\\State\\Phone", u"Big"), Number(0xFFFFFFFFu));
}

TEST_F(RegistryStoreTest, KeyAndValueNamesIgnoreCaseAndSeparatorNoise)
{
    RegistryStore store(DatabasePath());
    ASSERT_TRUE(store.CreateKey(User, u"Software\\Nimbrel\\Contact"));
    ASSERT_TRUE(store.SetValue(User, u"Software\\Nimbrel\\Contact", u"CurrentSIP", Text(u"nosip")));
    // Leading, doubled and trailing separators are dropped and case is ignored, so this spelling
    // leads to Software\Nimbrel\Contact.
    EXPECT_EQ(store.GetValue(User, u"\\SOFTWARE\\nimbrel\\\\contact\\", u"currentsip"), Text(u"nosip"));
    // Writing through another spelling replaces the value rather than adding a second one.
    ASSERT_TRUE(store.SetValue(User, u"software\\NIMBREL\\contact", u"CURRENTSIP", Text(u"{x}")));
    // The list shows the spelling of the first write: the later one under CURRENTSIP changed the
    // data but not the displayed name.
    EXPECT_EQ(store.ValueNames(User, u"Software\\Nimbrel\\Contact"), std::vector<std::u16string> { u"CurrentSIP" });
    EXPECT_EQ(store.GetValue(User, u"Software\\Nimbrel\\Contact", u"CurrentSIP"), Text(u"{x}"));
}

TEST_F(RegistryStoreTest, TheTwoRootsAreSeparateTrees)
{
    RegistryStore store(DatabasePath());
    ASSERT_TRUE(store.CreateKey(Machine, u"A"));
    ASSERT_TRUE(store.SetValue(Machine, u"A", u"v", Number(1)));
    EXPECT_FALSE(store.KeyExists(User, u"A"));
    EXPECT_FALSE(store.GetValue(User, u"A", u"v"));
}

TEST_F(RegistryStoreTest, CreatingAKeyCreatesEveryKeyAboveIt)
{
    RegistryStore store(DatabasePath());
    // Only the backslash divides a path, so the colon is an ordinary part of the last name. The
    // one call creates five keys, one for each piece.
    ASSERT_TRUE(store.CreateKey(Machine, u"Software\\Microsoft\\Shell\\Rai\\:MSCONTACTS"));
    EXPECT_TRUE(store.KeyExists(Machine, u"Software"));
    EXPECT_TRUE(store.KeyExists(Machine, u"Software\\Microsoft\\Shell"));
    EXPECT_EQ(store.SubkeyNames(Machine, u"Software\\Microsoft\\Shell\\Rai"), std::vector<std::u16string> { u":MSCONTACTS" });
    // An empty path means the root, whose only direct child here is the first piece of the path.
    EXPECT_EQ(store.SubkeyNames(Machine, u""), std::vector<std::u16string> { u"Software" });
}

TEST_F(RegistryStoreTest, AValueNeedsAnExistingKey)
{
    RegistryStore store(DatabasePath());
    // SetValue does not create keys as CreateKey does. The check after it makes sure that the
    // failed write left no part of the path behind.
    EXPECT_FALSE(store.SetValue(Machine, u"Missing\\Key", u"v", Number(1)));
    EXPECT_FALSE(store.KeyExists(Machine, u"Missing"));
    // The root itself always exists and holds values.
    EXPECT_TRUE(store.SetValue(Machine, u"", u"v", Number(7)));
    // A lone separator has no name in it, so it reaches the same root as the empty path used for
    // writing.
    EXPECT_EQ(store.GetValue(Machine, u"\\", u"v"), Number(7));
}

TEST_F(RegistryStoreTest, EnumerationListsDirectChildrenOnlySortedWithoutRegardToCase)
{
    RegistryStore store(DatabasePath());
    // The paths set traps for a search by prefix: S\Alpha\Deep must contribute Alpha but not Deep,
    // while Sx and s2 begin like S without lying below it. Creating beta before Alpha also tells
    // sorted order from creation order.
    for (auto path : { u"S\\beta", u"S\\Alpha\\Deep", u"S\\gamma", u"Sx\\NotAChild", u"s2" })
        ASSERT_TRUE(store.CreateKey(Machine, path));
    for (auto name : { u"b", u"A", u"c" })
        ASSERT_TRUE(store.SetValue(Machine, u"S", name, Number(0)));
    EXPECT_EQ(store.SubkeyNames(Machine, u"s"), (std::vector<std::u16string> { u"Alpha", u"beta", u"gamma" }));
    EXPECT_EQ(store.ValueNames(Machine, u"S"), (std::vector<std::u16string> { u"A", u"b", u"c" }));
    EXPECT_TRUE(store.SubkeyNames(Machine, u"Nowhere").empty());
}

TEST_F(RegistryStoreTest, DeletingAKeyRemovesEverythingBelowItButNotItsNeighbours)
{
    RegistryStore store(DatabasePath());
    ASSERT_TRUE(store.CreateKey(Machine, u"A\\B\\C"));
    // A\BB begins with the same characters as A\B, so a deletion that compared bare prefixes
    // without the separator would take it along.
    ASSERT_TRUE(store.CreateKey(Machine, u"A\\BB"));
    ASSERT_TRUE(store.SetValue(Machine, u"A\\B\\C", u"v", Number(1)));
    ASSERT_TRUE(store.SetValue(Machine, u"A\\BB", u"v", Number(2)));
    EXPECT_TRUE(store.DeleteKey(Machine, u"a\\b"));
    EXPECT_FALSE(store.KeyExists(Machine, u"A\\B"));
    EXPECT_FALSE(store.KeyExists(Machine, u"A\\B\\C"));
    EXPECT_FALSE(store.GetValue(Machine, u"A\\B\\C", u"v"));
    EXPECT_EQ(store.GetValue(Machine, u"A\\BB", u"v"), Number(2));
    // A re-created key starts empty.
    ASSERT_TRUE(store.CreateKey(Machine, u"A\\B\\C"));
    EXPECT_TRUE(store.ValueNames(Machine, u"A\\B\\C").empty());
    // Deleting reports failure for a key that does not exist, and the root can't be deleted at
    // all.
    EXPECT_FALSE(store.DeleteKey(Machine, u"A\\Missing"));
    EXPECT_FALSE(store.DeleteKey(Machine, u""));
}

TEST_F(RegistryStoreTest, DeletingAValueReportsWhetherItExisted)
{
    RegistryStore store(DatabasePath());
    ASSERT_TRUE(store.CreateKey(Machine, u"K"));
    ASSERT_TRUE(store.SetValue(Machine, u"K", u"v", Text(u"x")));
    // The name matches without regard to case, so V removes v. The second call then finds nothing
    // and says so.
    EXPECT_TRUE(store.DeleteValue(Machine, u"K", u"V"));
    EXPECT_FALSE(store.DeleteValue(Machine, u"K", u"v"));
    EXPECT_FALSE(store.GetValue(Machine, u"K", u"v"));
}

TEST_F(RegistryStoreTest, NamesAndTextsThatLookLikeSqlAreStoredAsPlainText)
{
    RegistryStore store(DatabasePath());
    // The same text serves as key name, value name and content, so each place where a caller's
    // text enters a statement is exercised. If it were pasted into the SQL, the quote would end
    // the literal and the table could be dropped.
    std::u16string hostile = u"x'); DROP TABLE registry_values; --";
    ASSERT_TRUE(store.CreateKey(Machine, hostile));
    ASSERT_TRUE(store.SetValue(Machine, hostile, hostile, Text(hostile)));
    // As a LIKE pattern, % matches any text. A lookup that treated stored names as patterns would
    // find this value when asked for x.
    ASSERT_TRUE(store.SetValue(Machine, u"", u"%", Number(1)));
    EXPECT_EQ(store.GetValue(Machine, hostile, hostile), Text(hostile));
    EXPECT_FALSE(store.GetValue(Machine, u"", u"x")) << "a LIKE pattern must not match other names";
    EXPECT_EQ(store.SubkeyNames(Machine, u""), std::vector<std::u16string> { hostile });
}

TEST_F(RegistryStoreTest, OverlongPathsNamesAndTextsAreRefused)
{
    RegistryStore store(DatabasePath());
    std::u16string longPiece(MaxRegistryNameLength + 1, u'k');
    EXPECT_FALSE(store.CreateKey(Machine, longPiece));
    // This path consists of separators alone and holds no overlong name, so it exceeds the limit
    // on the whole path and not the one on a single name.
    EXPECT_FALSE(store.CreateKey(Machine, std::u16string(MaxRegistryPathLength + 1, u'\\')));
    ASSERT_TRUE(store.CreateKey(Machine, u"K"));
    EXPECT_FALSE(store.SetValue(Machine, u"K", longPiece, Number(1)));
    // Together with the next check this fixes the limit as inclusive: a text of exactly
    // MaxRegistryStringLength units is stored, one unit more is refused.
    EXPECT_FALSE(store.SetValue(Machine, u"K", u"v", Text(std::u16string(MaxRegistryStringLength + 1, u'x'))));
    EXPECT_TRUE(store.SetValue(Machine, u"K", u"v", Text(std::u16string(MaxRegistryStringLength, u'x'))));
}

TEST_F(RegistryStoreTest, DamagedRowsReadAsMissingValues)
{
    {
        // Opening the store once creates the table that the raw inserts below need. It is closed
        // again before a plain SQLite connection writes the rows.
        RegistryStore store(DatabasePath());
        ASSERT_TRUE(store.CreateKey(Machine, u"K"));
    }
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(DatabasePath().c_str(), &database), SQLITE_OK);
    // These rows go around the checks in SetValue. Three spoil the number: below zero, 4294967296,
    // which is one past the largest uint32_t and would turn into 0 if cut to 32 bits, and text.
    // The fourth has 99 where the others have 4 as the kind.
    ASSERT_EQ(sqlite3_exec(database,
                  "INSERT INTO registry_values VALUES(1, 'K', 'negative', 4, -1, NULL);"
                  "INSERT INTO registry_values VALUES(1, 'K', 'huge', 4, 4294967296, NULL);"
                  "INSERT INTO registry_values VALUES(1, 'K', 'textual', 4, 'abc', NULL);"
                  "INSERT INTO registry_values VALUES(1, 'K', 'kind', 99, 1, 'x');",
                  nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(database);
    RegistryStore store(DatabasePath());
    // Both ways of reading are checked, because the file and the memory copy must agree that a
    // damaged row is no value.
    for (auto name : { u"negative", u"huge", u"textual", u"kind" }) {
        EXPECT_FALSE(store.GetValue(Machine, u"K", name)) << ToUtf8(name);
        EXPECT_FALSE(store.GetCachedValue(Machine, u"K", name)) << ToUtf8(name) << " in the memory copy";
    }
}

TEST_F(RegistryStoreTest, TheMemoryCopyFollowsEveryWriteOfItsStoreAtOnceWhateverTheSpelling)
{
    RegistryStore store(DatabasePath());
    ASSERT_TRUE(store.CreateKey(Machine, u"System\\State\\Phone"));
    ASSERT_TRUE(store.SetValue(Machine, u"System\\State\\Phone", u"Signal Strength Raw", Number(40)));
    EXPECT_EQ(store.GetCachedNumber(Machine, u"\\system\\STATE\\\\phone\\", u"SIGNAL strength raw"), 40u);
    EXPECT_FALSE(store.GetCachedNumber(User, u"System\\State\\Phone", u"Signal Strength Raw")) << "the other root";
    // The near misses that follow, a path without its separator and a name one letter short, must
    // not be found. A copy that joined the pieces without a divider or compared only beginnings
    // would confuse them with the real entry.
    EXPECT_FALSE(store.GetCachedNumber(Machine, u"System\\StatePhone", u"Signal Strength Raw"));
    EXPECT_FALSE(store.GetCachedNumber(Machine, u"System\\State\\Phone", u"Signal Strength Ra"));

    // Writing in another spelling has to update the existing entry of the copy. If it added a
    // second one, the read below could still give 40 instead of 70.
    ASSERT_TRUE(store.SetValue(Machine, u"SYSTEM\\State\\Phone", u"signal strength raw", Number(70)));
    EXPECT_EQ(store.GetCachedNumber(Machine, u"System\\State\\Phone", u"Signal Strength Raw"), 70u);
    ASSERT_TRUE(store.SetValue(Machine, u"System\\State\\Phone", u"Current Operator Name", Text(u"Nördlicht")));
    EXPECT_EQ(store.GetCachedString(Machine, u"System\\State\\Phone", u"Current Operator Name"), u"Nördlicht");
    EXPECT_FALSE(store.GetCachedNumber(Machine, u"System\\State\\Phone", u"Current Operator Name")) << "the other kind";

    ASSERT_TRUE(store.DeleteValue(Machine, u"System\\State\\Phone", u"Signal Strength Raw"));
    EXPECT_FALSE(store.GetCachedNumber(Machine, u"System\\State\\Phone", u"Signal Strength Raw"));
    // The deleted key is the parent of the one holding the value, so the copy must drop entries of
    // keys further down too.
    ASSERT_TRUE(store.DeleteKey(Machine, u"System\\State"));
    EXPECT_FALSE(store.GetCachedString(Machine, u"System\\State\\Phone", u"Current Operator Name"));
    // A path or name too long for any key is simply not there.
    EXPECT_FALSE(store.GetCachedNumber(Machine, std::u16string(300, u'a'), u"v"));
    EXPECT_FALSE(store.GetCachedNumber(Machine, u"K", std::u16string(300, u'a')));
}

TEST_F(RegistryStoreTest, AnotherProgramsWriteReachesTheMemoryCopyThroughThePoller)
{
    // Two stores on one file play two programs. Neither hears of the other's writes directly, so
    // changes made by tool reach program's copy only through the database.
    RegistryStore program(DatabasePath());
    RegistryStore tool(DatabasePath());
    ASSERT_TRUE(tool.CreateKey(Machine, u"System\\State\\Battery"));
    ASSERT_TRUE(tool.SetValue(Machine, u"System\\State\\Battery", u"Main", Number(0x100000)));
    // There is no wait here: the first read of the copy must already include what tool wrote after
    // program was opened.
    EXPECT_EQ(program.GetCachedNumber(Machine, u"System\\State\\Battery", u"Main"), 0x100000u);
    ASSERT_TRUE(tool.SetValue(Machine, u"System\\State\\Battery", u"Main", Number(0x510000)));
    const auto start = std::chrono::steady_clock::now();
    // The second write has to arrive without a call to CheckForOutsideChanges. The loop leaves as
    // soon as the new number shows, and the limit of five seconds matters only when it does not.
    while (program.GetCachedNumber(Machine, u"System\\State\\Battery", u"Main") != 0x510000u
        && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(program.GetCachedNumber(Machine, u"System\\State\\Battery", u"Main"), 0x510000u);
    ASSERT_TRUE(tool.DeleteKey(Machine, u"System"));
    // Makes the look on the calling thread, so the deletion is visible in the copy when the call
    // returns.
    program.CheckForOutsideChanges();
    EXPECT_FALSE(program.GetCachedNumber(Machine, u"System\\State\\Battery", u"Main"));
}

TEST_F(RegistryStoreTest, WithoutThePollerEveryReadOfTheCopyLooksForOutsideChangesFirst)
{
    RegistryStore program(DatabasePath());
    RegistryStore tool(DatabasePath());
    // With the poller stopped nothing refreshes the copy in the background, so each read has to
    // check the database itself. That is why the reads below expect the new numbers without any
    // wait.
    program.StopWatching();
    ASSERT_TRUE(tool.CreateKey(User, u"K"));
    ASSERT_TRUE(tool.SetValue(User, u"K", u"v", Number(1)));
    EXPECT_EQ(program.GetCachedNumber(User, u"K", u"v"), 1u);
    ASSERT_TRUE(tool.SetValue(User, u"K", u"v", Number(2)));
    EXPECT_EQ(program.GetCachedNumber(User, u"K", u"v"), 2u);
}

TEST_F(RegistryStoreTest, ReadersOfTheCopyAndWritersOnOtherThreadsDoNotRace)
{
    RegistryStore store(DatabasePath());
    RegistryStore tool(DatabasePath());
    ASSERT_TRUE(store.CreateKey(Machine, u"K"));
    ASSERT_TRUE(store.SetValue(Machine, u"K", u"v", Number(0)));
    // An interval of 1 ms makes the poller look often, so its refreshes fall among the reads and
    // writes below.
    store.SetPollInterval(1);
    std::atomic<bool> done { false };
    std::thread reader([&] {
        while (!done)
            EXPECT_TRUE(store.GetCachedNumber(Machine, u"K", u"v").has_value());
    });
    for (uint32_t i = 1; i <= 30; ++i) {
        ASSERT_TRUE(store.SetValue(Machine, u"K", u"v", Number(i)));
        // Writing w through the second store makes the file change from outside, while v is
        // written through the store being read. The copy is thus updated by both routes during the
        // reads.
        ASSERT_TRUE(tool.SetValue(Machine, u"K", u"w", Number(i)));
    }
    done = true;
    reader.join();
    EXPECT_EQ(store.GetCachedNumber(Machine, u"K", u"v"), 30u);
}

TEST_F(RegistryStoreTest, AFileThatIsNoDatabaseIsLeftUntouchedAndEveryCallFails)
{
    // The file carries the name the store expects but lacks the header of an SQLite database, so
    // opening must fail without replacing the content.
    m_folder.Write("registry.db", std::string(4096, 'Z'));
    {
        // The store is gone before the file is compared, so closing it is covered by the promise
        // to leave the bytes alone as well.
        RegistryStore store(DatabasePath());
        EXPECT_FALSE(store.IsOpen());
        EXPECT_FALSE(store.CreateKey(Machine, u"K"));
        EXPECT_FALSE(store.GetValue(Machine, u"K", u"v"));
        EXPECT_FALSE(store.SetValue(Machine, u"", u"v", Number(1)));
        EXPECT_TRUE(store.SubkeyNames(Machine, u"").empty());
        EXPECT_EQ(store.AddWatch(Machine, u"", u"v", [](const auto&) { }), 0u);
    }
    EXPECT_EQ(m_folder.Read("registry.db"), std::string(4096, 'Z'));
}

// Records every notification a watch delivers.
struct ChangeRecorder {
    // Can run on the poller's thread while the test is reading, hence the lock. An empty optional
    // records that the value disappeared.
    void operator()(const std::optional<RegistryValue>& value)
    {
        std::lock_guard lock(mutex);
        seen.push_back(value);
    }
    // Returns a copy taken under the lock, so a test can compare it at leisure while further
    // notifications arrive.
    std::vector<std::optional<RegistryValue>> Seen()
    {
        std::lock_guard lock(mutex);
        return seen;
    }
    // Makes the recorder impossible to copy, which is why the tests pass it to AddWatch through
    // std::ref. All notifications then land in this one list.
    std::mutex mutex;
    std::vector<std::optional<RegistryValue>> seen;
};

TEST_F(RegistryStoreTest, AWatchHearsEveryChangeOfItsValueAndNothingElse)
{
    RegistryStore store(DatabasePath());
    ChangeRecorder recorder;
    // The key does not exist yet. A watch is tied to a path and a name, so it can be set first and
    // report the value when it appears.
    uint64_t id = store.AddWatch(Machine, u"System\\State\\Phone", u"Signal Strength Raw", std::ref(recorder));
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(store.CreateKey(Machine, u"System\\State\\Phone"));
    store.SetValue(Machine, u"System\\State\\Phone", u"Signal Strength Raw", Number(10)); // appears
    store.SetValue(Machine, u"System\\State\\Phone", u"Signal Strength Raw", Number(10)); // same value: no change
    store.SetValue(Machine, u"System\\State\\Phone", u"Other", Number(3));               // another value
    store.SetValue(Machine, u"SYSTEM\\state\\phone", u"signal strength raw", Number(55)); // changes
    store.SetValue(Machine, u"System\\State\\Phone", u"Signal Strength Raw", Text(u"55")); // changes kind
    store.DeleteKey(Machine, u"System\\State");                                          // disappears
    // Six calls lead to four notices, because the repeated 10 and the write to Other are left out.
    // The list is complete without waiting, since the store's own writes notify before they
    // return.
    EXPECT_EQ(recorder.Seen(), (std::vector<std::optional<RegistryValue>> { Number(10), Number(55), Text(u"55"), std::nullopt }));
    store.RemoveWatch(id);
    ASSERT_TRUE(store.CreateKey(Machine, u"System\\State\\Phone"));
    store.SetValue(Machine, u"System\\State\\Phone", u"Signal Strength Raw", Number(1));
    EXPECT_EQ(recorder.Seen().size(), 4u);
}

TEST_F(RegistryStoreTest, AfterWatchingStopsNoCallbackRunsAndNoWatchBegins)
{
    RegistryStore store(DatabasePath());
    ChangeRecorder recorder;
    ASSERT_TRUE(store.CreateKey(Machine, u"K"));
    ASSERT_NE(store.AddWatch(Machine, u"K", u"v", std::ref(recorder)), 0u);
    // Stopping ends notifications for good but leaves reading and writing intact. The write below
    // succeeds unheard, and a new watch is refused with 0.
    store.StopWatching();
    EXPECT_TRUE(store.SetValue(Machine, u"K", u"v", Number(1)));
    EXPECT_EQ(store.AddWatch(Machine, u"K", u"v", std::ref(recorder)), 0u);
    EXPECT_TRUE(recorder.Seen().empty());
    EXPECT_EQ(store.GetValue(Machine, u"K", u"v"), Number(1));
}

TEST_F(RegistryStoreTest, AChangeThroughAnotherConnectionReachesTheWatch)
{
    RegistryStore program(DatabasePath());
    RegistryStore tool(DatabasePath());
    ASSERT_TRUE(tool.CreateKey(User, u"System\\State\\Messages\\SMS\\Unread"));
    ASSERT_TRUE(tool.SetValue(User, u"System\\State\\Messages\\SMS\\Unread", u"Count", Number(2)));
    ChangeRecorder recorder;
    program.SetPollInterval(60000);
    program.AddWatch(User, u"System\\State\\Messages\\SMS\\Unread", u"Count", std::ref(recorder));

    // The watch starts from the value present when it is added, here 2, so the first look has
    // nothing to report.
    program.CheckForOutsideChanges();
    EXPECT_TRUE(recorder.Seen().empty()) << "the value already there when the watch began is no change";
    ASSERT_TRUE(tool.SetValue(User, u"System\\State\\Messages\\SMS\\Unread", u"Count", Number(3)));
    program.CheckForOutsideChanges();
    // A second look without a new commit must stay silent, otherwise the list would hold 3 twice.
    program.CheckForOutsideChanges();
    EXPECT_EQ(recorder.Seen(), std::vector<std::optional<RegistryValue>> { Number(3) });
}

TEST_F(RegistryStoreTest, ThePollerFindsOutsideChangesOnItsOwn)
{
    RegistryStore program(DatabasePath());
    RegistryStore tool(DatabasePath());
    ASSERT_TRUE(tool.CreateKey(Machine, u"System\\State\\Battery"));
    ChangeRecorder recorder;
    program.SetPollInterval(5);
    program.AddWatch(Machine, u"System\\State\\Battery", u"Main", std::ref(recorder));
    // The key exists but the value does not when the watch begins, so this first write counts as
    // its appearance.
    ASSERT_TRUE(tool.SetValue(Machine, u"System\\State\\Battery", u"Main", Number(0x510000)));
    // Waits up to 1000 rounds of 5 ms, about five seconds, and leaves once the first notification
    // is in.
    for (int i = 0; i < 1000 && recorder.Seen().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(recorder.Seen(), std::vector<std::optional<RegistryValue>> { Number(0x510000) });
}

TEST_F(RegistryStoreTest, AnotherConnectionsWriteWakesThePollerThatWouldOtherwiseLookOnlyHourly)
{
    RegistryStore program(DatabasePath());
    RegistryStore tool(DatabasePath());
    ASSERT_TRUE(tool.CreateKey(Machine, u"System\\State\\Battery"));
    ASSERT_TRUE(tool.SetValue(Machine, u"System\\State\\Battery", u"Main", Number(0x100000)));
    program.SetPollInterval(60 * 60 * 1000);
    ChangeRecorder recorder;
    ASSERT_NE(program.AddWatch(Machine, u"System\\State\\Battery", u"Main", std::ref(recorder)), 0u);
    // Reads the copy before the outside write, so it is known to hold the old number and the last
    // check proves a refresh.
    EXPECT_EQ(program.GetCachedNumber(Machine, u"System\\State\\Battery", u"Main"), 0x100000u);
    ASSERT_TRUE(tool.SetValue(Machine, u"System\\State\\Battery", u"Main", Number(0x510000)));
    // The bound only ends a failing run; the file's change notice brings the news.
    const auto start = std::chrono::steady_clock::now();
    while (recorder.Seen().empty() && std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(recorder.Seen(), std::vector<std::optional<RegistryValue>> { Number(0x510000) });
    // Checked without another wait: once the watch has been told, the copy must give the new
    // number too.
    EXPECT_EQ(program.GetCachedNumber(Machine, u"System\\State\\Battery", u"Main"), 0x510000u);
}

TEST_F(RegistryStoreTest, WritersOnManyThreadsLoseNothing)
{
    RegistryStore store(DatabasePath());
    RegistryStore other(DatabasePath());
    ASSERT_TRUE(store.CreateKey(Machine, u"K"));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            // Threads 0 and 2 write through one store, 1 and 3 through the other. This covers
            // threads sharing a connection as well as connections competing for the file's lock.
            RegistryStore& target = t % 2 ? other : store;
            // Multiplying by 100 keeps the names apart, since i stays below 25: thread 2 at step 7
            // writes v207. Four threads with 25 names each give the 100 expected below.
            for (int i = 0; i < 25; ++i)
                EXPECT_TRUE(target.SetValue(Machine, u"K", u"v" + FromUtf8(std::to_string(t * 100 + i)), Number(static_cast<uint32_t>(i))));
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(store.ValueNames(Machine, u"K").size(), 100u);
}

class ProgramRegistryTest : public ::testing::Test {
protected:
    // The home is built from the folder's path, so m_folder has to be declared before m_home. The
    // reset runs in the constructor's body, when the new program folder is already in place.
    ProgramRegistryTest() : m_home(m_folder.Path()) { ResetRegistryForTests(); }
    // Runs before the members are destroyed, so the registry is reset while its folder still
    // exists.
    ~ProgramRegistryTest() override { ResetRegistryForTests(); }

    test::TempFolder m_folder;
    test::ScopedProgramFolder m_home;
};

TEST_F(ProgramRegistryTest, TheRegistryLivesInTheProgramFolder)
{
    ASSERT_TRUE(RegistrySetDWORD(Machine, u"System\\State\\Phone", u"Active Call Count", 1));
    EXPECT_TRUE(m_folder.Exists("registry.db"));
    // Opens the same file beside the program's own store, which proves that the value reached the
    // disk under the expected path.
    RegistryStore direct(m_folder.Path() + "/registry.db");
    EXPECT_EQ(direct.GetValue(Machine, u"System\\State\\Phone", u"Active Call Count"), Number(1));
}

TEST_F(ProgramRegistryTest, TypedReadsFailForMissingValuesAndTheOtherKind)
{
    ASSERT_TRUE(RegistrySetDWORD(Machine, u"System\\State\\Battery", u"Main", 0x510000));
    ASSERT_TRUE(RegistrySetString(Machine, u"System\\State\\Phone", u"Current Operator Name", u"Nimbus"));
    EXPECT_EQ(RegistryGetDWORD(Machine, u"System\\State\\Battery", u"Main"), 0x510000u);
    EXPECT_EQ(RegistryGetString(Machine, u"System\\State\\Phone", u"Current Operator Name"), u"Nimbus");
    // Typed reads do not convert: a number asked for as text is missing, and so is a text asked
    // for as a number. Callers can't tell the wrong kind from an absent value.
    EXPECT_FALSE(RegistryGetString(Machine, u"System\\State\\Battery", u"Main"));
    EXPECT_FALSE(RegistryGetDWORD(Machine, u"System\\State\\Phone", u"Current Operator Name"));
    EXPECT_FALSE(RegistryGetDWORD(Machine, u"System\\State\\Phone", u"Signal Strength Raw"));
    EXPECT_FALSE(RegistryGetDWORD(User, u"System\\State\\Battery", u"Main"));
    EXPECT_FALSE(RegistryGetDWORD(Machine, u"No\\Such\\Key", u"Main"));
}

TEST_F(ProgramRegistryTest, KeysOpenCreateAndEnumerate)
{
    // Open only finds keys and does not create them, whereas Create below makes the whole path.
    EXPECT_FALSE(RegistryKey::Open(Machine, u"Software\\Microsoft\\Shell\\Rai\\:MSCONTACTS"));
    auto key = RegistryKey::Create(Machine, u"Software\\Microsoft\\Shell\\Rai\\:MSCONTACTS");
    ASSERT_TRUE(key);
    EXPECT_TRUE(key->SetString(u"1", u"\"\\home\\me\\nimbrel.exe\""));
    EXPECT_TRUE(key->SetNumber(u"ContactsFlag", 1));
    auto again = RegistryKey::Open(Machine, u"software\\microsoft\\shell\\rai\\:mscontacts");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetString(u"1"), u"\"\\home\\me\\nimbrel.exe\"");
    EXPECT_EQ(again->ValueNames(), (std::vector<std::u16string> { u"1", u"ContactsFlag" }));
    EXPECT_TRUE(again->DeleteValue(u"1"));
    EXPECT_TRUE(again->DeleteValue(u"ContactsFlag"));
    EXPECT_TRUE(again->ValueNames().empty());

    // The names given to this key's subkey calls are relative to it, so :MSSMS becomes a neighbour
    // of :MSCONTACTS.
    auto rai = RegistryKey::Open(Machine, u"Software\\Microsoft\\Shell\\Rai");
    ASSERT_TRUE(rai);
    EXPECT_TRUE(rai->CreateSubkey(u":MSSMS"));
    EXPECT_EQ(rai->SubkeyNames(), (std::vector<std::u16string> { u":MSCONTACTS", u":MSSMS" }));
    EXPECT_TRUE(rai->DeleteSubkey(u":MSCONTACTS"));
    EXPECT_FALSE(rai->OpenSubkey(u":MSCONTACTS"));
    // An empty name would add nothing to the path and so point at the key itself. It is refused,
    // so a key can't be deleted through its own handle this way.
    EXPECT_FALSE(rai->DeleteSubkey(u""));
}

TEST_F(ProgramRegistryTest, AnOpenKeyThatWasDeletedFailsInsteadOfComingBack)
{
    auto key = RegistryKey::Create(User, u"Software\\Nimbrel\\Contact");
    ASSERT_TRUE(key);
    ASSERT_TRUE(RegistryDeleteKey(User, u"Software\\Nimbrel"));
    // The handle does not keep its key alive. Writing through it fails, and so does CreateSubkey,
    // although creating a key by full path would bring back the missing parents. The last check
    // confirms that neither attempt restored anything.
    EXPECT_FALSE(key->SetString(u"CurrentSIP", u"nosip"));
    EXPECT_FALSE(key->CreateSubkey(u"Child"));
    EXPECT_FALSE(RegistryKey::Open(User, u"Software\\Nimbrel"));
}

// Adds the headless window support to the same folder and reset arrangement. Here too m_folder
// must be declared before m_home, which takes its path.
class RegistryNotificationTest : public testing::HeadlessTest {
protected:
    RegistryNotificationTest() : m_home(m_folder.Path()) { ResetRegistryForTests(); }
    ~RegistryNotificationTest() override { ResetRegistryForTests(); }

    test::TempFolder m_folder;
    test::ScopedProgramFolder m_home;
};

TEST_F(RegistryNotificationTest, AWatchedValuePostsItsMessageWithTheNewNumberAndTheUserData)
{
    testing::Recorder recorder;
    WindowHandle window = testing::MakeWindow(recorder, { 0, 0, 100, 100 });
    // Handles the messages caused by creating the window, so they don't mix with those the watches
    // post.
    testing::PumpUntilIdle();
    MessageId refreshCounter = RegisterMessage("NimbrelRefreshSMSCounter");
    ASSERT_NE(RegistryNotifyWindow(Machine, u"System\\State\\Phone", u"Signal Strength Raw", window, RepaintRequestMessage, 0), 0u);
    ASSERT_NE(RegistryNotifyWindow(User, u"System\\State\\Messages\\SMS\\Unread", u"Count", window, refreshCounter, 5), 0u);
    recorder.messages.clear();

    ASSERT_TRUE(RegistrySetDWORD(Machine, u"System\\State\\Phone", u"Signal Strength Raw", 80));
    // Nobody watches this value. It would show up as a wrong last wParam of 1 in place of 80 if
    // watches were not told apart by name.
    ASSERT_TRUE(RegistrySetDWORD(Machine, u"System\\State\\Phone", u"Active Call Count", 1));
    // Notifications are posted and not delivered directly, so the recorder sees them only after
    // the queue has been pumped.
    testing::PumpUntilIdle();
    const Message* repaint = recorder.Last(RepaintRequestMessage);
    ASSERT_NE(repaint, nullptr);
    EXPECT_EQ(repaint->wParam, 80u);
    EXPECT_EQ(repaint->lParam, 0);
    EXPECT_FALSE(repaint->hasRect) << "the watched value is never taken for a rectangle";
    EXPECT_EQ(recorder.Count(WM_PAINT), 1u);
    EXPECT_EQ(recorder.Count(refreshCounter), 0u);

    // Another program (the device simulator) writes the unread count.
    {
        // Stands for the other program with a store of its own, closed again before the program
        // looks at the file.
        RegistryStore tool(m_folder.Path() + "/registry.db");
        ASSERT_TRUE(tool.CreateKey(User, u"System\\State\\Messages\\SMS\\Unread"));
        ASSERT_TRUE(tool.SetValue(User, u"System\\State\\Messages\\SMS\\Unread", u"Count", Number(4)));
    }
    // Looks at once instead of waiting for the poller. The message then carries the new count 4 in
    // wParam and the 5 given at registration in lParam.
    ProgramRegistry()->CheckForOutsideChanges();
    testing::PumpUntilIdle();
    const Message* refresh = recorder.Last(refreshCounter);
    ASSERT_NE(refresh, nullptr);
    EXPECT_EQ(refresh->wParam, 4u);
    EXPECT_EQ(refresh->lParam, 5);
}

TEST_F(RegistryNotificationTest, AClosedWatchOrAVanishedWindowPostsNothing)
{
    testing::Recorder recorder;
    WindowHandle window = testing::MakeWindow(recorder, { 0, 0, 100, 100 });
    testing::PumpUntilIdle();
    // No window has this handle, so the watch is refused with 0, the same value that marks failure
    // in AddWatch.
    EXPECT_EQ(RegistryNotifyWindow(Machine, u"System\\State\\Battery", u"Main", WindowHandle { 12345 }, WM_USER, 0), 0u);
    uint64_t watch = RegistryNotifyWindow(Machine, u"System\\State\\Battery", u"Main", window, WM_USER + 7, 0);
    ASSERT_NE(watch, 0u);
    EXPECT_TRUE(RegistryCloseNotification(watch));
    // The first call used up the id, so closing it again reports that there was nothing to close.
    EXPECT_FALSE(RegistryCloseNotification(watch));
    recorder.messages.clear();
    ASSERT_TRUE(RegistrySetDWORD(Machine, u"System\\State\\Battery", u"Main", 0x510000));
    testing::PumpUntilIdle();
    EXPECT_EQ(recorder.Count(WM_USER + 7), 0u);

    // Watches again and then destroys the window with the watch still open. The write must succeed
    // all the same, as a vanished receiver is no reason for it to fail.
    ASSERT_NE(RegistryNotifyWindow(Machine, u"System\\State\\Battery", u"Main", window, WM_USER + 7, 0), 0u);
    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_TRUE(RegistrySetDWORD(Machine, u"System\\State\\Battery", u"Main", 0x150000));
    testing::PumpUntilIdle();
}

// Long and short names are accepted in either case. Other roots and empty text give no result
// instead of falling back to one of the two supported trees.
TEST(RegistryRootNames, ParseTheUsualSpellings)
{
    EXPECT_EQ(ParseRegistryRoot("HKEY_LOCAL_MACHINE"), Machine);
    EXPECT_EQ(ParseRegistryRoot("hklm"), Machine);
    EXPECT_EQ(ParseRegistryRoot("HKCU"), User);
    EXPECT_EQ(ParseRegistryRoot("hkey_current_user"), User);
    EXPECT_FALSE(ParseRegistryRoot("HKEY_CLASSES_ROOT"));
    EXPECT_FALSE(ParseRegistryRoot(""));
}

}
}
