// The typed filter tests rows against keys worked out once per row; these
// tests hold it to the plain rule written out again here, over generated
// contacts in many scripts and hand-made names at the edges of case mapping.

#include "contacts/ContactGenerator.h"
#include "contacts/ContactListItem.h"
#include "contacts/NameCollation.h"
#include "contacts/PhoneRules.h"
#include "contacts/SmsContactListItem.h"
#include "platform/files/TextEncoding.h"
#include "platform/text/CharacterClass.h"
#include "screens/ContactListFilters.h"
#include "screens/ContactSearchIndex.h"
#include "screens/PhonePadKeys.h"
#include "toolkit/list/SeparatorItem.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace nimbrel::test {
namespace {

using Rows = std::vector<std::unique_ptr<ContactListItem>>;

// A row's texts as the rule reads them, worked out the plain way.
struct PlainTexts {
    std::u16string name;
    std::vector<std::u16string> numbers;
};

PlainTexts PlainTextsOf(const ContactListItem& row)
{
    PlainTexts texts { LowerCaseText(row.firstLine), {} };
    for (const PhoneEntry& entry : row.phones)
        texts.numbers.push_back(NormalizePhoneNumber(entry.number));
    return texts;
}

// The rule in its plainest form: the lower-cased first line contains the
// text, or a number reduced to digits and '+' does, or a word start and the
// characters after it fall in the groups of the typed keys one by one (up to
// the end of the keys or of the name).
bool PlainRuleAccepts(const PlainTexts& row, std::u16string_view typed, const PhonePadKeys& keys)
{
    std::u16string text;
    for (char16_t c : typed)
        text.push_back(LowerCaseChar(c));
    const std::u16string& name = row.name;
    if (name.find(text) != std::u16string::npos)
        return true;
    for (const std::u16string& number : row.numbers)
        if (number.find(text) != std::u16string::npos)
            return true;
    if (text.empty())
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const bool wordStart = i == 0 || name[i - 1] == u' ' || name[i - 1] == u'-' || name[i - 1] == u'\'';
        if (!wordStart)
            continue;
        bool matched = true;
        for (size_t k = 0; k < text.size() && i + k < name.size(); ++k)
            matched = matched && keys.Group(text[k]).find(name[i + k]) != std::u16string_view::npos;
        if (matched)
            return true;
    }
    return false;
}

std::unique_ptr<ContactListItem> Row(std::u16string name, std::vector<std::u16string> numbers = {})
{
    auto row = std::make_unique<ContactListItem>(nullptr);
    row->firstLine = std::move(name);
    for (std::u16string& number : numbers)
        row->phones.push_back({ std::move(number), ContactProperty::MobilePhone });
    return row;
}

// Generated contacts as the list shows them: "First Last" (or the company)
// and every number.
Rows GeneratedRows(int count)
{
    Rows rows;
    ContactGenerator generator(11);
    for (int i = 0; i < count; ++i) {
        const ImportedContact contact = generator.Next();
        std::u16string first, last, company;
        std::vector<std::u16string> numbers;
        for (const PropertyValue& value : contact.values) {
            const auto* text = std::get_if<std::u16string>(&value.value);
            if (!text)
                continue;
            if (value.id == ContactProperty::FirstName)
                first = *text;
            else if (value.id == ContactProperty::LastName)
                last = *text;
            else if (value.id == ContactProperty::CompanyName)
                company = *text;
            else if (value.id == ContactProperty::MobilePhone || value.id == ContactProperty::HomePhone
                || value.id == ContactProperty::BusinessPhone || value.id == ContactProperty::CompanyPhone)
                numbers.push_back(*text);
        }
        std::u16string name = first.empty() ? last : last.empty() ? first : first + u" " + last;
        rows.push_back(Row(name.empty() ? company : name, numbers));
    }
    return rows;
}

// Names where lower-casing is not plain ASCII: dotted capital I, Greek
// capital sigma, sharp s, letters outside the 16-bit range, an unpaired
// surrogate, a NUL inside the name, full-width digits, word starts after
// '-' and '\'', an empty name.
Rows EdgeRows()
{
    Rows rows;
    rows.push_back(Row(u"İSTANBUL Ltd", { u"+90 212 555 01 02" }));
    rows.push_back(Row(u"ΣΟΦΙΑ Παπαδοπουλος", { u"0030-210-1234" }));
    rows.push_back(Row(u"STRAßE Groß"));
    rows.push_back(Row(u"\U00010400\U00010401 Deseret", { u"12" }));
    rows.push_back(Row(std::u16string(u"Ann\xD800") + u"a Lone"));
    rows.push_back(Row(std::u16string(u"Nul\0Inside", 10), { u"5\0 6" }));
    rows.push_back(Row(u"Zenkaku", { u"\uFF10\uFF16\uFF11\uFF12 34" }));
    rows.push_back(Row(u"Anne-Marie O'Neil", { u"", u"+" }));
    rows.push_back(Row(u"", { u"0612" }));
    rows.push_back(Row(u"Jo", { u"(030) 12-34" }));
    rows.push_back(Row(u"Mojo Jo Smith"));
    return rows;
}

// The key a typist would press for each character, from the map's groups;
// 0 when the character is on no key.
char16_t KeyOf(char16_t c, std::u16string_view keysMap, const PhonePadKeys& keys)
{
    for (char16_t key : keysMap)
        if (key != u',' && keys.Group(key).find(c) != std::u16string_view::npos)
            return key;
    return 0;
}

// Texts people type at a row: pieces of its name in either case, pieces of
// its numbers, phone-pad spellings of its word starts, and random digits.
std::vector<std::u16string> QueriesFor(const ContactListItem& row, const PhonePadKeys& keys, std::mt19937& random)
{
    std::vector<std::u16string> queries;
    auto piece = [&](std::u16string_view text) {
        if (text.empty())
            return std::u16string();
        const size_t start = random() % text.size();
        const size_t length = 1 + random() % std::min<size_t>(4, text.size() - start);
        return std::u16string(text.substr(start, length));
    };
    const std::u16string name = row.firstLine;
    for (int i = 0; i < 3; ++i) {
        std::u16string text = piece(name);
        queries.push_back(text);
        queries.push_back(ToUpperText(text));
    }
    for (const PhoneEntry& entry : row.phones)
        queries.push_back(piece(NormalizePhoneNumber(entry.number)));
    const std::u16string lower = LowerCaseText(name);
    for (size_t i = 0; i < lower.size(); ++i) {
        if (i != 0 && lower[i - 1] != u' ')
            continue;
        std::u16string spelled;
        for (size_t k = i; k < lower.size() && spelled.size() < 5; ++k)
            if (char16_t key = KeyOf(lower[k], BuiltInKeysMap, keys))
                spelled.push_back(key);
        queries.push_back(spelled);
    }
    std::u16string digits;
    for (size_t i = 1 + random() % 5; i > 0; --i)
        digits.push_back(static_cast<char16_t>(u'0' + random() % 10));
    queries.push_back(digits);
    return queries;
}

TEST(TypedFilterMatch, TheFilterAcceptsExactlyTheRowsThePlainRuleAccepts)
{
    const auto keys = std::make_shared<const PhonePadKeys>(BuiltInKeysMap);
    Rows rows = GeneratedRows(300);
    for (auto& row : EdgeRows())
        rows.push_back(std::move(row));
    std::mt19937 random(5);
    std::vector<std::u16string> queries = { u"", u"a", u"5", u"5646", u"0612", u"+", u"+33", u"i", u"ı", u"σ", u"ß", u"\U00010428",
        u"\U00010400", std::u16string(u"l\0i", 3), u"-", u"'", u" ", u"1", u"#", u"*" };
    // What people type at some of the generated rows and at every hand-made one.
    for (size_t i = 0; i < rows.size(); ++i)
        if (i % 6 == 0 || i >= 300)
            for (std::u16string& query : QueriesFor(*rows[i], *keys, random))
                queries.push_back(std::move(query));

    // The list's rows: the contacts with a separator among them, as the index copies them.
    std::vector<IListItem*> listed;
    SeparatorItem separator(nullptr, u'J');
    for (const auto& row : rows) {
        listed.push_back(row.get());
        if (listed.size() == 7)
            listed.push_back(&separator);
    }
    ContactSearchIndex index;
    index.Follow(listed);

    std::vector<PlainTexts> plain;
    for (IListItem* row : listed) {
        const auto* contact = dynamic_cast<const ContactListItem*>(row);
        plain.push_back(contact ? PlainTextsOf(*contact) : PlainTexts {});
    }
    int accepted = 0;
    for (const std::u16string& query : queries) {
        LettersFilterItem filter(keys, query);
        const ContactSearchIndex::Verdicts verdicts = index.Test(listed, filter);
        ASSERT_EQ(verdicts.size(), listed.size());
        for (size_t i = 0; i < listed.size(); ++i) {
            IListItem* row = listed[i];
            const bool contact = dynamic_cast<const ContactListItem*>(row) != nullptr;
            const bool expected = contact && PlainRuleAccepts(plain[i], query, *keys);
            const bool byRow = filter.Accepts(row);
            if (byRow != expected || verdicts[i].first != row || verdicts[i].second != expected) {
                FAIL() << "row \"" << ToUtf8(contact ? static_cast<ContactListItem*>(row)->firstLine : u"[J]") << "\" text \"" << ToUtf8(query)
                       << "\": the rule says " << expected << ", the row's key " << byRow << ", the index " << verdicts[i].second;
            }
            accepted += expected;
        }
    }
    // The table is no use if nearly everything or nothing passes.
    const size_t tested = queries.size() * listed.size();
    EXPECT_GT(accepted, static_cast<int>(tested / 50));
    EXPECT_LT(accepted, static_cast<int>(tested / 2));
}

TEST(TypedFilterMatch, ARowIsFoundByWhatItHoldsNowAfterEachWayItChanges)
{
    const auto keys = std::make_shared<const PhonePadKeys>(BuiltInKeysMap);
    LettersFilterItem old(keys, u"anna");
    LettersFilterItem now(keys, u"bert");
    LettersFilterItem oldNumber(keys, u"111");
    LettersFilterItem newNumber(keys, u"222");
    auto row = Row(u"Anna", { u"111" });
    ASSERT_TRUE(old.Accepts(row.get()));

    // A reload hands over freshly read fields.
    auto loaded = Row(u"Bert", { u"222" });
    loaded->UpdateSearchKey();
    row->TakeLoadedFields(*loaded);
    EXPECT_FALSE(old.Accepts(row.get()));
    EXPECT_FALSE(oldNumber.Accepts(row.get()));
    EXPECT_TRUE(now.Accepts(row.get()));
    EXPECT_TRUE(newNumber.Accepts(row.get()));

    // Fields changed by hand count once the key is made again.
    row->firstLine = u"Anna";
    row->phones = { { u"111", ContactProperty::HomePhone } };
    row->UpdateSearchKey();
    EXPECT_TRUE(old.Accepts(row.get()));
    EXPECT_TRUE(oldNumber.Accepts(row.get()));
    EXPECT_FALSE(now.Accepts(row.get()));

    // An SMS row is searched by its "<sender>" line and its number.
    SmsContactListItem sender(nullptr, u"Dora", u"+4930777", false);
    EXPECT_TRUE(LettersFilterItem(keys, u"<do").Accepts(&sender));
    EXPECT_TRUE(LettersFilterItem(keys, u"30777").Accepts(&sender));
}

TEST(TypedFilterMatch, TheKeyHoldsTheLowerCasedLineAndEachReducedNumber)
{
    const ContactSearchKey key(u"Émile ZOLA", std::vector<PhoneEntry> { { u"+33 (0)6 12", 0 }, { u"", 0 }, { u"030-55", 0 } });
    EXPECT_EQ(key.Name(), u"émile zola");
    ASSERT_EQ(key.NumberCount(), 3u);
    EXPECT_EQ(key.Number(0), u"+330612");
    EXPECT_EQ(key.Number(1), u"");
    EXPECT_EQ(key.Number(2), u"03055");
    EXPECT_FALSE(key.Contains(u"zola+3")) << "a match never runs from the name into a number";
    EXPECT_FALSE(key.Contains(u"12030")) << "nor from one number into the next";
    EXPECT_TRUE(key.Contains(u"\u00e9"));
    EXPECT_TRUE(key.Contains(u"5"));
    EXPECT_FALSE(key.Contains(u"Z")) << "the name is lower-cased";
    EXPECT_TRUE(key.Contains(u"")) << "every key contains the empty text";

    // One typed unit is looked for wherever it stands, in keys of every length.
    for (size_t length : { 1u, 15u, 16u, 17u, 31u, 32u, 33u, 70u })
        for (size_t at = 0; at < length; ++at) {
            std::u16string name(length, u'a');
            name[at] = u'q';
            const ContactSearchKey one(name, {});
            EXPECT_TRUE(one.Contains(u"q")) << length << " at " << at;
            EXPECT_FALSE(one.Contains(u"r")) << length;
            EXPECT_FALSE(ContactSearchKey::UnitsContain(one.Units(), one.Name().size(), std::u16string_view(u"\0", 1)))
                << "a NUL is no text of a name";
        }
    ContactSearchKey moved = ContactSearchKey(u"x", {});
    ContactSearchKey target = std::move(moved);
    EXPECT_FALSE(moved.IsBuilt());
    EXPECT_EQ(moved.Name(), u"");
    EXPECT_EQ(target.Name(), u"x");
}

}
}
