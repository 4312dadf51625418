#pragma once

#include <string>
#include <vector>

namespace nimbrel {

class IListItem;
class SmartListControl;

// Decides which rows a list shows. The list owns its filter and destroys it
// when another replaces it, when it is cleared and with the list.
class ISmartListFilter {
public:
    virtual ~ISmartListFilter() = default;
    virtual bool Accepts(IListItem* row) = 0;
    // Shown in the list's caption label while the filter is active.
    virtual std::u16string GetCaption() = 0;
    // A hook a list subclass calls after filtering, with the shown rows; it may
    // reorder them. The base list never calls it.
    virtual void OnFiltered(SmartListControl* list, std::vector<IListItem*>& visibleRows) = 0;
    // The most rows the filter wants shown: filtering stops once the shown rows
    // outnumber it, so at most this number plus one are shown.
    virtual int GetMaxCount() = 0;
};

}
