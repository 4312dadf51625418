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

// The calls this process has placed and not hung up yet, and the thread that hangs them up.
class CallSimulator {
public:
    ~CallSimulator()
    {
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
        std::lock_guard lock(m_mutex);
        m_calls.push_back({ std::move(databasePath), std::move(registry), std::move(entry),
            Clock::now() + std::chrono::milliseconds(m_durationMs) });
        SetActiveCallCount(m_calls.back().registry.get(), ActiveCountLocked(m_calls.back().registry.get()));
        if (!m_worker.joinable())
            m_worker = std::thread([this] { Run(); });
        m_wake.notify_all();
    }

    void EndAll()
    {
        std::lock_guard lock(m_mutex);
        HangUpLocked(Clock::time_point::max());
    }

    void SetDuration(uint32_t milliseconds)
    {
        std::lock_guard lock(m_mutex);
        m_durationMs = milliseconds;
    }

private:
    struct ActiveCall {
        std::string databasePath;
        std::shared_ptr<RegistryStore> registry;
        CallLogEntry entry;
        Clock::time_point hangUp;
    };

    uint32_t ActiveCountLocked(RegistryStore* registry) const
    {
        return static_cast<uint32_t>(std::count_if(m_calls.begin(), m_calls.end(),
            [registry](const ActiveCall& call) { return call.registry.get() == registry; }));
    }

    // Hangs up the calls due by the time: the log entry first, then the lower count.
    void HangUpLocked(Clock::time_point due)
    {
        for (size_t i = 0; i < m_calls.size();) {
            if (m_calls[i].hangUp > due) {
                ++i;
                continue;
            }
            ActiveCall call = std::move(m_calls[i]);
            m_calls.erase(m_calls.begin() + static_cast<std::ptrdiff_t>(i));
            call.entry.endTime = CurrentFileTime();
            AppendCallLogEntry(call.databasePath, call.entry);
            SetActiveCallCount(call.registry.get(), ActiveCountLocked(call.registry.get()));
        }
    }

    void Run()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            if (m_calls.empty()) {
                m_wake.wait(lock);
                continue;
            }
            auto next = std::min_element(m_calls.begin(), m_calls.end(),
                [](const ActiveCall& a, const ActiveCall& b) { return a.hangUp < b.hangUp; })->hangUp;
            m_wake.wait_until(lock, next);
            HangUpLocked(Clock::now());
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<ActiveCall> m_calls;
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
    if ((info.flags != phonecall::Default && info.flags != phonecall::Prompt)
        || info.destination.size() > MaxSmsAddressLength || !IsDialableAddress(info.destination))
        result = results::InvalidArgument;
    RecordDialed(databasePath, info, result);
    if (result < 0)
        return result;
    CallLogEntry entry;
    entry.startTime = CurrentFileTime();
    entry.direction = CallDirection::Outgoing;
    entry.outgoing = true;
    entry.connected = true;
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
