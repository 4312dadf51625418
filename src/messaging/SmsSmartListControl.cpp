#include "messaging/SmsSmartListControl.h"

#include "platform/window/WindowSystem.h"
#include "toolkit/Panel.h"

#include <algorithm>

namespace nimbrel {

namespace {

template<typename T, typename Read>
T CachedValue(std::atomic<T>& slot, Read read)
{
    T value = slot.load(std::memory_order_acquire);
    if (!value) {
        value = read();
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
        if (height == -1 || (bubble && bubble->MeasuredWidth() != area.Width()))
            changed = row->Attach(this, area) != height || changed;
    }
    if (changed)
        MarkContentHeightStale();
    return changed;
}

void SmsSmartListControl::MeasurePending()
{
    MeasureAt(RowArea(m_measuredBesideScrollBar));
    // Rows measured narrower are never shorter, so one change of width settles it.
    const bool overflows = SmartListControl::GetContentHeight() > ViewHeight();
    if (overflows != m_measuredBesideScrollBar) {
        m_measuredBesideScrollBar = overflows;
        MeasureAt(RowArea(overflows));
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
        look.compress = -1;
    }
    SmartListControl::ResetSettingCache();
    // Every bubble is measured again with the new settings.
    for (IListItem* row : AllItems()) {
        if (auto* bubble = dynamic_cast<SMSMessage*>(row))
            bubble->MarkForMeasure();
    }
    MarkContentHeightStale();
}

int SmsSmartListControl::GetContentHeight()
{
    RowLock lock(*this);
    MeasurePending();
    return SmartListControl::GetContentHeight();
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
    auto older = [](IListItem* a, IListItem* b) {
        auto* left = dynamic_cast<SMSMessage*>(a);
        auto* right = dynamic_cast<SMSMessage*>(b);
        const int64_t leftTime = left ? left->Time().ticks : 0;
        const int64_t rightTime = right ? right->Time().ticks : 0;
        return leftTime < rightTime;
    };
    std::stable_sort(MutableVisibleItems().begin(), MutableVisibleItems().end(), older);
    std::stable_sort(MutableAllItems().begin(), MutableAllItems().end(), older);
}

bool SmsSmartListControl::HoldsMessage(const MAPIRow& entry) const
{
    if (entry.entryId.empty())
        return false;
    RowLock lock(*this);
    for (IListItem* row : AllItems()) {
        auto* bubble = dynamic_cast<SMSMessage*>(row);
        if (bubble && bubble->Entry().entryId == entry.entryId)
            return true;
    }
    return false;
}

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
        compress = GetInt(prefix + u"compressbubble", -1) == 1 ? 1 : 0;
        cached.compress.store(compress, std::memory_order_release);
    }
    look.compress = compress == 1;
    return look;
}

}
