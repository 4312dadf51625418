// Rows kept in order as they join: one at its place, or a batch merged in.

#include "ListTestSupport.h"

#include "toolkit/list/SortedRows.h"

#include <algorithm>
#include <memory>
#include <random>

namespace nimbrel::test {
namespace {

bool TextLess(IListItem* a, IListItem* b)
{
    return static_cast<BaseItem*>(a)->Text() < static_cast<BaseItem*>(b)->Text();
}

// Rows whose texts repeat often, so equal rows meet in every merge.
std::vector<IListItem*> MakeRows(std::vector<std::unique_ptr<CountingRow>>& owned, std::mt19937& random, size_t count)
{
    std::vector<IListItem*> rows;
    for (size_t i = 0; i < count; ++i) {
        const auto letter = static_cast<char16_t>(u'a' + random() % 12);
        owned.push_back(std::make_unique<CountingRow>(nullptr, std::u16string(1, letter), 10));
        rows.push_back(owned.back().get());
    }
    return rows;
}

TEST(SortedRows, RowsJoiningOneByOneOrInBatchesEndAsAStableSortOfTheOrderTheyJoinedIn)
{
    std::mt19937 random(11);
    for (int round = 0; round < 50; ++round) {
        std::vector<std::unique_ptr<CountingRow>> owned;
        std::vector<IListItem*> rows;
        std::vector<IListItem*> joined;
        for (int step = 0; step < 12; ++step) {
            // Batches of every size: none, one, a few, more than the rows held.
            const size_t size = random() % 3 == 0 ? random() % 3 : random() % (rows.size() + 40);
            std::vector<IListItem*> batch = MakeRows(owned, random, size);
            joined.insert(joined.end(), batch.begin(), batch.end());
            if (size == 1 && random() % 2 == 0)
                InsertSorted(rows, batch.front(), TextLess);
            else
                MergeSorted(rows, batch, TextLess);
            std::vector<IListItem*> expected = joined;
            std::stable_sort(expected.begin(), expected.end(), TextLess);
            ASSERT_EQ(rows, expected) << "round " << round << ", step " << step;
        }
    }
}

TEST(SortedRows, ABatchAfterEveryRowHeldIsAppendedAndOneBeforeThemAllGoesFirst)
{
    std::vector<std::unique_ptr<CountingRow>> owned;
    auto row = [&](const char16_t* text) {
        owned.push_back(std::make_unique<CountingRow>(nullptr, text, 10));
        return static_cast<IListItem*>(owned.back().get());
    };
    IListItem* b = row(u"b");
    IListItem* d = row(u"d");
    std::vector<IListItem*> rows { b, d };
    IListItem* e = row(u"e");
    IListItem* f = row(u"f");
    MergeSorted(rows, { f, e }, TextLess);
    EXPECT_EQ(rows, (std::vector<IListItem*> { b, d, e, f }));
    IListItem* a = row(u"a");
    IListItem* d2 = row(u"d");
    MergeSorted(rows, { d2, a }, TextLess);
    EXPECT_EQ(rows, (std::vector<IListItem*> { a, b, d, d2, e, f })) << "the row held first among equals";
    // Rows out of order (changed behind the list's back) still take a place and lose none.
    static_cast<CountingRow*>(b)->SetText(u"z");
    IListItem* c = row(u"c");
    InsertSorted(rows, c, TextLess);
    EXPECT_EQ(rows.size(), 7u);
    EXPECT_NE(std::find(rows.begin(), rows.end(), c), rows.end());
}

}
}
