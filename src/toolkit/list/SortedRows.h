#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace nimbrel {

class IListItem;

// Keeping a vector of rows in an order as rows join it, without sorting it
// again: a row goes to its place, a batch is sorted alone and merged in.
// Equal rows keep the order they joined in (the rows held before a batch
// first). `Less` is a strict weak order on rows.

// The first position in [first, last) whose row orders after `row`.
template<typename Less>
size_t SortedPlaceOf(const std::vector<IListItem*>& rows, size_t first, size_t last, IListItem* row, const Less& less)
{
    // A binary search of our own: it ends in a sensible place even on rows
    // that went out of order, where the library's would have no defined result.
    while (first < last) {
        const size_t middle = first + (last - first) / 2;
        if (less(row, rows[middle]))
            last = middle;
        else
            first = middle + 1;
    }
    return first;
}

// Puts one row into sorted rows at its place; returns that place.
template<typename Less>
size_t InsertSorted(std::vector<IListItem*>& rows, IListItem* row, const Less& less)
{
    const size_t place = SortedPlaceOf(rows, 0, rows.size(), row, less);
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(place), row);
    return place;
}

// Merges a batch into sorted rows; the batch is sorted first (stably). Each
// batch row's place is found by galloping from the last one's, so a batch
// that spreads over the rows costs few comparisons per row, and the rows
// held are moved once, in blocks.
template<typename Less>
void MergeSorted(std::vector<IListItem*>& rows, std::vector<IListItem*> batch, const Less& less)
{
    if (batch.empty())
        return;
    if (!std::is_sorted(batch.begin(), batch.end(), less))
        std::stable_sort(batch.begin(), batch.end(), less);
    // Rows that all come after the ones held (a file read in list order) are appended.
    if (rows.empty() || !less(batch.front(), rows.back())) {
        rows.insert(rows.end(), batch.begin(), batch.end());
        return;
    }
    std::vector<IListItem*> merged;
    merged.reserve(rows.size() + batch.size());
    size_t from = 0;
    for (IListItem* row : batch) {
        // Gallop: 1, 2, 4, ... rows ahead until one orders after the row.
        size_t low = from;
        size_t step = 1;
        size_t high = from;
        while (high < rows.size() && !less(row, rows[high])) {
            low = high + 1;
            high = from + step;
            step *= 2;
        }
        const size_t place = SortedPlaceOf(rows, low, std::min(high, rows.size()), row, less);
        merged.insert(merged.end(), rows.begin() + static_cast<std::ptrdiff_t>(from), rows.begin() + static_cast<std::ptrdiff_t>(place));
        merged.push_back(row);
        from = place;
    }
    merged.insert(merged.end(), rows.begin() + static_cast<std::ptrdiff_t>(from), rows.end());
    rows.swap(merged);
}

}
