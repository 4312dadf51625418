/*
 * Runs one conversation load on its own thread and keeps its results away from a screen that has
 * moved on. LoadSmsHistory hands bubbles to ScreenHistorySink, which holds them, and asks
 * RefreshProgressNotification whether to continue. Both reach the screen through the shared link
 * under its mutex, and check the generation before changing anything. The link's mutex is taken
 * before the list's row lock; the opposite order elsewhere could deadlock. The picture is made
 * outside the mutex and checked again before it is handed over.
 */
#include "messaging/SmsHistoryLoaderThread.h"

#include "contacts/ContactListItem.h"
#include "graphics/Image.h"
#include "messaging/SmsSmartListControl.h"
#include "platform/window/WindowSystem.h"
#include "theme/SettingsStore.h"

#include <chrono>

namespace nimbrel {

bool SmsHistoryLoadRequest::WaitDone(uint32_t milliseconds)
{
    std::unique_lock lock(doneMutex);
    // The predicate covers a thread that ended before the wait began, as well as spurious
    // wake-ups.
    return doneSignal.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return done; });
}

RefreshProgressNotification::RefreshProgressNotification(std::shared_ptr<SmsHistoryLoadRequest> request)
    : m_request(std::move(request))
{
}

int RefreshProgressNotification::Report(int value)
{
    SmsLoaderLink& link = *m_request->link;
    std::lock_guard lock(link.mutex);
    // The check and the list access share one hold of the mutex, so the list cannot be taken from
    // the link in between.
    if (m_request->stopRequested.load() || !link.IsCurrent(m_request->generation))
        return -1;
    // An unchanged count skips the scroll and the repaint, but only after the stop check, so a
    // stop is noticed even when no row has arrived.
    if (value == m_lastValue)
        return value;
    m_lastValue = value;
    SmsSmartListControl& list = *link.list;
    const int content = list.GetContentHeight();
    // Near the end, or all of it in view: the newest rows stay at the bottom.
    if (int64_t(content) - list.ScrollOffset() < 10 || content <= link.panelBounds.Height())
        list.SetScrollOffset(ScrollToEndOffset);
    InvalidateRect(link.window, nullptr);
    return value;
}

ScreenHistorySink::ScreenHistorySink(std::shared_ptr<SmsHistoryLoadRequest> request)
    : m_request(std::move(request))
{
}

ScreenHistorySink::~ScreenHistorySink()
{
    // The sink owns these raw pointers until Flush passes them to the list; what is left is
    // disposed of here.
    for (IListItem* bubble : m_waiting)
        bubble->Dispose();
}

int ScreenHistorySink::RowCount()
{
    SmsLoaderLink& link = *m_request->link;
    std::lock_guard lock(link.mutex);
    // Counting the waiting bubbles lets the history size stop a load while the list itself has not
    // grown: 3 rows held and 17 waiting make 20.
    return (link.list ? link.list->GetItemCount() : 0) + static_cast<int>(m_waiting.size());
}

// A refused or duplicate bubble is freed with its unique_ptr. A duplicate still answers true, so
// the load goes on with the row count unchanged.
bool ScreenHistorySink::AddAtTop(std::unique_ptr<SMSMessage> bubble)
{
    SmsLoaderLink& link = *m_request->link;
    std::lock_guard lock(link.mutex);
    if (m_request->stopRequested.load() || !link.IsCurrent(m_request->generation))
        return false;
    // A new SMS may have brought the message in already.
    if (link.list->HoldsMessage(bubble->Entry()))
        return true;
    m_waiting.push_back(bubble.release());
    return true;
}

void ScreenHistorySink::Flush()
{
    SmsLoaderLink& link = *m_request->link;
    std::lock_guard lock(link.mutex);
    if (m_request->stopRequested.load() || !link.list || link.generation != m_request->generation)
        return;
    SmsSmartListControl& list = *link.list;
    // Bubbles measure themselves with the store's fonts while they go in.
    SettingsStore::ReadLock settings(GetSettingsStore());
    // HoldsMessage takes this lock again on the same thread, so it has to allow re-entry. Holding
    // it throughout keeps a row from slipping in between the duplicate test and the addition.
    SmartListControl::RowLock rows(list);
    // A new SMS shown meanwhile keeps its own bubble.
    std::erase_if(m_waiting, [&](IListItem* bubble) {
        if (!list.HoldsMessage(static_cast<SMSMessage*>(bubble)->Entry()))
            return false;
        bubble->Dispose();
        return true;
    });
    list.AddItemsAtTop(m_waiting);
    // The list has the bubbles now; without this the destructor would dispose of them as well.
    m_waiting.clear();
    list.SetLoading(false);
    // A conversation opens on its newest rows.
    list.SetScrollOffset(ScrollToEndOffset);
}

void SmsHistoryLoaderThread(std::shared_ptr<SmsHistoryLoadRequest> request)
{
    SmsLoaderLink& link = *request->link;
    auto* contact = static_cast<ContactListItem*>(request->contact.Get());
    if (contact) {
        RefreshProgressNotification notification(request);
        ScreenHistorySink sink(request);
        SmartListControl* bubbleList = nullptr;
        {
            std::lock_guard lock(link.mutex);
            bubbleList = link.list;
        }
        LoadSmsHistory(*contact, bubbleList, sink, notification, request->settings);

        bool current = false;
        {
            std::lock_guard lock(link.mutex);
            current = !request->stopRequested.load() && link.IsCurrent(request->generation);
            if (current)
                InvalidateRect(link.window, &link.panelBounds);
        }
        bool hasPicture = false;
        if (SmartListControl* owner = contact->Owner()) {
            SmartListControl::RowLock lock(*owner);
            hasPicture = contact->picture != nullptr;
        } else {
            hasPicture = contact->picture != nullptr;
        }
        // The picture goes to the screen's thread, and only for the contact it still shows.
        if (current && hasPicture && request->loadPicture && request->pictureSize.width > 0 && request->pictureSize.height > 0) {
            // Made without the mutex, so the screen is not held up meanwhile. It may move on
            // during that time, hence the second check below.
            std::unique_ptr<Image> picture = request->loadPicture(*contact, request->pictureSize.width, request->pictureSize.height);
            std::lock_guard lock(link.mutex);
            if (picture && !request->stopRequested.load() && link.IsCurrent(request->generation)) {
                link.picture = std::move(picture);
                link.pictureGeneration = request->generation;
                InvalidateRect(link.window, &link.panelBounds);
            }
        }
    }
    // Reached with or without a contact, and after the sink is destroyed, so once WaitDone answers
    // true no bubble is still waiting in it.
    std::lock_guard lock(request->doneMutex);
    request->done = true;
    request->doneSignal.notify_all();
}

}
