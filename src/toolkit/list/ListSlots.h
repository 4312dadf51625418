#pragma once

#include "toolkit/LightControl.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace nimbrel {

// The slots of a list's setting caches. A list's rows read their settings
// through the list's accessors, so the list's own keys and the keys of every
// kind of row it may hold share one set of caches: each key below has a slot
// of its own within its kind, and a slot serves that key alone. Reading a key
// through these tables is the only way the list and its rows use the caches.
//
// The contact list's row keys are here too, because its rows share the
// contact list's caches with the generic keys.

enum class ListIntSlot : int {
    ItemHeight,
    SeparatorItemHeight,
    MarginTop,
    MarginBottom,
    SlidingDelay,
    BigPageSize,
    Count
};

// Box slot 19 is the list's own "box" (`LightControl::BoxSlot`).
enum class ListBoxSlot : int {
    ScrollBar,
    ScrollBarScroller,
    SeparatorText,
    // Contact rows.
    FirstLine,
    SecondLine,
    Picture,
    PictureFavorite,
    Favorite,
    PictureSmsCount,
    SmsCount,
    LastCall,
    LastSms,
    SmsCountText,
    SmsCountUnreadText,
    Count
};

enum class ListFontSlot : int {
    Separator,
    // Contact rows.
    FirstLine,
    FirstLineHighlighted,
    SecondLine,
    SecondLineHighlighted,
    SmsCount,
    Count
};

enum class ListBackgroundSlot : int {
    Background,
    ScrollBar,
    ScrollBarScroller,
    Item,
    ItemSelected,
    ItemHighlighted,
    ItemHighlightedSelected,
    Separator,
    // Contact rows.
    Favorite,
    LastCall,
    LastSms,
    Count
};

// Text slots 1-3 are the contact list's formats, which the contact loader
// reads through those very slots.
enum class ListTextSlot : int {
    NoItemText,
    FirstLineFormat,
    SecondLineFormat,
    SortOrderFormat,
    SmsCountFormat,
    SmsCountUnreadFormat,
    // The add-number dialog's phone-type rows.
    AddPhoneText,
    ReplacePhoneText,
    Count
};

template<typename Slot>
struct ListSlotKey {
    Slot slot;
    std::u16string_view key;
};

inline constexpr ListSlotKey<ListIntSlot> ListIntKeys[] = {
    { ListIntSlot::ItemHeight, u"item.height" },
    { ListIntSlot::SeparatorItemHeight, u"separator.item.height" },
    { ListIntSlot::MarginTop, u"margin.top" },
    { ListIntSlot::MarginBottom, u"margin.bottom" },
    { ListIntSlot::SlidingDelay, u"scroll.slidingdelay" },
    { ListIntSlot::BigPageSize, u"scroll.bigpagesize" },
};

inline constexpr ListSlotKey<ListBoxSlot> ListBoxKeys[] = {
    { ListBoxSlot::ScrollBar, u"scrollbar.box" },
    { ListBoxSlot::ScrollBarScroller, u"scrollbar.scroller.box" },
    { ListBoxSlot::SeparatorText, u"separator.item.text.box" },
    { ListBoxSlot::FirstLine, u"item.firstline.box" },
    { ListBoxSlot::SecondLine, u"item.secondline.box" },
    { ListBoxSlot::Picture, u"item.picture.box" },
    { ListBoxSlot::PictureFavorite, u"item.picture.favorite.box" },
    { ListBoxSlot::Favorite, u"item.favorite.box" },
    { ListBoxSlot::PictureSmsCount, u"item.picture.smscount.box" },
    { ListBoxSlot::SmsCount, u"item.smscount.box" },
    { ListBoxSlot::LastCall, u"item.lastcall.box" },
    { ListBoxSlot::LastSms, u"item.lastsms.box" },
    { ListBoxSlot::SmsCountText, u"item.smscount.text.box" },
    { ListBoxSlot::SmsCountUnreadText, u"item.smscount.unread.text.box" },
};

inline constexpr ListSlotKey<ListFontSlot> ListFontKeys[] = {
    { ListFontSlot::Separator, u"separator.item.font" },
    { ListFontSlot::FirstLine, u"item.firstline.font" },
    { ListFontSlot::FirstLineHighlighted, u"item.firstline.highlighted.font" },
    { ListFontSlot::SecondLine, u"item.secondline.font" },
    { ListFontSlot::SecondLineHighlighted, u"item.secondline.highlighted.font" },
    { ListFontSlot::SmsCount, u"item.smscount.font" },
};

inline constexpr ListSlotKey<ListBackgroundSlot> ListBackgroundKeys[] = {
    { ListBackgroundSlot::Background, u"background" },
    { ListBackgroundSlot::ScrollBar, u"scrollbar.background" },
    { ListBackgroundSlot::ScrollBarScroller, u"scrollbar.scroller.background" },
    { ListBackgroundSlot::Item, u"item.background" },
    { ListBackgroundSlot::ItemSelected, u"item.background.selected" },
    { ListBackgroundSlot::ItemHighlighted, u"item.background.highlighted" },
    { ListBackgroundSlot::ItemHighlightedSelected, u"item.background.highlighted.selected" },
    { ListBackgroundSlot::Separator, u"separator.item.background" },
    { ListBackgroundSlot::Favorite, u"item.favorite.background" },
    { ListBackgroundSlot::LastCall, u"item.lastcall.background" },
    { ListBackgroundSlot::LastSms, u"item.lastsms.background" },
};

inline constexpr ListSlotKey<ListTextSlot> ListTextKeys[] = {
    { ListTextSlot::NoItemText, u"noitem.text" },
    { ListTextSlot::FirstLineFormat, u"item.firstline.format" },
    { ListTextSlot::SecondLineFormat, u"item.secondline.format" },
    { ListTextSlot::SortOrderFormat, u"item.sortorder.format" },
    { ListTextSlot::SmsCountFormat, u"item.smscount.format" },
    { ListTextSlot::SmsCountUnreadFormat, u"item.smscount.unread.format" },
    { ListTextSlot::AddPhoneText, u"add.phone.text" },
    { ListTextSlot::ReplacePhoneText, u"replace.phone.text" },
};

namespace detail {

// Sound when the table lists every slot of the kind once, in slot order,
// within the cache's capacity, and no key twice.
template<typename Slot, size_t N>
constexpr bool IsSoundSlotTable(const ListSlotKey<Slot> (&table)[N], int capacity)
{
    if (N != static_cast<size_t>(Slot::Count) || static_cast<int>(N) > capacity)
        return false;
    for (size_t i = 0; i < N; ++i) {
        if (static_cast<size_t>(table[i].slot) != i || table[i].key.empty())
            return false;
        for (size_t j = i + 1; j < N; ++j) {
            if (table[i].key == table[j].key)
                return false;
        }
    }
    return true;
}

}

static_assert(detail::IsSoundSlotTable(ListIntKeys, LightControl::IntSlots));
static_assert(detail::IsSoundSlotTable(ListBoxKeys, LightControl::BoxSlot), "box slot 19 is the list's own box");
static_assert(detail::IsSoundSlotTable(ListFontKeys, LightControl::ObjectSlots));
static_assert(detail::IsSoundSlotTable(ListBackgroundKeys, LightControl::ObjectSlots));
static_assert(detail::IsSoundSlotTable(ListTextKeys, LightControl::StringSlots));
static_assert(ListTextKeys[3].key == u"item.sortorder.format", "the contact loader reads the sort order through text slot 3");

constexpr std::u16string_view ListSlotKeyOf(ListIntSlot slot) { return ListIntKeys[static_cast<int>(slot)].key; }
constexpr std::u16string_view ListSlotKeyOf(ListBoxSlot slot) { return ListBoxKeys[static_cast<int>(slot)].key; }
constexpr std::u16string_view ListSlotKeyOf(ListFontSlot slot) { return ListFontKeys[static_cast<int>(slot)].key; }
constexpr std::u16string_view ListSlotKeyOf(ListBackgroundSlot slot) { return ListBackgroundKeys[static_cast<int>(slot)].key; }
constexpr std::u16string_view ListSlotKeyOf(ListTextSlot slot) { return ListTextKeys[static_cast<int>(slot)].key; }

// Cached reads of a list's settings (the list's context, type and name).
inline int GetListInt(const LightControl& list, ListIntSlot slot)
{
    return list.GetInt(ListSlotKeyOf(slot), static_cast<int>(slot));
}
inline const Box* GetListBox(const LightControl& list, ListBoxSlot slot)
{
    return list.GetBox(ListSlotKeyOf(slot), static_cast<int>(slot));
}
inline const Font* GetListFont(const LightControl& list, ListFontSlot slot)
{
    return list.GetFont(ListSlotKeyOf(slot), static_cast<int>(slot));
}
inline Background* GetListBackground(const LightControl& list, ListBackgroundSlot slot)
{
    return list.GetBackground(ListSlotKeyOf(slot), static_cast<int>(slot));
}
inline std::u16string GetListText(const LightControl& list, ListTextSlot slot)
{
    return list.GetString(ListSlotKeyOf(slot), static_cast<int>(slot));
}

// The row background of a row: "item.background", with ".highlighted" for the
// list's highlighted row and ".selected" for a ticked row.
constexpr ListBackgroundSlot RowBackgroundSlot(bool highlighted, bool selected)
{
    if (highlighted)
        return selected ? ListBackgroundSlot::ItemHighlightedSelected : ListBackgroundSlot::ItemHighlighted;
    return selected ? ListBackgroundSlot::ItemSelected : ListBackgroundSlot::Item;
}

}
