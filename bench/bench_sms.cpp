// The SMS screens' hot paths, each beside a plain baseline in the same run:
// - RecountSmsAndCalls over 500 contacts, 5,000 Inbox SMS and 2,000 calls,
//   against opening each message by its entry id, reading its sender and
//   looking the number up in a hash map (goal: at most 3 times as long), and
//   the same recount through the contact list's own number look-up;
// - RecountSmsAndCalls over 1,000 contacts, 15,000 Inbox SMS and 2,000 calls
//   (the start's recount), against one plain SQL count per sender of the
//   same Inbox ("ratio_to_grouped_query");
// - loading a conversation's 20 newest rows among 15,000 messages, against
//   the indexed SQL query of the contact's 20 newest messages and calls on an
//   open connection (goal: "ratio_to_indexed_query" at most 20);
// - painting the conversation screen with 20 bubbles on a 480x640 screen
//   (goal: at most 16 ms), beside a memory copy of the frame.
// The store paths run beside a session held open, as the program's window holds one.

#include "BenchFrames.h"
#include "BenchTraffic.h"
#include "app/DefaultSettingProvider.h"
#include "contacts/ContactListItem.h"
#include "mapi/MAPIFolder.h"
#include "mapi/MAPIMessage.h"
#include "mapi/MAPIMsgStore.h"
#include "mapi/MAPISession.h"
#include "messaging/SMSMessage.h"
#include "messaging/ContactListCounting.h"
#include "messaging/SMSPanel.h"
#include "messaging/SmsCounters.h"
#include "messaging/SmsHistoryLoader.h"
#include "messaging/SmsSmartListControl.h"
#include "platform/contacts/ContactProperties.h"
#include "platform/files/FileSystem.h"
#include "platform/files/Screen.h"
#include "platform/messaging/MessageSession.h"
#include "platform/messaging/TrafficGenerator.h"
#include "screens/ContactSmartListControl.h"
#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"
#include "toolkit/PaintContext.h"
#include "toolkit/ProgressNotification.h"
#include "toolkit/list/SmartListControl.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sqlite3.h>
#include <unordered_map>
#include <unistd.h>

namespace {

using namespace nimbrel;

constexpr int Contacts = 500;

std::u16string NumberOf(int i)
{
    std::u16string digits;
    for (int n = i + 1000; n > 0; n /= 10)
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + n % 10));
    return u"+49151" + digits;
}

// A program folder with made-up traffic among the contacts' numbers.
struct Traffic : bench::TrafficFolder {
    Traffic(uint32_t inbox, uint32_t sent, uint32_t calls, int contacts = Contacts)
        : TrafficFolder(Plan(inbox, sent, calls, contacts))
    {
    }
    static TrafficPlan Plan(uint32_t inbox, uint32_t sent, uint32_t calls, int contacts)
    {
        TrafficPlan plan;
        plan.inbox = inbox;
        plan.sent = sent;
        plan.calls = calls;
        for (int i = 0; i < contacts; ++i)
            plan.numbers.push_back(NumberOf(i));
        plan.end = FileTime { 134'221'032'000'000'000LL };
        return plan;
    }
};

using bench::HeldSession;

// A plain connection to a traffic folder's store, with the store's own
// settings and the address indexes the plain queries use (made here when the
// store is of a version without them).
struct PlainStore {
    std::unique_ptr<messagestore::Connection> connection;
    sqlite3* database { nullptr };

    explicit PlainStore(const Traffic& traffic)
        : connection(bench::PlainConnection(traffic))
        , database(connection->Handle())
    {
        const std::string indexes = "CREATE INDEX IF NOT EXISTS message_senders ON message_props(value) WHERE tag = "
            + std::to_string(tags::SenderEmailAddress) + "; CREATE INDEX IF NOT EXISTS recipient_addresses ON recipients(address);";
        sqlite3_exec(database, indexes.c_str(), nullptr, nullptr, nullptr);
    }
    int64_t FolderId(PropTag tag) const
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(database, "SELECT folder_id FROM store_folders WHERE tag = ?1 ORDER BY store_id LIMIT 1", -1, &statement, nullptr);
        sqlite3_bind_int64(statement, 1, tag);
        const int64_t id = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
        sqlite3_finalize(statement);
        return id;
    }
};

// The contact list as the counters see it: 500 rows found by number through a
// hash map, as the real list finds them through its phone cache.
class BenchCountedList final : public ICountedContactList {
public:
    explicit BenchCountedList(int contacts = Contacts)
    {
        for (int i = 0; i < contacts; ++i) {
            auto* row = new ContactListItem(&m_list);
            row->oid = static_cast<ContactOid>(i + 1);
            row->firstLine = u"Contact " + NumberOf(i);
            row->phones.push_back({ NumberOf(i), ContactProperty::MobilePhone });
            m_list.AddItem(row);
            m_byNumber.emplace(NumberOf(i), row);
        }
    }
    SmartListControl& Rows() override { return m_list; }
    ContactListItem* FindByPhoneNumber(std::u16string_view number) override
    {
        auto found = m_byNumber.find(std::u16string(number));
        return found == m_byNumber.end() ? nullptr : found->second;
    }
    uint64_t LastCallTime() const override { return m_lastCallTime; }
    void SetLastCallTime(uint64_t time) override { m_lastCallTime = time; }
    void RowsChanged() override { }

private:
    SmartListControl m_list { WindowHandle {}, u"contactlist" };
    std::unordered_map<std::u16string, ContactListItem*> m_byNumber;
    uint64_t m_lastCallTime { 0 };
};

Traffic& CountingTraffic()
{
    static Traffic traffic(5000, 0, 2000);
    return traffic;
}

double g_openEachNanoseconds = 0;

// The plain way: every Inbox message opened by entry id, its sender read and
// looked up in a hash map of the contacts' numbers.
void BM_OpenEachMessageBaseline(benchmark::State& state)
{
    HeldSession held(CountingTraffic());
    std::unordered_map<std::u16string, int> counts;
    for (int i = 0; i < Contacts; ++i)
        counts.emplace(NumberOf(i), 0);
    size_t opened = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::unique_ptr<MessageSession> session;
        MapiLogon(session);
        auto inbox = OpenMsgStoreByName(session.get(), u"SMS")->OpenFolder(tags::InboxEntryId);
        std::vector<MAPIRow> rows;
        inbox->GetContentsRows(rows);
        opened = 0;
        for (const MAPIRow& row : rows) {
            auto message = OpenMessageByEntryId(session.get(), row);
            if (!message)
                continue;
            ++opened;
            auto found = counts.find(message->GetSenderAddress());
            if (found != counts.end())
                ++found->second;
        }
        benchmark::DoNotOptimize(counts);
    }
    g_openEachNanoseconds = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count()
        / static_cast<double>(state.iterations());
    if (opened != 5000)
        state.SkipWithError("the baseline opened the wrong number of messages");
}
BENCHMARK(BM_OpenEachMessageBaseline)->Unit(benchmark::kMillisecond);

// Recounts a list of `contacts` contacts on the traffic, checks that it counted
// `expected` SMS, and gives the time a recount took over the baseline's as `counter`.
void MeasureRecount(benchmark::State& state, const Traffic& traffic, int contacts, int expected, double baselineNanoseconds,
    const char* counter)
{
    HeldSession held(traffic);
    BenchCountedList list(contacts);
    SmsCounters counters;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        counters.RecountSmsAndCalls(list);
        benchmark::ClobberMemory();
    }
    const double nanoseconds = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count()
        / static_cast<double>(state.iterations());
    int sms = 0;
    {
        SmartListControl::RowLock lock(list.Rows());
        for (IListItem* row : list.Rows().AllItems())
            sms += static_cast<ContactListItem*>(row)->SmsCount();
    }
    if (sms != expected)
        state.SkipWithError("the recount counted the wrong number of messages");
    if (baselineNanoseconds > 0)
        state.counters[counter] = nanoseconds / baselineNanoseconds;
}

void BM_RecountSmsAndCalls(benchmark::State& state)
{
    MeasureRecount(state, CountingTraffic(), Contacts, 5000, g_openEachNanoseconds, "ratio_to_open_each");
}
BENCHMARK(BM_RecountSmsAndCalls)->Unit(benchmark::kMillisecond);

// The same recount through the program's own contact list, whose phone cache
// starts empty each time, as after a start or a change of the contacts: with
// the contacts' numbers stored as the messages name them (argument 0), or in
// the national spelling, which the messages' numbers tie to only by their last
// digits (argument 1).
void BM_RecountThroughTheContactList(benchmark::State& state)
{
    HeldSession held(CountingTraffic());
    const bool national = state.range(0) == 1;
    SmsCounters counters;
    int sms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            ContactSmartListControl list(WindowHandle {}, u"contactlist");
            for (int i = 0; i < Contacts; ++i) {
                auto* row = new ContactListItem(nullptr);
                row->oid = static_cast<ContactOid>(i + 1);
                row->firstLine = u"Contact " + NumberOf(i);
                row->SetSortKey(row->firstLine);
                const std::u16string number = NumberOf(i);
                row->phones.push_back({ national ? u"0" + number.substr(3) : number, ContactProperty::MobilePhone });
                list.AddItem(row);
            }
            list.OnItemsChanged();
            ContactListCounting counted(list);
            state.ResumeTiming();
            counters.RecountSmsAndCalls(counted);
            state.PauseTiming();
            SmartListControl::RowLock lock(list);
            sms = 0;
            for (IListItem* row : list.AllItems())
                if (auto* contact = dynamic_cast<ContactListItem*>(row))
                    sms += contact->SmsCount();
        }
        state.ResumeTiming();
    }
    if (sms != 5000)
        state.SkipWithError("the recount counted the wrong number of messages");
}
BENCHMARK(BM_RecountThroughTheContactList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The start's recount: 1,000 contacts, 15,000 Inbox SMS from their numbers, 2,000 calls.
Traffic& StartTraffic()
{
    static Traffic traffic(15000, 0, 2000, 1000);
    return traffic;
}

double g_groupedNanoseconds = 0;

// The plain way: one SQL count of every sender's messages and unread ones in the Inbox.
void BM_GroupedCountQueryBaseline15000(benchmark::State& state)
{
    PlainStore store(StartTraffic());
    const std::string sql = "SELECT p.value, count(*), sum(m.is_read = 0) FROM message_props p JOIN messages m ON m.id = p.message_id"
                            " WHERE p.tag = " + std::to_string(tags::SenderEmailAddress) + " AND m.folder_id = ?1 GROUP BY p.value";
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(store.database, sql.c_str(), -1, &statement, nullptr);
    sqlite3_bind_int64(statement, 1, store.FolderId(tags::InboxEntryId));
    int64_t counted = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::unordered_map<std::u16string, std::pair<int64_t, int64_t>> senders;
        counted = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            auto* text = static_cast<const char16_t*>(sqlite3_column_text16(statement, 0));
            senders[std::u16string(text, static_cast<size_t>(sqlite3_column_bytes16(statement, 0)) / 2)]
                = { sqlite3_column_int64(statement, 1), sqlite3_column_int64(statement, 2) };
            counted += sqlite3_column_int64(statement, 1);
        }
        sqlite3_reset(statement);
        benchmark::DoNotOptimize(senders);
    }
    g_groupedNanoseconds = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count()
        / static_cast<double>(state.iterations());
    sqlite3_finalize(statement);
    if (counted != 15000)
        state.SkipWithError("the grouped query counted the wrong number of messages");
}
BENCHMARK(BM_GroupedCountQueryBaseline15000)->Unit(benchmark::kMillisecond);

void BM_RecountSmsAndCalls15000(benchmark::State& state)
{
    MeasureRecount(state, StartTraffic(), 1000, 15000, g_groupedNanoseconds, "ratio_to_grouped_query");
}
BENCHMARK(BM_RecountSmsAndCalls15000)->Unit(benchmark::kMillisecond);

// 20 rows of one contact's conversation among 12,000 received and 3,000 sent
// messages (about 30 of them the contact's) and 2,000 calls.
Traffic& HistoryTraffic()
{
    static Traffic traffic(12000, 3000, 2000);
    return traffic;
}

double g_indexedNanoseconds = 0;

// One run of the plain query (a function of its own, so that instruction
// counts can be taken for it alone).
[[gnu::noinline]] size_t QueryNewestRows(sqlite3_stmt* statement)
{
    auto found = bench::TimesAndTexts(statement);
    benchmark::DoNotOptimize(found);
    return found.size();
}

// The plain way, on an open connection: the contact's 20 newest messages of
// both folders (by the sender and recipient indexes) and calls, with their texts.
void BM_IndexedHistoryQuery20Of15000(benchmark::State& state)
{
    PlainStore store(HistoryTraffic());
    const std::string sql =
        "SELECT t, text FROM ("
        " SELECT m.sort_time AS t, (SELECT value FROM message_props WHERE message_id = m.id AND tag = ?4) AS text"
        " FROM message_props p JOIN messages m ON m.id = p.message_id"
        " WHERE p.tag = " + std::to_string(tags::SenderEmailAddress) + " AND p.value = ?1 AND m.folder_id = ?2"
        " UNION ALL"
        " SELECT m.sort_time, (SELECT value FROM message_props WHERE message_id = m.id AND tag = ?4)"
        " FROM recipients r JOIN messages m ON m.id = r.message_id WHERE r.address = ?1 AND m.folder_id = ?3"
        " UNION ALL"
        " SELECT start_time, NULL FROM call_log WHERE number = ?1)"
        " ORDER BY t DESC LIMIT 20";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(store.database, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        std::abort();
    const std::string number = "+491511007";
    sqlite3_bind_text(statement, 1, number.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_int64(statement, 2, store.FolderId(tags::InboxEntryId));
    sqlite3_bind_int64(statement, 3, store.FolderId(tags::SentMailEntryId));
    sqlite3_bind_int64(statement, 4, tags::Subject);
    size_t rows = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        rows = QueryNewestRows(statement);
    g_indexedNanoseconds = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count()
        / static_cast<double>(state.iterations());
    sqlite3_finalize(statement);
    if (rows != 20)
        state.SkipWithError("the indexed query found fewer than 20 rows");
}
BENCHMARK(BM_IndexedHistoryQuery20Of15000)->Unit(benchmark::kMicrosecond);

class NoStop final : public ProgressNotification {
public:
    int Report(int count) override { return count; }
};

void BM_LoadSmsHistory20Of15000(benchmark::State& state)
{
    HeldSession held(HistoryTraffic());
    ListItemRef contact(new ContactListItem(nullptr));
    auto* row = static_cast<ContactListItem*>(contact.Get());
    row->firstLine = u"Contact";
    row->phones.push_back({ NumberOf(7), ContactProperty::MobilePhone });
    NoStop notification;
    size_t loaded = 0;
    // Once before the timing, so that what a process does once (fonts, the schema) is not counted.
    {
        SmsSmartListControl list(nullptr, WindowHandle {}, u"sms");
        ListHistorySink sink(list);
        LoadSmsHistory(*row, &list, sink, notification, { 20, true });
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        SmsSmartListControl list(nullptr, WindowHandle {}, u"sms");
        ListHistorySink sink(list);
        LoadSmsHistory(*row, &list, sink, notification, { 20, true });
        SmartListControl::RowLock lock(list);
        loaded = list.AllItems().size();
    }
    const double nanoseconds = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count()
        / static_cast<double>(state.iterations());
    if (loaded < 20)
        state.SkipWithError("the conversation loaded fewer than 20 rows");
    state.counters["rows"] = static_cast<double>(loaded);
    if (g_indexedNanoseconds > 0)
        state.counters["ratio_to_indexed_query"] = nanoseconds / g_indexedNanoseconds;
}
BENCHMARK(BM_LoadSmsHistory20Of15000)->Unit(benchmark::kMillisecond);

constexpr int Width = 480;
constexpr int Height = 640;

void BM_MemcpyFrame(benchmark::State& state)
{
    bench::CopyWholeFrames(state, Width, Height);
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

// The whole conversation screen, header and compose box included, with 20
// bubbles of both kinds (a third of them two lines long).
void BM_PaintSmsScreen20Bubbles(benchmark::State& state)
{
    SetScreenSize({ Width, Height });
    DefaultSettingProvider provider;
    GetSettingsStore().Load(&provider, DefaultThemeFile);
    SMSPanel panel(WindowHandle {}, u"smspanel");
    panel.Layout({ 0, 0, Width, Height });
    panel.SetBounds({ 0, 0, Width, Height });
    panel.Layout({ 0, 0, Width, Height });
    SmsSmartListControl* list = panel.ConversationList();
    for (int i = 0; i < 20; ++i) {
        auto* bubble = new SMSMessage(list);
        bubble->SetText(i % 3 == 0 ? u"Are we still meeting at the station at ten tomorrow, or later?" : u"On my way");
        bubble->SetSent(i % 2 == 1);
        bubble->SetTime(FileTime { 134'221'032'000'000'000LL + i * 600 * 10'000'000LL });
        list->AddItem(bubble);
    }
    // As a conversation shows: its newest bubbles at the bottom.
    list->Layout(list->Bounds());
    list->SetScrollOffset(ScrollToEndOffset);
    Surface backBuffer(Width, Height);
    const Rect all { 0, 0, Width, Height };
    for (auto _ : state) {
        PaintContext context(backBuffer);
        panel.Paint(context, all);
        benchmark::ClobberMemory();
    }
    // The received bubbles' fill (#50AD75) must cover a good part of the frame.
    constexpr Pixel565 receivedFill = (0x50 >> 3) << 11 | (0xAD >> 2) << 5 | (0x75 >> 3);
    int filled = 0;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            filled += backBuffer.PixelAt(x, y) == receivedFill;
    if (filled < 10000)
        state.SkipWithError("the bubbles were not painted");
    state.counters["bubbles"] = 20;
    GetSettingsStore().Clear();
}
BENCHMARK(BM_PaintSmsScreen20Bubbles)->Unit(benchmark::kMicrosecond);

}
