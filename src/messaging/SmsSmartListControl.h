#pragma once

#include "messaging/SMSMessage.h"
#include "toolkit/list/SmartListControl.h"

#include <array>
#include <atomic>
#include <string>
#include <unordered_map>

namespace nimbrel {

class Background;
class Box;
class Font;
class Panel;

// The settings one bubble style paints with; every pointer is valid (the
// store's defaults stand in for missing settings) until the next theme load.
struct BubbleLook {
    const Box* box { nullptr };
    const Box* textBox { nullptr };
    Background* background { nullptr };
    const Font* font { nullptr };
    const Font* infoFont { nullptr };
    bool compress { false };
};

// The conversation list (type "smslist"): bubbles in time order, oldest at
// the top, anchored at the bottom so the newest stays in view. Rows are
// measured before they are painted or counted, and the list keeps itself in
// time order whenever rows arrive at the top: a row that comes to the top of
// rows in order moves into its place, anything else sorts the rows again.
class SmsSmartListControl : public SmartListControl {
public:
    // The owner panel hosts the bubbles' menus and their confirmation sheets.
    SmsSmartListControl(Panel* ownerPanel, WindowHandle ownerWindow, std::u16string_view name);
    ~SmsSmartListControl() override;

    // Lays out, then shows the end of the content.
    void Layout(const Rect& reference) override;
    int Paint(PaintContext& context, const Rect& clip) override;
    void ResetSettingCache() override;
    int GetContentHeight() override;
    void AddItem(IListItem* row) override;
    void InsertItem(int index, IListItem* row) override;
    // Measures the row first, so a bottom-anchored list keeps the rows in view
    // where they are by its true height.
    void AddItemAtTop(IListItem* row) override;
    // Rows the filter shows again are measured for the width of the moment.
    void SetFilter(ISmartListFilter* filter) override;
    void ClearFilter() override;
    // A long press on a bubble toggles its read state.
    void OnItemLongPress(IListItem* row, int x, int y) override;
    // Sorts the shown and all rows by time, oldest first (equal times keep their order).
    void OnItemsChanged() override;

    Panel* OwnerPanel() const { return m_ownerPanel; }
    // Whether a bubble of the stored message (by its entry id) is among the
    // rows; never for an empty id.
    bool HoldsMessage(const MAPIRow& entry) const;
    // The settings of a style, each key read once until the settings are reset.
    BubbleLook Look(BubbleStyle style) const;
    // A row's height became unknown: it is measured before the next paint or count.
    void MarkMeasurePending() { m_measurePending = true; }
    // Set while a conversation's history loads: until its bubbles come, the
    // empty list says nothing (not that there are no messages).
    void SetLoading(bool loading) { m_loading = loading; }

protected:
    bool AwaitsRows() const override { return m_loading; }
    void OnItemRemoved(IListItem* row) override;
    // Bubbles are measured again before the next paint or count, not all at once.
    void MeasureRowsAfresh() override;
    // Files the new rows' entry ids and merges them, in time order, into the rows.
    void OnItemsAddedAtTop(size_t held, size_t shown) override;

private:
    // Measures every shown row whose height is unknown (-1) or that was
    // measured for another width than it is painted at: narrower while the
    // scroll bar shows, which only the measured heights tell. Under the lock.
    void MeasurePending();
    // Files and forgets the entry ids of the bubbles held. Under the lock.
    void IndexEntry(IListItem* row, int delta);
    // The row area for the width rows are painted at now.
    Rect RowArea(bool besideScrollBar);
    // Measures the shown rows not yet measured for the area's width; whether a height changed.
    bool MeasureAt(const Rect& area);

    struct CachedLook {
        std::atomic<const Box*> box { nullptr };
        std::atomic<const Box*> textBox { nullptr };
        std::atomic<Background*> background { nullptr };
        std::atomic<const Font*> font { nullptr };
        std::atomic<const Font*> infoFont { nullptr };
        // -1 until read.
        std::atomic<int> compress { -1 };
    };

    Panel* m_ownerPanel { nullptr };
    // The rows were last measured beside the scroll bar. Under the lock.
    bool m_measuredBesideScrollBar { false };
    // The width the shown rows were last measured at. Under the lock.
    int m_measuredWidth { -1 };
    mutable std::array<CachedLook, static_cast<size_t>(BubbleStyle::Count)> m_looks;
    std::atomic<bool> m_measurePending { true };
    std::atomic<bool> m_loading { false };
    // Entry ids of the bubbles held, each with how many bubbles hold it.
    std::unordered_map<std::string, int> m_entryIds;
    // The rows are in time order, except perhaps `m_unplaced`, which is the
    // first of all rows (and of the shown ones when it is shown).
    bool m_ordered { true };
    IListItem* m_unplaced { nullptr };
};

}
