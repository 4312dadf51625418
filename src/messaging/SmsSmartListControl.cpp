/*
 * Keeps a conversation's rows in ascending time order and measures them only when something calls
 * for it. An addition indexes the message's entry id, flags the list for measuring and notes how
 * far the order was disturbed; OnItemsChanged or OnItemsAddedAtTop then restores the order with as
 * little sorting as that note allows. Paint and GetContentHeight measure flagged rows before they
 * use any height. History loaders call in from their own threads, so these paths take the row
 * lock. Look serves style settings from a cache that ResetSettingCache empties.
 */
#include "messaging/SmsSmartListControl.h"

#include "platform/window/WindowSystem.h"
#include "toolkit/Panel.h"

#include <algorithm>

namespace nimbrel {

namespace {

// Strict, as the standard algorithms require: of two rows with equal times neither is older, so a
// stable sort leaves them as they stand.
bool Older(const IListItem* a, const IListItem* b)
{
    return a->OrderTime() < b->OrderTime();
}

// Moves the first row to its place among the rows after it, which are in
// order: before the first that is not older, where a stable sort puts it.
void PlaceFirst(std::vector<IListItem*>& rows)
{
    if (rows.size() < 2)
        return;
    // With times 30, 10, 20, 40 the search among the last three lands on 40, and the rotation
    // gives 10, 20, 30, 40.
    auto place = std::lower_bound(rows.begin() + 1, rows.end(), rows.front(), Older);
    std::rotate(rows.begin(), rows.begin() + 1, place);
}

// The first rows, the last added first, merged into the rows after them,
// which are in order: as a stable sort of all of them orders them.
void MergeFront(std::vector<IListItem*>& rows, size_t count)
{
    // The clamp keeps the range inside the vector. Two new rows 30, 10 before 20, 40 are sorted to
    // 10, 30 and then merged to 10, 20, 30, 40; on equal times the new rows stay first.
    count = std::min(count, rows.size());
    std::stable_sort(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(count), Older);
    std::inplace_merge(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(count), rows.end(), Older);
}

// Null means not read yet, so a null result is asked for again on the next call. Two threads may
// both read and store; neither waits for the other.
template<typename T, typename Read>
T CachedValue(std::atomic<T>& slot, Read read)
{
    T value = slot.load(std::memory_order_acquire);
    if (!value) {
        value = read();
        // The release pairs with the acquire above: a thread that sees the pointer also sees what
        // was written to its target before the store.
        slot.store(value, std::memory_order_release);
    }
    return value;
}

}

SmsSmartListControl::SmsSmartListControl(Panel* ownerPanel, WindowHandle ownerWindow, std::u16string_view name)
    : SmartListControl(ownerWindow, u"smslist", name)
    , m_ownerPanel(ownerPanel)
{
    SetBottomAnchored(true);
}

SmsSmartListControl::~SmsSmartListControl() = default;

void SmsSmartListControl::Layout(const Rect& reference)
{
    RowLock lock(*this);
    SmartListControl::Layout(reference);
    // The end of the content at the view's bottom, the spring-back stopped
    // and the scroll listener told: a layout always shows the newest rows.
    SetScrollOffset(ScrollToEndOffset);
}

Rect SmsSmartListControl::RowArea(bool besideScrollBar)
{
    Rect area = Bounds();
    // Clamped, so a track lying outside the bounds cannot give an area of negative width.
    if (besideScrollBar)
        area.right = std::clamp(ScrollBarTrack().left, area.left, area.right);
    return area;
}

bool SmsSmartListControl::MeasureAt(const Rect& area)
{
    bool changed = false;
    for (IListItem* row : VisibleItems()) {
        auto* bubble = dynamic_cast<SMSMessage*>(row);
        const int height = row->Height();
        // A height of -1 marks a row not measured yet; a bubble is also redone when its width
        // differs. Attach stands left of the || so that it runs for each such row; swapped, the
        // first change would skip the rest.
        if (height == -1 || (bubble && bubble->MeasuredWidth() != area.Width()))
            changed = row->Attach(this, area) != height || changed;
    }
    if (changed)
        MarkContentHeightStale();
    return changed;
}

// The callers hold the row lock. The content height is asked of the base class by name, because
// this class's own version calls back into this method.
void SmsSmartListControl::MeasurePending()
{
    // Only new rows, a bubble marked for it or another width call for the
    // walk, so most paints skip it.
    Rect area = RowArea(m_measuredBesideScrollBar);
    // The exchange stands first, so the flag is cleared even when the width alone calls for the
    // walk. Clearing it before measuring lets a mark set meanwhile survive until the next pass.
    if (m_measurePending.exchange(false) || area.Width() != m_measuredWidth) {
        MeasureAt(area);
        m_measuredWidth = area.Width();
    }
    // Rows measured narrower are never shorter, so one change of width settles it.
    const bool overflows = SmartListControl::GetContentHeight() > ViewHeight();
    // Rows measured at the full width of 240 that come to 500 in a view of 300 are measured again
    // in the narrower area beside the scroll bar.
    if (overflows != m_measuredBesideScrollBar) {
        m_measuredBesideScrollBar = overflows;
        area = RowArea(overflows);
        MeasureAt(area);
        m_measuredWidth = area.Width();
    }
}

int SmsSmartListControl::Paint(PaintContext& context, const Rect& clip)
{
    RowLock lock(*this);
    MeasurePending();
    return SmartListControl::Paint(context, clip);
}

void SmsSmartListControl::ResetSettingCache()
{
    RowLock lock(*this);
    for (CachedLook& look : m_looks) {
        look.box = nullptr;
        look.textBox = nullptr;
        look.background = nullptr;
        look.font = nullptr;
        look.infoFont = nullptr;
        // Unread is -1 here, since 0 is a real answer.
        look.compress = -1;
    }
    SmartListControl::ResetSettingCache();
}

// Bubbles are only marked and wait for the next MeasurePending, while other rows are attached at
// once. Rows hidden by a filter are included.
void SmsSmartListControl::MeasureRowsAfresh()
{
    m_measurePending = true;
    for (IListItem* row : AllItems()) {
        if (auto* bubble = dynamic_cast<SMSMessage*>(row))
            bubble->MarkForMeasure();
        else
            row->Attach(this, RowArea(m_measuredBesideScrollBar));
    }
    MarkContentHeightStale();
}

// RefreshProgressNotification::Report calls this from the loader's thread, so measuring is not
// confined to painting.
int SmsSmartListControl::GetContentHeight()
{
    RowLock lock(*this);
    MeasurePending();
    return SmartListControl::GetContentHeight();
}

void SmsSmartListControl::AddItem(IListItem* row)
{
    if (!row)
        return;
    RowLock lock(*this);
    const size_t held = AllItems().size();
    // Worked out before the base adds the row, while back() is still the previous last. Equal
    // times are in order: after 10, 20 another 20 keeps the flag, but 15 clears it.
    const bool inOrder = AllItems().empty() || !Older(row, AllItems().back());
    SmartListControl::AddItem(row);
    // An unchanged count means the row was not added; indexing it would make HoldsMessage answer
    // for a row that is not there.
    if (AllItems().size() == held)
        return;
    IndexEntry(row, 1);
    m_measurePending = true;
    if (!inOrder)
        m_ordered = false;
}

void SmsSmartListControl::InsertItem(int index, IListItem* row)
{
    if (!row)
        return;
    RowLock lock(*this);
    const size_t held = AllItems().size();
    SmartListControl::InsertItem(index, row);
    if (AllItems().size() == held)
        return;
    IndexEntry(row, 1);
    m_measurePending = true;
    // A single row put before an ordered list can be placed by one search. A second one before the
    // order is restored, or an insertion elsewhere, calls for a full sort.
    if (index <= 0 && m_ordered && !m_unplaced)
        m_unplaced = row;
    else
        m_ordered = false;
}

void SmsSmartListControl::AddItemAtTop(IListItem* row)
{
    if (!row)
        return;
    RowLock lock(*this);
    if (row->Height() == -1)
        row->Attach(this, RowArea(m_measuredBesideScrollBar));
    SmartListControl::AddItemAtTop(row);
}

// MeasureAt walks only the visible rows, so a change of filter can bring in rows with no height
// yet, or with one for an old width.
void SmsSmartListControl::SetFilter(ISmartListFilter* filter)
{
    RowLock lock(*this);
    SmartListControl::SetFilter(filter);
    m_measurePending = true;
}

void SmsSmartListControl::ClearFilter()
{
    RowLock lock(*this);
    SmartListControl::ClearFilter();
    m_measurePending = true;
}

void SmsSmartListControl::OnItemRemoved(IListItem* row)
{
    IndexEntry(row, -1);
    // Forgetting the row keeps a pointer to a removed one from being compared later. The rows
    // after it were in order already, so m_ordered can stand.
    if (row == m_unplaced)
        m_unplaced = nullptr;
    SmartListControl::OnItemRemoved(row);
}

void SmsSmartListControl::OnItemsAddedAtTop(size_t held, size_t shown)
{
    RowLock lock(*this);
    std::vector<IListItem*>& all = MutableAllItems();
    // Has to come before the sorting: only now are the added rows the first ones in the list.
    for (size_t i = 0; i < held && i < all.size(); ++i)
        IndexEntry(all[i], 1);
    m_measurePending = true;
    // The full list and the visible one have separate counts, because a filter may hide some of
    // the added rows.
    if (m_ordered && !m_unplaced) {
        MergeFront(all, held);
        MergeFront(ReorderedVisibleItems(), shown);
    } else {
        std::stable_sort(all.begin(), all.end(), Older);
        std::stable_sort(ReorderedVisibleItems().begin(), ReorderedVisibleItems().end(), Older);
    }
    m_ordered = true;
    m_unplaced = nullptr;
}

// Counts bubbles per entry id: two with the same id give 2, and removing one leaves 1, so the
// message is still held. A removal looks up the id the bubble has at that moment, which must be
// the one indexed on arrival.
void SmsSmartListControl::IndexEntry(IListItem* row, int delta)
{
    auto* bubble = dynamic_cast<SMSMessage*>(row);
    if (!bubble || bubble->Entry().entryId.empty())
        return;
    const std::vector<uint8_t>& id = bubble->Entry().entryId;
    // Built from the byte range, so zero bytes within an id are kept.
    std::string key(id.begin(), id.end());
    auto found = m_entryIds.find(key);
    if (found == m_entryIds.end()) {
        if (delta > 0)
            m_entryIds.emplace(std::move(key), delta);
    } else if ((found->second += delta) <= 0) {
        m_entryIds.erase(found);
    }
}

void SmsSmartListControl::OnItemLongPress(IListItem* row, int, int)
{
    auto* bubble = dynamic_cast<SMSMessage*>(row);
    if (!bubble)
        return;
    bubble->SetRead(!bubble->IsRead());
    ClearFilter();
    InvalidateRect(OwnerWindow(), nullptr);
}

void SmsSmartListControl::OnItemsChanged()
{
    RowLock lock(*this);
    std::vector<IListItem*>& all = MutableAllItems();
    // Rows loaded from the newest back arrive at the top one by one: each
    // moves into its place rather than the whole list being sorted again.
    if (m_ordered && m_unplaced && !all.empty() && all.front() == m_unplaced) {
        PlaceFirst(all);
        // A filter may hide the new row, and then the visible rows have nothing to move.
        if (!VisibleItems().empty() && VisibleItems().front() == m_unplaced)
            PlaceFirst(ReorderedVisibleItems());
    } else if (!m_ordered || m_unplaced) {
        std::stable_sort(all.begin(), all.end(), Older);
        std::stable_sort(ReorderedVisibleItems().begin(), ReorderedVisibleItems().end(), Older);
    }
    // True on each path: the row was placed, everything was sorted, or rows were only appended in
    // order and needed no move.
    m_ordered = true;
    m_unplaced = nullptr;
}

bool SmsSmartListControl::HoldsMessage(const MAPIRow& entry) const
{
    // IndexEntry skips empty ids, so an entry without one is never taken for a duplicate.
    if (entry.entryId.empty())
        return false;
    RowLock lock(*this);
    return m_entryIds.contains(std::string(entry.entryId.begin(), entry.entryId.end()));
}

// Takes no lock of its own; the atomic slots let several threads fill and read the cache together.
BubbleLook SmsSmartListControl::Look(BubbleStyle style) const
{
    const size_t index = std::min(static_cast<size_t>(style), m_looks.size() - 1);
    CachedLook& cached = m_looks[index];
    const std::u16string prefix = std::u16string(BubbleStyleName(style)) + u".";
    BubbleLook look;
    look.box = CachedValue(cached.box, [&] { return GetBox(prefix + u"box", -1); });
    look.textBox = CachedValue(cached.textBox, [&] { return GetBox(prefix + u"text.box", -1); });
    look.background = CachedValue(cached.background, [&] { return GetBackground(prefix + u"background", -1); });
    look.font = CachedValue(cached.font, [&] { return GetFont(prefix + u"font", -1); });
    look.infoFont = CachedValue(cached.infoFont, [&] { return GetFont(prefix + u"info.font", -1); });
    int compress = cached.compress.load(std::memory_order_acquire);
    if (compress < 0) {
        // Any setting but 1 is stored as 0, so a negative slot can only mean unread.
        compress = GetInt(prefix + u"compressbubble", -1) == 1 ? 1 : 0;
        cached.compress.store(compress, std::memory_order_release);
    }
    look.compress = compress == 1;
    return look;
}

}
