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
    auto* contact = dynamic_cast<ContactListItem*>(row);
    return contact && contact->oid != NoContactOid;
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
}

// --- Rows and their indexes --------------------------------------------------------

void ContactSmartListControl::AddItem(IListItem* row)
{
    if (!row)
        return;
    if (!dynamic_cast<BaseItem*>(row)) {
        LogMessage(u"The contact list takes contact rows and separators only.");
        row->Dispose();
        return;
    }
    RowLock lock(*this);
    SmartListControl::AddItem(row);
    Index(row);
    ForgetNumbersTiedTo(row);
}

void ContactSmartListControl::InsertItem(int index, IListItem* row)
{
    if (!row)
        return;
    if (!dynamic_cast<BaseItem*>(row)) {
        LogMessage(u"The contact list takes contact rows and separators only.");
        row->Dispose();
        return;
    }
    RowLock lock(*this);
    SmartListControl::InsertItem(index, row);
    Index(row);
    ForgetNumbersTiedTo(row);
}

void ContactSmartListControl::Index(IListItem* row)
{
    if (!m_byOidBuilt)
        return;
    if (auto* contact = dynamic_cast<ContactListItem*>(row))
        m_byOid.emplace(contact->oid, contact);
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
    if (AllItems().empty()) {
        // The last row left, or the list is emptied whole: the index starts afresh.
        m_byOid.clear();
        m_byOidBuilt = false;
        m_phoneCache.clear();
        return;
    }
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
    auto* contact = dynamic_cast<ContactListItem*>(row);
    if (!contact || m_phoneCache.empty())
        return;
    std::erase_if(m_phoneCache, [contact](const auto& entry) { return contact->TiePhoneNumber(entry.second.query) != PhoneTie::None; });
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
    const bool aFallback = IsFallbackRow(a);
    const bool bFallback = IsFallbackRow(b);
    // The fallback rows come after every contact, in the order they are shown.
    if (aFallback || bFallback)
        return aFallback && bFallback ? FallbackRank(a) < FallbackRank(b) : bFallback;
    // Every other row is a BaseItem: AddItem takes no other.
    return ContactItemLess(*static_cast<BaseItem*>(a), *static_cast<BaseItem*>(b));
}

void ContactSmartListControl::SortRows(std::vector<IListItem*>& rows)
{
    auto less = [this](IListItem* a, IListItem* b) { return RowLess(a, b); };
    // Rows mostly arrive in order or at the end: only the part out of order is sorted, then merged.
    auto unsorted = std::is_sorted_until(rows.begin(), rows.end(), less);
    if (unsorted == rows.end())
        return;
    std::sort(unsorted, rows.end(), less);
    std::inplace_merge(rows.begin(), unsorted, rows.end(), less);
}

void ContactSmartListControl::OnItemsChanged()
{
    RowLock lock(*this);
    SortRows(MutableAllItems());
    std::vector<IListItem*>& visible = MutableVisibleItems();
    // The shown rows are drawn from all rows (and the fallback rows): as many
    // without a fallback row are all of them, which need not be sorted twice.
    const bool showsAll = visible.size() == AllItems().size()
        && std::none_of(visible.begin(), visible.end(), [this](IListItem* row) { return IsFallbackRow(row); });
    if (showsAll)
        visible = AllItems();
    else
        SortRows(visible);
    if (ISmartListFilter* filter = GetFilter())
        filter->OnFiltered(this, MutableVisibleItems());
    MarkContentHeightStale();
}

// --- Filters ----------------------------------------------------------------------

void ContactSmartListControl::SetFilter(ISmartListFilter* filter)
{
    {
        RowLock lock(*this);
        ++m_filterChangeDepth;
        SmartListControl::SetFilter(filter);
        m_lastTypedChar = NoTypedChar;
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
    std::vector<IListItem*>& visible = MutableVisibleItems();
    visible.clear();
    const int64_t maxCount = filter->GetMaxCount();
    for (IListItem* row : AllItems()) {
        if (filter->Accepts(row))
            visible.push_back(row);
        if (static_cast<int64_t>(visible.size()) > maxCount)
            break;
    }
    OnItemsChanged();
    m_lastTypedChar = NoTypedChar;
    SetScrollOffset(std::min(ScrollOffset(), GetContentHeight() - ViewHeight()));
}

void ContactSmartListControl::FilterChanged()
{
    if (m_filterChangeDepth == 0)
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
            row->TakeLoadedFields(*fresh);
            PhoneNumbersChanged();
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
        // The rows are filtered again under the same filter; the caption stays.
        SmartListControl::SetFilter(GetFilter());
        m_lastTypedChar = NoTypedChar;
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
