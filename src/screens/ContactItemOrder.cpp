#include "screens/ContactItemOrder.h"

#include "contacts/ContactListItem.h"
#include "contacts/NameCollation.h"
#include "toolkit/list/BaseItem.h"

#include <cstdint>
#include <functional>
#include <utility>

namespace nimbrel {

namespace {

// Compares two rows that may not be BaseItems (by their kind, every kind but
// Plain being one); true/false when that decides, nothing otherwise.
template<typename Less>
bool WithBaseItems(IListItem* a, IListItem* b, Less less)
{
    const bool x = a->Kind() != RowKind::Plain;
    const bool y = b->Kind() != RowKind::Plain;
    if (!x || !y)
        return x && !y;
    return less(*static_cast<BaseItem*>(a), *static_cast<BaseItem*>(b));
}

// Below zero, zero or above as a's sort key orders before, with or after b's.
int CompareSortKeys(const BaseItem& a, const BaseItem& b)
{
    if (!a.SortBytes().empty() && !b.SortBytes().empty()) {
        if (a.SortPrefix() != b.SortPrefix())
            return a.SortPrefix() < b.SortPrefix() ? -1 : 1;
        return a.SortBytes().compare(b.SortBytes());
    }
    return CompareNames(a.Text(), b.Text());
}

// Among rows with the same key: separators first, then contacts by store id,
// so namesakes keep one order whichever way their rows arrived.
std::pair<int, ContactOid> TieRank(const BaseItem& row)
{
    if (IsContactRowKind(row.Kind()))
        return { 1, static_cast<const ContactListItem&>(row).oid };
    return { 0, 0 };
}

uint64_t EventTime(const BaseItem& row)
{
    return static_cast<uint32_t>(row.Word(3)) | (static_cast<uint64_t>(static_cast<uint32_t>(row.Word(4))) << 32);
}

}

bool SortKeyLess(const BaseItem& a, const BaseItem& b)
{
    return CompareSortKeys(a, b) < 0;
}

bool ContactItemLess(const BaseItem& a, const BaseItem& b)
{
    const bool aEmpty = a.Text().empty();
    const bool bEmpty = b.Text().empty();
    if (aEmpty && bEmpty) {
        if (a.Word(2) != b.Word(2))
            return a.Word(2) > b.Word(2);
        return std::less<const BaseItem*>()(&a, &b);
    }
    if (aEmpty != bEmpty)
        return aEmpty;
    if (const int order = CompareSortKeys(a, b); order != 0)
        return order < 0;
    return TieRank(a) < TieRank(b);
}

bool ContactItemLess(IListItem* a, IListItem* b)
{
    return WithBaseItems(a, b, [](const BaseItem& x, const BaseItem& y) { return ContactItemLess(x, y); });
}

bool SmsItemLess(IListItem* a, IListItem* b)
{
    return WithBaseItems(a, b, [](const BaseItem& x, const BaseItem& y) {
        const bool xUnread = x.Word(0) > 0;
        const bool yUnread = y.Word(0) > 0;
        if (xUnread != yUnread)
            return xUnread;
        const uint64_t xTime = EventTime(x);
        const uint64_t yTime = EventTime(y);
        if (xTime != yTime)
            return xTime > yTime;
        if (x.Word(1) != y.Word(1))
            return x.Word(1) > y.Word(1);
        return SortKeyLess(x, y);
    });
}

}
