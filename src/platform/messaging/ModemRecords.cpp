/*
 * Turns the modem's database tables into records, and writes hooks and delivery reports back. No
 * state is held between calls: whatever one function sets, another sees only through the tables.
 * Changes of one statement share a helper, while a delivery report looks up a row and updates it
 * within one transaction.
 */
#include "platform/messaging/ModemRecords.h"

#include "platform/messaging/MessageDatabase.h"

#include <algorithm>
#include <sqlite3.h>

namespace nimbrel {

using namespace messagestore;

namespace {

// Runs one statement with at most one bound value, on a connection of its own. Pass nullopt for
// SQL without ?1, as the deletes do; false covers both a database that does not open and a
// statement that fails.
bool SetHook(const std::string& databasePath, const char* sql, std::optional<int64_t> value)
{
    auto connection = Connection::Open(databasePath);
    if (!connection)
        return false;
    Statement statement(*connection, sql);
    if (value)
        statement.Bind(1, *value);
    return statement.Run();
}

}

std::optional<std::vector<SmsSendRecord>> ReadSmsSends(const std::string& databasePath)
{
    return ReadEveryRow(databasePath,
        "SELECT id, time, address, address_type, text, parts, status_report, message_class, result, delivery"
        " FROM sms_sends ORDER BY id",
        [](const Statement& read) {
            SmsSendRecord record;
            record.id = read.Integer(0);
            record.time.ticks = read.Integer(1);
            record.address = read.Text(2);
            record.addressType = static_cast<SmsAddressType>(read.Integer(3));
            record.text = read.Text(4);
            record.parts = static_cast<uint32_t>(read.Integer(5));
            record.statusReport = read.Integer(6) != 0;
            record.messageClass = static_cast<uint32_t>(read.Integer(7));
            record.result = static_cast<HResult>(read.Integer(8));
            int64_t delivery = read.Integer(9);
            // A number outside 0 to 3 reads as None, so no DeliveryState without a name gets out:
            // 2 gives Delivered, 7 gives None.
            record.delivery = delivery >= 0 && delivery <= 3 ? static_cast<DeliveryState>(delivery) : DeliveryState::None;
            return record;
        });
}

std::optional<std::vector<DialedCallRecord>> ReadDialedCalls(const std::string& databasePath)
{
    return ReadEveryRow(databasePath, "SELECT id, time, destination, called_party, flags, result FROM dialed_calls ORDER BY id",
        [](const Statement& read) {
            DialedCallRecord record;
            record.id = read.Integer(0);
            record.time.ticks = read.Integer(1);
            record.destination = read.Text(2);
            // NULL stays nullopt, so a call placed without a called party can be told from one
            // with an empty name.
            if (!read.IsNull(3))
                record.calledParty = read.Text(3);
            record.flags = static_cast<uint32_t>(read.Integer(4));
            record.result = static_cast<HResult>(read.Integer(5));
            return record;
        });
}

bool ClearSmsSends(const std::string& databasePath)
{
    return SetHook(databasePath, "DELETE FROM sms_sends", std::nullopt);
}

HResult ReportDelivery(const std::string& databasePath, size_t position, bool failed)
{
    auto connection = Connection::Open(databasePath);
    if (!connection)
        return results::CallFailed;
    // Positions count from 1 and the offset from 0, so position 3 skips 2 rows. Refusing 0 here
    // keeps the subtraction below from wrapping.
    if (position == 0 || position > INT32_MAX)
        return results::NotFound;
    // The lookup by position and the update by id share one transaction, so both work on the same
    // state of the table.
    Transaction transaction(*connection);
    if (!transaction.IsActive())
        return results::CallFailed;
    Statement find(*connection, "SELECT id, status_report, result FROM sms_sends ORDER BY id LIMIT 1 OFFSET ?1");
    if (!find.Bind(1, static_cast<int64_t>(position - 1)).Step())
        return results::NotFound;
    if (find.Integer(1) == 0 || find.Integer(2) < 0)
        return results::InvalidArgument;
    int64_t id = find.Integer(0);
    Statement update(*connection, "UPDATE sms_sends SET delivery = ?2 WHERE id = ?1");
    auto state = failed ? DeliveryState::Failed : DeliveryState::Delivered;
    if (!update.Bind(1, id).Bind(2, static_cast<int64_t>(state)).Run() || !transaction.Commit())
        return results::CallFailed;
    return results::Ok;
}

std::optional<ModemHooks> ReadModemHooks(const std::string& databasePath)
{
    auto connection = Connection::Open(databasePath);
    if (!connection)
        return std::nullopt;
    ModemHooks hooks;
    Statement read(*connection, "SELECT name, value FROM modem_hooks");
    while (read.Step()) {
        std::u16string name = read.Text(0);
        int64_t value = read.Integer(1);
        // Names not listed here are passed over, and a hook without a row keeps its default, so an
        // empty table means service on, no delay and no forced failure.
        if (name == u"fail-next-send")
            hooks.failNextSend = static_cast<HResult>(value);
        else if (name == u"service")
            hooks.serviceOn = value != 0;
        else if (name == u"send-delay")
            hooks.sendDelayMs = static_cast<uint32_t>(std::clamp<int64_t>(value, 0, MaxSendDelayMs));
    }
    // The loop also ends on a read error; half-read hooks are then dropped rather than returned.
    if (!read.Finished())
        return std::nullopt;
    return hooks;
}

bool SetFailNextSend(const std::string& databasePath, HResult code)
{
    // Code 0 removes the row, since a missing row is how ReadModemHooks comes to report no forced
    // failure. Positive codes are refused because they would not count as a failure.
    if (code == 0)
        return SetHook(databasePath, "DELETE FROM modem_hooks WHERE name = 'fail-next-send'", std::nullopt);
    if (code > 0)
        return false;
    return SetHook(databasePath, "INSERT OR REPLACE INTO modem_hooks(name, value) VALUES ('fail-next-send', ?1)", code);
}

bool SetSmsServiceOn(const std::string& databasePath, bool on)
{
    return SetHook(databasePath, "INSERT OR REPLACE INTO modem_hooks(name, value) VALUES ('service', ?1)", on ? 1 : 0);
}

bool SetSendDelay(const std::string& databasePath, uint32_t milliseconds)
{
    if (milliseconds > MaxSendDelayMs)
        return false;
    return SetHook(databasePath, "INSERT OR REPLACE INTO modem_hooks(name, value) VALUES ('send-delay', ?1)", milliseconds);
}

}
