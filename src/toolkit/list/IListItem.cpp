/*
 * Gives a list row its plain behaviour, with a background and a height taken from the list's
 * settings, for row kinds to override where they need more.
 */
#include "toolkit/list/IListItem.h"

#include "theme/Background.h"
#include "toolkit/PaintContext.h"
#include "toolkit/list/ListSlots.h"
#include "toolkit/list/SmartListControl.h"

namespace nimbrel {

IListItem::IListItem(SmartListControl* owner)
    : m_owner(owner)
    , m_height(owner ? GetListInt(*owner, ListIntSlot::ItemHeight) : 0)
{
}

void IListItem::ResetSettingCache() { }

IListItem::~IListItem() = default;

int IListItem::Paint(PaintContext& context, const Rect& row, const Rect& clip, bool highlighted)
{
    PaintRowBackground(context, row, clip, highlighted);
    return 0;
}

bool IListItem::MatchesText(std::u16string_view)
{
    return false;
}

int IListItem::Attach(SmartListControl* list, const Rect&)
{
    if (!m_owner)
        m_owner = list;
    // The height comes from the list being entered, even when the row already has another owner; a
    // null list gives 0.
    m_height = list ? GetListInt(*list, ListIntSlot::ItemHeight) : 0;
    return m_height;
}

void IListItem::OnClick(SmartListControl*, int, int) { }

bool IListItem::HostsWindow() const
{
    return false;
}

void IListItem::Place(const Rect&, const Rect&) { }

char16_t IListItem::GetIndexLetter()
{
    return u' ';
}

void IListItem::Release()
{
    // fetch_sub returns the count before the drop, so 1 means the last reference went; of two
    // threads releasing together, just one sees it and deletes.
    if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void IListItem::PaintRowBackground(PaintContext& context, const Rect& row, const Rect& clip, bool highlighted)
{
    if (!m_owner)
        return;
    GetListBackground(*m_owner, RowBackgroundSlot(highlighted, m_selected))->Paint(context.target, row, clip);
}

}
