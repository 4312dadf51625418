/*
 * Draws the letter row of a list and reports its letter to the index. The row's height comes from
 * the list's settings, in the constructor when an owner is given and again on each Attach. Paint
 * uses that height to decide whether there is anything to draw, then takes background, text box
 * and font from the owner. The label is fixed at construction and feeds the painted text, the
 * base's m_text and the index letter.
 */
#include "toolkit/list/SeparatorItem.h"

#include "platform/text/TextFlags.h"
#include "theme/Background.h"
#include "theme/Box.h"
#include "theme/Font.h"
#include "toolkit/PaintContext.h"
#include "toolkit/list/ListSlots.h"
#include "toolkit/list/SmartListControl.h"

namespace nimbrel {

namespace {

// A separator this low is a gap, not a letter row.
constexpr int LowestPaintedHeight = 5;

}

SeparatorItem::SeparatorItem(SmartListControl* owner, char16_t letter)
    : BaseItem(owner)
    , m_label(1, letter)
{
    SetKind(RowKind::Separator);
    m_text = m_label;
    // Without an owner the height waits for Attach, which reads the same setting.
    if (owner)
        SetHeight(GetListInt(*owner, ListIntSlot::SeparatorItemHeight));
}

int SeparatorItem::Paint(PaintContext& context, const Rect& row, const Rect& clip, bool)
{
    SmartListControl* owner = Owner();
    // The limit itself still counts as a gap: a height of 5 paints nothing, 6 paints the letter.
    if (Height() <= LowestPaintedHeight || !owner)
        return 1;
    GetListBackground(*owner, ListBackgroundSlot::Separator)->Paint(context.target, row, clip);
    Rect textRect = GetListBox(*owner, ListBoxSlot::SeparatorText)->Resolve(row);
    // Narrowing a copy keeps the clip to this one text; context.target stays as it was for the
    // rows painted next.
    DrawTarget target = context.target;
    target.IntersectClip(clip);
    GetListFont(*owner, ListFontSlot::Separator)->DrawText(target, m_label, textRect, TextFlags::EndEllipsis);
    return 1;
}

int SeparatorItem::Attach(SmartListControl* list, const Rect&)
{
    // An owner given at construction is kept, while the height below follows the list passed in; a
    // null list gives height 0.
    if (!Owner())
        SetOwner(list);
    SetHeight(list ? GetListInt(*list, ListIntSlot::SeparatorItemHeight) : 0);
    return Height();
}

char16_t SeparatorItem::GetIndexLetter()
{
    return m_label.empty() ? u' ' : m_label.front();
}

}
