// The contact list on 10,000 generated contacts (names in many scripts), or
// on the store NIMBREL_BENCH_CONTACTS names (a "contacts.db" that
// `contacts generate N` made, copied before use), in a headless window with the program's built-in settings, each figure against a
// plain baseline of the same work in the same run:
// - the cache pass to the first painted rows (the cache file's first records
//   read, listed and sorted with their separators, the window painted), on
//   one thread and as the program runs it across two, against reading the
//   cache file whole; the whole cache pass against the same;
// - the whole store pass of a first start (no cache: every contact read and
//   formatted, listed, sorted, the cache written) against one plain SQLite
//   scan of the same properties with the two row texts formatted; the
//   store's part of it alone (every contact's values read in one pass)
//   against the same baseline;
// - typing as the program's window gets it (key press and character, the
//   messages handled and the window painted): one key that filters all rows
//   (a letter; a digit, which also spells phone-pad letters), a second digit,
//   Backspace to a shorter text and to none, a digit and its Backspace
//   together, and the first key or Backspace after a row changed, against a
//   plain scan comparing the same lower-cased names and reduced numbers kept
//   in plain vectors;
// - sorting 10,000 rows in the list's name order (collation keys) against
//   sorting the same texts as plain strings;
// - a repaint of the window on the list's first page, every other row with
//   unread SMS counted, against drawing the same rows' two texts plainly at
//   fixed places on a cleared frame.
// The ratio is the first time divided by its baseline's.

#include "BenchContacts.h"
#include "app/DefaultSettingProvider.h"
#include "contacts/ContactGenerator.h"
#include "contacts/ContactListItem.h"
#include "contacts/ContactLoader.h"
#include "contacts/PoomApplication.h"
#include "core/TextFormat.h"
#include "platform/drawing/DrawTarget.h"
#include "platform/contacts/ContactStore.h"
#include "platform/files/FileSystem.h"
#include "platform/files/Screen.h"
#include "platform/window/Display.h"
#include "platform/window/Keys.h"
#include "platform/window/WindowSystem.h"
#include "screens/ContactItemOrder.h"
#include "screens/ContactListFilters.h"
#include "screens/ContactListHooks.h"
#include "screens/ContactLoadingThread.h"
#include "screens/ContactSmartListControl.h"
#include "screens/PhonePadKeys.h"
#include "theme/Font.h"
#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"
#include "toolkit/Window.h"
#include "toolkit/list/ListSlots.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace nimbrel;

constexpr int DefaultContactCount = 10000;
constexpr std::u16string_view CacheFile = u"contact.cache.txt";

class ListWindow : public Window {
public:
    ListWindow()
        : Window(u"contact")
    {
    }
    void BuildUi() override
    {
        list = Add<ContactSmartListControl>(Handle(), u"contactlist");
        list->SetFilter(new AllContactsFilterItem);
    }
    ContactSmartListControl* list { nullptr };
};

// A program folder with a store of generated contacts and a window with the
// list, made once; the first load writes the cache file.
class Fixture {
public:
    Fixture()
    {
        char pattern[] = "/tmp/nimbrel-bench-contactlist-XXXXXX";
        m_folder = mkdtemp(pattern);
        setenv("NIMBREL_HOME", m_folder.c_str(), 1);
        const char* given = std::getenv("NIMBREL_BENCH_CONTACTS");
        if (given && *given)
            std::filesystem::copy_file(given, m_folder + "/contacts.db");
        m_store = ContactStore::Open(m_folder + "/contacts.db");
        if (!given || !*given)
            bench::StoreGeneratedContacts(*m_store, DefaultContactCount, 3);

        DisplayOptions options;
        options.backend = BackendKind::Headless;
        options.scriptPath = "";
        StartDisplay(options);
        SetScreenSize({ 480, 640 });
        GetSettingsStore().Load(&m_provider, DefaultThemeFile);
        ContactListHooks hooks;
        hooks.phonePadKeys = [] { return std::make_shared<const PhonePadKeys>(BuiltInKeysMap); };
        SetContactListHooks(hooks);
        m_window = new ListWindow();
        m_window->Create(u"");
        m_handle = m_window->Handle();
        m_window->list->SetStore(m_store);
        // Key presses reach the list as they do in the program.
        SetFocus(m_handle);
        Pump();
        std::atomic<bool> stop { false };
        LoadContacts(Params(), stop);
        Pump();
    }
    // The window stays: at exit the display's per-thread queues are already gone.
    ~Fixture()
    {
        m_store.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    static void Pump()
    {
        Message message;
        for (int guard = 0; guard < 100000 && PeekMessage(message); ++guard) {
            TranslateMessage(message);
            DispatchMessage(message);
        }
    }

    // What the list hands its loading thread, as StartLoadingFrom does.
    LoadContactsParams Params()
    {
        m_link->list = m_window->list;
        LoadContactsParams params;
        params.link = m_link;
        params.store = m_store;
        params.loader = m_window->list->Loader();
        params.window = m_handle;
        params.indexLetters = GetSettingsStore().GetText({}, u"searchindex", u"*", u"indexletter");
        params.showSeparators = true;
        params.pictureSize = ContactListItem::PictureSizeFor(*m_window->list);
        params.cacheFile = CacheFile;
        return params;
    }

    // Paints the whole window now, as the first frame does.
    void Paint()
    {
        InvalidateRect(m_handle, nullptr);
        UpdateWindow(m_handle);
    }

    ContactSmartListControl& List() { return *m_window->list; }
    WindowHandle Handle() const { return m_handle; }
    ContactStore& Store() { return *m_store; }
    const std::string& Folder() const { return m_folder; }
    std::string CachePath() const { return m_folder + "/" + std::string(CacheFile.begin(), CacheFile.end()); }

private:
    std::string m_folder;
    std::shared_ptr<ContactStore> m_store;
    DefaultSettingProvider m_provider;
    ListWindow* m_window { nullptr };
    WindowHandle m_handle {};
    std::shared_ptr<ContactListLink> m_link { std::make_shared<ContactListLink>() };
};

Fixture& Contacts()
{
    static Fixture fixture;
    return fixture;
}

// The cache pass on this thread, then one paint: up to the first batch of rows
// or through every cached row (listed, sorted, filtered).
void CachePassAndPaint(benchmark::State& state, bool firstBatchOnly)
{
    Fixture& fixture = Contacts();
    int shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fixture.List().RemoveAllItems();
        fixture.Pump();
        LoadContactsParams params = fixture.Params();
        std::atomic<bool> stop { false };
        if (firstBatchOnly) {
            params.store = nullptr;
            params.batchHanded = [&](ContactSmartListControl&) { stop = true; };
        } else {
            params.recountSmsAndCalls = [&](ContactSmartListControl&) { stop = true; };
        }
        state.ResumeTiming();
        LoadContacts(params, stop);
        fixture.Paint();
        state.PauseTiming();
        shown = fixture.List().ShownContactCount();
        state.ResumeTiming();
    }
    state.counters["rows"] = shown;
}

// From the start of the cache pass to the first paint that shows contact
// rows, the work on the way run on one thread: the cache file is opened, its
// first records are read, listed, sorted with their separators, and the whole
// window is painted. The rest of the cache pass would go on behind the paint;
// it is stopped here and not measured.
void BM_ListCachePassToFirstPaint(benchmark::State& state)
{
    CachePassAndPaint(state, true);
}
BENCHMARK(BM_ListCachePassToFirstPaint)->Unit(benchmark::kMillisecond);

// The same as the program runs it: the loading thread is started, the user
// interface thread waits for its first repaint request and paints. On a busy
// machine the two thread switches on the way weigh more than the work.
void BM_ListCachePassToFirstPaintThreaded(benchmark::State& state)
{
    Fixture& fixture = Contacts();
    int shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fixture.List().RemoveAllItems();
        fixture.Pump();
        LoadContactsParams params = fixture.Params();
        std::atomic<bool> stop { false };
        // The counting hook runs right after the cache pass: the store pass never starts.
        params.recountSmsAndCalls = [&](ContactSmartListControl&) { stop = true; };
        state.ResumeTiming();
        std::thread loading([&] { LoadContacts(params, stop); });
        Message message;
        while (fixture.List().ShownContactCount() == 0 && GetMessage(message)) {
            TranslateMessage(message);
            DispatchMessage(message);
        }
        fixture.Paint();
        state.PauseTiming();
        shown = fixture.List().ShownContactCount();
        stop = true;
        loading.join();
        fixture.Pump();
        state.ResumeTiming();
    }
    state.counters["rows"] = shown;
}
BENCHMARK(BM_ListCachePassToFirstPaintThreaded)->Unit(benchmark::kMillisecond);

// The whole cache pass and one paint.
void BM_ListCachePassWhole(benchmark::State& state)
{
    CachePassAndPaint(state, false);
}
BENCHMARK(BM_ListCachePassWhole)->Unit(benchmark::kMillisecond);

// Baseline: the cache file opened and read whole into memory.
void BM_ReadCacheFileBaseline(benchmark::State& state)
{
    Fixture& fixture = Contacts();
    size_t bytes = 0;
    for (auto _ : state) {
        auto content = ReadWholeFile(ProgramFolder() + u"\\" + std::u16string(CacheFile));
        bytes = content ? content->size() : 0;
        benchmark::DoNotOptimize(content);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
    (void)fixture;
}
BENCHMARK(BM_ReadCacheFileBaseline)->Unit(benchmark::kMillisecond);

void BM_ListStorePassFirstStart(benchmark::State& state)
{
    Fixture& fixture = Contacts();
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fixture.List().RemoveAllItems();
        fixture.Pump();
        std::filesystem::remove(fixture.CachePath());
        LoadContactsParams params = fixture.Params();
        std::atomic<bool> stop { false };
        state.ResumeTiming();
        rows = LoadContacts(params, stop).contactRows;
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ListStorePassFirstStart)->Unit(benchmark::kMillisecond);

void BM_ListStorePassSecondStart(benchmark::State& state)
{
    Fixture& fixture = Contacts();
    for (auto _ : state) {
        state.PauseTiming();
        fixture.List().RemoveAllItems();
        fixture.Pump();
        LoadContactsParams params = fixture.Params();
        std::atomic<bool> stop { false };
        state.ResumeTiming();
        benchmark::DoNotOptimize(LoadContacts(params, stop).contactRows);
    }
}
BENCHMARK(BM_ListStorePassSecondStart)->Unit(benchmark::kMillisecond);

// The store's part of the store pass alone: every contact's values of the
// list's property list read in one pass, as the loading thread reads them,
// nothing made of them. Against the same baseline.
void BM_StoreReadEachContact(benchmark::State& state)
{
    Fixture& fixture = Contacts();
    const std::vector<uint32_t>& ids = fixture.List().Loader()->FetchList().Ids();
    size_t texts = 0;
    for (auto _ : state) {
        std::unique_ptr<ContactCollection> contacts = fixture.Store().GetContacts();
        texts = 0;
        contacts->ReadEach(1, ids, [&](int, bool, std::span<const PropertyValue> values) {
            for (const PropertyValue& value : values)
                texts += value.IsPresentText();
            return true;
        });
    }
    state.counters["texts"] = static_cast<double>(texts);
}
BENCHMARK(BM_StoreReadEachContact)->Unit(benchmark::kMillisecond);

// Baseline: one statement over every stored value, grouped by contact, the
// file-as name as the first line and "phone (company)" as the second.
void BM_PlainSqliteScanAndFormat(benchmark::State& state)
{
    Fixture& fixture = Contacts();
    sqlite3* database = nullptr;
    sqlite3_open_v2((fixture.Folder() + "/contacts.db").c_str(), &database, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* scan = nullptr;
    sqlite3_prepare_v2(database, "SELECT oid, propid, text FROM prop ORDER BY oid", -1, &scan, nullptr);
    for (auto _ : state) {
        std::vector<std::pair<std::u16string, std::u16string>> rows;
        rows.reserve(static_cast<size_t>(DefaultContactCount));
        int64_t current = -1;
        std::u16string fileAs, phone, company;
        auto flush = [&] {
            if (current >= 0)
                rows.emplace_back(fileAs, FormatText(u"%s (%s)", { phone, company }));
            fileAs.clear();
            phone.clear();
            company.clear();
        };
        while (sqlite3_step(scan) == SQLITE_ROW) {
            const int64_t oid = sqlite3_column_int64(scan, 0);
            if (oid != current) {
                flush();
                current = oid;
            }
            const auto property = static_cast<uint32_t>(sqlite3_column_int64(scan, 1));
            auto* text = static_cast<const char16_t*>(sqlite3_column_text16(scan, 2));
            if (!text)
                continue;
            std::u16string value(text, static_cast<size_t>(sqlite3_column_bytes16(scan, 2)) / 2);
            if (property == ContactProperty::FileAs)
                fileAs = std::move(value);
            else if (property == ContactProperty::CompanyName)
                company = std::move(value);
            else if (phone.empty() && (property == ContactProperty::MobilePhone || property == ContactProperty::HomePhone))
                phone = std::move(value);
        }
        flush();
        sqlite3_reset(scan);
        benchmark::DoNotOptimize(rows);
    }
    sqlite3_finalize(scan);
    sqlite3_close(database);
}
BENCHMARK(BM_PlainSqliteScanAndFormat)->Unit(benchmark::kMillisecond);

// A key as the program's window gets it from the keyboard: the key press,
// which the loop's translation follows with its character (Backspace is
// "\b"), every message handled and the window painted.
void PressKey(Fixture& fixture, char16_t key)
{
    const bool backspace = key == u'\b';
    const auto code = backspace ? VK_BACK : static_cast<uint32_t>(key >= u'a' && key <= u'z' ? key - u'a' + u'A' : key);
    PostMessage(fixture.Handle(), WM_KEYDOWN, code, 0);
    Fixture::Pump();
}

void PressKeys(Fixture& fixture, std::u16string_view keys)
{
    for (char16_t key : keys)
        PressKey(fixture, key);
}

// As when the store reported a contact changed: the next key copies the keys
// afresh, and no typed result kept from before holds.
void ChangeARow(ContactSmartListControl& list)
{
    SmartListControl::RowLock lock(list);
    for (IListItem* row : list.AllItems())
        if (auto* contact = dynamic_cast<ContactListItem*>(row)) {
            contact->UpdateSearchKey();
            break;
        }
}

// Typing on the list as a person does, through the window: each iteration
// presses `before` (not timed), then `timed`, then `after` (not timed), which
// brings the list back to where it was. The list starts on every contact,
// in typing mode (a first key after a pause would jump instead). Keys are
// "\b" for Backspace; the time is that of the timed keys with their paints.
void TypingRound(benchmark::State& state, std::u16string_view before, std::u16string_view timed, std::u16string_view after,
    bool rowChanged = false)
{
    Fixture& fixture = Contacts();
    ContactSmartListControl& list = fixture.List();
    list.ClearFilter();
    // A first key after a long pause jumps; taking it back leaves the list in typing mode.
    PressKeys(fixture, u"q\b");
    int shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        PressKeys(fixture, before);
        if (rowChanged)
            ChangeARow(list);
        state.ResumeTiming();
        PressKeys(fixture, timed);
        state.PauseTiming();
        shown = list.ShownContactCount();
        PressKeys(fixture, after);
        state.ResumeTiming();
    }
    size_t keyBytes = 0;
    {
        SmartListControl::RowLock lock(list);
        for (IListItem* row : list.AllItems())
            if (auto* contact = dynamic_cast<const ContactListItem*>(row))
                keyBytes += sizeof(ContactSearchKey) + contact->SearchKey().BufferBytes();
    }
    state.counters["shown"] = shown;
    state.counters["rows"] = list.ContactCount();
    state.counters["keyBytes"] = static_cast<double>(keyBytes);
    state.counters["indexBytes"] = static_cast<double>(list.SearchIndexBytes());
}

// One key that starts filtering: every row is tested. The letter "q" is rare,
// so few rows stay; the digit "5" also spells word starts with its phone-pad
// letters "5jkl", so many do.
void BM_ListOneTypedKey(benchmark::State& state)
{
    TypingRound(state, u"", u"q", u"\b");
}
BENCHMARK(BM_ListOneTypedKey)->Unit(benchmark::kMicrosecond);

// The first key after a row changed, which copies every row's key into the index again.
void BM_ListOneTypedKeyAfterARowChanged(benchmark::State& state)
{
    TypingRound(state, u"", u"q", u"\b", true);
}
BENCHMARK(BM_ListOneTypedKeyAfterARowChanged)->Unit(benchmark::kMicrosecond);

void BM_ListOneTypedDigit(benchmark::State& state)
{
    TypingRound(state, u"", u"5", u"\b");
}
BENCHMARK(BM_ListOneTypedDigit)->Unit(benchmark::kMicrosecond);

// A second digit, which narrows the rows the first one left.
void BM_ListSecondTypedDigit(benchmark::State& state)
{
    TypingRound(state, u"5", u"6", u"\b\b");
}
BENCHMARK(BM_ListSecondTypedDigit)->Unit(benchmark::kMicrosecond);

// Backspace from "56" to "5": every contact's rows for "5" again.
void BM_ListBackspace(benchmark::State& state)
{
    TypingRound(state, u"56", u"\b", u"\b");
}
BENCHMARK(BM_ListBackspace)->Unit(benchmark::kMicrosecond);

// The same after a row changed: "5" is filtered over every row afresh.
void BM_ListBackspaceAfterARowChanged(benchmark::State& state)
{
    TypingRound(state, u"56", u"\b", u"\b", true);
}
BENCHMARK(BM_ListBackspaceAfterARowChanged)->Unit(benchmark::kMicrosecond);

// Backspace that empties the text: every contact comes back.
void BM_ListBackspaceToNoText(benchmark::State& state)
{
    TypingRound(state, u"5", u"\b", u"");
}
BENCHMARK(BM_ListBackspaceToNoText)->Unit(benchmark::kMicrosecond);

// A digit and the Backspace that takes it back, both timed: a round trip of
// the clear path.
void BM_ListTypedDigitAndBackspace(benchmark::State& state)
{
    TypingRound(state, u"", u"5\b", u"");
}
BENCHMARK(BM_ListTypedDigitAndBackspace)->Unit(benchmark::kMicrosecond);

// The same texts the typed filter compares, copied into plain vectors
// beforehand: each contact's lower-cased first line and its numbers reduced
// to digits and '+'.
struct PlainTexts {
    std::vector<std::u16string> names;
    std::vector<std::vector<std::u16string>> numbers;
};

PlainTexts CopyPlainTexts(Fixture& fixture)
{
    PlainTexts texts;
    SmartListControl::RowLock lock(fixture.List());
    for (IListItem* row : fixture.List().AllItems())
        if (auto* contact = dynamic_cast<const ContactListItem*>(row)) {
            const ContactSearchKey& key = contact->SearchKey();
            texts.names.emplace_back(key.Name());
            texts.numbers.emplace_back();
            for (size_t i = 0; i < key.NumberCount(); ++i)
                texts.numbers.back().emplace_back(key.Number(i));
        }
    return texts;
}

// Baseline of the letter: each name and each number searched for the text.
void BM_PlainTextScanBaseline(benchmark::State& state)
{
    const PlainTexts texts = CopyPlainTexts(Contacts());
    const std::u16string text = u"q";
    for (auto _ : state) {
        int found = 0;
        for (size_t i = 0; i < texts.names.size(); ++i) {
            bool match = texts.names[i].find(text) != std::u16string::npos;
            for (const std::u16string& number : texts.numbers[i])
                match = match || number.find(text) != std::u16string::npos;
            found += match;
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_PlainTextScanBaseline)->Unit(benchmark::kMicrosecond);

// Baseline of the digit: the same search, then each word start of the name
// tested against the key's letter group.
void BM_PlainDigitScanBaseline(benchmark::State& state)
{
    const PlainTexts texts = CopyPlainTexts(Contacts());
    const std::u16string text = u"5";
    const std::u16string group = u"5jkl";
    for (auto _ : state) {
        int found = 0;
        for (size_t i = 0; i < texts.names.size(); ++i) {
            const std::u16string& name = texts.names[i];
            bool match = name.find(text) != std::u16string::npos;
            for (const std::u16string& number : texts.numbers[i])
                match = match || number.find(text) != std::u16string::npos;
            for (size_t at = 0; !match && at < name.size(); ++at) {
                const bool wordStart = at == 0 || name[at - 1] == u' ' || name[at - 1] == u'-' || name[at - 1] == u'\'';
                match = wordStart && group.find(name[at]) != std::u16string::npos;
            }
            found += match;
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_PlainDigitScanBaseline)->Unit(benchmark::kMicrosecond);

std::vector<IListItem*> ShuffledRows(Fixture& fixture)
{
    std::vector<IListItem*> rows;
    SmartListControl::RowLock lock(fixture.List());
    for (IListItem* row : fixture.List().AllItems())
        if (dynamic_cast<ContactListItem*>(row))
            rows.push_back(row);
    std::shuffle(rows.begin(), rows.end(), std::mt19937(7));
    return rows;
}

void BM_SortRowsInNameOrder(benchmark::State& state)
{
    Fixture& fixture = Contacts();
    const std::vector<IListItem*> shuffled = ShuffledRows(fixture);
    std::vector<IListItem*> rows;
    for (auto _ : state) {
        state.PauseTiming();
        rows = shuffled;
        state.ResumeTiming();
        std::stable_sort(rows.begin(), rows.end(), [](IListItem* a, IListItem* b) { return ContactItemLess(a, b); });
    }
    state.counters["rows"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_SortRowsInNameOrder)->Unit(benchmark::kMillisecond);

// Baseline: the same rows' names sorted as plain UTF-16 strings.
void BM_SortPlainStringsBaseline(benchmark::State& state)
{
    Fixture& fixture = Contacts();
    std::vector<std::u16string> shuffled;
    for (IListItem* row : ShuffledRows(fixture))
        shuffled.push_back(static_cast<ContactListItem*>(row)->firstLine);
    std::vector<std::u16string> names;
    for (auto _ : state) {
        state.PauseTiming();
        names = shuffled;
        state.ResumeTiming();
        std::stable_sort(names.begin(), names.end());
    }
}
BENCHMARK(BM_SortPlainStringsBaseline)->Unit(benchmark::kMillisecond);

// The contact rows at the top of the list, the first `count` of them.
std::vector<ContactListItem*> FirstContactRows(Fixture& fixture, size_t count)
{
    std::vector<ContactListItem*> rows;
    SmartListControl::RowLock lock(fixture.List());
    for (IListItem* row : fixture.List().VisibleItems()) {
        if (auto* contact = dynamic_cast<ContactListItem*>(row))
            rows.push_back(contact);
        if (rows.size() == count)
            break;
    }
    return rows;
}

// Every other row of the first page with unread SMS, so the counter and its
// indicator are painted too; undone when the benchmark ends.
class CountedFirstPage {
public:
    explicit CountedFirstPage(Fixture& fixture)
        : m_fixture(fixture)
        , m_rows(FirstContactRows(fixture, 16))
    {
        SmartListControl::RowLock lock(fixture.List());
        for (size_t i = 0; i < m_rows.size(); i += 2) {
            m_rows[i]->SetSmsCount(3);
            m_rows[i]->SetUnreadCount(2);
            m_rows[i]->lastSmsText = u"Are we still meeting at the station at ten tomorrow, or later?";
        }
    }
    ~CountedFirstPage()
    {
        SmartListControl::RowLock lock(m_fixture.List());
        for (ContactListItem* row : m_rows) {
            row->SetSmsCount(0);
            row->SetUnreadCount(0);
            row->lastSmsText.clear();
        }
    }
    const std::vector<ContactListItem*>& Rows() const { return m_rows; }

private:
    Fixture& m_fixture;
    std::vector<ContactListItem*> m_rows;
};

// The whole window repainted on the list's first page, as after a scroll.
void BM_ListPagePaint(benchmark::State& state)
{
    Fixture& fixture = Contacts();
    fixture.List().ClearFilter();
    fixture.List().SetScrollOffset(0);
    CountedFirstPage page(fixture);
    fixture.Paint();
    for (auto _ : state) {
        fixture.Paint();
        benchmark::ClobberMemory();
    }
    state.counters["rows"] = static_cast<double>(page.Rows().size());
}
BENCHMARK(BM_ListPagePaint)->Unit(benchmark::kMicrosecond);

// Baseline: the frame cleared and the same rows' two texts drawn with the
// list's fonts, each line at a fixed place of its row, nothing measured.
void BM_ListPageTextsBaseline(benchmark::State& state)
{
    Fixture& fixture = Contacts();
    CountedFirstPage page(fixture);
    const ContactSmartListControl& list = fixture.List();
    TextFace* first = GetListFont(list, ListFontSlot::FirstLine)->GetHandle();
    TextFace* second = GetListFont(list, ListFontSlot::SecondLine)->GetHandle();
    const int rowHeight = GetListInt(list, ListIntSlot::ItemHeight);
    Surface frame(480, 640);
    DrawTarget target(frame);
    for (auto _ : state) {
        target.FillRect(frame.Bounds(), 0);
        int top = 80;
        for (const ContactListItem* row : page.Rows()) {
            first->DrawLine(target, 14, top, row->firstLine, 0xFFFF);
            second->DrawLine(target, 14, top + rowHeight / 2, row->UnreadCount() > 0 ? row->lastSmsText : row->secondLine, 0x8410);
            top += rowHeight;
        }
        benchmark::DoNotOptimize(frame.Pixels());
        benchmark::ClobberMemory();
    }
    state.counters["rows"] = static_cast<double>(page.Rows().size());
}
BENCHMARK(BM_ListPageTextsBaseline)->Unit(benchmark::kMicrosecond);

}
