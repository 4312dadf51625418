/*
 * Expands format strings such as "%phone (%company)" with a contact's values and checks the
 * clean-up of the result. Values come as a full read, with an entry for each contact property, or
 * as a fetched read with only the ids a PropertyFetchList holds. The tests cover which tokens are
 * replaced, how the address family is chosen, which ids the list collects from the formats and how
 * a token is treated when its property was not read. The clean-up is compared with a plain version
 * that runs its replacements one by one.
 */
#include "contacts/ContactFields.h"
#include "contacts/FieldFormat.h"
#include "contacts/PropertyFetchList.h"

#include <gtest/gtest.h>

#include <map>

namespace nimbrel {
namespace {

namespace P = ContactProperty;

using TextMap = std::map<uint32_t, std::u16string>;

// A full read of a contact with the given texts.
std::vector<PropertyValue> FullRead(const TextMap& texts)
{
    std::vector<PropertyValue> values;
    // A property without a text keeps its place and is marked as not found, so the positions are
    // the same whatever the contact holds.
    for (uint32_t id : ContactPropertyIds(0)) {
        auto found = texts.find(id);
        values.push_back(found == texts.end() ? PropertyValue { id, PropertyNotFound, {} } : PropertyValue::Text(id, found->second));
    }
    return values;
}

// Follows the ids of the list and drops texts the list does not ask for, so a contact can have a
// value that the expansion never gets to see.
std::vector<PropertyValue> FetchedRead(const TextMap& texts, const PropertyFetchList& list)
{
    std::vector<PropertyValue> values;
    for (uint32_t id : list.Ids()) {
        auto found = texts.find(id);
        values.push_back(found == texts.end() ? PropertyValue { id, PropertyNotFound, {} } : PropertyValue::Text(id, found->second));
    }
    return values;
}

// The line breaks are a backslash and an n, two characters, until the clean-up turns them into a
// line feed.
const std::u16string BuiltInDetailLines = u"%categories\\n\\n%addressstreet\\n%addresscity %addresspostalcode\\n%addressstate\\n%addresscountry";

TEST(FieldFormat, ExpansionAndCleanUp)
{
    const TextMap john = { { P::FirstName, u"John" }, { P::LastName, u"Smith" }, { P::FileAs, u"Smith, John" },
        { P::CompanyName, u"Acme" }, { P::CompanyPhone, u"0800 1" }, { P::Email2, u"j2@x.org" } };
    const std::vector<PhoneEntry> phone555 = { { u"555", P::MobilePhone } };
    struct Case {
        const char* what;
        std::u16string format;
        TextMap texts;
        std::vector<PhoneEntry> phones;
        std::u16string expected;
    };
    // The results follow from the order of the clean-up. "%phone (%company)" without a company
    // becomes "555 ()"; the trims find nothing at the ends, then the brackets go and leave "555 ".
    // In "x-," the dash trim runs first and meets the comma, the comma trim then takes the comma,
    // and "x-" stays. In "a,\\nb," the comma before the written break stays, as it is not yet a
    // line feed when commas before line feeds are removed.
    const std::vector<Case> cases = {
        { "the built-in second line", u"%phone (%company)", {}, phone555, u"555 " },
        { "nothing at all", u"%phone (%company)", {}, {}, u"" },
        { "with a company", u"%phone (%company)", john, phone555, u"555 (Acme)" },
        { "the preferred number is the last", u"%phone", {}, { { u"1", P::Pager }, { u"2", P::MobilePhone } }, u"2" },
        { "company phone is not company + phone", u"%companyphone", john, {}, u"0800 1" },
        { "two tokens for the last name", u"%name|%lastname", john, {}, u"Smith|Smith" },
        { "a missing first name leaves no space", u"%firstname %lastname", { { P::LastName, u"Smith" } }, {}, u"Smith" },
        { "email2 is never read as email", u"%email2", john, {}, u"j2@x.org" },
        { "an unknown token stays", u"%unknown %fileas", john, {}, u"%unknown Smith, John" },
        { "a lone percent stays", u"100% %", {}, {}, u"100% %" },
        { "a token right after a percent", u"%%fileas", john, {}, u"%Smith, John" },
        { "three spaces become two", u"a   b", {}, {}, u"a  b" },
        { "three line feeds become two", u"a\\n\\n\\nb", {}, {}, u"a\n\nb" },
        { "a comma before a written line break stays", u"a,\\nb,", {}, {}, u"a,\nb" },
        { "a comma before a value's line feed goes", u"%firstname", { { P::FirstName, u"x,\ny" } }, {}, u"x\ny" },
        { "trims look only at their own character", u"%firstname, ", john, {}, u"John," },
        { "dashes, slashes and commas at both ends", u"-/,x,/-", {}, {}, u"x" },
        { "each trim in its turn", u"x-,", {}, {}, u"x-" },
        { "empty brackets go after the trims", u"[%company] (%email3)", {}, {}, u" " },
        { "a line feed followed by a space", u"a\\n b", {}, {}, u"a\nb" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExpandFieldFormat(c.format, c.phones, FullRead(c.texts)), c.expected) << c.what;
}

// The clean-up as it was written first: every replacement in its turn on every text.
std::u16string CleanUpWithEveryReplacement(std::u16string text)
{
    // One pass from left to right. The search goes on behind each match in the old text, so what a
    // replacement makes is not looked at again: three spaces become two, not one.
    auto replace = [&text](std::u16string_view find, std::u16string_view by) {
        std::u16string out;
        size_t from = 0;
        for (size_t at = text.find(find); at != std::u16string::npos; at = text.find(find, from)) {
            out.append(text, from, at - from);
            out.append(by);
            from = at + find.size();
        }
        out.append(text, from, std::u16string::npos);
        text = std::move(out);
    };
    // Cuts the end first and then the start. A text made only of matching characters is empty
    // after the first half, and the second loop then has nothing to do.
    auto trim = [&text](auto is) {
        size_t end = text.size();
        while (end > 0 && is(text[end - 1]))
            --end;
        text.erase(end);
        size_t start = 0;
        while (start < text.size() && is(text[start]))
            ++start;
        text.erase(0, start);
    };
    // One character at a time, each at both ends, in this order. From "-/,x,/-" the dashes go,
    // then the slashes, then the commas, and "x" is left; a single trim for all three would also
    // turn "x-," into "x".
    for (char16_t edge : { u'-', u'/', u',' })
        trim([edge](char16_t c) { return c == edge; });
    trim([](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f'; });
    // These three see only real line feeds, which come from values, because written breaks are
    // converted further down.
    replace(u",\n", u"\n");
    replace(u"-\n", u"\n");
    replace(u"/\n", u"\n");
    replace(u"[]", u"");
    replace(u"()", u"");
    // After the brackets, so the two spaces left by "a [] b" become one.
    replace(u"  ", u" ");
    // Before the last two replacements, so they also take doubled breaks and spaces after a break
    // that the format itself wrote: "a\\n b" ends as "a", a line feed and "b".
    replace(u"\\n", u"\n");
    replace(u"\n\n", u"\n");
    replace(u"\n ", u"\n");
    return text;
}

TEST(FieldFormat, TheCleanUpGivesWhatEveryReplacementInTurnGives)
{
    // Texts without a line feed, bracket, backslash or two spaces, which skip
    // the replacements, and texts with each of them, alone, at the ends and
    // made by an earlier replacement or trim.
    const std::u16string texts[] = {
        u"", u"Smith, John", u"555 (Acme)", u"555 ", u" - Anna - ", u"\u00c9mile Zola \u4e2d\u6587 \U0001F600", u"a b c d",
        u"-/,x,/-", u"x-,", u"100% %", u"\r\t x \t\r", u"a\\", u"\\", u"a\\nb", u"a\\n\\n\\nb", u"a\\n b", u"\\n\\n",
        u"a\nb", u"a\n\n\nb", u"a,\nb", u"a-\n/\nb", u"a\n b", u"\n", u"[]", u"[", u"(", u"x (", u"555 ()", u"[(])",
        u"[%company] (%email3)", u"a  b", u"a   b", u"  ", u"a [] b", u"a ( ) b", u"a (\\n) b", u"a \\\\n b", u"(\n)",
        u"Smith,\\n", u"[]-\n", u"a(b)c[d]e", u"([])", u"[()]", u"\\[]n", u"a\\()n", u"x ( ) y", u"a\n[] b",
        u"a\\n\\n b", u"a \\n b",
    };
    for (const std::u16string& text : texts)
        EXPECT_EQ(CleanUpFieldText(text), CleanUpWithEveryReplacement(text)) << std::string(text.begin(), text.end());
}

TEST(FieldFormat, InsertedValuesAreNeverReadAsTokens)
{
    const TextMap texts = { { P::CompanyName, u"100%name Ltd" }, { P::LastName, u"Smith" }, { P::Notes, u"x" },
        { P::FirstName, u"%phone\\n" } };
    std::vector<PhoneEntry> phones = { { u"555", P::MobilePhone } };
    // "%name" is a token for the last name, yet it stays here because it came in with the
    // company's value.
    EXPECT_EQ(ExpandFieldFormat(u"%company / %lastname", phones, FullRead(texts)), u"100%name Ltd / Smith");
    // The clean-up still applies to the whole text, values included.
    EXPECT_EQ(ExpandFieldFormat(u"%firstname", phones, FullRead(texts)), u"%phone\n");
}

TEST(FieldFormat, TheAddressFamilyIsChosenByStreetOrCity)
{
    const TextMap businessCityOnly = { { P::BusinessCity, u"Berlin" }, { P::HomeStreet, u"1 Home St" }, { P::HomeCity, u"Potsdam" },
        { P::HomePostalCode, u"14467" }, { P::HomeCountry, u"Germany" } };
    // The business city alone is enough to choose the business family. Its street is missing, so
    // the result is empty; the home street must not be mixed into a business address.
    EXPECT_EQ(ExpandFieldFormat(u"[%addressstreet]", {}, FullRead(businessCityOnly)), u"");
    EXPECT_EQ(ExpandFieldFormat(u"%addresscity", {}, FullRead(businessCityOnly)), u"Berlin");

    const TextMap home = { { P::HomeStreet, u"1 Home St" }, { P::HomeCity, u"Potsdam" }, { P::HomePostalCode, u"14467" },
        { P::HomeCountry, u"Germany" }, { P::HomeAddress, u"whole" }, { P::OtherCity, u"Rome" } };
    // The empty categories leave two breaks at the start and the missing state two before the
    // country; each pair shrinks to one. The home family also wins over the other city, Rome.
    EXPECT_EQ(ExpandFieldFormat(BuiltInDetailLines, {}, FullRead(home)), u"\n1 Home St\nPotsdam 14467\nGermany")
        << "no categories: one leading line feed";
    EXPECT_EQ(ExpandFieldFormat(u"%address", {}, FullRead(home)), u"whole");
    EXPECT_EQ(ExpandFieldFormat(u"%addresscity", {}, FullRead({ { P::OtherCity, u"Rome" } })), u"Rome");
}

TEST(FieldFormat, TheFetchListHoldsTheFixedIdsThenWhatTheFormatsName)
{
    PropertyFetchList list;
    std::vector<std::u16string_view> formats = { u"%fileas", u"%phone (%company)", u"%email2 %addresscity" };
    list.Build(0x8000000B, formats);
    const std::vector<uint32_t>& ids = list.Ids();
    ASSERT_GE(ids.size(), 18u);
    EXPECT_EQ(ids[0], P::ObjectId);
    EXPECT_EQ(ids[1], P::FileAs);
    EXPECT_EQ(ids[2], P::MobilePhone);
    EXPECT_EQ(ids[13], P::AssistantPhone);
    EXPECT_EQ(ids[16], P::Email3);
    EXPECT_EQ(ids[PropertyFetchList::FavoritePosition], 0x8000000Bu);
    // The first 18 places are fixed. "%fileas", "%phone" and "%email2" add nothing, as what they
    // need is already among them.
    std::vector<uint32_t> added(ids.begin() + 18, ids.end());
    // "%addresscity" also holds "%address": the city and whole address of each family.
    std::vector<uint32_t> expected = { P::CompanyName, P::BusinessCity, P::BusinessAddress, P::HomeCity, P::HomeAddress,
        P::OtherCity, P::OtherAddress };
    EXPECT_EQ(added, expected) << "each id once, the e-mails already listed";
    EXPECT_EQ(list.Find(P::WebPage), -1);

    PropertyFetchList unresolved;
    unresolved.Build(0, {});
    EXPECT_EQ(unresolved.Ids().size(), 18u) << "the favourite keeps its place without an id";

    // Found by full-read position as by a walk, also once the list grew after Build, and for a wrong position.
    auto expectSameFinds = [](const PropertyFetchList& fetched, uint32_t favorite) {
        const auto full = ContactPropertyIds(favorite);
        for (size_t i = 0; i < full.size(); ++i) {
            EXPECT_EQ(fetched.Find(full[i], static_cast<int>(i)), fetched.Find(full[i])) << i;
            EXPECT_EQ(fetched.Find(full[i], static_cast<int>((i + 1) % full.size())), fetched.Find(full[i])) << i;
        }
        EXPECT_EQ(fetched.Find(P::FileAs, -1), 1);
        EXPECT_EQ(fetched.Find(P::FileAs, 1000), 1);
    };
    expectSameFinds(list, 0x8000000B);
    expectSameFinds(unresolved, 0);
    // Adds ids to a list that is already built, so positions worked out during Build alone would
    // no longer find all of its entries.
    list.CollectFieldProperties(u"%webpage %notes");
    ASSERT_GE(list.Find(P::WebPage), 0);
    expectSameFinds(list, 0x8000000B);
}

TEST(FieldFormat, AFetchedReadLeavesTokensItDidNotReadInTheText)
{
    PropertyFetchList list;
    std::vector<std::u16string_view> formats = { u"%fileas", u"%addresscity" };
    list.Build(0, formats);
    const TextMap texts = { { P::FileAs, u"Smith" }, { P::WebPage, u"x.org" }, { P::HomeStreet, u"1 Home St" },
        { P::HomeCity, u"Potsdam" }, { P::BusinessStreet, u"2 Work St" } };
    auto values = FetchedRead(texts, list);
    // The contact has a web page, but its id is not in the list. The token stays, which keeps "not
    // read" apart from "read and empty", where it would vanish.
    EXPECT_EQ(ExpandFetchedFieldFormat(u"%fileas %webpage", {}, values, list), u"Smith %webpage");
    // The business street was not read, so it does not count for the choice.
    EXPECT_EQ(ExpandFetchedFieldFormat(u"%addresscity", {}, values, list), u"Potsdam");
    EXPECT_EQ(ExpandFetchedFieldFormat(u"%addressstreet", {}, values, list), u"%addressstreet");
}

}
}
