#include "screens/ContactSmartListControl.h"

#include "contacts/ContactListItem.h"
#include "contacts/ContactLoader.h"
#include "contacts/NameCollation.h"
#include "contacts/NewContactListItem.h"
#include "contacts/PoomApplication.h"
#include "contacts/SmsContactListItem.h"
#include "core/DiagnosticLog.h"
#include "core/TextFormat.h"
#include "platform/contacts/ContactStore.h"
#include "platform/window/Trace.h"
#include "platform/window/WindowSystem.h"
#include "screens/ContactItemOrder.h"
#include "screens/ContactListFilters.h"
#include "screens/ContactListHooks.h"
#include "screens/ContactLoadingThread.h"
#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"
#include "toolkit/Button.h"
#include "toolkit/animation/AnimationRunner.h"
#include "toolkit/animation/ItemHeightAnimation.h"
#include "toolkit/list/BaseItem.h"
#include "toolkit/list/ControlItem.h"
#include "toolkit/list/ListSlots.h"
#include "toolkit/list/SortedRows.h"

#include <algorithm>
#include <limits>

namespace nimbrel {

namespace {

int32_t SaturatedSum(int32_t a, int32_t b)
{
    const int64_t sum = int64_t(a) + b;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

bool IsContactRow(IListItem* row)
{
    return IsContactRowKind(row->Kind()) && static_cast<ContactListItem*>(row)->oid != NoContactOid;
}

std::unique_ptr<ControlItem> MakeFallbackRow(ContactSmartListControl& list, WindowHandle owner, std::u16string_view name,
    FallbackRowAction::Kind kind, FallbackRowAction*& action)
{
    auto made = std::make_unique<FallbackRowAction>(owner, kind);
    action = made.get();
    return std::make_unique<ControlItem>(&list, std::make_unique<Button>(owner, name, std::move(made)));
}

}

ContactSmartListControl::ContactSmartListControl(WindowHandle ownerWindow, std::u16string_view name)
    : SmartListControl(ownerWindow, u"contactlist", name)
    , m_link(std::make_shared<ContactListLink>())
{
    m_link->list = this;
    SetScrollOffset(-MarginTop());
    m_callRow = MakeFallbackRow(*this, ownerWindow, u"callitem", FallbackRowAction::Kind::Call, m_callRowAction);
    m_smsRow = MakeFallbackRow(*this, ownerWindow, u"smsitem", FallbackRowAction::Kind::Sms, m_smsRowAction);
    m_addContactRow = MakeFallbackRow(*this, ownerWindow, u"addcontactitem", FallbackRowAction::Kind::AddContact, m_addContactRowAction);
    // The list keeps a reference of its own on its fallback rows, so the
    // references a tap takes on a shown row never free one.
    for (ControlItem* row : { m_callRow.get(), m_smsRow.get(), m_addContactRow.get() })
        row->AddReference();
}

ContactSmartListControl::~ContactSmartListControl()
{
    {
        // From here on the loading thread can no longer reach the list.
        std::lock_guard lock(m_link->mutex);
        m_link->list = nullptr;
    }
    m_loading.reset();
    RowLock lock(*this);
    // The fallback rows may be shown: they leave the shown rows before they go.
    std::erase_if(MutableVisibleItems(), [this](IListItem* row) { return IsFallbackRow(row); });
    m_phoneCache.clear();
    m_byPhoneKey.clear();
    m_phoneKeysOf.clear();
    m_byOid.clear();
}

// --- Layout and painting --------------------------------------------------------

void ContactSmartListControl::Layout(const Rect& reference)
{
    SmartListControl::Layout(reference);
    std::lock_guard lock(m_boundsMutex);
    m_sharedBounds = Bounds();
}

Rect ContactSmartListControl::SharedBounds() const
{
    std::lock_guard lock(m_boundsMutex);
    return m_sharedBounds;
}

int ContactSmartListControl::Paint(PaintContext& context, const Rect& clip)
{
    const int painted = SmartListControl::Paint(context, clip);
    // Start-up is measured to the first paint that shows contacts.
    if (!m_tracedRows && IsTraceEnabled()) {
        const int shown = ShownContactCount();
        if (shown > 0) {
            m_tracedRows = true;
            TraceLine("rows", FormatText(u"%i", { shown }));
        }
    }
    return painted;
}

void ContactSmartListControl::ResetSettingCache()
{
    SmartListControl::ResetSettingCache();
    // The formats are settings too.
    m_loader.reset();
    // The fallback rows are the list's own, shown or not, and never among its rows.
    RowLock lock(*this);
    const Rect area = GetItemRect();
    for (ControlItem* row : { m_callRow.get(), m_smsRow.get(), m_addContactRow.get() }) {
        row->ResetSettingCache();
        row->Attach(this, area);
    }
    MarkContentHeightStale();
}

// --- Rows and their indexes --------------------------------------------------------

void ContactSmartListControl::AddItem(IListItem* row)
{
    if (row)
        AddItems({ row });
}

void ContactSmartListControl::InsertItem(int, IListItem* row)
{
    AddItem(row);
}

void ContactSmartListControl::AddItems(const std::vector<IListItem*>& rows)
{
    RowLock lock(*this);
    const Rect area = GetItemRect();
    ISmartListFilter* filter = GetFilter();
    std::vector<IListItem*> taken;
    std::vector<bool> shown;
    taken.reserve(rows.size());
    shown.reserve(rows.size());
    for (IListItem* row : rows) {
        if (!row)
            continue;
        if (row->Kind() == RowKind::Plain) {
            LogMessage(u"The contact list takes contact rows and separators only.");
            row->Dispose();
            continue;
        }
        row->AddReference();
        row->Attach(this, area);
        taken.push_back(row);
        shown.push_back(!filter || filter->Accepts(row));
    }
    for (IListItem* row : taken) {
        Index(row);
        FilePhones(row);
        ForgetNumbersTiedTo(row);
    }
    PlaceRows(std::move(taken), shown);
}

void ContactSmartListControl::PlaceRows(std::vector<IListItem*> rows, const std::vector<bool>& shown)
{
    if (rows.empty())
        return;
    auto less = [this](IListItem* a, IListItem* b) { return RowLess(a, b); };
    std::vector<IListItem*>& all = MutableAllItems();
    const bool wasPure = m_pureRowsVersion == m_rowsVersion;
    // Without fallback rows, as many shown rows as rows held are all of them, in order.
    const bool showedAll = VisibleItems().size() == all.size() && ShowsRowsInOrder();
    std::vector<IListItem*> joining;
    int64_t height = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (shown[i]) {
            joining.push_back(rows[i]);
            height += rows[i]->Height();
        }
    }
    const bool allJoin = joining.size() == rows.size();
    MergeSorted(all, std::move(rows), less);
    ++m_rowsVersion;
    const bool wasEmpty = VisibleItems().empty();
    IListItem* highlighted = HighlightedRow();
    std::vector<IListItem*>& visible = GrowingVisibleItems(height);
    if (!ShowsRowsInOrder()) {
        // The SMS view: in name order first, then its own, as OnItemsChanged orders it.
        visible.insert(visible.end(), joining.begin(), joining.end());
        SortRows(visible);
        if (ISmartListFilter* filter = GetFilter())
            filter->OnFiltered(this, visible);
    } else if (showedAll && allJoin) {
        visible = all;
    } else {
        MergeSorted(visible, std::move(joining), less);
    }
    FollowHighlight(highlighted);
    if (wasEmpty && !visible.empty())
        SetScrollOffset(0);
    // The rows the view shows, chosen by the same filter as before, stay every contact's.
    if (wasPure && dynamic_cast<AllContactsFilterItem*>(GetFilter()))
        m_pureRowsVersion = m_rowsVersion;
}

void ContactSmartListControl::TakeOutRows(std::vector<IListItem*>& rows, const std::vector<IListItem*>& leaving, std::vector<bool>* wasThere)
{
    auto less = [this](IListItem* a, IListItem* b) { return RowLess(a, b); };
    std::vector<size_t> places;
    places.reserve(leaving.size());
    for (size_t i = 0; i < leaving.size(); ++i) {
        IListItem* row = leaving[i];
        // Found by its key among its equals; a row out of its place is looked for everywhere.
        size_t place = SortedPlaceOf(rows, 0, rows.size(), row, less);
        while (place > 0 && rows[place - 1] != row && !less(rows[place - 1], row))
            --place;
        if (place == 0 || rows[place - 1] != row) {
            auto found = std::find(rows.begin(), rows.end(), row);
            place = found == rows.end() ? 0 : static_cast<size_t>(found - rows.begin()) + 1;
        }
        if (wasThere)
            (*wasThere)[i] = place > 0;
        if (place > 0)
            places.push_back(place - 1);
    }
    if (places.empty())
        return;
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    // One pass: the rows between two leaving ones move down in a block.
    size_t to = places.front();
    for (size_t i = 0; i < places.size(); ++i) {
        const size_t begin = places[i] + 1;
        const size_t end = i + 1 < places.size() ? places[i + 1] : rows.size();
        std::copy(rows.begin() + static_cast<std::ptrdiff_t>(begin), rows.begin() + static_cast<std::ptrdiff_t>(end),
            rows.begin() + static_cast<std::ptrdiff_t>(to));
        to += end - begin;
    }
    rows.resize(to);
}

size_t ContactSmartListControl::RefreshRows(const std::vector<std::pair<ContactListItem*, ContactListItem*>>& refreshed)
{
    RowLock lock(*this);
    std::vector<IListItem*> moving;
    std::vector<ContactListItem*> loadedFor;
    size_t changed = 0;
    for (const auto& [row, loaded] : refreshed) {
        if (row->HasLoadedFields(*loaded)) {
            row->confirmed = loaded->confirmed;
            continue;
        }
        ++changed;
        // The order reads the sort key, its collation bytes and the id.
        if (row->Text() == loaded->Text() && row->SortBytes() == loaded->SortBytes() && row->oid == loaded->oid) {
            const bool filed = UnfilePhones(row);
            row->TakeLoadedFields(*loaded);
            if (filed)
                FilePhones(row);
            continue;
        }
        moving.push_back(row);
        loadedFor.push_back(loaded);
    }
    // The file of numbers follows each row as it takes its fields.
    if (changed > 0)
        m_phoneCache.clear();
    if (moving.empty())
        return changed;
    // Out of both vectors while their keys are the ones they are placed by, then back in at their new places.
    IListItem* highlighted = HighlightedRow();
    std::vector<bool> shown(moving.size(), false);
    std::vector<bool> listed(moving.size(), false);
    TakeOutRows(MutableAllItems(), moving, &listed);
    int64_t shownHeight = 0;
    {
        std::vector<IListItem*>& visible = GrowingVisibleItems(0);
        if (ShowsRowsInOrder()) {
            TakeOutRows(visible, moving, &shown);
        } else {
            for (size_t i = 0; i < moving.size(); ++i) {
                auto found = std::find(visible.begin(), visible.end(), moving[i]);
                shown[i] = found != visible.end();
                if (shown[i])
                    visible.erase(found);
            }
        }
    }
    std::vector<IListItem*> placed;
    std::vector<bool> placedShown;
    for (size_t i = 0; i < moving.size(); ++i) {
        if (shown[i])
            shownHeight -= moving[i]->Height();
        const bool filed = UnfilePhones(moving[i]);
        static_cast<ContactListItem*>(moving[i])->TakeLoadedFields(*loadedFor[i]);
        if (filed)
            FilePhones(moving[i]);
        // A row that left the list meanwhile (its contact deleted) stays out.
        if (listed[i]) {
            placed.push_back(moving[i]);
            placedShown.push_back(shown[i]);
        }
    }
    GrowingVisibleItems(shownHeight);
    PlaceRows(std::move(placed), placedShown);
    FollowHighlight(highlighted);
    return changed;
}

void ContactSmartListControl::Index(IListItem* row)
{
    if (!m_byOidBuilt)
        return;
    if (IsContactRowKind(row->Kind()))
        m_byOid.emplace(static_cast<ContactListItem*>(row)->oid, static_cast<ContactListItem*>(row));
}

void ContactSmartListControl::BuildOidIndex()
{
    m_byOid.clear();
    m_byOid.reserve(AllItems().size());
    m_byOidBuilt = true;
    for (IListItem* row : AllItems())
        Index(row);
}

void ContactSmartListControl::OnItemRemoved(IListItem* row)
{
    ++m_rowsVersion;
    if (AllItems().empty()) {
        // The last row left, or the list is emptied whole (then told of each
        // row in turn): the index starts afresh, once.
        if (m_byOidBuilt) {
            m_byOid.clear();
            m_byOidBuilt = false;
        }
        if (m_phoneIndexBuilt) {
            m_byPhoneKey.clear();
            m_phoneKeysOf.clear();
            m_phoneIndexBuilt = false;
        }
        m_phoneCache.clear();
        return;
    }
    UnfilePhones(row);
    if (auto* contact = dynamic_cast<ContactListItem*>(row); contact && m_byOidBuilt) {
        auto [first, last] = m_byOid.equal_range(contact->oid);
        auto filed = std::find_if(first, last, [contact](const auto& entry) { return entry.second == contact; });
        if (filed != last) {
            m_byOid.erase(filed);
        } else {
            // Filed under an id the row no longer has.
            std::erase_if(m_byOid, [contact](const auto& entry) { return entry.second == contact; });
        }
    }
    std::erase_if(m_phoneCache, [row](const auto& entry) { return entry.second.row == row; });
}

void ContactSmartListControl::ForgetNumbersTiedTo(IListItem* row)
{
    if (m_phoneCache.empty())
        return;
    auto* contact = dynamic_cast<ContactListItem*>(row);
    if (!contact)
        return;
    std::erase_if(m_phoneCache, [contact](const auto& entry) { return contact->TiePhoneNumber(entry.second.query) != PhoneTie::None; });
}

void ContactSmartListControl::FilePhones(IListItem* item)
{
    if (!m_phoneIndexBuilt)
        return;
    auto* row = dynamic_cast<ContactListItem*>(item);
    if (!row)
        return;
    // A row without numbers is on record too: it may take some later.
    std::vector<uint64_t> hashes;
    hashes.reserve(row->phones.size());
    for (const PhoneEntry& entry : row->phones) {
        const uint64_t hash = HashNumberMatchKey(entry.number);
        if (std::find(hashes.begin(), hashes.end(), hash) != hashes.end())
            continue;
        hashes.push_back(hash);
        m_byPhoneKey.emplace(hash, row);
    }
    m_phoneKeysOf[row] = std::move(hashes);
}

bool ContactSmartListControl::UnfilePhones(IListItem* item)
{
    if (!m_phoneIndexBuilt)
        return false;
    auto* row = dynamic_cast<ContactListItem*>(item);
    if (!row)
        return false;
    auto filed = m_phoneKeysOf.find(row);
    if (filed == m_phoneKeysOf.end())
        return false;
    for (uint64_t hash : filed->second) {
        auto [first, last] = m_byPhoneKey.equal_range(hash);
        for (auto at = first; at != last; ++at) {
            if (at->second == row) {
                m_byPhoneKey.erase(at);
                break;
            }
        }
    }
    m_phoneKeysOf.erase(filed);
    return true;
}

void ContactSmartListControl::BuildPhoneIndex()
{
    m_byPhoneKey.clear();
    m_phoneKeysOf.clear();
    m_byPhoneKey.reserve(AllItems().size() * 2);
    m_phoneKeysOf.reserve(AllItems().size());
    m_phoneIndexBuilt = true;
    for (IListItem* row : AllItems())
        FilePhones(row);
}

void ContactSmartListControl::PhoneCandidates(const PhoneQuery& query, std::vector<ContactListItem*>& candidates) const
{
    // Keys tie when equal, or when a key of 6 or 7 characters lies inside a longer query key.
    const std::u16string_view key = query.Key();
    auto collect = [&](std::u16string_view part) {
        auto [first, last] = m_byPhoneKey.equal_range(HashPhoneMatchKey(part));
        for (auto at = first; at != last; ++at)
            if (std::find(candidates.begin(), candidates.end(), at->second) == candidates.end())
                candidates.push_back(at->second);
    };
    collect(key);
    for (size_t length = 6; length < key.size(); ++length)
        for (size_t at = 0; at + length <= key.size(); ++at)
            collect(key.substr(at, length));
}

size_t ContactSmartListControl::PlaceOf(IListItem* row) const
{
    const auto& all = AllItems();
    auto less = [this](IListItem* a, IListItem* b) { return RowLess(a, b); };
    // Found by its key among its equals; a row out of its place is looked for everywhere.
    size_t place = SortedPlaceOf(all, 0, all.size(), row, less);
    while (place > 0 && all[place - 1] != row && !less(all[place - 1], row))
        --place;
    if (place > 0 && all[place - 1] == row)
        return place - 1;
    return static_cast<size_t>(std::find(all.begin(), all.end(), row) - all.begin());
}

ContactListItem* ContactSmartListControl::FindByOid(ContactOid oid)
{
    RowLock lock(*this);
    if (!m_byOidBuilt)
        BuildOidIndex();
    auto [first, last] = m_byOid.equal_range(oid);
    ContactListItem* found = nullptr;
    size_t foundIndex = std::numeric_limits<size_t>::max();
    for (auto at = first; at != last; ++at) {
        ContactListItem* row = at->second;
        if (row->oid != oid)
            continue;
        if (std::next(first) == last)
            return row;
        // Several rows of one contact: the first in list order.
        const auto& all = AllItems();
        const size_t index = static_cast<size_t>(std::find(all.begin(), all.end(), row) - all.begin());
        if (index < foundIndex) {
            foundIndex = index;
            found = row;
        }
    }
    return found;
}

ContactListItem* ContactSmartListControl::FindByPhoneNumber(std::u16string_view number, const IListItem* excluded)
{
    RowLock lock(*this);
    const PhoneQuery query(number);
    // Only a query key of 4 to 7 characters ties to keys it lies inside, which no file finds.
    const size_t keyLength = query.Key().size();
    if (keyLength < 4 || keyLength > 7) {
        if (!m_phoneIndexBuilt)
            BuildPhoneIndex();
        std::vector<ContactListItem*> candidates;
        PhoneCandidates(query, candidates);
        ContactListItem* found = nullptr;
        PhoneTie foundTie = PhoneTie::None;
        size_t foundPlace = 0;
        for (ContactListItem* row : candidates) {
            if (row == excluded)
                continue;
            const PhoneTie tie = row->TiePhoneNumber(query);
            if (tie == PhoneTie::None || tie < foundTie)
                continue;
            // Of rows that tie alike, the first in list order.
            const size_t place = candidates.size() > 1 ? PlaceOf(row) : 0;
            if (tie > foundTie || place < foundPlace) {
                found = row;
                foundTie = tie;
                foundPlace = place;
            }
        }
        return found;
    }
    if (auto cached = m_phoneCache.find(query.Normal()); cached != m_phoneCache.end())
        return cached->second.row == excluded ? nullptr : cached->second.row;
    ContactListItem* matched = nullptr;
    for (IListItem* item : AllItems()) {
        if (item == excluded)
            continue;
        auto* row = dynamic_cast<ContactListItem*>(item);
        if (!row)
            continue;
        const PhoneTie tie = row->TiePhoneNumber(query);
        if (tie == PhoneTie::Exact) {
            matched = row;
            break;
        }
        if (tie == PhoneTie::Matched && !matched)
            matched = row;
    }
    // A search that passed a row over may have missed the number's own row.
    if (matched && !excluded)
        m_phoneCache.emplace(query.Normal(), PhoneOwner { query, matched });
    return matched;
}

void ContactSmartListControl::PhoneNumbersChanged()
{
    RowLock lock(*this);
    if (!m_phoneCache.empty())
        m_phoneCache.clear();
    if (m_phoneIndexBuilt)
        BuildPhoneIndex();
}

int ContactSmartListControl::ShownContactCount() const
{
    RowLock lock(*this);
    return static_cast<int>(std::count_if(VisibleItems().begin(), VisibleItems().end(), IsContactRow));
}

int ContactSmartListControl::ContactCount() const
{
    RowLock lock(*this);
    return static_cast<int>(std::count_if(AllItems().begin(), AllItems().end(), IsContactRow));
}

bool ContactSmartListControl::IsFallbackRow(const IListItem* row) const
{
    return row && (row == m_callRow.get() || row == m_smsRow.get() || row == m_addContactRow.get());
}

int ContactSmartListControl::FallbackRank(const IListItem* row) const
{
    if (row == m_addContactRow.get())
        return 0;
    return row == m_callRow.get() ? 1 : 2;
}

// --- Order ------------------------------------------------------------------------

bool ContactSmartListControl::RowLess(IListItem* a, IListItem* b) const
{
    // Every row but the fallback rows is a BaseItem (AddItem takes no other),
    // so the kind tells them apart; they come after every contact, in the
    // order they are shown.
    const bool aFallback = a->Kind() == RowKind::Plain;
    const bool bFallback = b->Kind() == RowKind::Plain;
    if (aFallback || bFallback)
        return aFallback && bFallback ? FallbackRank(a) < FallbackRank(b) : bFallback;
    return ContactItemLess(*static_cast<BaseItem*>(a), *static_cast<BaseItem*>(b));
}

bool ContactSmartListControl::ShowsRowsInOrder() const
{
    return !dynamic_cast<SmsFilterItem*>(GetFilter());
}

void ContactSmartListControl::SortRows(std::vector<IListItem*>& rows)
{
    auto less = [this](IListItem* a, IListItem* b) { return RowLess(a, b); };
    // Only the part out of order is sorted, then merged.
    auto unsorted = std::is_sorted_until(rows.begin(), rows.end(), less);
    if (unsorted == rows.end())
        return;
    std::stable_sort(unsorted, rows.end(), less);
    std::inplace_merge(rows.begin(), unsorted, rows.end(), less);
}

void ContactSmartListControl::OnItemsChanged()
{
    RowLock lock(*this);
    IListItem* highlighted = HighlightedRow();
    // Rows join and move at their places; the list's own filter changes find
    // them in order. Anyone else calls after changing rows in place.
    const bool inOrder = m_filterChangeDepth > 0;
    if (!inOrder) {
        ++m_rowsVersion;
        SortRows(MutableAllItems());
    }
    std::vector<IListItem*>& visible = MutableVisibleItems();
    // The shown rows are drawn from all rows (and the fallback rows): as many
    // without a fallback row are all of them, which need not be sorted twice.
    const bool showsAll = visible.size() == AllItems().size()
        && std::none_of(visible.begin(), visible.end(), [](IListItem* row) { return row->Kind() == RowKind::Plain; });
    if (showsAll)
        visible = AllItems();
    else if (!inOrder || !ShowsRowsInOrder())
        SortRows(visible);
    if (ISmartListFilter* filter = GetFilter())
        filter->OnFiltered(this, MutableVisibleItems());
    FollowHighlight(highlighted);
    MarkContentHeightStale();
}

bool ContactSmartListControl::ShowsPureTypedRows() const
{
    if (m_pureRowsVersion != m_rowsVersion)
        return false;
    if (TypedFilter())
        return m_pureKeyGeneration == ContactSearchKey::Generation();
    return dynamic_cast<AllContactsFilterItem*>(GetFilter()) != nullptr;
}

void ContactSmartListControl::ShownRowsArePure()
{
    m_pureRowsVersion = m_rowsVersion;
    m_pureKeyGeneration = ContactSearchKey::Generation();
}

// --- Filters ----------------------------------------------------------------------

void ContactSmartListControl::SetFilter(ISmartListFilter* filter)
{
    {
        RowLock lock(*this);
        ++m_filterChangeDepth;
        SmartListControl::SetFilter(filter);
        m_lastTypedChar = NoTypedChar;
        if (dynamic_cast<AllContactsFilterItem*>(filter))
            ShownRowsArePure();
        --m_filterChangeDepth;
    }
    FilterChanged();
}

void ContactSmartListControl::ClearFilter()
{
    {
        RowLock lock(*this);
        ++m_filterChangeDepth;
        SmartListControl::ClearFilter();
        SmartListControl::SetFilter(new AllContactsFilterItem);
        m_lastTypedChar = NoTypedChar;
        ShownRowsArePure();
        --m_filterChangeDepth;
    }
    FilterChanged();
}

void ContactSmartListControl::ReapplyFilter()
{
    RowLock lock(*this);
    ISmartListFilter* filter = GetFilter();
    if (!filter) {
        SmartListControl::SetFilter(new AllContactsFilterItem);
        filter = GetFilter();
    }
    // Counts, which the views read, changed in place.
    ++m_rowsVersion;
    IListItem* highlighted = HighlightedRow();
    std::vector<IListItem*>& visible = MutableVisibleItems();
    // A refresh is no new filtering: the add, call and SMS rows of the typed
    // text stay until the text changes, and the key a jump took still starts
    // the text of a key typed soon after.
    std::vector<IListItem*> fallback;
    std::copy_if(visible.begin(), visible.end(), std::back_inserter(fallback), [](IListItem* row) { return row->Kind() == RowKind::Plain; });
    visible.clear();
    const int64_t maxCount = filter->GetMaxCount();
    for (IListItem* row : AllItems()) {
        if (filter->Accepts(row))
            visible.push_back(row);
        if (static_cast<int64_t>(visible.size()) > maxCount)
            break;
    }
    ++m_filterChangeDepth;
    OnItemsChanged();
    --m_filterChangeDepth;
    if (!fallback.empty()) {
        std::vector<IListItem*>& shown = MutableVisibleItems();
        shown.insert(shown.end(), fallback.begin(), fallback.end());
    }
    FollowHighlight(highlighted);
    if (fallback.empty() && dynamic_cast<AllContactsFilterItem*>(filter))
        ShownRowsArePure();
    SetScrollOffset(std::min(ScrollOffset(), GetContentHeight() - ViewHeight()));
}

void ContactSmartListControl::FilterChanged()
{
    // Read under the lock: a counting thread's refilter counts itself in
    // while it holds the lock, and the change made here is no part of it.
    bool outermost = false;
    {
        RowLock lock(*this);
        outermost = m_filterChangeDepth == 0;
    }
    if (outermost)
        OnFilterChanged();
}

void ContactSmartListControl::OnFilterChanged() { }

LettersFilterItem* ContactSmartListControl::TypedFilter() const
{
    return dynamic_cast<LettersFilterItem*>(GetFilter());
}

std::unique_ptr<LettersFilterItem> ContactSmartListControl::TakeTypedFilter()
{
    std::unique_ptr<ISmartListFilter> taken = TakeFilter();
    return std::unique_ptr<LettersFilterItem>(static_cast<LettersFilterItem*>(taken.release()));
}

char16_t ContactSmartListControl::LastTypedChar() const
{
    RowLock lock(*this);
    return m_lastTypedChar;
}

// --- Store changes ----------------------------------------------------------------

std::shared_ptr<ContactStore> ContactSmartListControl::Store() const
{
    return m_storeSet ? m_store : GetPoomApplication();
}

void ContactSmartListControl::SetStore(std::shared_ptr<ContactStore> store)
{
    m_store = std::move(store);
    m_storeSet = true;
    m_loader.reset();
}

std::shared_ptr<const ContactLoader> ContactSmartListControl::Loader()
{
    if (!m_loader) {
        const ContactFormats formats = ContactFormats::FromList(*this, GetSettingsStore(), GetUserSettings());
        m_loader = std::make_shared<const ContactLoader>(Store(), formats);
    }
    return m_loader;
}

void ContactSmartListControl::AddOrUpdateContact(ContactOid oid)
{
    const std::shared_ptr<ContactStore> store = Store();
    if (!store)
        return;
    std::unique_ptr<ContactItem> item = store->GetItem(oid);
    if (!item)
        return;
    // Read outside the lock; the row takes the fields under it.
    auto fresh = std::make_unique<ContactListItem>(nullptr);
    fresh->LoadFromPoomItem(*item, *Loader());
    item.reset();

    ListItemRef keep;
    int oldHeight = 0;
    {
        RowLock lock(*this);
        ContactListItem* row = FindByOid(oid);
        if (row) {
            oldHeight = row->Height();
            RefreshRows({ { row, fresh.get() } });
        } else {
            row = fresh.release();
            AddItem(row);
            oldHeight = row->Height();
        }
        row->SetHeight(0);
        keep = ListItemRef(row);
        MergeSharedNumbers(*row);
        MarkContentHeightStale();
    }
    auto* row = static_cast<ContactListItem*>(keep.Get());
    row->LoadPicture(store.get(), ContactListItem::PictureSizeFor(*this));
    OnItemsChanged();
    // Grows from nothing when in view; a row out of view takes its height at once.
    RunAnimation(OwnerWindow(), std::make_unique<ItemHeightAnimation>(*row, *this, oldHeight));
    {
        RowLock lock(*this);
        row->SetHeight(GetInt(ListSlotKeyOf(ListIntSlot::ItemHeight), -1));
        // The rows are filtered again under the same filter; the caption and
        // the key a jump took stay.
        SmartListControl::SetFilter(GetFilter());
    }
    Invalidate(Bounds());
}

void ContactSmartListControl::MergeSharedNumbers(ContactListItem& row)
{
    const std::vector<PhoneEntry> numbers = row.phones;
    for (const PhoneEntry& entry : numbers) {
        ContactListItem* other = FindByPhoneNumber(entry.number, &row);
        // Only a sender's row folds in: two contacts may well share a number.
        auto* sender = dynamic_cast<SmsContactListItem*>(other);
        if (!sender || other == &row)
            continue;
        row.SetUnreadCount(SaturatedSum(row.UnreadCount(), sender->UnreadCount()));
        row.SetSmsCount(SaturatedSum(row.SmsCount(), sender->SmsCount()));
        row.callCount = SaturatedSum(row.callCount, sender->callCount);
        row.newCallCount = SaturatedSum(row.newCallCount, sender->newCallCount);
        if (sender->LastEventTime() > row.LastEventTime()) {
            row.SetLastEventTime(sender->LastEventTime());
            row.lastEventKind = sender->lastEventKind;
            if (!sender->lastSmsText.empty())
                row.lastSmsText = sender->lastSmsText;
        } else if (row.lastSmsText.empty()) {
            row.lastSmsText = sender->lastSmsText;
        }
        if (RemoveItem(sender))
            sender->Dispose();
    }
}

void ContactSmartListControl::RemoveContact(ContactOid oid)
{
    ListItemRef keep;
    {
        RowLock lock(*this);
        keep = ListItemRef(FindByOid(oid));
    }
    if (keep) {
        RunAnimation(OwnerWindow(), std::make_unique<ItemHeightAnimation>(*keep.Get(), *this, 0));
        RowLock lock(*this);
        // The same row leaves both the shown and all rows; screens keep their references.
        if (RemoveItem(keep.Get()))
            keep->Dispose();
    }
    MarkContentHeightStale();
    OnItemsChanged();
    Invalidate(Bounds());
}

// --- Fallback rows, clicks and long presses ----------------------------------------------

void ContactSmartListControl::ShowFallbackRows(std::u16string_view text)
{
    if (m_picker)
        return;
    RowLock lock(*this);
    const std::pair<ControlItem*, FallbackRowAction*> rows[] = { { m_addContactRow.get(), m_addContactRowAction },
        { m_callRow.get(), m_callRowAction }, { m_smsRow.get(), m_smsRowAction } };
    std::vector<IListItem*>& visible = MutableVisibleItems();
    for (const auto& [row, action] : rows) {
        action->SetNumber(text);
        if (auto* button = dynamic_cast<Button*>(row->Control()))
            button->SetValue(text);
        row->Attach(this, GetItemRect());
        if (std::find(visible.begin(), visible.end(), row) == visible.end())
            visible.push_back(row);
    }
}

void ContactSmartListControl::OnItemLongPress(IListItem* item, int, int)
{
    auto* row = dynamic_cast<ContactListItem*>(item);
    if (!row || m_picker)
        return;
    PhoneEntry preferred;
    ListItemRef keep;
    {
        RowLock lock(*this);
        if (row->phones.empty())
            return;
        preferred = row->phones.back();
        keep = ListItemRef(row);
    }
    HookEditCallNumber(OwnerWindow(), *row, preferred);
}

// --- Loading -----------------------------------------------------------------------

void ContactSmartListControl::StartLoading()
{
    StartLoadingFrom(ContactCacheFileName);
}

bool ContactSmartListControl::StartLoadingFrom(std::u16string_view cacheFile)
{
    if (m_loading && m_loading->IsRunning())
        return false;
    m_loading.reset();
    LoadContactsParams params;
    params.link = m_link;
    params.store = Store();
    params.loader = Loader();
    params.window = OwnerWindow();
    params.indexLetters = GetSettingsStore().GetText({}, u"searchindex", u"*", u"indexletter");
    params.showSeparators = GetUserSettings().GetBool(u"show_separator_in_list", true);
    params.pictureSize = ContactListItem::PictureSizeFor(*this);
    params.cacheFile = cacheFile;
    params.recountSmsAndCalls = GetContactListHooks().recountSmsAndCalls;
    params.loaded = m_loadedListener;
    // The rows read these while they join the list; read once here, the thread finds them cached.
    GetListInt(*this, ListIntSlot::ItemHeight);
    GetListInt(*this, ListIntSlot::SeparatorItemHeight);
    {
        std::lock_guard lock(m_boundsMutex);
        m_sharedBounds = Bounds();
    }
    m_loading = std::make_unique<ContactLoadingThread>(std::move(params));
    return true;
}

bool ContactSmartListControl::StopLoading(uint32_t milliseconds)
{
    if (!m_loading)
        return true;
    m_loading->RequestStop();
    return m_loading->Wait(milliseconds);
}

bool ContactSmartListControl::WaitForLoading(uint32_t milliseconds)
{
    return !m_loading || m_loading->Wait(milliseconds);
}

bool ContactSmartListControl::IsLoading() const
{
    return m_loading && m_loading->IsRunning();
}

void ContactSmartListControl::SetLoadedListener(std::function<void(int)> listener)
{
    m_loadedListener = std::move(listener);
}

// --- The counting's times ------------------------------------------------------------

uint64_t ContactSmartListControl::LastCallTime() const
{
    RowLock lock(*this);
    return m_lastCallTime;
}

void ContactSmartListControl::SetLastCallTime(uint64_t time)
{
    RowLock lock(*this);
    m_lastCallTime = time;
}

uint64_t ContactSmartListControl::LastSmsTime() const
{
    RowLock lock(*this);
    return m_lastSmsTime;
}

void ContactSmartListControl::SetLastSmsTime(uint64_t time)
{
    RowLock lock(*this);
    m_lastSmsTime = time;
}

// --- The item action ---------------------------------------------------------------

ContactItemClickAction::ContactItemClickAction(ContactSmartListControl& list)
    : m_list(list)
{
}

void ContactItemClickAction::Execute(IListItem* item, int, int)
{
    const WindowHandle window = m_list.OwnerWindow();
    // The highlighted row is on screen before the next page opens.
    UpdateWindow(window);
    auto* row = dynamic_cast<ContactListItem*>(item);
    if (!row)
        return;
    const ListItemRef keep(row);
    if (dynamic_cast<NewContactListItem*>(row)) {
        HookAddContact(window, {});
        return;
    }
    const bool smsView = dynamic_cast<SmsFilterItem*>(m_list.GetFilter()) != nullptr;
    if (dynamic_cast<SmsContactListItem*>(row) || smsView) {
        PhoneEntry number;
        {
            SmartListControl::RowLock lock(m_list);
            number = row->GetSmsNumber();
        }
        HookOpenConversation(window, row, number);
        return;
    }
    HookOpenContact(window, row);
}

}
