#include "messaging/SMSMessage.h"
#include "messaging/SmsSmartListControl.h"
#include "toolkit/list/SmartListControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace nimbrel {
namespace {

// A row of a fixed time and height, so that order and heights can be followed.
class TimedRow final : public IListItem {
public:
    TimedRow(int64_t time, int height, int id)
        : IListItem(nullptr)
        , m_time(time)
        , m_height(height)
        , id(id)
    {
    }
    int Attach(SmartListControl*, const Rect&) override
    {
        SetHeight(m_height);
        return m_height;
    }
    int64_t OrderTime() const override { return m_time; }

    const int64_t m_time;
    const int m_height;
    const int id;
};

// The conversation list's order as it was first built: a row that arrives at
// the top goes first, then all rows are sorted again by time (a stable sort,
// so equal times keep their order); a row appended goes last and stays there
// until the next sort.
class ReferenceOrder {
public:
    void AddAtTop(IListItem* row)
    {
        auto earlier = [](IListItem* a, IListItem* b) { return a->OrderTime() < b->OrderTime(); };
        // Into rows still in order, the sort puts the row before those of its
        // time: found at once, since the test checks after each of thousands.
        if (m_sorted) {
            m_rows.insert(std::lower_bound(m_rows.begin(), m_rows.end(), row, earlier), row);
            return;
        }
        m_rows.insert(m_rows.begin(), row);
        std::stable_sort(m_rows.begin(), m_rows.end(), earlier);
        m_sorted = true;
    }
    void Append(IListItem* row)
    {
        m_sorted = m_rows.empty() || m_rows.back()->OrderTime() <= row->OrderTime() ? m_sorted : false;
        m_rows.push_back(row);
    }
    void Remove(IListItem* row) { std::erase(m_rows, row); }
    const std::vector<IListItem*>& Rows() const { return m_rows; }

private:
    std::vector<IListItem*> m_rows;
    bool m_sorted { true };
};

std::vector<int> Ids(const std::vector<IListItem*>& rows)
{
    std::vector<int> ids;
    for (IListItem* row : rows)
        ids.push_back(static_cast<TimedRow*>(row)->id);
    return ids;
}

std::vector<int> Ids(SmartListControl& list, bool shown)
{
    SmartListControl::RowLock lock(list);
    return Ids(shown ? list.VisibleItems() : list.AllItems());
}

int SummedHeight(SmartListControl& list)
{
    SmartListControl::RowLock lock(list);
    int sum = 0;
    for (IListItem* row : list.VisibleItems())
        sum += row->Height();
    return sum;
}

// Random arrivals at the top, one by one and in batches, appends and
// removals, on times drawn from a few values so that many are equal: after
// every step the list holds exactly the reference's order, and the height it
// keeps is the sum of its rows.
TEST(SmsListOrder, RowsArrivingAtTheTopOneByOneOrInBatchesKeepTheOrderOfSortingAfterEveryInsert)
{
    for (uint32_t seed : { 1u, 2u, 3u, 4u }) {
        std::mt19937 random(seed);
        auto pick = [&](int count) { return static_cast<int>(random() % static_cast<uint32_t>(count)); };
        SmsSmartListControl list(nullptr, WindowHandle {}, u"sms");
        list.SetBounds({ 0, 0, 240, 320 });
        ReferenceOrder reference;
        std::vector<ListItemRef> made;
        int next = 0;
        auto make = [&] {
            // Loaded from the newest back: times mostly fall, with ties and stragglers.
            const int64_t time = 1000 - next / 3 + pick(4) * (pick(5) == 0 ? 50 : 1);
            auto* row = new TimedRow(time, 10 + pick(30), next++);
            made.emplace_back(row);
            return row;
        };
        for (int step = 0; step < 400; ++step) {
            const int what = pick(10);
            if (what < 5) {
                TimedRow* row = make();
                list.AddItemAtTop(row);
                reference.AddAtTop(row);
            } else if (what < 8) {
                std::vector<IListItem*> batch;
                for (int i = pick(40); i >= 0; --i)
                    batch.push_back(make());
                list.AddItemsAtTop(batch);
                for (IListItem* row : batch)
                    reference.AddAtTop(row);
            } else if (what == 8) {
                TimedRow* row = make();
                list.AddItem(row);
                reference.Append(row);
            } else if (!reference.Rows().empty()) {
                IListItem* row = reference.Rows()[static_cast<size_t>(pick(static_cast<int>(reference.Rows().size())))];
                // The test's own reference keeps the row alive.
                ASSERT_TRUE(list.RemoveItem(row));
                reference.Remove(row);
            }
            ASSERT_EQ(Ids(list, false), Ids(reference.Rows())) << "seed " << seed << " step " << step;
            ASSERT_EQ(Ids(list, true), Ids(reference.Rows())) << "seed " << seed << " step " << step;
            ASSERT_EQ(list.GetContentHeight(), SummedHeight(list)) << "seed " << seed << " step " << step;
        }
    }
}

// A bottom-anchored list keeps the rows in view where they were by the heights
// that arrive above them, whether they come one by one or together.
TEST(SmsListOrder, ABatchAtTheTopMovesTheViewAsItsRowsOneByOneWould)
{
    SmsSmartListControl single(nullptr, WindowHandle {}, u"sms");
    SmsSmartListControl batched(nullptr, WindowHandle {}, u"sms");
    std::vector<ListItemRef> made;
    std::vector<IListItem*> first;
    std::vector<IListItem*> rest;
    for (SmsSmartListControl* list : { &single, &batched })
        list->SetBounds({ 0, 0, 240, 320 });
    for (int i = 0; i < 60; ++i) {
        auto* a = new TimedRow(500 - i, 20 + i % 7, i);
        auto* b = new TimedRow(500 - i, 20 + i % 7, i);
        made.emplace_back(a);
        made.emplace_back(b);
        single.AddItemAtTop(a);
        (i < 3 ? first : rest).push_back(b);
    }
    batched.AddItemsAtTop(first);
    batched.AddItemsAtTop(rest);
    EXPECT_EQ(Ids(single, false), Ids(batched, false));
    EXPECT_EQ(single.GetContentHeight(), batched.GetContentHeight());
    EXPECT_EQ(single.ScrollOffset(), batched.ScrollOffset());
}

}
}
