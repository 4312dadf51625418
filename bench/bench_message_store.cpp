// The messaging store's hot paths. The history loader and the counters read a
// folder's whole contents table row by row (ReadTableRows); its figure to watch
// is the ratio to one plain prepared SELECT of the same four columns into a
// vector (goal: at most 2). Beside it: opening a message by entry id and
// reading three values (goal: about 50 us), and a logon (goal: about 1 ms).

#include "mapi/MAPIFolder.h"
#include "mapi/MAPIMessage.h"
#include "mapi/MAPIMsgStore.h"
#include "mapi/MAPISession.h"
#include "platform/messaging/MessageDatabase.h"
#include "platform/messaging/MessageSession.h"
#include "platform/messaging/MessageStoreInternals.h"
#include "platform/messaging/TrafficGenerator.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sqlite3.h>
#include <unistd.h>

namespace {

using namespace nimbrel;

// The fixture generates this many, and both table benchmarks check their row count against it, so
// a short read fails instead of looking fast.
constexpr uint32_t Messages = 10000;

// A store of 10,000 Inbox messages from 500 senders, made once per run.
struct Fixture {
    std::string folder;
    std::string path;
    std::unique_ptr<MessageSession> session;
    std::unique_ptr<MAPIFolder> inbox;
    std::vector<MAPIRow> rows;

    Fixture()
    {
        // A writable array, because mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/nimbrel-bench-store-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        folder = pattern;
        path = folder + "/messages.db";
        // A negative result means failure. Without a store nothing here can be measured, so the
        // run stops.
        if (MessageSession::Logon(path, nullptr, session) < 0)
            std::abort();
        TrafficPlan plan;
        // Inbox messages alone: with no sent messages or calls, the expected row count is exactly
        // Messages.
        plan.inbox = Messages;
        plan.sent = 0;
        plan.calls = 0;
        plan.senders = 500;
        // A fixed end time instead of the current one, so the plan doesn't change from run to run.
        plan.end = FileTime { 134'221'032'000'000'000LL };
        if (!GenerateTraffic(*session, plan))
            std::abort();
        inbox = OpenMsgStoreByName(session.get(), u"SMS")->OpenFolder(tags::InboxEntryId);
        // Kept for BM_OpenMessageAndReadThreeValues, which needs entry ids to open.
        inbox->GetContentsRows(rows);
    }
    ~Fixture()
    {
        // Released by hand, folder before session, because members are destroyed only after this
        // body, when the files would already be gone.
        inbox.reset();
        session.reset();
        // The error_code overload reports failure without throwing, which a destructor must not
        // do.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

// Nanoseconds per pass, left by the baseline for BM_ReadTableRows. It relies on the baseline being
// registered, and so by default run, first; it stays 0 if a filter leaves the baseline out.
double g_baselineNanoseconds = 0;

// The plain way: one prepared statement, stepped once, each row copied into a
// MAPIRow with its entry id made as the store makes it.
void BM_PreparedSelectBaseline(benchmark::State& state)
{
    Fixture& fixture = TheFixture();
    messagestore::Connection& connection = *fixture.session->State()->connection;
    sqlite3_stmt* statement = nullptr;
    // Runs on the fixture session's own connection. Each property is a scalar subquery, so a
    // message lacking one still yields a row, with NULL in that column; an inner join would drop
    // it. The id in ORDER BY settles equal sort times.
    sqlite3_prepare_v2(connection.Handle(),
        "SELECT m.id, (SELECT value FROM message_props WHERE message_id = m.id AND tag = ?2),"
        " (SELECT value FROM message_props WHERE message_id = m.id AND tag = ?3),"
        " (SELECT value FROM message_props WHERE message_id = m.id AND tag = ?4)"
        " FROM messages m WHERE m.folder_id = (SELECT folder_id FROM store_folders WHERE tag = ?1 LIMIT 1)"
        " ORDER BY m.sort_time, m.id",
        -1, &statement, nullptr);
    sqlite3_bind_int64(statement, 1, tags::InboxEntryId);
    sqlite3_bind_int64(statement, 2, tags::DisplayName);
    sqlite3_bind_int64(statement, 3, tags::SenderEmailAddress);
    sqlite3_bind_int64(statement, 4, tags::MessageFlags);
    std::vector<MAPIRow> rows;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // Keeps the vector's capacity, so later passes don't pay for growing it again.
        rows.clear();
        while (sqlite3_step(statement) == SQLITE_ROW) {
            MAPIRow& row = rows.emplace_back();
            row.entryId = connection.MakeEntryId(EntryKind::Message, sqlite3_column_int64(statement, 0));
            // NULL leaves the name empty. The text is fetched before its length, so the UTF-16
            // conversion is already done; the length comes in bytes, so a four-letter name gives 8
            // / 2 = 4 units.
            if (auto* name = static_cast<const char16_t*>(sqlite3_column_text16(statement, 1)))
                row.displayName.assign(name, static_cast<size_t>(sqlite3_column_bytes16(statement, 1)) / 2);
            if (auto* sender = static_cast<const char16_t*>(sqlite3_column_text16(statement, 2)))
                row.senderAddress.assign(sender, static_cast<size_t>(sqlite3_column_bytes16(statement, 2)) / 2);
            row.messageFlags = static_cast<uint32_t>(sqlite3_column_int64(statement, 3));
        }
        // Rewinds the statement for the next pass; the bound parameters survive a reset.
        sqlite3_reset(statement);
        benchmark::DoNotOptimize(rows.data());
    }
    const auto elapsed = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    g_baselineNanoseconds = elapsed / static_cast<double>(state.iterations());
    sqlite3_finalize(statement);
    // The vector is cleared at the start of each pass, so this counts the last pass alone.
    if (rows.size() != Messages)
        state.SkipWithError("the baseline read the wrong number of rows");
    state.SetItemsProcessed(state.iterations() * Messages);
}
BENCHMARK(BM_PreparedSelectBaseline)->Unit(benchmark::kMillisecond);

void BM_ReadTableRows(benchmark::State& state)
{
    Fixture& fixture = TheFixture();
    std::vector<MAPIRow> rows;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        fixture.inbox->GetContentsRows(rows);
        benchmark::DoNotOptimize(rows.data());
    }
    const auto elapsed = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    if (rows.size() != Messages)
        state.SkipWithError("the table read the wrong number of rows");
    // For example, 24 ms here over a 16 ms baseline gives 1.5. The test avoids dividing by zero
    // when the baseline hasn't run.
    if (g_baselineNanoseconds > 0)
        state.counters["ratio"] = elapsed / static_cast<double>(state.iterations()) / g_baselineNanoseconds;
    state.SetItemsProcessed(state.iterations() * Messages);
}
BENCHMARK(BM_ReadTableRows)->Unit(benchmark::kMillisecond);

void BM_OpenMessageAndReadThreeValues(benchmark::State& state)
{
    Fixture& fixture = TheFixture();
    size_t next = 0;
    for (auto _ : state) {
        // Steps to a different message on each pass and wraps around: with 10,000 rows, pass
        // 10,001 opens the first again.
        const MAPIRow& row = fixture.rows[next++ % fixture.rows.size()];
        // The message goes out of scope at the end of the pass, so releasing it is part of the
        // measured time.
        auto message = OpenMessageByEntryId(fixture.session.get(), row);
        FileTime time;
        benchmark::DoNotOptimize(message->GetSenderAddress());
        benchmark::DoNotOptimize(message->GetSubject());
        benchmark::DoNotOptimize(message->GetTime(time));
    }
}
BENCHMARK(BM_OpenMessageAndReadThreeValues)->Unit(benchmark::kMicrosecond);

void BM_Logon(benchmark::State& state)
{
    Fixture& fixture = TheFixture();
    for (auto _ : state) {
        // Declared inside the loop, so each pass also pays for closing its session. The fixture's
        // session stays open on the same database file meanwhile, so this measures a further logon
        // to an existing store.
        std::unique_ptr<MessageSession> session;
        if (MessageSession::Logon(fixture.path, nullptr, session) < 0)
            state.SkipWithError("logon failed");
        benchmark::DoNotOptimize(session.get());
    }
}
BENCHMARK(BM_Logon)->Unit(benchmark::kMicrosecond);

}
