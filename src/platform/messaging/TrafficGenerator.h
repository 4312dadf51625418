#pragma once

#include "platform/files/FileTime.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nimbrel {

class MessageSession;

// A plan of made-up traffic for benchmarks and demonstrations: SMS received
// and sent and calls, among a set of numbers, spread over the year before
// `end`. The same plan and seed give the same traffic.
struct TrafficPlan {
    uint32_t inbox { 1000 };
    uint32_t sent { 200 };
    uint32_t calls { 200 };
    uint32_t senders { 50 };       // numbers made up when `numbers` is empty
    uint32_t unreadPercent { 20 }; // of the Inbox messages
    uint64_t seed { 1 };
    std::vector<std::u16string> numbers;
    FileTime end; // UTC; the current time when 0
};

struct TrafficCounts {
    uint32_t inbox { 0 };
    uint32_t unread { 0 };
    uint32_t sent { 0 };
    uint32_t calls { 0 };
};

// Adds the traffic to the store "SMS" of the session's database (Inbox and
// Sent Items) and to its call log, then writes "Count" once. False when
// anything could not be written; what was written stays.
bool GenerateTraffic(MessageSession& session, const TrafficPlan& plan, TrafficCounts* counts = nullptr);

}
