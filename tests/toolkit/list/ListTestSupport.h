/*
 * Test doubles and a window fixture shared by the list tests. The rows, lists and actions note
 * what is done to them in public vectors and counters, which a test reads afterwards. A test calls
 * MakeList, which builds the window, lets its messages run, then fills the list with 40 px rows
 * and attaches the scroll action. The fixture keeps bare pointers to the rows and deletes only the
 * window.
 */
#pragma once

#include "../ToolkitFixture.h"

#include "platform/files/Clock.h"
#include "toolkit/Action.h"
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
        // The counter is optional, but when given it must outlive the row, since it is written to
        // here.
        if (m_destroyed)
            ++*m_destroyed;
    }
    int Attach(SmartListControl* list, const Rect&) override
    {
        // A row made without an owner takes the list it joins; one that already has an owner keeps
        // it. The height is set back to the fixed one either way, so a change made before
        // attaching does not last.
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
        // A row that is not a BaseItem has no text to compare and is refused. An empty prefix
        // accepts every BaseItem.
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
        // Noted before the base class handles the tap, so the record stands whatever that handling
        // does to the list.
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
        // The digit is i % 10, so texts repeat after ten rows: row 12 is "r2" again. Tell rows
        // apart by pointer or index in longer lists.
        auto* row = new CountingRow(&list, u"r" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)), height, destroyed);
        list.AddItem(row);
        rows.push_back(row);
    }
    return rows;
}

class CountingAction : public Action {
public:
    void Execute(intptr_t, intptr_t, intptr_t) override { ++runs; }
    int runs { 0 };
};

class RecordingItemAction : public ItemAction {
public:
    void Execute(IListItem* row, int x, int y) override { calls.push_back({ row, { x, y } }); }
    std::vector<std::pair<IListItem*, Point>> calls;
};

// A window holding one list of 30 rows of 40 px in a 240x300 view.
class ListWindowTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        // MakeList creates the list with an empty rectangle, so its size comes from this setting.
        // Thirty rows of 40 px make 1200 px, which leaves 900 px to scroll in a view 300 px high.
        Settings({ u"list.rows.box=0,0,240,300" });
    }
    void TearDown() override
    {
        // Null when a test never called MakeList, which delete accepts. The window goes before the
        // base fixture is torn down.
        delete m_window;
        ToolkitTest::TearDown();
    }

    // Call it once in a test, as m_window holds one window for TearDown to delete. The extra
    // settings are applied before the window exists, so the list is built with them in force.
    RecordingList& MakeList(int rows = 30, std::initializer_list<std::u16string_view> settings = {})
    {
        Settings(settings);
        m_window = MakeWindow([&](TestWindow& w) { m_list = w.Add<RecordingList>(w.Handle(), Rect {}, u"rows"); });
        EXPECT_NE(m_window, nullptr);
        Pump();
        m_rows = AddRows(*m_list, rows, 40);
        // Attached after the rows are added, so filling the list cannot add to the count of runs.
        m_list->SetScrollAction(&m_scrolled);
        return *m_list;
    }

    static void Advance(uint32_t milliseconds)
    {
        DisplayClock()->Advance(milliseconds);
    }

    TestWindow* m_window { nullptr };
    RecordingList* m_list { nullptr };
    std::vector<CountingRow*> m_rows;
    CountingAction m_scrolled;
};

}
