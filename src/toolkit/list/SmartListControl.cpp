/*
 * Holds a list's rows, decides which are shown, and lays them out and paints them from top to
 * bottom. Row changes and queries run under a re-entrant spin lock, and a scroll notification
 * raised meanwhile is delivered when the outermost lock is given back. Changes to the shown rows
 * follow one pattern: remember the highlighted row, change the vector, find the highlight again,
 * then drop or correct the cached content height. That height decides the scroll bar, the area
 * rows are attached against and the shift of a bottom-anchored list. Paint maps content positions
 * to window positions through the scroll offset and remembers where its first drawn row was, so
 * the next paint can start there.
 */
#include "toolkit/list/SmartListControl.h"

#include "theme/Background.h"
#include "theme/Box.h"
#include "theme/Font.h"
#include "platform/text/TextFlags.h"
#include "toolkit/Action.h"
#include "toolkit/PaintContext.h"
#include "toolkit/Window.h"
#include "toolkit/list/ControlItem.h"
#include "toolkit/list/ListSlots.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

namespace nimbrel {

namespace {

// Tells an x86 processor that this is a spin loop; on other targets it does nothing and the loop
// simply reads the flag again.
void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// "noitem.text" centred, word-wrapped, without prefix processing.
constexpr uint32_t NoItemTextFormat = TextFlags::Center | TextFlags::WordBreak | TextFlags::NoPrefix;

// Null rows, rows of another type and hosting rows without a control are skipped, so the callback
// can take a reference.
template<typename Each>
void ForEachHostedControl(const std::vector<IListItem*>& rows, Each each)
{
    for (IListItem* row : rows) {
        if (auto* hosting = dynamic_cast<ControlItem*>(row); hosting && hosting->Control())
            each(*hosting->Control());
    }
}

}

// --- The lock ------------------------------------------------------------------

void SmartListControl::TakeRows() const
{
    // The other list's lock is taken first and given back last, so this list's own lock is not
    // held while waiting for that one.
    if (m_rowsOwner)
        m_rowsOwner->LockRows();
    // One exchange takes a free lock. A taker that finds it held spins a
    // little (the holder is usually done within microseconds), then lets
    // other threads run, then sleeps in short naps.
    for (int attempt = 0; m_locked.exchange(true, std::memory_order_acquire); ++attempt) {
        // Waiting only reads the flag, which spares the cache line the writes that repeated
        // exchanges would cost. The count also grows in here and is kept when another thread wins
        // the next exchange: rounds below 64 pause, those below 1000 yield, later ones sleep 100
        // microseconds.
        while (m_locked.load(std::memory_order_relaxed)) {
            if (attempt < 64)
                CpuRelax();
            else if (attempt < 1000)
                std::this_thread::yield();
            else
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            ++attempt;
        }
    }
    // Relaxed order is enough for the tag: a thread finds its own tag here only if it stored it
    // itself, and any other value sends it to the exchange. The depth is a plain int because only
    // the holder touches it.
    m_lockOwner.store(ThreadTag(), std::memory_order_relaxed);
    m_lockDepth = 1;
}

void SmartListControl::GiveRows() const
{
    // The request and the listener are read while the lock is still held; the local copy is what
    // runs after it is gone.
    Action* listener = nullptr;
    if (m_scrollNotifyPending) {
        m_scrollNotifyPending = false;
        listener = m_scrollAction;
    }
    // The tag must go before the flag. Cleared afterwards, it could wipe out the tag of the next
    // holder, whose nested locks would then wait for themselves.
    m_lockOwner.store(nullptr, std::memory_order_relaxed);
    m_locked.store(false, std::memory_order_release);
    if (m_rowsOwner)
        m_rowsOwner->UnlockRows();
    // The listener runs without the lock, as every action does.
    if (listener)
        listener->Execute(0, 0, 0);
}

// --- Construction ----------------------------------------------------------------

SmartListControl::SmartListControl(WindowHandle ownerWindow, std::u16string_view name)
    : SmartListControl(ownerWindow, u"list", name)
{
}

SmartListControl::SmartListControl(WindowHandle ownerWindow, std::u16string_view type, std::u16string_view name)
    : LightControl(ownerWindow, type, name)
{
    Construct();
}

void SmartListControl::Construct()
{
    RowLock lock(*this);
    SetScrollOffset(0);
}

// The listener is cleared before the rows go, because emptying the list sets the offset and giving
// back the lock could otherwise run it on a list being destroyed. The lock is a local of this
// body, so it is released while the members still exist.
SmartListControl::~SmartListControl()
{
    StopTimer(SlideTimerId());
    StopTimer(LongPressTimerId());
    StopTimer(SpringTimerId());
    RowLock lock(*this);
    m_scrollAction = nullptr;
    m_destroying = true;
    RemoveAllItemsExcept(nullptr);
    m_filter.reset();
}

// --- Rows ----------------------------------------------------------------------

void SmartListControl::AddItem(IListItem* row)
{
    if (!row)
        return;
    RowLock lock(*this);
    // The reference is taken before the row is attached or stored, so the list already holds its
    // share when the row is first used.
    row->AddReference();
    const int height = row->Attach(this, GetItemRect());
    m_hostsWindows = m_hostsWindows || row->HostsWindow();
    m_allItems.push_back(row);
    if (!m_filter || m_filter->Accepts(row)) {
        // Rows before an appended one keep their index and position, so the remembered paint start
        // stays valid too. A total of 300 and a row of 40 give 340; an unknown total stays -1 and
        // is summed when next asked for.
        m_visibleItems.push_back(row);
        // Appending keeps a known total known.
        if (m_contentHeight >= 0)
            m_contentHeight += height;
        // The first shown row starts the list at offset 0, whatever offset the empty list had.
        if (m_visibleItems.size() == 1)
            SetScrollOffset(0);
    }
}

void SmartListControl::InsertItem(int index, IListItem* row)
{
    if (!row)
        return;
    RowLock lock(*this);
    index = std::max(index, 0);
    row->AddReference();
    const int height = row->Attach(this, GetItemRect());
    m_hostsWindows = m_hostsWindows || row->HostsWindow();
    m_allItems.insert(m_allItems.begin() + std::min<size_t>(static_cast<size_t>(index), m_allItems.size()), row);
    // A row the filter rejects is held but not shown, so highlight, total and paint start need no
    // change.
    if (m_filter && !m_filter->Accepts(row))
        return;
    // Read before the insertion shifts the indexes: with row 3 highlighted, a row inserted at 1
    // moves the highlight to 4.
    IListItem* highlighted = HighlightedRow();
    if (static_cast<size_t>(index) < m_visibleItems.size())
        m_visibleItems.insert(m_visibleItems.begin() + index, row);
    else
        m_visibleItems.push_back(row);
    FollowHighlight(highlighted);
    if (m_visibleItems.size() == 1)
        SetScrollOffset(0);
    // A known total stays known, so a list filled row by row never adds up all its rows again.
    const int known = m_contentHeight;
    // This drops both the total and the paint start. Only the total is put back, as the new row
    // moves every position after it.
    ContentChanged();
    if (known >= 0)
        m_contentHeight = known + height;
}

void SmartListControl::AddItemAtTop(IListItem* row)
{
    if (!row)
        return;
    RowLock lock(*this);
    InsertItem(0, row);
    // Growing the offset by the row's height keeps the rows on screen still: at offset 200, a row
    // of 40 makes it 240. The member is written directly, so neither clamping nor the scroll
    // listener comes into play.
    if (m_bottomAnchored)
        m_scrollOffset += row->Height();
    OnItemsChanged();
}

void SmartListControl::AddItemsAtTop(std::span<IListItem* const> rows)
{
    RowLock lock(*this);
    size_t next = 0;
    // The first shown row of an empty list resets the offset as it lands: those go in one by one.
    for (; next < rows.size() && m_visibleItems.empty(); ++next)
        AddItemAtTop(rows[next]);
    if (next == rows.size())
        return;
    // Each row is attached against the area it would have had at its turn,
    // which the rows before it decide through the content height.
    GetContentHeight();
    // Rows are gathered here in call order and enter the list's vectors together below, so the
    // existing entries move once.
    std::vector<IListItem*> held;
    std::vector<IListItem*> shown;
    for (; next < rows.size(); ++next) {
        IListItem* row = rows[next];
        if (!row)
            continue;
        row->AddReference();
        const int height = row->Attach(this, GetItemRect());
        m_hostsWindows = m_hostsWindows || row->HostsWindow();
        held.push_back(row);
        if (!m_filter || m_filter->Accepts(row)) {
            shown.push_back(row);
            // The running total is ahead of m_visibleItems until the insertion below, which lets
            // GetItemRect see the rows gathered so far. Summing afresh during this loop would miss
            // them.
            if (m_contentHeight >= 0)
                m_contentHeight += height;
        }
        if (m_bottomAnchored)
            m_scrollOffset += row->Height();
    }
    // Reversed, because each row would have gone on top of the one before: A, B, C added above X
    // give C, B, A, X.
    m_allItems.insert(m_allItems.begin(), held.rbegin(), held.rend());
    m_visibleItems.insert(m_visibleItems.begin(), shown.rbegin(), shown.rend());
    // Only the paint start is dropped, since the indexes moved; the total already includes the new
    // rows.
    m_walkValid = false;
    // The counts cover this batch alone. Rows that went in one by one above were reported through
    // AddItemAtTop's own OnItemsChanged.
    OnItemsAddedAtTop(held.size(), shown.size());
}

bool SmartListControl::RemoveItem(IListItem* row)
{
    if (!row)
        return false;
    RowLock lock(*this);
    auto held = std::find(m_allItems.begin(), m_allItems.end(), row);
    if (held == m_allItems.end())
        return false;
    m_allItems.erase(held);
    // The subclass hears of the row while the list's reference still keeps it alive.
    OnItemRemoved(row);
    if (auto shown = std::find(m_visibleItems.begin(), m_visibleItems.end(), row); shown != m_visibleItems.end()) {
        IListItem* highlighted = HighlightedRow();
        m_visibleItems.erase(shown);
        // The highlight goes with a removed row and otherwise follows its own: with 5 highlighted,
        // removing shown row 2 leaves 4.
        FollowHighlight(highlighted == row ? nullptr : highlighted);
    }
    // The touch state holds bare pointers, so they must be cleared before the reference is given
    // up.
    ClearTouchRow(row);
    ContentChanged();
    row->DropReference();
    return true;
}

void SmartListControl::RemoveAllItemsExcept(IListItem* keep)
{
    RowLock lock(*this);
    // The rows move to a local vector first, so whatever OnItemRemoved or a release calls back
    // into finds the list already empty.
    std::vector<IListItem*> rows = std::move(m_allItems);
    m_allItems.clear();
    m_visibleItems.clear();
    ContentChanged();
    m_selectedIndex = -1;
    ClearTouchRow(nullptr);
    // All rows are announced before the first is released, so a subclass can still use any of them
    // while it tidies its index.
    if (!m_destroying) {
        for (IListItem* row : rows)
            OnItemRemoved(row);
    }
    for (IListItem* row : rows) {
        if (row && row != keep)
            row->Release();
    }
    // A negative offset leaves a gap above the first row: with a top margin of 10, offset -10 puts
    // it 10 pixels below the list's top.
    SetScrollOffset(-m_marginTop);
}

void SmartListControl::RemoveAllItems()
{
    RemoveAllItemsExcept(nullptr);
}

void SmartListControl::ClearTouchRow(IListItem* row)
{
    // Null clears for every row.
    if (!row || m_pressedItem == row)
        m_pressedItem = nullptr;
    if (m_longPressItem && (!row || m_longPressItem == row)) {
        // The long press would otherwise reach a row that has left the list.
        m_longPressItem = nullptr;
        // The press ends together with the pending long press, and its timer is stopped so that it
        // does not fire for nothing.
        m_pressed = false;
        StopTimer(LongPressTimerId());
    }
}

// --- Filter --------------------------------------------------------------------

void SmartListControl::SetFilter(ISmartListFilter* filter)
{
    RowLock lock(*this);
    // Passing the filter already held keeps it alive and only filters again, which is how changed
    // criteria take effect without losing the scroll position.
    if (m_filter && m_filter.get() != filter)
        m_filter.reset();
    // A different filter starts from the top.
    if (filter && m_filter.get() != filter)
        SetScrollOffset(-m_marginTop);
    if (!filter) {
        ClearFilter();
        return;
    }
    if (m_filter.get() != filter)
        m_filter.reset(filter);
    // The index still refers to the old shown rows here; after the clear below the row could no
    // longer be looked up.
    IListItem* highlighted = HighlightedRow();
    m_visibleItems.clear();
    const int64_t maxCount = m_filter->GetMaxCount();
    int64_t height = 0;
    for (IListItem* row : m_allItems) {
        if (m_filter->Accepts(row)) {
            m_visibleItems.push_back(row);
            height += row->Height();
        }
        if (static_cast<int64_t>(m_visibleItems.size()) > maxCount)
            break;
    }
    FollowHighlight(highlighted);
    ShowCaption();
    // The rows were added up while filtering; a subclass that changes them
    // below makes the sum stale again.
    ContentChanged();
    m_contentHeight = static_cast<int>(std::clamp<int64_t>(height, 0, INT32_MAX / 2));
    OnItemsChanged();
    // Runs after OnItemsChanged so the height includes what a subclass changed. With content 500
    // and view 300, an offset of 350 comes back to 200; a smaller offset stays.
    SetScrollOffset(std::min(m_scrollOffset, GetContentHeight() - ViewHeight()));
}

void SmartListControl::ShowCaption()
{
    if (!m_captionLabel || !m_setCaption || !m_filter)
        return;
    m_setCaption(m_filter->GetCaption());
    InvalidateWindowRect(m_captionLabel->OwnerWindow(), m_captionLabel->Bounds());
}

void SmartListControl::NarrowFilter(ISmartListFilter* filter)
{
    RowLock lock(*this);
    if (m_filter && m_filter.get() != filter)
        m_filter.reset();
    if (!filter) {
        ClearFilter();
        return;
    }
    if (m_filter.get() != filter)
        m_filter.reset(filter);
    IListItem* highlighted = HighlightedRow();
    // Only rows already shown are tested, so this can take rows away but never bring one back. A
    // filter that accepts more than the last needs SetFilter, which starts from all rows.
    std::erase_if(m_visibleItems, [&](IListItem* row) { return !m_filter->Accepts(row); });
    FollowHighlight(highlighted);
    ShowCaption();
    ContentChanged();
    SetScrollOffset(std::min(m_scrollOffset, GetContentHeight() - ViewHeight()));
}

void SmartListControl::ShowFilteredRows(ISmartListFilter* filter, std::vector<IListItem*> rows)
{
    RowLock lock(*this);
    if (m_filter && m_filter.get() != filter)
        m_filter.reset();
    if (!filter) {
        ClearFilter();
        return;
    }
    if (m_filter.get() != filter)
        m_filter.reset(filter);
    IListItem* highlighted = HighlightedRow();
    // The rows are taken as given, without asking the filter, and no references are added: they
    // must be rows the list holds.
    m_visibleItems = std::move(rows);
    FollowHighlight(highlighted);
    ShowCaption();
    ContentChanged();
    SetScrollOffset(std::min(m_scrollOffset, GetContentHeight() - ViewHeight()));
}

// The highlight is translated from shown to full indexes: a row third under the filter may be
// tenth without it. The offset is left alone.
void SmartListControl::ClearFilter()
{
    RowLock lock(*this);
    IListItem* highlighted = HighlightedRow();
    m_visibleItems = m_allItems;
    FollowHighlight(highlighted);
    ContentChanged();
    m_filter.reset();
}

std::unique_ptr<ISmartListFilter> SmartListControl::TakeFilter()
{
    RowLock lock(*this);
    // Repeats the steps of ClearFilter instead of calling it, because that would destroy the
    // filter the caller is to receive.
    IListItem* highlighted = HighlightedRow();
    m_visibleItems = m_allItems;
    FollowHighlight(highlighted);
    ContentChanged();
    return std::move(m_filter);
}

std::vector<IListItem*>& SmartListControl::GrowingVisibleItems(int64_t addedHeight)
{
    // Saved first because ContentChanged sets it to -1. The new total counts rows the caller has
    // yet to add through the returned reference, so both must happen under one lock.
    const int known = m_contentHeight;
    ContentChanged();
    if (known >= 0)
        m_contentHeight = static_cast<int>(std::clamp<int64_t>(int64_t(known) + addedHeight, 0, INT32_MAX / 2));
    return m_visibleItems;
}

IListItem* SmartListControl::HighlightedRow() const
{
    // The range check matters because SetSelectedIndex stores any number unchecked; an index
    // beyond the shown rows means no highlight.
    return m_selectedIndex >= 0 && static_cast<size_t>(m_selectedIndex) < m_visibleItems.size() ? m_visibleItems[m_selectedIndex] : nullptr;
}

void SmartListControl::FollowHighlight(IListItem* row)
{
    if (!row) {
        m_selectedIndex = -1;
        return;
    }
    // Most changes leave the row where it was.
    if (static_cast<size_t>(m_selectedIndex) < m_visibleItems.size() && m_visibleItems[m_selectedIndex] == row)
        return;
    // An index of -1 turns into a huge unsigned number, fails the check above and is searched for
    // here as well. A row that is no longer shown ends as -1.
    auto found = std::find(m_visibleItems.begin(), m_visibleItems.end(), row);
    m_selectedIndex = found == m_visibleItems.end() ? -1 : static_cast<int>(found - m_visibleItems.begin());
}

ISmartListFilter* SmartListControl::GetFilter() const
{
    RowLock lock(*this);
    // The filter stays the list's property, so the pointer is good only until the filter is
    // replaced or cleared.
    return m_filter.get();
}

void SmartListControl::SetCaptionLabel(LightControl* label, std::function<void(std::u16string_view)> setTitle)
{
    RowLock lock(*this);
    // Nothing is shown yet; the caption reaches the label with the next filter change or Layout.
    m_captionLabel = label;
    m_setCaption = std::move(setTitle);
}

// --- Queries -------------------------------------------------------------------

int SmartListControl::GetContentHeight()
{
    RowLock lock(*this);
    // A negative value means not known. The sum runs in 64 bits and is capped at half the int
    // range, which leaves room to add offsets and view heights without overflow.
    if (m_contentHeight < 0) {
        int64_t sum = 0;
        for (IListItem* row : m_visibleItems)
            sum += row->Height();
        m_contentHeight = static_cast<int>(std::clamp<int64_t>(sum, 0, INT32_MAX / 2));
    }
    return m_contentHeight;
}

void SmartListControl::MarkContentHeightStale()
{
    RowLock lock(*this);
    ContentChanged();
}

// The total and the remembered paint start both depend on the shown rows and their heights, so
// they expire together. Callers that know the new total write it after this call, not before.
void SmartListControl::ContentChanged()
{
    m_contentHeight = -1;
    m_walkValid = false;
}

int SmartListControl::GetItemCount() const
{
    RowLock lock(*this);
    return static_cast<int>(m_allItems.size());
}

IListItem* SmartListControl::GetItemAt(int index) const
{
    RowLock lock(*this);
    return index >= 0 && static_cast<size_t>(index) < m_allItems.size() ? m_allItems[index] : nullptr;
}

int SmartListControl::GetVisibleItemCount() const
{
    RowLock lock(*this);
    return static_cast<int>(m_visibleItems.size());
}

IListItem* SmartListControl::GetVisibleItemAt(int index) const
{
    RowLock lock(*this);
    return index >= 0 && static_cast<size_t>(index) < m_visibleItems.size() ? m_visibleItems[index] : nullptr;
}

int SmartListControl::GetVisibleIndexOf(const IListItem* row) const
{
    RowLock lock(*this);
    auto found = std::find(m_visibleItems.begin(), m_visibleItems.end(), row);
    return found == m_visibleItems.end() ? -1 : static_cast<int>(found - m_visibleItems.begin());
}

IListItem* SmartListControl::GetSelectedItem() const
{
    RowLock lock(*this);
    return GetVisibleItemAt(m_selectedIndex);
}

int SmartListControl::SelectedIndex() const
{
    RowLock lock(*this);
    return m_selectedIndex;
}

void SmartListControl::SetSelectedIndex(int index)
{
    RowLock lock(*this);
    m_selectedIndex = index;
}

IListItem* SmartListControl::GetItemAtY(int, int y)
{
    RowLock lock(*this);
    // The offset turns the y into a content position, and a row owns its top edge but not its
    // bottom one. With two rows of 40 at offset 0, y 39 hits the first, y 40 the second and y 80
    // none.
    const int64_t target = int64_t(y) + m_scrollOffset;
    int64_t position = 0;
    for (IListItem* row : m_visibleItems) {
        const int64_t end = position + row->Height();
        if (target >= position && target < end)
            return row;
        position = end;
    }
    return nullptr;
}

int SmartListControl::GetItemPosition(int visibleIndex)
{
    RowLock lock(*this);
    int64_t position = 0;
    // A negative index gives 0 and one past the end gives the full height. For heights 40, 60 and
    // 50, index 2 gives 100.
    const size_t count = std::min<size_t>(static_cast<size_t>(std::max(visibleIndex, 0)), m_visibleItems.size());
    for (size_t i = 0; i < count; ++i)
        position += m_visibleItems[i]->Height();
    return static_cast<int>(std::clamp<int64_t>(position, INT32_MIN / 2, INT32_MAX / 2));
}

bool SmartListControl::IsItemBottomVisible(int visibleIndex)
{
    RowLock lock(*this);
    // A negative index stands for the last shown row. Only the bottom edge is tested: with rows of
    // 40, index 1 ends at 80, which is visible at offset 50 in a view of 100, though the row's top
    // may be cut off.
    const size_t last = visibleIndex < 0 ? m_visibleItems.size() : static_cast<size_t>(visibleIndex) + 1;
    int64_t bottom = 0;
    for (size_t i = 0; i < std::min(last, m_visibleItems.size()); ++i)
        bottom += m_visibleItems[i]->Height();
    return bottom >= m_scrollOffset && bottom <= int64_t(m_scrollOffset) + ViewHeight();
}

bool SmartListControl::IsItemVisible(const IListItem* row)
{
    RowLock lock(*this);
    const int index = GetVisibleIndexOf(row);
    // The check for a row not shown must come first, since IsItemBottomVisible would take -1 as
    // the last row.
    return index >= 0 && IsItemBottomVisible(index);
}

Rect SmartListControl::GetItemRect()
{
    RowLock lock(*this);
    // Content that fits needs no scroll bar, so rows get the full bounds. This makes the area
    // depend on the heights of the rows attached so far.
    if (GetContentHeight() <= ViewHeight())
        return Bounds();
    // Rows are attached one by one while a list fills: the area is worked out
    // again only when the bounds change or the settings are read afresh.
    if (!m_itemRectValid || Bounds() != m_itemRectBounds) {
        const Rect bar = GetListBox(*this, ListBoxSlot::ScrollBar)->Resolve(Bounds());
        m_itemRect = { Bounds().left, bar.top, bar.left, bar.bottom };
        m_itemRectBounds = Bounds();
        m_itemRectValid = true;
    }
    return m_itemRect;
}

Rect SmartListControl::ScrollBarTrack()
{
    const Rect bar = GetListBox(*this, ListBoxSlot::ScrollBar)->Resolve(Bounds());
    return GetListBox(*this, ListBoxSlot::ScrollBarScroller)->Resolve(bar);
}

int SmartListControl::AnchorShift()
{
    RowLock lock(*this);
    if (!m_bottomAnchored)
        return 0;
    const int content = GetContentHeight();
    // Pushes short content down to the bottom edge: 120 of content in a view of 300 shifts by 180.
    // Content that fills the view is not shifted.
    return content < ViewHeight() ? ViewHeight() - content : 0;
}

int SmartListControl::ContentY(int windowY)
{
    // The scroll offset is not included, as GetItemAtY adds it. With the list's top at 50 and a
    // shift of 180, window y 250 becomes 20.
    return windowY - Bounds().top - AnchorShift();
}

// --- Layout, transitions, settings -------------------------------------------------

void SmartListControl::Layout(const Rect& reference)
{
    RowLock lock(*this);
    LightControl::Layout(reference);
    if (m_captionLabel && m_setCaption && m_filter)
        m_setCaption(m_filter->GetCaption());
    // Margins and friction are read only here and then used from the members; until the first
    // Layout they are 0, 0 and 1.01.
    m_marginTop = GetListInt(*this, ListIntSlot::MarginTop);
    m_marginBottom = GetListInt(*this, ListIntSlot::MarginBottom);
    m_friction = SaneFriction(GetFloat(Context(), u"scroll.friction"));
}

void SmartListControl::OnTransitionStart()
{
    RowLock lock(*this);
    // Goes through all rows held, so controls in rows the filter hides hear of the transition too.
    ForEachHostedControl(m_allItems, [](LightControl& control) { control.OnTransitionStart(); });
}

void SmartListControl::OnTransitionEnd()
{
    RowLock lock(*this);
    ForEachHostedControl(m_allItems, [](LightControl& control) { control.OnTransitionEnd(); });
}

void SmartListControl::ResetSettingCache()
{
    RowLock lock(*this);
    LightControl::ResetSettingCache();
    // Must be cleared before the rows are measured, or they would be attached against an area made
    // from the old settings.
    m_itemRectValid = false;
    for (IListItem* row : m_allItems)
        row->ResetSettingCache();
    MeasureRowsAfresh();
}

void SmartListControl::MeasureRowsAfresh()
{
    // One area serves all rows, worked out before any of them changes height; the total is dropped
    // afterwards because Attach may give new heights.
    const Rect area = GetItemRect();
    for (IListItem* row : m_allItems)
        row->Attach(this, area);
    ContentChanged();
}

bool SmartListControl::AwaitsRows() const
{
    return false;
}

void SmartListControl::SetVisibleArea(const Rect& area)
{
    m_visibleArea = area;
}

Rect SmartListControl::ViewArea() const
{
    // Until a container sets a visible area, the bounds alone count.
    return m_visibleArea ? Bounds().Intersect(*m_visibleArea) : Bounds();
}

void SmartListControl::StartLoading() { }

void SmartListControl::OnItemRemoved(IListItem*) { }

void SmartListControl::OnItemsChanged() { }

void SmartListControl::OnItemsAddedAtTop(size_t, size_t)
{
    OnItemsChanged();
}

// --- Painting ------------------------------------------------------------------

int SmartListControl::Paint(PaintContext& context, const Rect& clipRect)
{
    RowLock lock(*this);
    const Rect bounds = Bounds();
    const Rect clip = clipRect.Intersect(bounds);
    if (clip.IsEmpty())
        return 0;
    // Rows paint within the list's width and the clip's height.
    const DrawTarget saved = context.target;
    context.target.IntersectClip({ bounds.left, clip.top, bounds.right, clip.bottom });

    GetListBackground(*this, ListBackgroundSlot::Background)->Paint(context.target, bounds, clip);
    // Rows that came ahead of the rest (a new message while the history
    // loads) wait for them: the list shows all of its rows or none.
    if (AwaitsRows()) {
        // The target was narrowed above, so each way out from here has to restore it for whatever
        // is painted next.
        context.target = saved;
        return 0;
    }
    if (m_visibleItems.empty()) {
        Rect box = GetBox(u"noitem.box", -1)->Resolve(bounds);
        GetFont(u"noitem.font", -1)->DrawText(context.target, GetListText(*this, ListTextSlot::NoItemText), box, NoItemTextFormat);
    }

    const int content = GetContentHeight();
    const int view = ViewHeight();
    const int shift = AnchorShift();
    int rowRight = bounds.right;
    Rect track;
    const bool scrollBar = content > view;
    if (scrollBar) {
        track = ScrollBarTrack();
        rowRight = track.left;
    }

    // The clip is turned into content positions, in 64 bits: at offset 200, with the list's top at
    // 50 and the clip's at 80, painting starts at 230.
    const int64_t clipTop = int64_t(m_scrollOffset) + (clip.top - bounds.top);
    const int64_t clipBottom = int64_t(m_scrollOffset) + (clip.bottom - bounds.top);
    // Start from the first row the last paint drew when it lies above the clip,
    // rather than adding up every row above the view again.
    size_t first = 0;
    // Positions in this loop include the anchor shift, while the remembered one does not, because
    // the shift changes with the content height.
    int64_t position = shift;
    // The remembered row is usable only at or above the clip's top. Remembered at 800, it serves a
    // clip from 900; for one from 700 the walk starts at the first row, or rows in between would
    // be missed.
    if (m_walkValid && m_walkIndex < m_visibleItems.size() && m_walkPosition + shift <= clipTop) {
        first = m_walkIndex;
        position = m_walkPosition + shift;
    }
    bool recorded = false;
    for (size_t i = first; i < m_visibleItems.size(); ++i) {
        IListItem* row = m_visibleItems[i];
        const int height = row->Height();
        // Rows with nothing inside the clip are passed over.
        if (position >= clipBottom)
            break;
        // A row ending exactly at the clip's top is skipped. Only the first row drawn is recorded,
        // as the start for the next paint.
        if (position + height > clipTop) {
            if (!recorded) {
                m_walkIndex = i;
                m_walkPosition = position - shift;
                m_walkValid = true;
                recorded = true;
            }
            // Back to window coordinates: position 240 at offset 200 in a list starting at 50
            // gives 90. The row overlaps the clip, so the result fits an int.
            const int top = static_cast<int>(bounds.top - m_scrollOffset + position);
            const Rect rowRect { bounds.left, top, rowRight, top + height };
            row->Paint(context, rowRect, clip, static_cast<int>(i) == m_selectedIndex);
        }
        position += height;
    }

    if (m_hostsWindows)
        PlaceUnpaintedRows(clipTop, clipBottom, shift, rowRight);
    if (scrollBar)
        PaintScrollBar(context, clip, track, content);
    context.target = saved;
    return 0;
}

void SmartListControl::PlaceUnpaintedRows(int64_t paintedTop, int64_t paintedBottom, int shift, int rowRight)
{
    // Rows with a window of their own follow the list also where this paint
    // did not reach, so a window never stays behind where its row was.
    const Rect bounds = Bounds();
    const Rect view = ViewArea();
    int64_t position = shift;
    for (IListItem* row : m_visibleItems) {
        const int height = row->Height();
        // The exact opposite of the overlap test in Paint, so a shown row hosting a window is
        // either painted or placed, not both.
        const bool painted = position < paintedBottom && position + height > paintedTop;
        if (!painted && row->HostsWindow()) {
            // A row far outside the view may lie beyond the int range; holding the top to half of
            // it lets the height be added without overflow.
            const int64_t top = std::clamp<int64_t>(bounds.top - int64_t(m_scrollOffset) + position, INT32_MIN / 2, INT32_MAX / 2);
            row->Place({ bounds.left, static_cast<int>(top), rowRight, static_cast<int>(top + height) }, view);
        }
        position += height;
    }
}

// Called only when the content is taller than the view, so the divisor is positive.
void SmartListControl::PaintScrollBar(PaintContext& context, const Rect& clip, const Rect& track, int contentHeight)
{
    GetListBackground(*this, ListBackgroundSlot::ScrollBar)->Paint(context.target, track, clip);
    // 64 bits: a tall list times a tall track does not fit 32.
    const int64_t trackHeight = track.Height();
    // The thumb takes the same share of the track as the view does of the content. For a track
    // from 10 to 210, content 1000, view 250 and offset 500, it runs from 110 to 160.
    int64_t top = track.top + int64_t(m_scrollOffset) * trackHeight / contentHeight;
    top = std::max<int64_t>(top, 0);
    int64_t bottom = top + int64_t(ViewHeight()) * trackHeight / contentHeight;
    // Past the end of the content the thumb shrinks against the track's end: in the same example,
    // offset 800 gives 170 to 220, cut to 210.
    bottom = std::min<int64_t>(bottom, track.bottom);
    const Rect thumb { track.left, static_cast<int>(top), track.right, static_cast<int>(bottom) };
    GetListBackground(*this, ListBackgroundSlot::ScrollBarScroller)->Paint(context.target, thumb, clip);
}

}
