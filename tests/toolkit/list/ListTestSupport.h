#pragma once

#include "../ToolkitFixture.h"

#include "toolkit/list/BaseItem.h"
#include "toolkit/list/IListItem.h"
#include "toolkit/list/ISmartListFilter.h"
#include "toolkit/list/SmartListControl.h"

#include <string>
#include <vector>

namespace nimbrel::test {

// A row of a fixed height that counts its destruction and records taps.
class CountingRow : public BaseItem {
public:
    CountingRow(SmartListControl* owner, std::u16string text, int height, int* destroyed = nullptr)
        : BaseItem(owner)
        , m_fixedHeight(height)
        , m_destroyed(destroyed)
    {
        SetText(std::move(text));
        SetHeight(height);
    }
    ~CountingRow() override
    {
        if (m_destroyed)
            ++*m_destroyed;
    }
    int Attach(SmartListControl* list, const Rect&) override
    {
        if (!Owner())
            SetOwner(list);
        SetHeight(m_fixedHeight);
        return m_fixedHeight;
    }
    int Paint(PaintContext&, const Rect& row, const Rect&, bool highlighted) override
    {
        painted.push_back(row);
        if (highlighted)
            ++highlightedPaints;
        return 1;
    }
    void OnClick(SmartListControl*, int x, int y) override { clicks.push_back({ x, y }); }

    std::vector<Rect> painted;
    std::vector<Point> clicks;
    int highlightedPaints { 0 };

private:
    int m_fixedHeight;
    int* m_destroyed;
};

// Accepts rows whose text starts with a prefix; counts its own destruction.
class PrefixFilter : public ISmartListFilter {
public:
    PrefixFilter(std::u16string prefix, int maxCount = 1000000, int* destroyed = nullptr)
        : m_prefix(std::move(prefix))
        , m_maxCount(maxCount)
        , m_destroyed(destroyed)
    {
    }
    ~PrefixFilter() override
    {
        if (m_destroyed)
            ++*m_destroyed;
    }
    bool Accepts(IListItem* row) override
    {
        auto* base = dynamic_cast<BaseItem*>(row);
        return base && base->Text().starts_with(m_prefix);
    }
    std::u16string GetCaption() override { return u"prefix " + m_prefix; }
    void OnFiltered(SmartListControl*, std::vector<IListItem*>&) override { }
    int GetMaxCount() override { return m_maxCount; }

private:
    std::u16string m_prefix;
    int m_maxCount;
    int* m_destroyed;
};

// A list whose item hooks are recorded, with bounds set by hand.
class RecordingList : public SmartListControl {
public:
    RecordingList(WindowHandle owner, const Rect& bounds, std::u16string_view name = u"rows")
        : SmartListControl(owner, name)
    {
        SetBounds(bounds);
    }
    void OnItemClick(IListItem* row, int x, int y) override
    {
        clicked.push_back(row);
        SmartListControl::OnItemClick(row, x, y);
    }
    void OnItemLongPress(IListItem* row, int x, int y) override
    {
        longPressed.push_back(row);
        SmartListControl::OnItemLongPress(row, x, y);
    }
    void OnItemsChanged() override { ++itemsChanged; }

    std::vector<IListItem*> clicked;
    std::vector<IListItem*> longPressed;
    int itemsChanged { 0 };
};

// Rows "r0", "r1", ... of one height.
inline std::vector<CountingRow*> AddRows(SmartListControl& list, int count, int height, int* destroyed = nullptr)
{
    std::vector<CountingRow*> rows;
    for (int i = 0; i < count; ++i) {
        auto* row = new CountingRow(&list, u"r" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)), height, destroyed);
        list.AddItem(row);
        rows.push_back(row);
    }
    return rows;
}

}
