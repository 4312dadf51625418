#include "screens/ContactLoadingThread.h"

#include "contacts/ContactListItem.h"
#include "contacts/ContactLoader.h"
#include "contacts/ContactPicture.h"
#include "contacts/NameCollation.h"
#include "contacts/NewContactListItem.h"
#include "contacts/SmsContactListItem.h"
#include "graphics/Image.h"
#include "platform/contacts/ContactStore.h"
#include "platform/system/ThreadPriority.h"
#include "platform/text/CharacterClass.h"
#include "platform/window/Display.h"
#include "platform/window/WindowSystem.h"
#include "screens/ContactSmartListControl.h"
#include "theme/SettingsStore.h"
#include "toolkit/list/SeparatorItem.h"

#include <algorithm>
#include <chrono>

namespace nimbrel {

namespace {

// The first cached rows handed to the list: more than a screenful, so the
// first paint shows a full page.
constexpr size_t FirstCacheBatchRows = 40;
// Later cached rows are handed over at least this many at a time.
constexpr size_t CacheBatchRows = 256;
// The store pass hands over at least this many rows at a time, and at the
// latest after this long.
constexpr size_t StoreBatchRows = 64;
// Rows read but not yet handed over are held twice while they refresh cached
// rows: a batch stays this small so the peak memory stays near the list's own.
// Refreshed rows keep their order, so the list is not sorted for them and
// small batches cost a lock and a repaint request each.
constexpr size_t MostStoreBatchRows = 64;
constexpr std::chrono::milliseconds StoreBatchTime { 250 };

// Every way the thread reaches its list: under the settings' read lock (rows
// read the list's cached settings), the link and the list's own lock.
class ListAccess {
public:
    ListAccess(const LoadContactsParams& params, const std::atomic<bool>& stop)
        : m_params(params)
        , m_stop(stop)
    {
    }

    // Runs the work on the list; false (the work not run) once a stop was
    // asked or the list has gone.
    template<typename Work>
    bool With(Work&& work)
    {
        if (m_stop.load(std::memory_order_acquire) || !m_params.link)
            return false;
        SettingsStore::ReadLock settings(GetSettingsStore());
        std::lock_guard link(m_params.link->mutex);
        ContactSmartListControl* list = m_params.link->list;
        if (!list)
            return false;
        SmartListControl::RowLock rows(*list);
        work(*list);
        m_bounds = list->SharedBounds();
        return true;
    }

    // The same without the list's lock, for work that takes it itself.
    template<typename Work>
    bool WithLinked(Work&& work)
    {
        if (m_stop.load(std::memory_order_acquire) || !m_params.link)
            return false;
        std::lock_guard link(m_params.link->mutex);
        ContactSmartListControl* list = m_params.link->list;
        if (!list)
            return false;
        work(*list);
        return true;
    }

    // Asks the window to repaint the list's bounds, the rectangle copied into the message.
    void Repaint() const
    {
        if (m_params.window)
            PostRepaintRequest(m_params.window, &m_bounds);
    }

private:
    const LoadContactsParams& m_params;
    const std::atomic<bool>& m_stop;
    Rect m_bounds {};
};

// One separator per index letter, before the first row of that letter.
class Separators {
public:
    explicit Separators(const LoadContactsParams& params)
        : m_letters(params.showSeparators ? params.indexLetters : std::u16string())
    {
    }

    // Under the list's lock.
    void AddFor(ContactSmartListControl& list, const ContactListItem& row)
    {
        const std::u16string& key = row.SortKey();
        // A row without sort key has no letter to be indexed under.
        if (m_letters.empty() || key.empty())
            return;
        const char16_t letter = IsDecimalDigit(key.front()) ? u'#' : key.front();
        if (m_seen.find(letter) != std::u16string::npos || m_letters.find(letter) == std::u16string::npos)
            return;
        auto* separator = new SeparatorItem(&list, letter);
        separator->SetSortBytes(NameCollationKey(separator->Text()));
        list.AddItem(separator);
        m_seen.push_back(letter);
    }

private:
    std::u16string m_letters;
    std::u16string m_seen;
};

bool IsSpecialRow(const ContactListItem& row)
{
    return dynamic_cast<const SmsContactListItem*>(&row) || dynamic_cast<const NewContactListItem*>(&row);
}

int CountContactRows(ContactSmartListControl& list)
{
    return list.ContactCount();
}

// The cache pass: the rows of the last run, unconfirmed until the store has
// them. The file is in list order, so the first small batch is the top of the
// list: it is sorted and painted at once, and the rest follows in growing
// batches while the user already sees (and scrolls) the first rows.
void ShowCachedRows(const LoadContactsParams& params, ListAccess& access, Separators& separators, ContactLoadingReport& report,
    const std::atomic<bool>& stop)
{
    ContactCacheReader reader(params.cacheFile);
    if (!reader.IsCurrentVersion())
        return;
    report.cacheRead = true;
    std::vector<std::unique_ptr<ContactListItem>> batch;
    size_t limit = FirstCacheBatchRows;
    auto hand = [&] {
        if (batch.empty())
            return;
        const bool linked = access.With([&](ContactSmartListControl& list) {
            for (std::unique_ptr<ContactListItem>& row : batch) {
                separators.AddFor(list, *row);
                row->confirmed = false;
                list.AddItem(row.release());
            }
            list.OnItemsChanged();
            if (params.batchHanded)
                params.batchHanded(list);
        });
        batch.clear();
        limit = std::max(CacheBatchRows, static_cast<size_t>(report.cachedRows));
        if (linked)
            access.Repaint();
    };
    batch.reserve(limit);
    while (reader.HasMore() && !stop.load(std::memory_order_acquire)) {
        std::unique_ptr<ContactListItem> row = ContactListItem::FromCacheRecord(nullptr, reader);
        if (!row->confirmed)
            continue;
        batch.push_back(std::move(row));
        ++report.cachedRows;
        if (batch.size() >= limit)
            hand();
    }
    hand();
    access.With([](ContactSmartListControl& list) { list.OnItemsChanged(); });
    if (params.recountSmsAndCalls)
        access.WithLinked([&](ContactSmartListControl& list) { params.recountSmsAndCalls(list); });
    access.With([](ContactSmartListControl& list) { list.ReapplyFilter(); });
    access.Repaint();
}

// The store pass hands its rows over in batches that grow with the list (half
// the rows listed, at least StoreBatchRows), or after StoreBatchTime, so the
// list is sorted and repainted a few dozen times rather than once per few
// rows. While the rows refresh cached ones (held twice until handed over) a
// batch stays at most MostStoreBatchRows.
size_t StoreBatchLimit(size_t listed, bool refreshing)
{
    const size_t limit = std::max(StoreBatchRows, listed / 2);
    return refreshing ? std::min(limit, MostStoreBatchRows) : limit;
}

// Hands one batch of rows read from the store to the list, under its lock:
// each confirms or refreshes its cached row, replaces an SMS row of its
// contact, or comes new; then the list is sorted when its order may have
// changed. False when the list has gone or a stop was asked.
bool HandStoreRows(const LoadContactsParams& params, ListAccess& access, Separators& separators,
    std::vector<std::unique_ptr<ContactListItem>>& batch, size_t& listed)
{
    const bool linked = access.With([&](ContactSmartListControl& list) {
        const int before = list.GetItemCount();
        // Rows refreshed under the same sort key leave the order as it is.
        bool reordered = false;
        for (std::unique_ptr<ContactListItem>& fresh : batch) {
            ContactListItem* row = fresh.get();
            bool isNew = true;
            if (ContactListItem* existing = list.FindByOid(fresh->oid)) {
                if (!dynamic_cast<SmsContactListItem*>(existing)) {
                    reordered = reordered || existing->SortKey() != fresh->SortKey() || existing->SortBytes() != fresh->SortBytes();
                    existing->TakeLoadedFields(*fresh);
                    list.PhoneNumbersChanged();
                    existing->confirmed = true;
                    row = existing;
                    isNew = false;
                } else if (list.RemoveItem(existing)) {
                    // The list's reference goes; a screen showing the row keeps its own.
                    existing->Dispose();
                }
            }
            separators.AddFor(list, *row);
            if (isNew) {
                list.AddItem(fresh.release());
                reordered = true;
            }
        }
        if (reordered || list.GetItemCount() != before)
            list.OnItemsChanged();
        listed = static_cast<size_t>(list.GetItemCount());
        if (params.batchHanded)
            params.batchHanded(list);
    });
    batch.clear();
    if (linked)
        access.Repaint();
    return linked;
}

// The store pass: every contact confirms or refreshes its cached row, or comes new.
bool ReadStore(const LoadContactsParams& params, ListAccess& access, Separators& separators, ContactLoadingReport& report,
    const std::atomic<bool>& stop)
{
    if (!params.store || !params.loader)
        return false;
    std::unique_ptr<ContactCollection> contacts = params.store->GetContacts();
    if (!contacts)
        return false;
    bool complete = true;
    bool handed = true;
    const int count = contacts->Count();
    std::vector<std::unique_ptr<ContactListItem>> batch;
    size_t listed = 0;
    access.With([&](ContactSmartListControl& list) { listed = static_cast<size_t>(list.GetItemCount()); });
    auto handedAt = std::chrono::steady_clock::now();
    // One pass over the stored values, each contact's handed over as the pass reaches it.
    contacts->ReadEach(1, params.loader->FetchList().Ids(), [&](int i, bool read, std::span<const PropertyValue> values) {
        if (stop.load(std::memory_order_acquire))
            return handed = false;
        if (read) {
            auto fresh = std::make_unique<ContactListItem>(nullptr);
            fresh->LoadFetchedValues(values, *params.loader);
            if (fresh->confirmed)
                batch.push_back(std::move(fresh));
        } else if (params.store->GetItem(contacts->OidAt(i))) {
            // The contact is there but could not be read: what the list
            // holds of it is not to be taken for deleted.
            complete = false;
        }
        const auto now = std::chrono::steady_clock::now();
        if (i < count && batch.size() < StoreBatchLimit(listed, report.cachedRows > 0) && now - handedAt < StoreBatchTime)
            return true;
        handedAt = now;
        return handed = HandStoreRows(params, access, separators, batch, listed);
    });
    if (!handed) {
        report.stopped = true;
        return false;
    }
    return complete;
}

// Rewrites the cache from the confirmed rows and takes out the rows the store no longer has.
void WriteCacheAndPurge(const LoadContactsParams& params, ListAccess& access, ContactLoadingReport& report)
{
    ContactCacheWriter writer(params.cacheFile);
    std::vector<IListItem*> purged;
    access.With([&](ContactSmartListControl& list) {
        for (size_t i = 0; i < list.AllItems().size();) {
            auto* row = dynamic_cast<ContactListItem*>(list.AllItems()[i]);
            if (!row || row->confirmed) {
                if (row && !IsSpecialRow(*row) && writer.IsGood())
                    row->WriteCacheRecord(writer);
                ++i;
                continue;
            }
            if (list.RemoveItem(row))
                purged.push_back(row);
        }
    });
    // Released outside the lock; a screen that still shows a row keeps it.
    for (IListItem* row : purged)
        row->Dispose();
    report.purgedRows = static_cast<int>(purged.size());
    report.cacheWritten = writer.IsGood() && writer.Commit();
}

// Every contact row gets its picture: decoded outside the lock, swapped in under it.
void LoadPictures(const LoadContactsParams& params, ListAccess& access, ContactLoadingReport& report, const std::atomic<bool>& stop)
{
    if (!params.store || stop.load(std::memory_order_acquire))
        return;
    std::optional<std::vector<ContactOid>> withPictures = params.store->ContactsWithPictures();
    if (!withPictures)
        return;
    std::vector<std::pair<ListItemRef, ContactOid>> rows;
    access.With([&](ContactSmartListControl& list) {
        for (IListItem* item : list.AllItems()) {
            if (auto* row = dynamic_cast<ContactListItem*>(item))
                rows.emplace_back(ListItemRef(row), row->oid);
        }
    });
    for (auto& [ref, oid] : rows) {
        if (stop.load(std::memory_order_acquire)) {
            report.stopped = true;
            return;
        }
        std::unique_ptr<Image> picture;
        if (std::binary_search(withPictures->begin(), withPictures->end(), oid))
            picture = LoadContactPicture(params.store.get(), oid, params.pictureSize.width, params.pictureSize.height);
        report.pictures += picture != nullptr;
        auto* row = static_cast<ContactListItem*>(ref.Get());
        access.With([&](ContactSmartListControl&) { row->picture.swap(picture); });
        // The picture replaced is freed here, outside the lock.
    }
}

}

ContactLoadingReport LoadContacts(const LoadContactsParams& params, const std::atomic<bool>& stop)
{
    ContactLoadingReport report;
    ListAccess access(params, stop);
    Separators separators(params);

    access.With([](ContactSmartListControl& list) { list.AddItem(new NewContactListItem(&list)); });
    ShowCachedRows(params, access, separators, report, stop);

    report.storeRead = ReadStore(params, access, separators, report, stop);
    // Without a complete read of the store the cached rows stay as they are,
    // and so does the cache file.
    if (report.storeRead && !stop.load(std::memory_order_acquire))
        WriteCacheAndPurge(params, access, report);
    access.With([](ContactSmartListControl& list) { list.OnItemsChanged(); });

    LoadPictures(params, access, report, stop);
    access.Repaint();
    if (params.recountSmsAndCalls)
        access.WithLinked([&](ContactSmartListControl& list) { params.recountSmsAndCalls(list); });
    access.With([&](ContactSmartListControl& list) { report.contactRows = CountContactRows(list); });
    report.stopped = report.stopped || stop.load(std::memory_order_acquire);
    return report;
}

struct ContactLoadingThread::State {
    std::atomic<bool> stop { false };
    std::mutex mutex;
    std::condition_variable ended;
    bool done { false };
    ContactLoadingReport report;
};

ContactLoadingThread::ContactLoadingThread(LoadContactsParams params)
    : m_state(std::make_shared<State>())
{
    // Made here, so a script cannot step between the start and the thread's first breath.
    auto hold = std::make_shared<ScriptHold>();
    // The thread shares its state, so it may outlive this handle.
    m_thread = std::thread([state = m_state, params = std::move(params), hold]() mutable {
        LowerCurrentThreadPriority();
        ContactLoadingReport report = LoadContacts(params, state->stop);
        if (params.loaded && !report.stopped)
            params.loaded(report.contactRows);
        // The last repaint is queued already, so a script that goes on sees it painted.
        hold.reset();
        std::lock_guard lock(state->mutex);
        state->report = report;
        state->done = true;
        state->ended.notify_all();
    });
}

ContactLoadingThread::~ContactLoadingThread()
{
    RequestStop();
    if (Wait(StopWaitMilliseconds))
        m_thread.join();
    else
        m_thread.detach();
}

void ContactLoadingThread::RequestStop()
{
    m_state->stop.store(true, std::memory_order_release);
}

bool ContactLoadingThread::Wait(uint32_t milliseconds)
{
    std::unique_lock lock(m_state->mutex);
    return m_state->ended.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_state->done; });
}

bool ContactLoadingThread::IsRunning() const
{
    std::lock_guard lock(m_state->mutex);
    return !m_state->done;
}

ContactLoadingReport ContactLoadingThread::Report() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->report;
}

}
