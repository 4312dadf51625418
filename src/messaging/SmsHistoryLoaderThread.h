#pragma once

#include "messaging/SmsHistoryLoader.h"
#include "platform/drawing/Geometry.h"
#include "platform/window/Messages.h"
#include "toolkit/ProgressNotification.h"
#include "toolkit/list/IListItem.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace nimbrel {

class Image;
class SmsSmartListControl;

// What the conversation screen shares with its history loaders. A loader
// reaches the list only under the mutex, and only while its generation is
// the screen's current one and the screen shows, so a loader that was
// stopped (or outlived its screen) adds nothing anywhere.
struct SmsLoaderLink {
    std::mutex mutex;
    // Null once the screen is gone.
    SmsSmartListControl* list { nullptr };
    WindowHandle window;
    Rect panelBounds {};
    // The contact shown now; a new SetContact moves it on.
    uint64_t generation { 0 };
    bool shown { false };
    // A picture a loader made for its contact, taken by the screen when it paints.
    std::unique_ptr<Image> picture;
    uint64_t pictureGeneration { 0 };

    // Whether a loader of that generation may still change the screen. Under the mutex.
    bool IsCurrent(uint64_t loaderGeneration) const { return list && shown && generation == loaderGeneration; }
};

// One load of one conversation, shared by the screen and its loader thread.
struct SmsHistoryLoadRequest {
    std::shared_ptr<SmsLoaderLink> link;
    ListItemRef contact;
    uint64_t generation { 0 };
    SmsHistorySettings settings;
    Size pictureSize {};
    std::function<std::unique_ptr<Image>(const ContactListItem&, int, int)> loadPicture;
    std::atomic<bool> stopRequested { false };

    // Set when the thread has ended.
    std::mutex doneMutex;
    std::condition_variable doneSignal;
    bool done { false };
    // Waits at most the milliseconds; true when the thread has ended.
    bool WaitDone(uint32_t milliseconds);
};

// The loader's progress: it keeps the newest rows in view while they arrive
// and stops the load once the screen hides, shows another load or was asked to stop.
class RefreshProgressNotification final : public ProgressNotification {
public:
    explicit RefreshProgressNotification(std::shared_ptr<SmsHistoryLoadRequest> request);
    // The value, or -1 to stop the loader.
    int Report(int value) override;
    int LastValue() const { return m_lastValue; }

private:
    std::shared_ptr<SmsHistoryLoadRequest> m_request;
    int m_lastValue { -1 };
};

// Keeps a loader's bubbles until its load ends, then adds them to the
// screen's list together while the load is still the screen's: a
// conversation shows all of its history or none of it, however long
// whatever else the program does holds the loader up, and a list filled in
// one go takes time in proportion to its rows.
class ScreenHistorySink final : public ISmsHistorySink {
public:
    explicit ScreenHistorySink(std::shared_ptr<SmsHistoryLoadRequest> request);
    ~ScreenHistorySink() override;
    // The rows of the list and the bubbles waiting.
    int RowCount() override;
    // Keeps the bubble while the load is current.
    bool AddAtTop(std::unique_ptr<SMSMessage> bubble) override;
    // The bubbles waiting go to the list while it is still this load's (shown
    // or not), and the list stops waiting for them.
    void Flush() override;

private:
    std::shared_ptr<SmsHistoryLoadRequest> m_request;
    std::vector<IListItem*> m_waiting;
};

// The loader thread's procedure: loads the conversation, asks for a repaint
// of the screen, loads the contact's picture for it, and marks the request done.
void SmsHistoryLoaderThread(std::shared_ptr<SmsHistoryLoadRequest> request);

}
