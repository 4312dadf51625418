// The conversation screen with long conversations, on the program's own
// paths beside a plain SQLite baseline in the same run:
// - "<<" on a conversation of 355 unread bubbles (SMSPanel::MarkConversationRead:
//   the store, the bubbles and the counts), against one plain transaction
//   that sets the same messages' read flags with prepared statements, on a
//   connection with the store's own settings (goal: at most 100 ms);
// - a conversation of 20,000 rows (15,000 received, 3,000 sent, 2,000 calls
//   of one number) loaded by the history loader into the screen's list with
//   the default theme, for "item.sms.history.size" 5,000 and 20,000 (goal:
//   20,000 rows in at most 2 s, and 4 times the rows in about 4 times the
//   time), against one plain query of the same messages' texts and times.
// The program's paths run beside a session held open, as the program's window holds one.

#include "BenchTraffic.h"
#include "app/DefaultSettingProvider.h"
#include "contacts/ContactListItem.h"
#include "graphics/Image.h"
#include "mapi/MAPIFolder.h"
#include "mapi/MAPIMessage.h"
#include "mapi/MAPIMsgStore.h"
#include "mapi/MAPISession.h"
#include "messaging/SMSMessage.h"
#include "messaging/SMSPanel.h"
#include "messaging/SmsHistoryLoaderThread.h"
#include "messaging/SmsSmartListControl.h"
#include "platform/contacts/ContactProperties.h"
#include "platform/files/FileSystem.h"
#include "platform/files/Screen.h"
#include "platform/messaging/MessageSession.h"
#include "platform/messaging/TrafficGenerator.h"
#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sqlite3.h>
#include <unistd.h>

namespace {

using namespace nimbrel;

// The traffic plan and MakeContact both use this number, which is what ties the contact to the
// messages and calls of the store.
constexpr char16_t Number[] = u"+491511234567";

// A program folder whose store holds one number's traffic.
struct Conversation : bench::TrafficFolder {
    Conversation(uint32_t inbox, uint32_t sent, uint32_t calls, uint32_t unreadPercent)
        : TrafficFolder(Plan(inbox, sent, calls, unreadPercent))
    {
    }
    // Static because the constructor calls it to build the base class's argument, before the
    // object itself exists.
    static TrafficPlan Plan(uint32_t inbox, uint32_t sent, uint32_t calls, uint32_t unreadPercent)
    {
        TrafficPlan plan;
        plan.inbox = inbox;
        plan.sent = sent;
        plan.calls = calls;
        plan.unreadPercent = unreadPercent;
        plan.numbers = { Number };
        plan.senders = 1;
        plan.end = FileTime { 134'221'032'000'000'000LL };
        return plan;
    }
};

using bench::HeldSession;

// The work sits in the initializer of a function-local static, so it runs on the first call in the
// process and later calls return at once. The screen size is set before the theme is loaded.
void LoadDefaultTheme()
{
    static bool loaded = [] {
        SetScreenSize({ 480, 640 });
        // Static as well, so the pointer handed to Load stays valid after the lambda returns.
        static DefaultSettingProvider provider;
        GetSettingsStore().Load(&provider, DefaultThemeFile);
        return true;
    }();
    (void)loaded;
}

// The returned reference holds the item; the raw row pointer is just a typed view for filling it
// in while the reference is alive.
ListItemRef MakeContact()
{
    ListItemRef contact(new ContactListItem(nullptr));
    auto* row = static_cast<ContactListItem*>(contact.Get());
    row->firstLine = u"Contact";
    row->phones.push_back({ Number, ContactProperty::MobilePhone });
    return contact;
}

// Every Inbox message unread again, straight in the file (outside the timing).
void MarkAllUnread(sqlite3* database)
{
    // The read state is stored twice, as bit 0 of the flags property and as the is_read column,
    // and both must change together. Clearing the bit keeps the other flags: a value of 3 becomes
    // 2. Neither update is limited to a folder, so the whole store becomes unread.
    const std::string flags = std::to_string(tags::MessageFlags);
    const std::string sql = "UPDATE message_props SET value = value & ~1 WHERE tag = " + flags + "; UPDATE messages SET is_read = 0;";
    sqlite3_exec(database, sql.c_str(), nullptr, nullptr, nullptr);
}

// Built on first use and then shared, so the plain transaction and the panel mark the same 355
// messages. All of them are planned as unread, with no sent messages or calls beside them.
Conversation& UnreadConversation()
{
    static Conversation conversation(355, 0, 0, 100);
    return conversation;
}

// Time of one plain marking, left by the baseline for the benchmark registered after it. It stays
// 0 when the baseline has not run, and the ratio is then left out.
double g_plainMarkNanoseconds = 0;

// The plain way: one transaction, two prepared updates per message.
void BM_MarkReadPlainTransaction355(benchmark::State& state)
{
    Conversation& conversation = UnreadConversation();
    const std::unique_ptr<messagestore::Connection> connection = bench::PlainConnection(conversation);
    sqlite3* database = connection->Handle();
    // The ids are gathered before the timing, so the baseline pays for the updates alone. The
    // query needs no folder condition because this store is planned with Inbox messages only.
    std::vector<int64_t> ids;
    {
        sqlite3_stmt* read = nullptr;
        sqlite3_prepare_v2(database, "SELECT id FROM messages", -1, &read, nullptr);
        while (sqlite3_step(read) == SQLITE_ROW)
            ids.push_back(sqlite3_column_int64(read, 0));
        sqlite3_finalize(read);
    }
    sqlite3_stmt* flags = nullptr;
    sqlite3_stmt* column = nullptr;
    // These two updates undo MarkAllUnread: one sets bit 0 of the flags property, the other the
    // column.
    sqlite3_prepare_v2(database, "UPDATE message_props SET value = value | 1 WHERE message_id = ?1 AND tag = ?2", -1, &flags, nullptr);
    sqlite3_prepare_v2(database, "UPDATE messages SET is_read = 1 WHERE id = ?1", -1, &column, nullptr);
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MarkAllUnread(database);
        state.ResumeTiming();
        // A clock of its own runs beside the library's, because the mean is needed as a number for
        // the other benchmark's ratio. It starts after the reset to unread and stops after the
        // commit.
        const auto start = std::chrono::steady_clock::now();
        // Takes the write lock at the start and puts all 710 updates (two for each of 355
        // messages) under one commit; without it each update would commit by itself.
        sqlite3_exec(database, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int64_t id : ids) {
            sqlite3_bind_int64(flags, 1, id);
            sqlite3_bind_int64(flags, 2, tags::MessageFlags);
            sqlite3_step(flags);
            // A stepped statement must be reset before new values can be bound to it for the next
            // message.
            sqlite3_reset(flags);
            sqlite3_bind_int64(column, 1, id);
            sqlite3_step(column);
            sqlite3_reset(column);
        }
        sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr);
        total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    }
    g_plainMarkNanoseconds = total / static_cast<double>(state.iterations());
    sqlite3_finalize(flags);
    sqlite3_finalize(column);
    state.counters["messages"] = static_cast<double>(ids.size());
}
// The fixed count keeps the library from repeating the untimed reset until the timed part has
// filled its minimum time.
BENCHMARK(BM_MarkReadPlainTransaction355)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_MarkConversationRead355(benchmark::State& state)
{
    Conversation& conversation = UnreadConversation();
    HeldSession held(conversation);
    LoadDefaultTheme();
    // A separate connection, used just to make the messages unread again between the timed runs.
    sqlite3* database = nullptr;
    sqlite3_open(conversation.DatabasePath().c_str(), &database);
    SMSPanel panel(WindowHandle {}, u"smspanel");
    panel.SetBounds({ 0, 0, 480, 640 });
    panel.Layout({ 0, 0, 480, 640 });
    SmsSmartListControl* list = panel.ConversationList();
    ListItemRef contact = MakeContact();
    // The rows are read once and reused in each iteration: the reset changes read flags, not which
    // messages there are.
    std::vector<MAPIRow> rows;
    {
        std::unique_ptr<MessageSession> session;
        MapiLogon(session);
        OpenMsgStoreByName(session.get(), u"SMS")->OpenFolder(tags::InboxEntryId)->GetContentsRows(rows);
    }
    double total = 0;
    int left = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MarkAllUnread(database);
        // The old bubbles were marked read by the previous run, so they are dropped and new ones
        // built from the messages after the store has been reset. Doing this before the reset
        // would give the panel bubbles that are already read.
        list->RemoveAllItems();
        {
            std::unique_ptr<MessageSession> session;
            MapiLogon(session);
            for (const MAPIRow& row : rows) {
                auto message = OpenMessageByEntryId(session.get(), row);
                list->AddItem(new SMSMessage(list, static_cast<ContactListItem*>(contact.Get()), *message, row, false));
            }
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        panel.MarkConversationRead();
        total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        // Starts again at 0 each time, so the check after the loop speaks for the last iteration.
        // The row lock is held while the items are walked and released before the next iteration
        // empties the list.
        left = 0;
        {
            SmartListControl::RowLock lock(*list);
            for (IListItem* row : list->AllItems())
                left += static_cast<SMSMessage*>(row)->IsRead() ? 0 : 1;
        }
        state.ResumeTiming();
    }
    sqlite3_close(database);
    if (left != 0)
        state.SkipWithError("bubbles were left unread");
    state.counters["bubbles"] = static_cast<double>(rows.size());
    // Mean time per run over the baseline's mean, both in nanoseconds: 5 runs taking 100 ms
    // together are 20 ms each, which against a baseline of 10 ms gives 2.
    if (g_plainMarkNanoseconds > 0)
        state.counters["ratio_to_plain_transaction"] = total / static_cast<double>(state.iterations()) / g_plainMarkNanoseconds;
}
BENCHMARK(BM_MarkConversationRead355)->Unit(benchmark::kMillisecond)->Iterations(5);

// 15,000 received and 3,000 sent messages with 2,000 calls make exactly the 20,000 rows that the
// larger history size asks for. Both benchmarks below share this one store.
Conversation& LongConversation()
{
    static Conversation conversation(15000, 3000, 2000, 20);
    return conversation;
}

double g_plainRowsNanoseconds = 0;

// The plain way: the texts and times of every message of the conversation in one query.
void BM_PlainQueryOf18000Messages(benchmark::State& state)
{
    Conversation& conversation = LongConversation();
    const std::unique_ptr<messagestore::Connection> connection = bench::PlainConnection(conversation);
    sqlite3* database = connection->Handle();
    sqlite3_stmt* statement = nullptr;
    // The inner select fetches each message's text by its id and yields NULL where there is none,
    // so such a message still counts as a row. There is no limit: the query reads the whole
    // messages table, newest first.
    sqlite3_prepare_v2(database,
        "SELECT m.sort_time, (SELECT value FROM message_props WHERE message_id = m.id AND tag = ?1) FROM messages m"
        " ORDER BY m.sort_time DESC",
        -1, &statement, nullptr);
    sqlite3_bind_int64(statement, 1, tags::Subject);
    size_t rows = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto found = bench::TimesAndTexts(statement);
        rows = found.size();
        benchmark::DoNotOptimize(found);
    }
    g_plainRowsNanoseconds = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count()
        / static_cast<double>(state.iterations());
    sqlite3_finalize(statement);
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_PlainQueryOf18000Messages)->Unit(benchmark::kMillisecond);

// Mean seconds per load, keyed by history size, kept between the runs so that the larger size can
// be compared with the smaller.
std::map<int64_t, double> g_historySeconds;

// The loader thread's procedure, run here, into the screen's list.
void BM_HistorySize(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    Conversation& conversation = LongConversation();
    HeldSession held(conversation);
    LoadDefaultTheme();
    SMSPanel panel(WindowHandle {}, u"smspanel");
    panel.SetBounds({ 0, 0, 480, 640 });
    panel.Layout({ 0, 0, 480, 640 });
    ListItemRef contact = MakeContact();
    // The link tells the loader which list to fill and is shared by all requests of this run. It
    // is declared after the panel, so this reference to it goes before the panel that owns the
    // list.
    auto link = std::make_shared<SmsLoaderLink>();
    link->list = panel.ConversationList();
    link->shown = true;
    link->panelBounds = panel.Bounds();
    int rows = 0;
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        panel.ConversationList()->RemoveAllItems();
        // Each load gets a new request, whose generation is copied from the link so that the two
        // agree when the loader starts.
        auto request = std::make_shared<SmsHistoryLoadRequest>();
        request->link = link;
        request->contact = contact;
        request->generation = link->generation;
        request->settings = { size, true };
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        // Called directly instead of on a new thread, so the clock covers the procedure from start
        // to return and the list can be counted right after it.
        SmsHistoryLoaderThread(request);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rows = panel.ConversationList()->GetItemCount();
    }
    // More rows than the size are accepted, fewer are an error. For 20,000 this means that every
    // message and call has to arrive.
    if (rows < size)
        state.SkipWithError(("the conversation loaded fewer rows than its history size: " + std::to_string(rows)).c_str());
    const double seconds = total / static_cast<double>(state.iterations());
    g_historySeconds[size] = seconds;
    state.counters["rows"] = rows;
    state.counters["rows_per_s"] = rows / seconds;
    // Seconds are turned into nanoseconds to match the baseline. The plain query reads all the
    // messages for either size, so the ratio for 5,000 sets a part of the conversation against the
    // whole.
    if (g_plainRowsNanoseconds > 0)
        state.counters["ratio_to_plain_query"] = seconds * 1e9 / g_plainRowsNanoseconds;
    // Present only if the 5,000 run came first in this process. With 0.4 s for 5,000 rows and 1.6
    // s for 20,000 it gives 4, which is growth in step with the rows.
    if (size == 20000 && g_historySeconds.contains(5000))
        state.counters["time_to_5000s"] = seconds / g_historySeconds[5000];
}
// The smaller size is registered first because the larger one's comparison needs its result.
BENCHMARK(BM_HistorySize)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

}
