/*
 * Simulates phone calls: a request is checked and recorded, and an accepted one stays in a
 * process-wide list until a worker thread or a forced hang-up ends it. A call leaves its traces in
 * a fixed order, which readers woken by the registry count rely on: count raised, log entry
 * written, count lowered. Incoming calls bypass the list and follow the same order on the calling
 * thread, which is blocked while the phone rings.
 */
#include "platform/messaging/PhoneCalls.h"

#include "platform/messaging/CallLog.h"
#include "platform/messaging/MessageDatabase.h"
#include "platform/messaging/MessagingRegistry.h"
#include "platform/messaging/SmsLibrary.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryStore.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace nimbrel {

using namespace messagestore;

namespace {

using Clock = std::chrono::steady_clock;

void SetActiveCallCount(RegistryStore* registry, uint32_t count)
{
    using namespace messagingregistry;
    if (registry && registry->CreateKey(PhoneRoot, PhoneKey))
        registry->SetValue(PhoneRoot, PhoneKey, ActiveCallCount, RegistryValue { RegistryType::Number, count, {} });
}

// The record is best effort: if the database does not open, the attempt goes unrecorded and the
// call's own result stands.
void RecordDialed(const std::string& databasePath, const PhoneMakeCallInfo& info, HResult result)
{
    auto connection = Connection::Open(databasePath);
    if (!connection)
        return;
    Statement record(*connection,
        "INSERT INTO dialed_calls(time, destination, called_party, flags, result) VALUES (?1, ?2, ?3, ?4, ?5)");
    record.Bind(1, CurrentFileTime().ticks).Bind(2, std::u16string_view(info.destination));
    if (info.calledParty)
        record.Bind(3, std::u16string_view(*info.calledParty));
    else
        record.BindNull(3);
    record.Bind(4, static_cast<int64_t>(info.flags)).Bind(5, static_cast<int64_t>(result)).Run();
}

// The calls this process has placed and not hung up yet, and the thread that
// hangs them up. Log entries and count writes run outside the list's lock (a
// watch of the count may run any code), one publication at a time, so each
// call is in the log before the count that leaves it out is written.
class CallSimulator {
public:
    ~CallSimulator()
    {
        // The calls are ended on the destroying thread, and only then is the worker told to stop.
        // m_stopping is set under m_mutex so the worker cannot check it, miss the change and then
        // sleep through the notification.
        EndAll();
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        if (m_worker.joinable())
            m_worker.join();
    }

    void Place(std::string databasePath, std::shared_ptr<RegistryStore> registry, CallLogEntry entry)
    {
        // Held to the end, so no other thread can hang the new call up before its raised count is
        // written. The list entry meanwhile keeps the registry behind the raw pointer alive after
        // the move.
        std::lock_guard publish(m_publish);
        RegistryStore* store = registry.get();
        {
            std::lock_guard lock(m_mutex);
            m_calls.push_back({ ++m_lastId, std::move(databasePath), std::move(registry), std::move(entry),
                Clock::now() + std::chrono::milliseconds(m_durationMs), false });
            if (!m_worker.joinable())
                m_worker = std::thread([this] { Run(); });
        }
        m_wake.notify_all();
        PublishCount(store);
    }

    void EndAll() { HangUp(Clock::time_point::max()); }

    void SetDuration(uint32_t milliseconds)
    {
        std::lock_guard lock(m_mutex);
        m_durationMs = milliseconds;
    }

private:
    struct ActiveCall {
        uint64_t id { 0 };
        std::string databasePath;
        std::shared_ptr<RegistryStore> registry;
        CallLogEntry entry;
        Clock::time_point hangUp;
        // Set while a HangUp has the call in hand; the call stays in the list, and so in the
        // count, until it is logged.
        bool ending { false };
    };

    // The calls still counted for the registry are those not yet logged.
    void PublishCount(RegistryStore* registry)
    {
        uint32_t count = 0;
        {
            std::lock_guard lock(m_mutex);
            count = static_cast<uint32_t>(std::count_if(m_calls.begin(), m_calls.end(),
                [registry](const ActiveCall& call) { return call.registry.get() == registry; }));
        }
        SetActiveCallCount(registry, count);
    }

    // Hangs up the calls due by the time: their log entries first, then the lower counts.
    void HangUp(Clock::time_point due)
    {
        std::lock_guard publish(m_publish);
        std::vector<ActiveCall> ending;
        {
            std::lock_guard lock(m_mutex);
            for (ActiveCall& call : m_calls) {
                // The flag keeps a nested HangUp on this thread, which the recursive m_publish
                // lets in, from logging a call twice. Copies are taken so the log can be written
                // without m_mutex.
                if (call.hangUp <= due && !call.ending) {
                    call.ending = true;
                    ending.push_back(call);
                }
            }
        }
        for (ActiveCall& call : ending) {
            call.entry.endTime = CurrentFileTime();
            AppendCallLogEntry(call.databasePath, call.entry);
        }
        {
            std::lock_guard lock(m_mutex);
            std::erase_if(m_calls, [&](const ActiveCall& call) {
                return std::any_of(ending.begin(), ending.end(), [&](const ActiveCall& done) { return done.id == call.id; });
            });
        }
        for (size_t i = 0; i < ending.size(); ++i) {
            // Each registry is written once, at its first call: for registries A, A, B the counts
            // are published at i = 0 and i = 2.
            bool first = std::none_of(ending.begin(), ending.begin() + static_cast<std::ptrdiff_t>(i),
                [&](const ActiveCall& call) { return call.registry == ending[i].registry; });
            if (first)
                PublishCount(ending[i].registry.get());
        }
    }

    void Run()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            auto next = Clock::time_point::max();
            for (const ActiveCall& call : m_calls) {
                if (!call.ending)
                    next = std::min(next, call.hangUp);
            }
            // With no hang-up time to wait for, the wait has no deadline; Place and the destructor
            // both notify. Calls already ending are left out above, as a HangUp has them.
            if (next == Clock::time_point::max()) {
                m_wake.wait(lock);
                continue;
            }
            if (m_wake.wait_until(lock, next) == std::cv_status::timeout || Clock::now() >= next) {
                // HangUp takes m_publish and then m_mutex. Keeping m_mutex here would lock it
                // twice and turn that order round.
                lock.unlock();
                HangUp(Clock::now());
                lock.lock();
            }
        }
    }

    // Taken before m_mutex wherever both are held. Recursive because a watch run by a count write
    // may place or end calls on the same thread.
    std::recursive_mutex m_publish;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<ActiveCall> m_calls;
    uint64_t m_lastId { 0 };
    uint32_t m_durationMs { 2000 };
    bool m_stopping { false };
    std::thread m_worker;
};

CallSimulator& GetSimulator()
{
    // The registry is made first, so it outlives the simulator's hang-ups at exit.
    ProgramRegistry();
    static CallSimulator simulator;
    return simulator;
}

}

HResult PhoneMakeCall(const PhoneMakeCallInfo& info)
{
    CallSimulator& simulator = GetSimulator();
    std::string databasePath = ProgramDatabasePath();
    HResult result = results::Ok;
    // The flags are compared as whole values, so 1 and 2 pass while 3 is refused. Both accepted
    // values take the same path below.
    if ((info.flags != phonecall::Default && info.flags != phonecall::Prompt)
        || info.destination.size() > MaxSmsAddressLength || !IsDialableAddress(info.destination))
        result = results::InvalidArgument;
    // Refused attempts are recorded too, with their failure code, hence before the return.
    RecordDialed(databasePath, info, result);
    if (result < 0)
        return result;
    CallLogEntry entry;
    entry.startTime = CurrentFileTime();
    entry.direction = CallDirection::Outgoing;
    entry.outgoing = true;
    entry.connected = true;
    // Set ahead of time; endTime is filled in when the call hangs up, just before the entry is
    // logged.
    entry.ended = true;
    entry.number = info.destination;
    entry.name = info.calledParty.value_or(u"");
    simulator.Place(std::move(databasePath), ProgramRegistry(), std::move(entry));
    return results::Ok;
}

void EndSimulatedCalls()
{
    GetSimulator().EndAll();
}

void SetCallDurationForTests(uint32_t milliseconds)
{
    GetSimulator().SetDuration(milliseconds);
}

std::optional<FileTime> SimulateIncomingCall(const IncomingCall& call)
{
    auto registry = ProgramRegistry();
    RegistryStore* store = registry && registry->IsOpen() ? registry.get() : nullptr;
    SetActiveCallCount(store, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(call.ringMs));
    CallLogEntry entry;
    entry.startTime = call.start;
    // A missed call ends when it started; an answered one is logged as lasting 60 seconds,
    // whatever ringMs is.
    entry.endTime = call.missed ? call.start : FileTime { call.start.ticks + 60 * FileTimeTicksPerSecond };
    entry.direction = call.missed ? CallDirection::Missed : CallDirection::Incoming;
    entry.connected = !call.missed;
    entry.roaming = call.roaming;
    entry.number = call.number;
    auto stored = AppendCallLogEntry(ProgramDatabasePath(), entry);
    SetActiveCallCount(store, 0);
    return stored;
}

}
