#pragma once

namespace nimbrel {

class BaseItem;
class IListItem;

// The orders of the contact list's rows. Each is a strict weak order over
// every kind of row: rows that are not BaseItems (the fallback rows) come
// after all others and are equal among themselves, so a stable sort keeps
// them in the order they were shown.

// Name order: rows without a sort key first (the larger reserved word first,
// then the lower address), then by sort key under the locale's collation;
// under one key the separator first, then the contacts by store id.
bool ContactItemLess(IListItem* a, IListItem* b);
bool ContactItemLess(const BaseItem& a, const BaseItem& b);

// The SMS view: rows with unread messages first, then the newest event, then
// the most SMS, then the name order of the sort keys.
bool SmsItemLess(IListItem* a, IListItem* b);

// Whether a's sort key orders before b's under the locale's collation (by the
// keys' collation bytes when both have them).
bool SortKeyLess(const BaseItem& a, const BaseItem& b);

}
