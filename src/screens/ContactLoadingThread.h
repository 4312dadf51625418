#pragma once

#include "contacts/ContactCache.h"
#include "platform/drawing/Geometry.h"
#include "platform/window/Messages.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace nimbrel {

class ContactLoader;
class ContactSmartListControl;
class ContactStore;

// What ties the loading thread to its list: the thread reaches the list only
// through it, under its mutex, and the list cuts it before it goes, so a
// thread that outlives its list never touches it.
struct ContactListLink {
    std::mutex mutex;
    ContactSmartListControl* list { nullptr };
};

// Everything the loading thread needs, read on the user interface thread
// before it starts: it reads no setting of its own.
struct LoadContactsParams {
    std::shared_ptr<ContactListLink> link;
    // Null when the store could not be opened.
    std::shared_ptr<ContactStore> store;
    std::shared_ptr<const ContactLoader> loader;
    // Receives the repaint requests.
    WindowHandle window;
    // The letters that get separators ("searchindex.*.indexletter").
    std::u16string indexLetters;
    // The user setting "show_separator_in_list".
    bool showSeparators { true };
    // The size row pictures are decoded at.
    Size pictureSize;
    std::u16string cacheFile { ContactCacheFileName };
    // Counts SMS and calls into the list (the counting hook); may be empty.
    std::function<void(ContactSmartListControl&)> recountSmsAndCalls;
    // Told the contact rows listed when the thread ends; may be empty.
    std::function<void(int contactRows)> loaded;
    // Called under the list's lock each time a batch of rows (of the cache or
    // of the store) has joined the list and the list is sorted, just before
    // its repaint is asked for; may be empty.
    std::function<void(ContactSmartListControl&)> batchHanded;
};

// What one run did, for tests and tools.
struct ContactLoadingReport {
    // The cache file was current and its rows were shown.
    bool cacheRead { false };
    int cachedRows { 0 };
    // The store was read to the end without a failure.
    bool storeRead { false };
    // The cache file was written anew.
    bool cacheWritten { false };
    // The cache file held every row as the store gave it, in list order, and
    // was left as it was.
    bool cacheCurrent { false };
    // Rows left out because the store no longer has their contact.
    int purgedRows { 0 };
    int pictures { 0 };
    int contactRows { 0 };
    bool stopped { false };
};

// Fills the list in stages: the new-contact row, the rows of the cache file
// (unconfirmed until the store has them; the first few are sorted and painted
// before the rest is read), every contact of the store
// (confirming or refreshing cached rows, replacing SMS rows of a stored
// contact), then the cache is rewritten (unless it holds the list as it is
// already) and the rows the store no longer has are taken out, then the
// pictures are loaded. Rows join the list at their places in the order, and
// a repaint of its bounds is posted (the rectangle by value) after each
// batch that changed what it shows.
// When the store cannot be read the cached rows stay, none is purged and the
// cache file is left as it was. Store, file and picture work happens outside
// the list's lock; the lock is taken only to change the list. `stop` is
// looked at between contacts. Runs on the calling thread.
ContactLoadingReport LoadContacts(const LoadContactsParams& params, const std::atomic<bool>& stop);

// LoadContacts on a thread of its own, below normal priority, started at
// once. While it runs a scripted run waits (ScriptHold).
class ContactLoadingThread {
public:
    explicit ContactLoadingThread(LoadContactsParams params);
    // Asks the thread to stop, waits for it a bounded time and lets it go
    // when it has not ended (it can no longer reach the list by then).
    ~ContactLoadingThread();
    ContactLoadingThread(const ContactLoadingThread&) = delete;
    ContactLoadingThread& operator=(const ContactLoadingThread&) = delete;

    void RequestStop();
    // Waits at most the milliseconds for the thread to end; true when it has.
    bool Wait(uint32_t milliseconds);
    bool IsRunning() const;
    // What the run did, once it has ended.
    ContactLoadingReport Report() const;

    // How long the destructor waits.
    static constexpr uint32_t StopWaitMilliseconds = 2000;

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

}
