// The contact list on 10,000 generated contacts (names in many scripts), in a
// headless window with the program's built-in settings, each figure against a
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
// - one typed key that filters all 10,000 rows (a letter; a digit, which
//   also spells phone-pad letters) against a plain scan comparing the same
//   lower-cased names and reduced numbers kept in plain vectors;
// - sorting 10,000 rows in the list's name order (collation keys) against
//   sorting the same texts as plain strings.
// The ratio is the first time divided by its baseline's.

#include "BenchContacts.h"
#include "app/DefaultSettingProvider.h"
#include "contacts/ContactGenerator.h"
#include "contacts/ContactListItem.h"
#include "contacts/ContactLoader.h"
#include "contacts/PoomApplication.h"
#include "core/TextFormat.h"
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
#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"
#include "toolkit/Window.h"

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

constexpr int ContactCount = 10000;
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
        m_store = ContactStore::Open(m_folder + "/contacts.db");
        bench::StoreGeneratedContacts(*m_store, ContactCount, 3);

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
        rows.reserve(ContactCount);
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

// One key that starts filtering: every one of the 10,000 rows is tested. The
// letter "q" is rare, so the filter's limit never ends the pass early; the
// digit "5" also spells word starts with its phone-pad letters "5jkl".
void OneTypedKey(benchmark::State& state, char16_t key, bool rowChanged = false)
{
    Fixture& fixture = Contacts();
    ContactSmartListControl& list = fixture.List();
    list.ClearFilter();
    list.SetFilter(new AllContactsFilterItem);
    // A first key after a long pause jumps; taking it back leaves the list in typing mode.
    list.OnKey(0, key);
    list.OnKey(static_cast<int>(VK_BACK), 0);
    int shown = 0;
    for (auto _ : state) {
        list.OnKey(0, key);
        state.PauseTiming();
        shown = list.ShownContactCount();
        list.OnKey(static_cast<int>(VK_BACK), 0);
        if (rowChanged) {
            // As when the store reported a contact changed: the next key copies the keys afresh.
            SmartListControl::RowLock lock(list);
            for (IListItem* row : list.AllItems())
                if (auto* contact = dynamic_cast<ContactListItem*>(row)) {
                    contact->UpdateSearchKey();
                    break;
                }
        }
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

void BM_ListOneTypedKey(benchmark::State& state)
{
    OneTypedKey(state, u'q');
}
BENCHMARK(BM_ListOneTypedKey)->Unit(benchmark::kMicrosecond);

// The first key after a row changed, which copies every row's key into the index again.
void BM_ListOneTypedKeyAfterARowChanged(benchmark::State& state)
{
    OneTypedKey(state, u'q', true);
}
BENCHMARK(BM_ListOneTypedKeyAfterARowChanged)->Unit(benchmark::kMicrosecond);

void BM_ListOneTypedDigit(benchmark::State& state)
{
    OneTypedKey(state, u'5');
}
BENCHMARK(BM_ListOneTypedDigit)->Unit(benchmark::kMicrosecond);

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

}
