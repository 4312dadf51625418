#pragma once

#include "toolkit/LightControl.h"
#include "toolkit/list/IListItem.h"
#include "toolkit/list/ISmartListFilter.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

class Action;
class ItemAction;

// The offset that asks a list for the end of its content.
inline constexpr int ScrollToEndOffset = 0xFFFFFF;

// The friction a list slides with for a "scroll.friction" value: one that is
// missing, not finite or not positive is 1.01.
float SaneFriction(float friction);

// The toolkit's list (type "list"): a vertical run of rows that scrolls under
// the finger and with keys, highlights one row, narrows its rows through an
// owned filter and tells listeners about taps and scrolling.
//
// Rows live in two vectors: every row held (one reference per entry) and the
// rows the filter shows. Loader threads add, insert and remove rows while the
// user interface paints and hit-tests, so every operation holds the list's
// own lock (`RowLock`); actions, item actions and the scroll listener run
// after it is released.
class SmartListControl : public LightControl {
public:
    // Holds the list's lock; the scroll listener that a change asked for runs
    // when the outermost lock of the list is released.
    class RowLock {
    public:
        explicit RowLock(const SmartListControl& list)
            : m_list(list)
        {
            m_list.LockRows();
        }
        ~RowLock() { m_list.UnlockRows(); }
        RowLock(const RowLock&) = delete;
        RowLock& operator=(const RowLock&) = delete;

    private:
        const SmartListControl& m_list;
    };

    SmartListControl(WindowHandle ownerWindow, std::u16string_view name);
    ~SmartListControl() override;

    void Layout(const Rect& reference) override;
    void OnTransitionStart() override;
    void OnTransitionEnd() override;
    int Paint(PaintContext& context, const Rect& clip) override;
    Rect OnPointerDown(int x, int y) override;
    Rect OnPointerMove(int x, int y) override;
    Rect OnPointerUp(int x, int y) override;
    Rect OnPointerCancel(int x, int y) override;
    Rect OnKey(int virtualKey, char16_t character) override;
    void ResetSettingCache() override;
    int OnTimer(uintptr_t timerId) override;
    // Where the rows can be seen: the bounds, cut to the area the container leaves visible.
    void SetVisibleArea(const Rect& area) override;
    Rect ViewArea() const;

    // Shows every row and destroys the filter.
    virtual void ClearFilter();
    // Installs a filter (taking ownership unless it is the one held already)
    // and shows the rows it accepts; null clears the filter.
    virtual void SetFilter(ISmartListFilter* filter);
    // Takes one reference, attaches the row, appends it.
    virtual void AddItem(IListItem* row);
    // Inserts at the top; a bottom-anchored list keeps the shown rows in place.
    virtual void AddItemAtTop(IListItem* row);
    // Inserts the rows at the top as AddItemAtTop would, one after the other,
    // but moves the rows held once for all of them, so that a list filled
    // from its end takes time in proportion to its rows.
    void AddItemsAtTop(std::span<IListItem* const> rows);
    // Inserts at an index of all rows (negative: 0, past the end: appended).
    virtual void InsertItem(int index, IListItem* row);
    // The summed height of the shown rows, cached until they change.
    virtual int GetContentHeight();
    virtual void StartLoading();
    virtual void RemoveAllItems();
    virtual void OnItemPressed(IListItem* row, int x, int y);
    virtual void OnItemLongPress(IListItem* row, int x, int y);
    virtual void OnItemClick(IListItem* row, int x, int y);
    // Runs after `AddItemAtTop` and `SetFilter`.
    virtual void OnItemsChanged();
    // Runs after `AddItemsAtTop`: the first `held` of all rows and the first
    // `shown` of the shown rows are the new ones, the last added first. The
    // base runs OnItemsChanged.
    virtual void OnItemsAddedAtTop(size_t held, size_t shown);

    void InstallFilter(std::unique_ptr<ISmartListFilter> filter) { SetFilter(filter.release()); }
    // Filters the shown rows again (while the user types), keeping the offset.
    void NarrowFilter(ISmartListFilter* filter);
    ISmartListFilter* GetFilter() const;
    // Takes the filter out without destroying it (it passes to the caller);
    // every row is shown, as without a filter, until another is installed.
    std::unique_ptr<ISmartListFilter> TakeFilter();
    bool HasFilter() const { return GetFilter() != nullptr; }

    // Gives up the list's reference without destroying the row, which then
    // belongs to the caller; a row the list does not hold changes nothing.
    // Returns whether the row was held.
    bool RemoveItem(IListItem* row);
    // Releases every row but `keep` (whose reference passes to the caller).
    void RemoveAllItemsExcept(IListItem* keep);

    // Queries. Indexes of all rows, except where "visible" says otherwise.
    int GetItemCount() const;
    // Null past the end.
    IListItem* GetItemAt(int index) const;
    int GetVisibleItemCount() const;
    IListItem* GetVisibleItemAt(int index) const;
    // The shown index of a row, -1 when it is not shown.
    int GetVisibleIndexOf(const IListItem* row) const;
    IListItem* GetSelectedItem() const;
    // The shown row at a list-relative y (already corrected for bottom anchoring).
    IListItem* GetItemAtY(int x, int y);
    bool IsItemBottomVisible(int visibleIndex);
    bool IsItemVisible(const IListItem* row);
    // The area rows are attached against: the bounds, narrowed by the scroll
    // bar when the content is taller than the view.
    Rect GetItemRect();
    // The content position of a shown row (sum of the heights before it).
    int GetItemPosition(int visibleIndex);
    void MarkContentHeightStale();

    // Scrolling.
    // Clamps and stores the offset, runs the spring-back timer and the scroll listener.
    void SetScrollOffset(int requested);
    // Brings a shown row to the middle of the view, animated beyond 100 px.
    void ScrollToIndex(int visibleIndex, bool immediate);
    void ScrollToTopAnimated();
    int ScrollOffset() const;
    int ViewHeight() const { return Bounds().Height(); }
    // The largest resting offset: content height - view height + "margin.bottom".
    int MaxScrollOffset();

    int SelectedIndex() const;
    void SetSelectedIndex(int index);
    int MarginTop() const { return m_marginTop; }
    int MarginBottom() const { return m_marginBottom; }
    float Friction() const { return m_friction; }
    bool IsBottomAnchored() const { return m_bottomAnchored; }
    void SetBottomAnchored(bool anchored) { m_bottomAnchored = anchored; }
    bool ClickBeforeFocus() const { return m_clickBeforeFocus; }
    void SetClickBeforeFocus(bool value) { m_clickBeforeFocus = value; }
    // Listeners, not owned.
    void SetItemClickAction(ItemAction* action) { m_itemClickAction = action; }
    ItemAction* GetItemClickAction() const { return m_itemClickAction; }
    void SetScrollAction(Action* action) { m_scrollAction = action; }
    Action* GetScrollAction() const { return m_scrollAction; }
    // The header label whose title shows the filter's caption; `setTitle` puts
    // a caption into it. Not owned.
    void SetCaptionLabel(LightControl* label, std::function<void(std::u16string_view)> setTitle);

    // Touch state, for subclasses and tests.
    IListItem* PressedItem() const;
    bool IsPressed() const;
    bool IsSliding() const;
    // A drag, a fling or a spring back is under way (the sliding state may
    // outlive a fling that a spring back ended).
    bool IsMoving() const;
    int Speed() const;
    uintptr_t SlideTimerId() const { return reinterpret_cast<uintptr_t>(this); }
    uintptr_t LongPressTimerId() const { return SlideTimerId() + 1; }
    uintptr_t SpringTimerId() const { return SlideTimerId() + 2; }

    // A list that shows rows of another list (a dialog over a page): the
    // other list's loader rewrites them under that list's lock only, so every
    // `RowLock` of this list takes that lock first. Set before the list is
    // used; the other list must outlive this one.
    void ShareRowsWith(const SmartListControl* owner) { m_rowsOwner = owner; }

    // Every row held and the rows shown; read them only under a `RowLock`.
    const std::vector<IListItem*>& AllItems() const { return m_allItems; }
    const std::vector<IListItem*>& VisibleItems() const { return m_visibleItems; }

protected:
    SmartListControl(WindowHandle ownerWindow, std::u16string_view type, std::u16string_view name);

    // The shown rows, for subclasses that sort them (under a `RowLock`); the
    // list adds their heights up again afterwards.
    std::vector<IListItem*>& MutableVisibleItems()
    {
        ContentChanged();
        return m_visibleItems;
    }
    // The shown rows, for subclasses that only reorder them (under a
    // `RowLock`): their summed height stays known.
    std::vector<IListItem*>& ReorderedVisibleItems()
    {
        m_walkValid = false;
        return m_visibleItems;
    }
    // All rows, for subclasses that sort them (under a `RowLock`).
    std::vector<IListItem*>& MutableAllItems() { return m_allItems; }
    // The shown rows for a subclass that adds rows to them of this total
    // height (under a `RowLock`): a known content height stays known.
    std::vector<IListItem*>& GrowingVisibleItems(int64_t addedHeight);
    // Installs a filter (as NarrowFilter does, the caption shown and the
    // offset clamped) with the rows it shows, chosen by the caller in order.
    void ShowFilteredRows(ISmartListFilter* filter, std::vector<IListItem*> rows);
    // The highlighted row before the shown rows change, and after they did:
    // the highlight moves with its row, or goes when the row is not shown.
    IListItem* HighlightedRow() const;
    void FollowHighlight(IListItem* row);
    // Moves the offset without clamping, as the conversation screens do.
    void AdjustScrollOffset(int delta);
    // Anchor shift of a bottom-anchored list whose content is shorter than the view.
    int AnchorShift();
    // The scroll bar's track; while the bar shows (the content taller than
    // the view), rows are painted from the left edge up to its left side.
    Rect ScrollBarTrack();
    // Window y to content-relative y.
    int ContentY(int windowY);
    // Asks for the scroll listener once the outermost lock is released.
    void NotifyScrolled() const { m_scrollNotifyPending = true; }
    // Told, under the lock, of every row that leaves all rows (by RemoveItem
    // or by emptying the list), before its reference is given up; a subclass
    // that keeps its own index of rows drops the row there. Not called while
    // the list is destroyed.
    virtual void OnItemRemoved(IListItem* row);
    // After a settings reset, under the lock: every row takes the height the
    // settings give it now, as a row added now would (the base attaches each
    // row again).
    virtual void MeasureRowsAfresh();
    // While true, the list paints only its ground: its rows are on their way,
    // and neither "noitem.text" (there are none) nor a few rows that came
    // first would tell the truth. False in the base.
    virtual bool AwaitsRows() const;
    // Expires when the list is destroyed: a handler that ran an action checks
    // it before touching the list again.
    std::weak_ptr<int> LifeToken() const { return m_lifeToken; }

private:

    void Construct();
    // Taken again by the thread that holds it, the lock is only counted.
    void LockRows() const
    {
        if (m_lockOwner.load(std::memory_order_relaxed) == ThreadTag()) {
            ++m_lockDepth;
            return;
        }
        TakeRows();
    }
    void UnlockRows() const
    {
        if (--m_lockDepth == 0)
            GiveRows();
    }
    void TakeRows() const;
    void GiveRows() const;
    // An address of the calling thread's own, cheaper to read than its id.
    static const void* ThreadTag()
    {
        static thread_local const char tag = 0;
        return &tag;
    }
    void ClearTouchRow(IListItem* row);
    // The shown rows or their heights changed.
    void ContentChanged();
    // Puts the filter's caption into the caption label.
    void ShowCaption();
    void StartLetterJump(char16_t letter);
    Rect HandleKey(int virtualKey);
    void RunLongPress();
    void SlideTick();
    void SpringTick();
    void StartTimer(uintptr_t id, int milliseconds);
    void StopTimer(uintptr_t id);
    void SetTimerRunning(uintptr_t id, bool running);
    void PaintScrollBar(PaintContext& context, const Rect& clip, const Rect& track, int contentHeight);
    // Places the rows hosting a window that lie outside the painted content span.
    void PlaceUnpaintedRows(int64_t paintedTop, int64_t paintedBottom, int shift, int rowRight);

    // A lock the holding thread may take again (the list's operations call one
    // another); only the outermost taking touches the flag.
    mutable std::atomic<bool> m_locked { false };
    mutable std::atomic<const void*> m_lockOwner { nullptr };
    mutable int m_lockDepth { 0 };
    const SmartListControl* m_rowsOwner { nullptr };
    mutable bool m_scrollNotifyPending { false };
    bool m_destroying { false };
    // Expires with the list, so a handler can tell that an action destroyed it.
    std::shared_ptr<int> m_lifeToken { std::make_shared<int>(0) };

    std::vector<IListItem*> m_visibleItems;
    std::vector<IListItem*> m_allItems;
    int m_marginTop { 0 };
    int m_marginBottom { 0 };
    float m_friction { 1.01f };
    int m_selectedIndex { -1 };
    std::unique_ptr<ISmartListFilter> m_filter;
    int m_contentHeight { -1 };
    bool m_clickBeforeFocus { false };
    ItemAction* m_itemClickAction { nullptr };
    LightControl* m_captionLabel { nullptr };
    std::function<void(std::u16string_view)> m_setCaption;
    Action* m_scrollAction { nullptr };
    int m_bigPageSize { -1 };
    bool m_bottomAnchored { false };
    int m_scrollOffset { 0 };
    // A row hosting a window of its own was added: paints place every such row.
    bool m_hostsWindows { false };
    std::optional<Rect> m_visibleArea;

    bool m_pressed { false };
    int m_prevY { 0 };
    int m_pressY { 0 };
    int m_lastX { 0 };
    int m_lastY { 0 };
    int m_pathLength { 0 };
    int m_speed { 0 };
    int m_speedAccumulator { 0 };
    uint32_t m_lastMoveTime { 0 };
    bool m_sliding { false };
    bool m_wasSliding { false };
    IListItem* m_longPressItem { nullptr };
    int m_longPressX { 0 };
    int m_longPressY { 0 };
    WindowHandle m_focusAtPress {};
    IListItem* m_pressedItem { nullptr };
    bool m_slideTimerRunning { false };
    bool m_springTimerRunning { false };

    // The row area last worked out, for the bounds it was made for.
    Rect m_itemRect {};
    Rect m_itemRectBounds {};
    bool m_itemRectValid { false };
    // The first row the last paint drew, with its content position.
    size_t m_walkIndex { 0 };
    int64_t m_walkPosition { 0 };
    bool m_walkValid { false };
};

}
