#include "toolkit/list/BaseItem.h"

namespace nimbrel {

BaseItem::BaseItem(SmartListControl* owner)
    : IListItem(owner)
{
}

char16_t BaseItem::GetIndexLetter()
{
    return m_text.empty() ? u' ' : m_text.front();
}

}
