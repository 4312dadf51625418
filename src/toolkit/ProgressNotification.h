#pragma once

#include <atomic>
#include <cstdint>

namespace nimbrel {

// How a long-running loader reports progress and learns whether to stop.
// Report runs on the loader's thread: an implementation touches the user
// interface only by asking for a repaint and by reading flags.
class ProgressNotification {
public:
    ProgressNotification() = default;
    virtual ~ProgressNotification() = default;

    // Called with the items handled so far, and once more at the end with
    // `total`; -1 asks the loader to stop after the current item.
    virtual int Report(int count) = 0;

    // Reset to 0 by the loader before it starts.
    std::atomic<int32_t> done { 0 };
    // The items the loader expects, set before it starts.
    std::atomic<int32_t> total { 0 };
};

}
