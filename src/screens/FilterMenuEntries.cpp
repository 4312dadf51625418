/*
 * Runs the list inside the filter menu, whose entries either put a filter on the contact list or
 * open into the choices of one field. A click on a folder clears the menu list, fills it with one
 * choice per distinct value found in the loaded contacts, sorts it and slides it in. A click on a
 * choice hands a new filter to the contact list, shows that list and closes the menu. Contact rows
 * are read under their list's RowLock and the values copied out, so the choices do not depend on
 * those rows afterwards.
 */
#include "screens/FilterMenuEntries.h"

#include "contacts/ContactListItem.h"
#include "contacts/NameCollation.h"
#include "core/TextRoutines.h"
#include "platform/text/CharacterClass.h"
#include "platform/text/TextFlags.h"
#include "platform/window/WindowSystem.h"
#include "screens/ContactListFilters.h"
#include "screens/ContactSmartListControl.h"
#include "screens/FilterMenuPanel.h"
#include "theme/Box.h"
#include "theme/Font.h"
#include "theme/SettingsStore.h"
#include "toolkit/PaintContext.h"
#include "toolkit/Window.h"
#include "toolkit/animation/AnimationRunner.h"
#include "toolkit/animation/ListAnimation.h"
#include "toolkit/animation/ScreenTransitions.h"
#include "toolkit/animation/SlideScreenAnimation.h"

#include <algorithm>
#include <unordered_set>

namespace nimbrel {

namespace {

// Negative, so it cannot collide with a real virtual key code; the letter itself comes in the
// character argument.
constexpr int FilterMenuEntriesLetterJumpKey = -2;

// The distinct values of one field of every loaded contact row, in first-seen order.
template<typename Field>
std::vector<std::u16string> CollectValues(ContactSmartListControl& contacts, std::vector<std::u16string> values, Field field)
{
    // Seeded with the values passed in, so a starting value keeps its place at the front and is
    // not added again when a row has it too.
    std::unordered_set<std::u16string> seen(values.begin(), values.end());
    SmartListControl::RowLock lock(contacts);
    for (IListItem* item : contacts.AllItems()) {
        auto* row = dynamic_cast<ContactListItem*>(item);
        if (!row)
            continue;
        field(*row, [&](std::u16string value) {
            // The set takes a copy, which leaves the string free to be moved into the result.
            if (seen.insert(value).second)
                values.push_back(std::move(value));
        });
    }
    return values;
}

// The key keeps the raw value, empty included, because the filter is later made from it; only the
// label swaps an empty value for the text found under emptyLabelKey.
template<typename Choice>
void AddChoices(SmartListControl& list, ContactSmartListControl* target, const std::vector<std::u16string>& values,
    std::u16string_view emptyLabelKey)
{
    const std::u16string emptyLabel = GetSettingsStore().GetGlobalText(emptyLabelKey);
    for (const std::u16string& value : values) {
        auto* choice = new Choice(&list, target);
        choice->SetKey(value);
        choice->SetLabel(value.empty() ? emptyLabel : value);
        list.AddItem(choice);
    }
}

}

// --- The list -----------------------------------------------------------------------

FilterSmartListControl::FilterSmartListControl(WindowHandle ownerWindow, std::u16string_view name, FilterMenuPanel* menu)
    : SmartListControl(ownerWindow, name)
    , m_menu(menu)
{
}

// A letter jump scrolls to the first entry whose label sorts at or after the letter, so a letter
// without entries lands on the next one that has some. Any digit looks for "#" instead. The target
// is the height of the rows above the match: with rows 40 high and a match in the third, 80. This
// relies on the order OnItemsChanged gives the visible rows.
Rect FilterSmartListControl::OnKey(int virtualKey, char16_t character)
{
    if (virtualKey != FilterMenuEntriesLetterJumpKey)
        return SmartListControl::OnKey(virtualKey, character);
    const std::u16string letter(1, IsDecimalDigit(character) ? u'#' : character);
    int target = 0;
    {
        RowLock lock(*this);
        // Summed in 64 bits and capped before narrowing to int, so a very long list cannot
        // overflow the target.
        int64_t position = 0;
        bool found = false;
        for (IListItem* row : VisibleItems()) {
            auto* entry = dynamic_cast<FilterBase*>(row);
            if (entry && CompareNames(entry->Label(), letter) >= 0) {
                found = true;
                break;
            }
            // Rows that are not entries can never be the target, but they still take up height.
            position += row->Height();
        }
        // When every entry sorts before the letter, the jump goes to the end of the content.
        target = found ? static_cast<int>(std::min<int64_t>(position, INT32_MAX / 4)) : GetContentHeight();
    }
    // Started after the block above has ended, so the row lock taken there is already released.
    RunAnimation(OwnerWindow(), std::make_unique<ListAnimation>(*this, target, JumpMilliseconds));
    return EmptyRect;
}

// The sort is stable, so entries whose labels compare equal stay in the order they stood in.
void FilterSmartListControl::OnItemsChanged()
{
    RowLock lock(*this);
    std::vector<IListItem*>& visible = MutableVisibleItems();
    std::stable_sort(visible.begin(), visible.end(), [](IListItem* a, IListItem* b) { return FilterItemLess(a, b); });
}

bool FilterItemLess(IListItem* a, IListItem* b)
{
    auto* x = dynamic_cast<FilterBase*>(a);
    auto* y = dynamic_cast<FilterBase*>(b);
    // Rows that are not entries (the options button) go after every entry.
    if (!x || !y)
        return x != nullptr && y == nullptr;
    // Empty labels go after the other entries. Testing x first makes two empty labels equal, which
    // the sort needs: neither may come before the other.
    if (x->Label().empty())
        return false;
    if (y->Label().empty())
        return true;
    return CompareNames(x->Label(), y->Label()) < 0;
}

// --- Entries ------------------------------------------------------------------------

FilterBase::FilterBase(SmartListControl* list, ContactSmartListControl* targetList)
    : IListItem(list)
    , m_targetList(targetList)
{
}

int FilterBase::Paint(PaintContext& context, const Rect& row, const Rect& clip, bool highlighted)
{
    PaintRowBackground(context, row, clip, highlighted);
    SmartListControl* list = Owner();
    // The box and the font come from the owning list, so without one only the background is
    // painted.
    if (!list)
        return 1;
    Rect box = list->GetBox(u"item.text.box", -1)->Resolve(row);
    list->GetFont(u"item.font", -1)->DrawText(context.target, m_label, box, TextFlags::VCenter | TextFlags::EndEllipsis);
    return 1;
}

char16_t FilterBase::GetIndexLetter()
{
    return u' ';
}

void FilterChoice::OnClick(SmartListControl* list, int, int)
{
    ContactSmartListControl* target = TargetList();
    if (!target || !list)
        return;
    UpdateWindow(list->OwnerWindow());
    // The release gives up the unique_ptr's hold, so the filter is not deleted when this statement
    // ends.
    target->SetFilter(CreateFilter().release());
    target->SetVisible(true);
    if (auto* menuList = dynamic_cast<FilterSmartListControl*>(list); menuList && menuList->Menu())
        menuList->Menu()->CloseAfterChoice();
}

void FilterFolder::OnClick(SmartListControl* list, int, int)
{
    if (!list)
        return;
    const WindowHandle window = list->OwnerWindow();
    UpdateWindow(window);
    // The folder entry leaves the list but lives until this message is handled.
    ListItemRef self(this);
    list->RemoveAllItemsExcept(this);
    DropReference();
    Fill(*list);
    // Fill adds the choices in first-seen order; this puts them in name order before the slide
    // shows them.
    list->OnItemsChanged();
    const Rect area = list->Bounds();
    RunScreenAnimation(window,
        std::make_unique<SlideScreenAnimation>(GetSettingsStore().GetGlobalInt(u"slide.duration"), area.Width(), false), &area);
    // The reference is handed to the window to outlast this call. With no window object it ends
    // with this function, after the last use of the entry.
    if (Window* owner = FindWindowObject(window))
        owner->DeleteAfterMessage(std::make_unique<ListItemRef>(std::move(self)));
}

std::unique_ptr<ISmartListFilter> FavoriteFilterChoice::CreateFilter()
{
    return std::make_unique<FavoriteFilterItem>();
}

std::unique_ptr<ISmartListFilter> AllFilterChoice::CreateFilter()
{
    return std::make_unique<AllContactsFilterItem>();
}

std::unique_ptr<ISmartListFilter> SmsFilterChoice::CreateFilter()
{
    return std::make_unique<SmsFilterItem>();
}

std::unique_ptr<ISmartListFilter> CompanyFilterChoice::CreateFilter()
{
    return std::make_unique<CompanyFilterItem>(Key());
}

std::unique_ptr<ISmartListFilter> CityFilterChoice::CreateFilter()
{
    return std::make_unique<CityFilterItem>(Key());
}

std::unique_ptr<ISmartListFilter> CategoryFilterChoice::CreateFilter()
{
    return std::make_unique<CategoryFilterItem>(Key());
}

void CompanyFilterFolder::Fill(SmartListControl& list)
{
    if (!TargetList())
        return;
    const auto values = CollectValues(*TargetList(), {}, [](const ContactListItem& row, auto add) { add(row.company); });
    AddChoices<CompanyFilterChoice>(list, TargetList(), values, u"filter.nocategory.text");
}

void CityFilterFolder::Fill(SmartListControl& list)
{
    if (!TargetList())
        return;
    // Collecting starts from nothing here, so the choice for an empty city appears only when some
    // contact row has none.
    const auto values = CollectValues(*TargetList(), {}, [](const ContactListItem& row, auto add) { add(row.city); });
    AddChoices<CityFilterChoice>(list, TargetList(), values, u"filter.nocity.text");
}

void CategoryFilterFolder::Fill(SmartListControl& list)
{
    if (!TargetList())
        return;
    // Starting from the empty value offers the choice for no category whether or not a row yields
    // one. Rows with "Work, Home" and "Home,Friends" then give empty, Work, Home, Friends: pieces
    // are trimmed before the duplicate test, so " Home" and "Home" count once.
    const auto values = CollectValues(*TargetList(), { std::u16string() }, [](const ContactListItem& row, auto add) {
        std::vector<std::u16string> pieces;
        SplitString(row.categories, u",", pieces);
        for (const std::u16string& piece : pieces)
            add(std::u16string(TrimWhiteSpace(piece)));
    });
    AddChoices<CategoryFilterChoice>(list, TargetList(), values, u"filter.nocategory.text");
}

}
