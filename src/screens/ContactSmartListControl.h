#pragma once

#include "contacts/PhoneRules.h"
#include "platform/contacts/ContactProperties.h"
#include "screens/ContactSearchIndex.h"
#include "screens/ContactTypedResults.h"
#include "toolkit/Action.h"
#include "toolkit/list/SmartListControl.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nimbrel {

class BaseItem;
class ContactListItem;
class ContactLoader;
class ContactLoadingThread;
class ContactStore;
class ControlItem;
class FallbackRowAction;
class LettersFilterItem;
struct ContactListLink;

// The contact list (type "contactlist"): contact rows, the new-contact row,
// SMS rows and letter separators, always through a filter (clearing installs
// AllContactsFilterItem), kept in name order: a row joins at its place and a
// batch of rows is merged in, so the list never sorts itself whole; a filter
// picks its rows from the ordered ones. It finds
// rows by store id and by phone number, adds, reloads and removes single
// contacts when the store reports a change, filters as the user types and
// offers three fallback rows (add, call, SMS the typed text) when typing
// leaves nothing. Its rows arrive from the loading thread (StartLoading).
//
// Threads: the loading thread and, later, the counting threads change the
// rows under the list's lock (SmartListControl::RowLock), which every
// operation here takes; FindByOid and FindByPhoneNumber return rows that stay
// valid only while the caller holds that lock, or a reference (ListItemRef)
// taken under it. A row leaves the list by RemoveItem (its reference passes to
// the caller, who releases it); the list's index by id and its phone cache
// forget a row whenever it leaves, so neither ever hands out a row that is gone.
class ContactSmartListControl : public SmartListControl {
public:
    // The typed-key modes change after this pause between keys.
    static constexpr int32_t TypingPauseMilliseconds = 4000;
    // The longest letter jump.
    static constexpr int JumpMilliseconds = 400;

    ContactSmartListControl(WindowHandle ownerWindow, std::u16string_view name);
    // Stops the loading thread (waiting for it a bounded time) and deletes the fallback rows.
    ~ContactSmartListControl() override;

    void Layout(const Rect& reference) override;
    int Paint(PaintContext& context, const Rect& clip) override;
    // Typing filters, a single key or a strip letter jumps (see the source).
    Rect OnKey(int virtualKey, char16_t character) override;
    void ResetSettingCache() override;

    void ClearFilter() override;
    void SetFilter(ISmartListFilter* filter) override;
    // Only BaseItem rows (contact rows, separators) are taken; any other row
    // is freed at once. The row joins all rows at its place in the order,
    // and the shown rows, at theirs, when the filter accepts it.
    void AddItem(IListItem* row) override;
    // The list keeps its own order: the index is not looked at.
    void InsertItem(int index, IListItem* row) override;
    // AddItem for rows read together (the loading thread's batches): they
    // are sorted among themselves and merged in, all rows moved once.
    void AddItems(const std::vector<IListItem*>& rows);
    // Takes freshly read fields into listed rows, each paired with the row
    // read for it; rows whose place in the order changes move there together
    // and stay shown, or hidden, as they were. Returns how many rows changed
    // (a row that held those fields already keeps them, and its search key).
    size_t RefreshRows(const std::vector<std::pair<ContactListItem*, ContactListItem*>>& refreshed);
    // Starts the loading thread on the program's store, once.
    void StartLoading() override;
    // A long press on a contact with numbers opens the call dialog for its preferred number.
    void OnItemLongPress(IListItem* row, int x, int y) override;
    // Rows changed in place (their counts, or fields set by hand): rows out
    // of order are sorted again, then the filter orders the shown rows.
    void OnItemsChanged() override;

    // Filters all rows again under the current filter without touching the
    // caption: what the loading thread and the counters do when rows changed.
    // The typed text stays, and so do its add, call and SMS rows when shown.
    void ReapplyFilter();

    // The first row, in list order, of any contact kind with the id; null when none.
    ContactListItem* FindByOid(ContactOid oid);
    // The row the number belongs to, skipping `excluded`: the first in list
    // order that holds the number exactly (PhoneQuery), else the first the
    // match test ties to it. The rows' numbers are filed by match key, so a
    // number looks only at the rows that may tie to it; a short number that
    // longer ones may contain (4 to 7 digits) is looked for in every row, and
    // that search is remembered per normalised number until its row leaves, a
    // row that ties to the number comes, or a row's numbers change; a number
    // remembered for `excluded` itself finds nothing.
    ContactListItem* FindByPhoneNumber(std::u16string_view number, const IListItem* excluded);
    // A listed row's numbers changed by hand: the numbers are filed again.
    void PhoneNumbersChanged();
    // The store reported a contact created or changed: its row is read again
    // (or added), SMS rows of its numbers fold into it, it grows into view.
    void AddOrUpdateContact(ContactOid oid);
    // The store reported a contact deleted: its row collapses and leaves.
    void RemoveContact(ContactOid oid);
    // Shows the add-contact, call and SMS rows for the typed text, in this
    // order; a picker shows none.
    void ShowFallbackRows(std::u16string_view text);
    // A list the user only picks a contact from (the add-number dialog's):
    // typing offers no rows for the typed number and a long press opens no
    // call dialog, so nothing leads from it to another screen.
    void SetPicker(bool picker) { m_picker = picker; }
    bool IsPicker() const { return m_picker; }

    // The store the list reads: the program's store unless another was set.
    std::shared_ptr<ContactStore> Store() const;
    void SetStore(std::shared_ptr<ContactStore> store);
    // The formats and reads rows are made with, from the list's settings
    // (made again after a settings reset). User interface thread.
    std::shared_ptr<const ContactLoader> Loader();

    // Starts the loading thread with the list's settings and the given cache
    // file; false while one runs.
    bool StartLoadingFrom(std::u16string_view cacheFile);
    // Asks the loading thread to stop and waits for it at most the given
    // milliseconds; true when it has ended (or never ran).
    bool StopLoading(uint32_t milliseconds);
    // Waits at most the milliseconds for the loading thread to end by itself.
    bool WaitForLoading(uint32_t milliseconds);
    bool IsLoading() const;
    // Called on the loading thread when it ends, with the contact rows then listed.
    void SetLoadedListener(std::function<void(int contactRows)> listener);

    // The newest counted call and SMS times (file times) of the SMS and call
    // counting; read and written under the list's lock.
    uint64_t LastCallTime() const;
    void SetLastCallTime(uint64_t time);
    uint64_t LastSmsTime() const;
    void SetLastSmsTime(uint64_t time);

    // Typing state.
    char16_t LastTypedChar() const;
    static constexpr char16_t NoTypedChar = 0xFFFF;
    // The typed filter while one is installed; null otherwise.
    LettersFilterItem* TypedFilter() const;
    // The bytes of the rows' search keys copied for typing (ContactSearchIndex).
    size_t SearchIndexBytes() const;
    // The list's bounds as the loading thread reads them.
    Rect SharedBounds() const;

    ControlItem* CallRow() const { return m_callRow.get(); }
    ControlItem* SmsRow() const { return m_smsRow.get(); }
    ControlItem* AddContactRow() const { return m_addContactRow.get(); }
    bool IsFallbackRow(const IListItem* row) const;

    // Contact rows (rows of a stored contact) among the shown or all rows.
    int ShownContactCount() const;
    int ContactCount() const;

protected:
    void OnItemRemoved(IListItem* row) override;
    // Runs on the user interface thread after the user or the program changed
    // the filter (a view, a typed key), not after the loading thread's refilters.
    virtual void OnFilterChanged();

private:
    void Index(IListItem* row);
    // A row came: the numbers it ties to may be its own now.
    void ForgetNumbersTiedTo(IListItem* row);
    // Files a listed row's numbers by their match keys, once the file is built.
    void FilePhones(IListItem* row);
    // Takes the row's numbers out of the file; false when none were filed.
    bool UnfilePhones(IListItem* row);
    void BuildPhoneIndex();
    // The rows whose numbers may tie to the query, each once.
    void PhoneCandidates(const PhoneQuery& query, std::vector<ContactListItem*>& candidates) const;
    // The place of a row in all rows; the size when it is not there.
    size_t PlaceOf(IListItem* row) const;
    void BuildOidIndex();
    void SortRows(std::vector<IListItem*>& rows);
    bool RowLess(IListItem* a, IListItem* b) const;
    // Whether the shown rows keep the list's order (every view but the SMS one).
    bool ShowsRowsInOrder() const;
    // Puts rows that are in neither vector into all rows, and those marked
    // into the shown rows, each at its place.
    void PlaceRows(std::vector<IListItem*> rows, const std::vector<bool>& shown);
    // Takes rows out of a vector in list order, in one pass.
    void TakeOutRows(std::vector<IListItem*>& rows, const std::vector<IListItem*>& leaving, std::vector<bool>* wasThere);
    int FallbackRank(const IListItem* row) const;
    void MergeSharedNumbers(ContactListItem& row);
    Rect TypeKey(int virtualKey, char16_t character, uint32_t now, int32_t elapsed);
    Rect JumpToLetter(int virtualKey, char16_t character, uint32_t now);
    std::unique_ptr<LettersFilterItem> TakeTypedFilter();
    // NarrowFilter with the typed filter, its rule run over the search index;
    // `pure` when the rows shown were every contact's for the text before.
    void NarrowTypedRows(LettersFilterItem* letters, bool pure);
    // Installs the typed filter over every contact afresh, as clearing the
    // filter and narrowing would: from the result kept for the text when it
    // still holds, else worked out over all rows.
    void ShowTypedRowsAfresh(LettersFilterItem* letters);
    // Whether the rows shown are every contact's for the typed text now (the
    // all-contacts view for no text), and marking them so.
    bool ShowsPureTypedRows() const;
    void ShownRowsArePure();
    void FilterChanged();

    std::shared_ptr<ContactStore> m_store;
    bool m_storeSet { false };
    std::shared_ptr<const ContactLoader> m_loader;

    // By store id, the rows of all rows with that id, in no order; built at
    // the first look-up (a list that is only shown, as the add-number
    // dialog's, never pays for it) and kept up to date from then on.
    std::unordered_multimap<ContactOid, ContactListItem*> m_byOid;
    bool m_byOidBuilt { false };
    // The rows' numbers by the hash of their match keys, and per row the
    // hashes filed for it (so a row leaves the file whole even if its numbers
    // changed meanwhile); built at the first look-up of a number and kept up
    // to date from then on.
    std::unordered_multimap<uint64_t, ContactListItem*> m_byPhoneKey;
    std::unordered_map<const ContactListItem*, std::vector<uint64_t>> m_phoneKeysOf;
    bool m_phoneIndexBuilt { false };
    // Normalised short number -> the row it belongs to, as a full search found it.
    struct PhoneOwner {
        PhoneQuery query;
        ContactListItem* row { nullptr };
    };
    std::unordered_map<std::u16string, PhoneOwner> m_phoneCache;

    uint64_t m_lastCallTime { 0 };
    uint64_t m_lastSmsTime { 0 };
    char16_t m_lastTypedChar { NoTypedChar };
    uint32_t m_lastKeyTick { 0xFFFFFFFF };
    bool m_hadKey { false };
    int m_filterChangeDepth { 0 };
    bool m_tracedRows { false };
    bool m_picker { false };
    // What typing searches, under the list's lock.
    ContactSearchIndex m_searchIndex;
    // Changes whenever rows join, leave or move or OnItemsChanged reports
    // them changed; a typed result kept from before is then no longer used.
    uint64_t m_rowsVersion { 0 };
    // The rows version (and, with a typed text, the search keys' generation)
    // at which the shown rows were last known to be every contact's for the
    // typed text, or the all-contacts view; never is 0.
    uint64_t m_pureRowsVersion { 0 };
    uint64_t m_pureKeyGeneration { 0 };
    // Every contact's rows for each length of the typed text, so Backspace
    // gives the shorter text's rows back without filtering again.
    ContactTypedResults m_typedResults;

    std::unique_ptr<ControlItem> m_callRow;
    std::unique_ptr<ControlItem> m_addContactRow;
    std::unique_ptr<ControlItem> m_smsRow;
    FallbackRowAction* m_callRowAction { nullptr };
    FallbackRowAction* m_smsRowAction { nullptr };
    FallbackRowAction* m_addContactRowAction { nullptr };

    mutable std::mutex m_boundsMutex;
    Rect m_sharedBounds {};
    std::function<void(int)> m_loadedListener;
    std::shared_ptr<ContactListLink> m_link;
    std::unique_ptr<ContactLoadingThread> m_loading;
};

// The item action of the main contact list: the new-contact row adds a
// contact, an SMS row (or any row in the SMS view) opens its conversation,
// any other contact row its card; other rows open nothing.
class ContactItemClickAction : public ItemAction {
public:
    explicit ContactItemClickAction(ContactSmartListControl& list);
    void Execute(IListItem* row, int x, int y) override;

private:
    ContactSmartListControl& m_list;
};

}
