#pragma once

#include "messaging/SMSMessage.h"
#include "toolkit/list/SmartListControl.h"

#include <array>
#include <atomic>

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
// measured before they are painted or counted, and the list sorts itself by
// time whenever rows arrive.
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
    // Measures the row first, so a bottom-anchored list keeps the rows in view
    // where they are by its true height.
    void AddItemAtTop(IListItem* row) override;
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

private:
    // Measures every shown row whose height is unknown (-1) or that was
    // measured for another width than it is painted at: narrower while the
    // scroll bar shows, which only the measured heights tell. Under the lock.
    void MeasurePending();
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
    mutable std::array<CachedLook, static_cast<size_t>(BubbleStyle::Count)> m_looks;
};

}
