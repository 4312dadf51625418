/*
 * Paints a one-line text row with the owner's box and font and gives the list its index letter.
 * Value and label start as the same text, and painting and indexing read only the label, so a
 * label set later changes what is seen and indexed but not the value.
 */
#include "toolkit/list/SimpleItem.h"

#include "platform/text/CharacterClass.h"
#include "platform/text/TextFlags.h"
#include "theme/Box.h"
#include "theme/Font.h"
#include "toolkit/PaintContext.h"
#include "toolkit/list/SmartListControl.h"

namespace nimbrel {

SimpleItem::SimpleItem(SmartListControl* owner, std::u16string_view text)
    : IListItem(owner)
    , m_value(text)
    , m_label(text)
{
}

int SimpleItem::Paint(PaintContext& context, const Rect& row, const Rect& clip, bool highlighted)
{
    // The background comes before the owner check, so a row without an owner still gets it and
    // lacks only its text.
    PaintRowBackground(context, row, clip, highlighted);
    SmartListControl* owner = Owner();
    if (!owner)
        return 1;
    Rect textRect = owner->GetBox(u"item.text.box", -1)->Resolve(row);
    DrawTarget target = context.target;
    // The clip is set on a copy, so the context's target reaches the next row unchanged.
    target.IntersectClip(clip);
    owner->GetFont(u"item.font", -1)->DrawText(target, m_label, textRect, TextFlags::EndEllipsis);
    return 1;
}

char16_t SimpleItem::GetIndexLetter()
{
    return m_label.empty() ? u' ' : ToUpperChar(m_label.front());
}

}
