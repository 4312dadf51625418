#pragma once

#include "mapi/MAPISession.h"
#include "platform/files/FileSystem.h"
#include "platform/messaging/MessageDatabase.h"
#include "platform/messaging/MessageSession.h"
#include "platform/messaging/TrafficGenerator.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace nimbrel::bench {

// A program folder under /tmp whose message store holds the made-up traffic
// of a plan; it goes with the object.
class TrafficFolder {
public:
    explicit TrafficFolder(const TrafficPlan& plan)
    {
        char pattern[] = "/tmp/nimbrel-bench-traffic-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        m_folder = pattern;
        Use();
        std::unique_ptr<MessageSession> session;
        if (!MapiLogon(session) || !GenerateTraffic(*session, plan))
            std::abort();
    }
    ~TrafficFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    TrafficFolder(const TrafficFolder&) = delete;
    TrafficFolder& operator=(const TrafficFolder&) = delete;

    // Makes this folder the program folder the store is found in.
    void Use() const
    {
        setenv("NIMBREL_HOME", m_folder.c_str(), 1);
        ResetFoldersForTests();
    }
    std::string DatabasePath() const { return m_folder + "/messages.db"; }

private:
    std::string m_folder;
};

// A connection for the plain baselines, opened as the store opens its own
// (synchronous NORMAL, its cache size, its busy wait), so that a baseline's
// statements are measured like for like; its handle takes plain SQLite calls.
inline std::unique_ptr<messagestore::Connection> PlainConnection(const TrafficFolder& traffic)
{
    std::unique_ptr<messagestore::Connection> connection = messagestore::Connection::Open(traffic.DatabasePath());
    if (!connection)
        std::abort();
    return connection;
}

// The session the program's window holds open while it runs (so that the many
// short sessions find the store's log set up): the benchmarks run beside one too.
struct HeldSession {
    std::unique_ptr<MessageSession> session;
    explicit HeldSession(const TrafficFolder& traffic)
    {
        traffic.Use();
        MapiLogon(session);
    }
};

// The rows of a plain query whose columns are a time and a text, read to the
// end; the statement is reset for the next run.
inline std::vector<std::pair<int64_t, std::u16string>> TimesAndTexts(sqlite3_stmt* statement)
{
    std::vector<std::pair<int64_t, std::u16string>> found;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        auto* text = static_cast<const char16_t*>(sqlite3_column_text16(statement, 1));
        found.emplace_back(sqlite3_column_int64(statement, 0),
            text ? std::u16string(text, static_cast<size_t>(sqlite3_column_bytes16(statement, 1)) / 2) : std::u16string());
    }
    sqlite3_reset(statement);
    return found;
}

}
