/*
 * Decides which rows of the contact list a view shows, under which caption, in what order and up
 * to how many. Accepts tests one row at a time, and OnFiltered then gets the rows that passed: the
 * SMS view reorders them, the others leave them as they are. Rows that are not contacts pass in
 * the view of all contacts and fail in the rest. The typed-letters filter also keeps state, namely
 * its text, the key groups derived from it and a queue of ready verdicts, so a change of the text
 * has to refresh the groups and drop the verdicts.
 */
#include "screens/ContactListFilters.h"

#include "contacts/ContactListItem.h"
#include "contacts/NameCollation.h"
#include "contacts/SmsContactListItem.h"
#include "core/TextFormat.h"
#include "core/TextRoutines.h"
#include "screens/ContactItemOrder.h"
#include "screens/PhonePadKeys.h"
#include "theme/SettingsStore.h"

#include <algorithm>

namespace nimbrel {

namespace {

// GetMaxCount has to return a number, so the views without a bound of their own give this large
// one.
constexpr int Unlimited = 99999999;

std::u16string GlobalText(std::u16string_view key)
{
    return GetSettingsStore().GetGlobalText(key);
}

std::u16string Caption(std::u16string_view key, std::u16string_view value)
{
    return FormatText(GlobalText(key), { value });
}

ContactListItem* AsContact(IListItem* row)
{
    return dynamic_cast<ContactListItem*>(row);
}

// In "Anna-Lena O'Neil" words start at 0, 5, 10 and 12. Position 0 is answered first because it
// has no character before it to look at.
bool IsWordStart(std::u16string_view name, size_t at)
{
    if (at == 0)
        return true;
    const char16_t before = name[at - 1];
    return before == u' ' || before == u'-' || before == u'\'';
}

}

// --- All, SMS, favourites ---------------------------------------------------------

bool AllContactsFilterItem::Accepts(IListItem* row)
{
    // The cast gives null for a row of another kind, which passes untested; an SMS row has to have
    // unread messages.
    auto* sms = dynamic_cast<SmsContactListItem*>(row);
    return !sms || sms->UnreadCount() > 0;
}

std::u16string AllContactsFilterItem::GetCaption()
{
    return GlobalText(u"filter.allcontact.text");
}

void AllContactsFilterItem::OnFiltered(SmartListControl*, std::vector<IListItem*>&) { }

int AllContactsFilterItem::GetMaxCount()
{
    return Unlimited;
}

bool SmsFilterItem::Accepts(IListItem* row)
{
    // Calls alone are enough, so a contact without a single SMS can show here.
    const ContactListItem* contact = AsContact(row);
    return contact && (contact->SmsCount() > 0 || contact->callCount > 0);
}

std::u16string SmsFilterItem::GetCaption()
{
    return GlobalText(u"filter.sms.text");
}

void SmsFilterItem::OnFiltered(SmartListControl*, std::vector<IListItem*>& visibleRows)
{
    // The sort is stable, so rows that compare equal keep the order in which they came.
    std::stable_sort(visibleRows.begin(), visibleRows.end(), [](IListItem* a, IListItem* b) { return SmsItemLess(a, b); });
}

int SmsFilterItem::GetMaxCount()
{
    return Unlimited;
}

bool FavoriteFilterItem::Accepts(IListItem* row)
{
    const ContactListItem* contact = AsContact(row);
    return contact && contact->favorite;
}

std::u16string FavoriteFilterItem::GetCaption()
{
    return GlobalText(u"filter.favorite.text");
}

void FavoriteFilterItem::OnFiltered(SmartListControl*, std::vector<IListItem*>&) { }

int FavoriteFilterItem::GetMaxCount()
{
    return Unlimited;
}

// --- City, company, category ------------------------------------------------------

ValueFilterItem::ValueFilterItem(std::u16string_view value)
    : m_value(value)
{
}

void ValueFilterItem::OnFiltered(SmartListControl*, std::vector<IListItem*>&) { }

int ValueFilterItem::GetMaxCount()
{
    return Unlimited;
}

bool CityFilterItem::Accepts(IListItem* row)
{
    // The empty value takes the contacts whose city is empty.
    const ContactListItem* contact = AsContact(row);
    return contact && contact->city == m_value;
}

std::u16string CityFilterItem::GetCaption()
{
    return Caption(u"filter.city.text", m_value);
}

bool CompanyFilterItem::Accepts(IListItem* row)
{
    const ContactListItem* contact = AsContact(row);
    return contact && contact->company == m_value;
}

std::u16string CompanyFilterItem::GetCaption()
{
    return Caption(u"filter.company.text", m_value);
}

bool HasCategory(std::u16string_view categories, std::u16string_view category)
{
    // For "Work, Home" the first comma is at 4, giving "Work"; the next piece starts at 5 and is
    // trimmed to "Home"; then start becomes 11, past the size of 10, and the loop ends. A start
    // equal to the size is still valid for substr and gives an empty last piece, as in "Work,".
    size_t start = 0;
    while (start <= categories.size()) {
        size_t end = categories.find(u',', start);
        if (end == std::u16string_view::npos)
            end = categories.size();
        if (TrimWhiteSpace(categories.substr(start, end - start)) == category)
            return true;
        start = end + 1;
    }
    return false;
}

bool CategoryFilterItem::Accepts(IListItem* row)
{
    const ContactListItem* contact = AsContact(row);
    if (!contact)
        return false;
    // Asked apart from HasCategory, which would also find an empty piece in a text such as
    // "Work,".
    if (m_value.empty())
        return contact->categories.empty();
    return HasCategory(contact->categories, m_value);
}

std::u16string CategoryFilterItem::GetCaption()
{
    return Caption(u"filter.category.text", m_value);
}

// --- Typed letters ----------------------------------------------------------------

LettersFilterItem::LettersFilterItem(std::shared_ptr<const PhonePadKeys> keys, std::u16string_view text)
    : m_keys(std::move(keys))
{
    for (char16_t c : text)
        m_text.push_back(LowerCaseChar(c));
    UpdateGroups();
}

void LettersFilterItem::Append(char16_t character)
{
    m_text.push_back(LowerCaseChar(character));
    UpdateGroups();
}

void LettersFilterItem::RemoveLast()
{
    if (!m_text.empty())
        m_text.pop_back();
    UpdateGroups();
}

void LettersFilterItem::Clear()
{
    m_text.clear();
    UpdateGroups();
}

// Has to run after every change of m_text, so that m_groups holds one entry for each typed
// character. Without keys the entries are empty, and then no word can be spelled.
void LettersFilterItem::UpdateGroups()
{
    // Verdicts were for the text before.
    m_verdicts.clear();
    m_nextVerdict = 0;
    m_groups.clear();
    for (char16_t key : m_text)
        m_groups.push_back(m_keys ? m_keys->Group(key) : std::u16string_view());
}

bool LettersFilterItem::SpellsAWord(std::u16string_view name) const
{
    // Tries the typed keys at each word start of the name. A first character without a group can
    // start no word, and one without a group further on fails the comparison below.
    if (m_groups.empty() || m_groups.front().empty())
        return false;
    const std::u16string_view first = m_groups.front();
    for (size_t i = 0; i < name.size(); ++i) {
        if (!IsWordStart(name, i) || first.find(name[i]) == std::u16string_view::npos)
            continue;
        // The name may end before the keys do: three typed keys still match the name "Al" when the
        // first two groups hold its letters. The comparison does not stop at a word's end, so a
        // space has to be in its key's group as well.
        bool matched = true;
        // Until the keys or the name run out, whichever comes first.
        for (size_t k = 1; k < m_groups.size() && i + k < name.size(); ++k) {
            if (m_groups[k].find(name[i + k]) == std::u16string_view::npos) {
                matched = false;
                break;
            }
        }
        if (matched)
            return true;
    }
    return false;
}

bool LettersFilterItem::MatchesKey(std::u16string_view units, size_t nameLength) const
{
    // The letter groups are tried on the name part alone; the text itself is looked for in all the
    // units.
    return ContactSearchKey::UnitsContain(units, nameLength, m_text) || SpellsAWord(units.substr(0, nameLength));
}

bool LettersFilterItem::Accepts(IListItem* row)
{
    // Verdicts are used up in order. A row that is not the next one leaves the position where it
    // is and is tested below, so the verdicts still waiting stay matched to their rows.
    if (m_nextVerdict < m_verdicts.size() && m_verdicts[m_nextVerdict].first == row)
        return m_verdicts[m_nextVerdict++].second;
    const ContactListItem* contact = AsContact(row);
    if (!contact)
        return false;
    const ContactSearchKey& key = contact->SearchKey();
    return MatchesKey(key.Units(), key.Name().size());
}

void LettersFilterItem::SetVerdicts(std::vector<std::pair<IListItem*, bool>> verdicts)
{
    m_verdicts = std::move(verdicts);
    m_nextVerdict = 0;
}

void LettersFilterItem::ClearVerdicts()
{
    m_verdicts.clear();
    // Clearing alone would keep the vector's capacity for as long as the filter lives.
    m_verdicts.shrink_to_fit();
    m_nextVerdict = 0;
}

std::u16string LettersFilterItem::GetCaption()
{
    if (m_text.empty())
        return GlobalText(u"filter.allcontact.text");
    return Caption(u"filter.letter.text", m_text);
}

void LettersFilterItem::OnFiltered(SmartListControl*, std::vector<IListItem*>&) { }

int LettersFilterItem::GetMaxCount()
{
    // Unlike the other views, typing shows a short list.
    return MaxCount;
}

}
