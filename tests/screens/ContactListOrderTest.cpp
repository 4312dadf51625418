// The contact list keeps its rows in order as they join, leave and change,
// and typing narrows and widens them, each checked against the same rules
// worked out plainly over every row (a stable sort, a full filtering).

#include "ContactListFixture.h"

#include "contacts/NameCollation.h"
#include "screens/ContactItemOrder.h"

#include <algorithm>
#include <map>
#include <random>

namespace nimbrel::test {
namespace {

using Names = std::vector<std::string>;

// The list order written plainly: rows without a sort key first (the larger
// reserved word, then the lower address), then by the collation of the sort
// keys, then a separator before contacts, contacts by store id.
bool ReferenceLess(IListItem* a, IListItem* b)
{
    auto* x = dynamic_cast<BaseItem*>(a);
    auto* y = dynamic_cast<BaseItem*>(b);
    if (!x || !y)
        return x && !y;
    if (x->Text().empty() || y->Text().empty()) {
        if (!x->Text().empty() || !y->Text().empty())
            return x->Text().empty();
        if (x->Word(2) != y->Word(2))
            return x->Word(2) > y->Word(2);
        return std::less<BaseItem*>()(x, y);
    }
    if (const int order = CompareNames(x->Text(), y->Text()); order != 0)
        return order < 0;
    auto rank = [](BaseItem* row) {
        auto* contact = dynamic_cast<ContactListItem*>(row);
        return contact ? std::pair<int, ContactOid>(1, contact->oid) : std::pair<int, ContactOid>(0, 0);
    };
    return rank(x) < rank(y);
}

// Accents, case, scripts, empty names, namesakes (one key, several ids, and
// senders with no id at all, which only their joining tells apart).
struct NameSpec {
    const char16_t* name;
    ContactOid oid;
    bool sender;
    bool favorite;
};
const NameSpec NameTable[] = {
    { u"Émile", 1, false, true },
    { u"emile", 2, false, false },
    { u"Eve", 3, false, true },
    { u"EVE", 4, false, false },
    { u"anna", 5, false, false },
    { u"Anna", 6, false, true },
    { u"ANNA", 7, false, false },
    { u"Anna", 6, false, false },
    { u"", 8, false, false },
    { u"", 9, false, true },
    { u"Zoë", 10, false, false },
    { u"Zoe", 11, false, false },
    { u"Ärger", 12, false, true },
    { u"Arger", 13, false, false },
    { u"Иван", 14, false, false },
    { u"7 Eleven", 15, false, false },
    { u"王芳", 16, false, false },
    { u"O'Brien", 17, false, true },
    { u"Øster", 18, false, false },
    { u"Bob", 0, true, false },
    { u"Bob", 0, true, false },
    { u"bob", 19, false, false },
};

class ContactListOrderTest : public ContactListTest {
protected:
    ContactListItem* Make(const NameSpec& spec, uint32_t number)
    {
        const std::u16string phone = u"0170 " + std::u16string(1, static_cast<char16_t>(u'0' + number % 10)) + u"55";
        if (spec.sender) {
            auto* sender = new SmsContactListItem(nullptr, spec.name, phone, false);
            return sender;
        }
        return MakeRow({ spec.name, { phone }, {}, {}, {}, spec.favorite, spec.oid });
    }

    // The rows in the order a plain stable sort gives them, from the order they joined in.
    static std::vector<IListItem*> Expected(std::vector<IListItem*> joined)
    {
        std::stable_sort(joined.begin(), joined.end(), ReferenceLess);
        return joined;
    }

    std::vector<IListItem*> AllRows()
    {
        SmartListControl::RowLock lock(List());
        return List().AllItems();
    }
    std::vector<IListItem*> ShownRows()
    {
        SmartListControl::RowLock lock(List());
        return List().VisibleItems();
    }
};

TEST_F(ContactListOrderTest, RowsJoiningLeavingAndRenamedStayWhereAPlainStableSortPutsThem)
{
    std::mt19937 random(5);
    for (int round = 0; round < 40; ++round) {
        List().RemoveAllItems();
        const bool favorites = round % 2 == 1;
        if (favorites)
            List().SetFilter(new FavoriteFilterItem);
        else
            List().ClearFilter();
        FavoriteFilterItem favorite;
        std::vector<IListItem*> joined;
        auto pick = [&] { return NameTable[random() % std::size(NameTable)]; };
        for (int step = 0; step < 30; ++step) {
            const uint32_t what = random() % 10;
            if (what < 3) {
                ContactListItem* row = Make(pick(), random());
                List().AddItem(row);
                joined.push_back(row);
            } else if (what < 6) {
                std::vector<IListItem*> batch;
                for (uint32_t n = random() % 6; n > 0; --n)
                    batch.push_back(Make(pick(), random()));
                List().AddItems(batch);
                joined.insert(joined.end(), batch.begin(), batch.end());
            } else if (what < 8 && !joined.empty()) {
                IListItem* row = joined[random() % joined.size()];
                ASSERT_TRUE(List().RemoveItem(row));
                row->Dispose();
                std::erase(joined, row);
            } else if (!joined.empty()) {
                // Read again with another name: a row that moves joins anew, among its equals last.
                auto* row = dynamic_cast<ContactListItem*>(joined[random() % joined.size()]);
                if (!row || row->Kind() != ContactRowKind::Contact)
                    continue;
                NameSpec spec = pick();
                spec.oid = row->oid;
                spec.favorite = row->favorite;
                spec.sender = false;
                std::unique_ptr<ContactListItem> loaded(Make(spec, random()));
                const bool moves = row->Text() != loaded->Text();
                List().RefreshRows({ { row, loaded.get() } });
                if (moves) {
                    std::erase(joined, row);
                    joined.push_back(row);
                }
            }
            const std::vector<IListItem*> expected = Expected(joined);
            ASSERT_EQ(AllRows(), expected) << "round " << round << ", step " << step;
            std::vector<IListItem*> shown;
            AllContactsFilterItem all;
            for (IListItem* row : expected) {
                if (favorites ? favorite.Accepts(row) : all.Accepts(row))
                    shown.push_back(row);
            }
            ASSERT_EQ(ShownRows(), shown) << "round " << round << ", step " << step;
        }
    }
}

TEST_F(ContactListOrderTest, TheSmsViewOrdersItsRowsItselfAsRowsJoin)
{
    for (const NameSpec& spec : NameTable) {
        ContactListItem* row = Make(spec, spec.oid);
        row->SetSmsCount(static_cast<int32_t>(spec.oid % 3));
        row->SetLastEventTime(spec.oid % 4);
        List().AddItem(row);
    }
    List().SetFilter(new SmsFilterItem);
    List().AddItems({ Make({ u"Yann", 40, false, false }, 1), Make({ u"Xavier", 41, false, false }, 2) });
    static_cast<ContactListItem*>(AllRows().back())->SetSmsCount(1);
    const std::vector<IListItem*> shown = ShownRows();
    ASSERT_FALSE(shown.empty());
    for (size_t i = 0; i + 1 < shown.size(); ++i) {
        EXPECT_FALSE(SmsItemLess(shown[i + 1], shown[i])) << i;
        EXPECT_TRUE(SmsFilterItem().Accepts(shown[i]));
    }
}

// Typing, written plainly: what every key leaves shown, worked out over all
// rows each time from the rules the typed filter gives (no kept results, no
// search index). A key within the pause narrows what is shown; Backspace, or
// a key after a pause with a typed text, filters every contact afresh; a
// first key after a pause jumps and becomes the text's first character.
class TypingModel {
public:
    explicit TypingModel(ContactSmartListControl& list)
        : m_list(list)
    {
        m_shown = ViewRows(false);
    }

    void Type(char16_t c, bool afterPause)
    {
        if (afterPause && !m_typed) {
            m_jumpKey = c;
            return;
        }
        if (afterPause) {
            m_text = std::u16string(1, c);
            m_favorites = false;
            m_shown = Typed(ViewRows(false), m_text);
        } else {
            if (!m_typed && m_jumpKey)
                m_text = std::u16string(1, *m_jumpKey);
            else if (!m_typed)
                m_text.clear();
            m_text.push_back(c);
            m_shown = Typed(m_shown, m_text);
        }
        m_typed = true;
        m_jumpKey.reset();
        m_fallback = m_shown.empty();
    }
    // False when the key changes nothing: after a pause, with no typed text, it jumps nowhere.
    bool Backspace(bool afterPause)
    {
        if (afterPause && !m_typed)
            return false;
        // A pause starts a new text, which Backspace leaves empty.
        if (afterPause)
            m_text.clear();
        if (!m_typed && m_jumpKey)
            m_text = std::u16string(1, *m_jumpKey);
        m_jumpKey.reset();
        if (!m_text.empty())
            m_text.pop_back();
        m_typed = !m_text.empty();
        m_favorites = false;
        m_shown = m_typed ? Typed(ViewRows(false), m_text) : ViewRows(false);
        m_fallback = m_typed && m_shown.empty();
        return true;
    }
    void ShowView(bool favorites)
    {
        m_typed = false;
        m_jumpKey.reset();
        m_text.clear();
        m_favorites = favorites;
        m_shown = ViewRows(favorites);
        m_fallback = false;
    }
    // A row joined: shown when the filter installed takes it.
    void Joined(IListItem* row)
    {
        const bool taken = m_typed ? Letters(m_text).Accepts(row) : View(m_favorites).Accepts(row);
        if (taken)
            m_shown.push_back(row);
        Resort();
    }
    void Left(IListItem* row) { std::erase(m_shown, row); }
    // The rows read again by a counter refresh: every row the filter takes,
    // within its limit; the add, call and SMS rows of a typed text stay, and
    // so does the key a jump took.
    void Refreshed()
    {
        std::vector<IListItem*> rows;
        auto filter = m_typed ? std::unique_ptr<ISmartListFilter>(new LettersFilterItem(std::make_shared<const PhonePadKeys>(BuiltInKeysMap), m_text))
                              : std::unique_ptr<ISmartListFilter>(m_favorites ? static_cast<ISmartListFilter*>(new FavoriteFilterItem)
                                                                              : new AllContactsFilterItem);
        for (IListItem* row : Sorted(AllRows())) {
            if (filter->Accepts(row))
                rows.push_back(row);
            if (static_cast<int64_t>(rows.size()) > filter->GetMaxCount())
                break;
        }
        m_shown = rows;
    }
    void Resort() { m_shown = Sorted(m_shown); }

    const std::vector<IListItem*>& ShownRows() const { return m_shown; }
    // The add, call and SMS rows of the text, when they show after the rows.
    Names FallbackRows() const
    {
        if (!m_fallback)
            return {};
        const std::string text = ToUtf8(m_text);
        return { "(Add " + text + ")", "(Call " + text + ")", "(SMS " + text + ")" };
    }

private:
    std::vector<IListItem*> AllRows() const
    {
        SmartListControl::RowLock lock(m_list);
        return m_list.AllItems();
    }
    static std::vector<IListItem*> Sorted(std::vector<IListItem*> rows)
    {
        std::stable_sort(rows.begin(), rows.end(), ReferenceLess);
        return rows;
    }
    static LettersFilterItem Letters(const std::u16string& text)
    {
        return LettersFilterItem(std::make_shared<const PhonePadKeys>(BuiltInKeysMap), text);
    }
    static ISmartListFilter& View(bool favorites)
    {
        static AllContactsFilterItem all;
        static FavoriteFilterItem favorite;
        return favorites ? static_cast<ISmartListFilter&>(favorite) : all;
    }
    std::vector<IListItem*> ViewRows(bool favorites) const
    {
        std::vector<IListItem*> rows;
        for (IListItem* row : Sorted(AllRows())) {
            if (View(favorites).Accepts(row))
                rows.push_back(row);
        }
        return rows;
    }
    static std::vector<IListItem*> Typed(const std::vector<IListItem*>& from, const std::u16string& text)
    {
        LettersFilterItem letters = Letters(text);
        std::vector<IListItem*> rows;
        for (IListItem* row : from) {
            if (letters.Accepts(row))
                rows.push_back(row);
        }
        return rows;
    }

    ContactSmartListControl& m_list;
    std::vector<IListItem*> m_shown;
    std::u16string m_text;
    std::optional<char16_t> m_jumpKey;
    bool m_typed { false };
    bool m_favorites { false };
    // Shown by the last key, they stay until the next key or view.
    bool m_fallback { false };
};

TEST_F(ContactListOrderTest, EveryKeyShowsWhatFilteringEveryRowPlainlyShows)
{
    const std::pair<const char16_t*, const char16_t*> people[] = {
        { u"Anna Nowak", u"0612 345" },
        { u"Annabel", u"+33 6 1255" },
        { u"anne-marie Jones", u"0170 5566" },
        { u"Émile Nanterre", u"06 66 12" },
        { u"Jo Smith", u"555 123" },
        { u"John", u"0612 999" },
        { u"Ann Johnson", u"030 256" },
        { u"Zoë", u"0800 5" },
        { u"O'Neil", u"05 56" },
        { u"Nina", u"0612" },
    };
    std::mt19937 random(3);
    for (int round = 0; round < 30; ++round) {
        List().RemoveAllItems();
        List().ClearFilter();
        ContactOid oid = 1;
        for (const auto& [name, number] : people)
            Add({ name, { number }, {}, {}, {}, oid % 3 == 0, oid++ });
        // A sender with unread messages shows among the contacts; one without does not.
        List().AddItem(new SmsContactListItem(nullptr, u"Annie", u"0612 1", false));
        List().AddItem(new SmsContactListItem(nullptr, u"Nestor", u"0612 2", true));
        List().OnItemsChanged();
        TypingModel model(List());
        // The tick of the last key, as the list counts the pause from it (a
        // jump's scrolling runs on the clock too).
        Advance(5000);
        uint32_t lastKey = GetTickCount() - 5000;
        std::string history;
        for (int step = 0; step < 40; ++step) {
            const uint32_t now = GetTickCount();
            const bool afterPause = now - lastKey >= ContactSmartListControl::TypingPauseMilliseconds;
            const uint32_t what = random() % 20;
            std::string did;
            if (what < 9) {
                const char16_t keys[] = u"an5e6 j1";
                const char16_t c = keys[random() % (std::size(keys) - 1)];
                List().OnKey(0, c);
                model.Type(c, afterPause);
                did = "type " + ToUtf8(std::u16string(1, c));
            } else if (what < 14) {
                Backspace();
                did = "backspace";
                if (!model.Backspace(afterPause))
                    continue;
            } else if (what == 14) {
                Advance(5000);
                history += " / pause";
                continue;
            } else if (what == 15) {
                const bool favorites = random() % 2 == 0;
                if (favorites)
                    List().SetFilter(new FavoriteFilterItem);
                else
                    List().ClearFilter();
                model.ShowView(favorites);
                did = favorites ? "favourites" : "all";
            } else if (what == 16) {
                // A contact added from outside while typing.
                ContactListItem* row = MakeRow({ u"Nan " + std::u16string(1, static_cast<char16_t>(u'a' + step % 26)), { u"0665" },
                    {}, {}, {}, step % 2 == 0, 100 + static_cast<ContactOid>(step) });
                List().AddItem(row);
                model.Joined(row);
                did = "added";
            } else if (what == 17) {
                // A contact read again under another name and number.
                std::vector<IListItem*> rows;
                {
                    SmartListControl::RowLock lock(List());
                    for (IListItem* row : List().AllItems())
                        if (row->Kind() == ContactRowKind::Contact)
                            rows.push_back(row);
                }
                auto* row = static_cast<ContactListItem*>(rows[random() % rows.size()]);
                std::unique_ptr<ContactListItem> loaded(
                    MakeRow({ people[random() % std::size(people)].first, { u"0799 " + std::u16string(1, static_cast<char16_t>(u'0' + step % 10)) }, {},
                        {}, {}, row->favorite, row->oid }));
                List().RefreshRows({ { row, loaded.get() } });
                model.Resort();
                did = "renamed";
            } else if (what == 18) {
                std::vector<IListItem*> rows;
                {
                    SmartListControl::RowLock lock(List());
                    for (IListItem* row : List().AllItems())
                        if (row->Kind() == ContactRowKind::Contact)
                            rows.push_back(row);
                }
                if (rows.size() < 3)
                    continue;
                IListItem* row = rows[random() % rows.size()];
                ASSERT_TRUE(List().RemoveItem(row));
                model.Left(row);
                row->Dispose();
                did = "removed";
            } else {
                // The counters counted a call or a message.
                List().ReapplyFilter();
                model.Refreshed();
                did = "refreshed";
            }
            if (did.starts_with("type") || did == "backspace")
                lastKey = now;
            Advance(90);
            Names expected;
            for (IListItem* row : model.ShownRows())
                expected.push_back(Describe(row));
            for (const std::string& row : model.FallbackRows())
                expected.push_back(row);
            history += " / " + did;
            ASSERT_EQ(Shown(), expected) << "round " << round << ", step " << step << ":" << history;
        }
    }
}

}
}
