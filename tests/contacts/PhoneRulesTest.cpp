/*
 * Checks how phone numbers are reduced to comparable text, tied to a query, judged fit for SMS and
 * put into button captions. Each comparison starts from the normalised number, whose last eight
 * characters form the match key. A tie is exact only when the whole normalised numbers agree,
 * while a key match alone gives the weaker result. The tests use plain phone entries, and only the
 * caption test needs a settings store.
 */
#include "contacts/PhoneRules.h"
#include "platform/contacts/ContactProperties.h"
#include "theme/SettingsStore.h"

#include <gtest/gtest.h>

namespace nimbrel {
namespace {

namespace P = ContactProperty;

TEST(PhoneRules, NormalisingKeepsDigitsAndPlusSignsInOrder)
{
    struct Case {
        std::u16string text;
        std::u16string normal;
        std::u16string key;
    };
    // The key is the tail of the normalised text, and shorter texts are used whole: "123456789"
    // loses its first digit, "12345678" stays. A plus sign counts as a character, so "++1" is its
    // own key.
    const std::vector<Case> cases = {
        { u"+49 (0)171-234 56 78", u"+4901712345678", u"12345678" },
        { u"0171 234 5678", u"01712345678", u"12345678" },
        { u"++1", u"++1", u"++1" },
        { u"1-800-FLOWERS", u"1800", u"1800" },
        { u"Vodafone", u"", u"" },
        { u"\u0661\u0662\u0663 \uff14\uff15", u"\uff14\uff15", u"\uff14\uff15" }, // full-width digits count, other scripts' do not
        { std::u16string(u"12\0 34", 6), u"1234", u"1234" },
        { u"12345678", u"12345678", u"12345678" },
        { u"123456789", u"123456789", u"23456789" },
    };
    // The case with an embedded NUL is built with a length of 6, and its digits behind the NUL
    // must still be read.
    for (const Case& c : cases) {
        EXPECT_EQ(NormalizePhoneNumber(c.text), c.normal);
        EXPECT_EQ(MakePhoneMatchKey(c.text), c.key);
    }
    std::u16string huge(100000, u'7');
    EXPECT_EQ(MakePhoneMatchKey(huge), u"77777777");
}

TEST(PhoneRules, MatchingTiesNumbersByTheirLastEightDigits)
{
    struct Case {
        const char* what;
        std::u16string entry;
        std::u16string query;
        bool matches;
        bool matchesAsSender;
    };
    // Equal keys match at any length but zero. A shorter query may also lie inside the entry's
    // key, as "1234" does in "5551234", but three digits are too few for that, and a
    // five-character key is too short to be searched. For the first case both sides reduce to
    // "11234567".
    const std::vector<Case> cases = {
        { "international and trunk prefixes", u"+49 171 1234567", u"0171 1234567", true, true },
        { "4 digits inside a 7-digit key", u"5551234", u"1234", true, true },
        { "4 digits of a short code inside a long key", u"+1 555 012 3456", u"0123", true, true },
        { "3 digits are too short", u"5551234", u"234", false, false },
        { "equal short keys", u"123", u"123", true, true },
        { "a 5-character key needs an equal query", u"12345", u"2345", false, false },
        { "a 5-character key equal to the query", u"12345", u"1-2-3-4-5", true, true },
        { "a long query containing a short key of equal length", u"112", u"911", false, false },
        { "an empty query", u"5551234", u"", false, false },
        { "an empty query against a number without digits", u"Vodafone", u"ABC", false, true },
    };
    for (const Case& c : cases) {
        // The entry under test comes second, behind a number that fits none of the queries, so the
        // search has to go past the first entry.
        std::vector<PhoneEntry> phones = { { u"999", P::HomePhone }, { c.entry, P::MobilePhone } };
        EXPECT_EQ(MatchesAnyPhone(phones, c.query), c.matches) << c.what;
        // As a sender, two keys without digits count as equal, which lets "ABC" match "Vodafone".
        // Without that flag an empty key matches nothing.
        EXPECT_EQ(MatchesAnyPhone(phones, c.query, true), c.matchesAsSender) << c.what;
    }
    EXPECT_FALSE(MatchesAnyPhone({}, u"5551234"));
}

TEST(PhoneRules, AQueryTiesExactlyOnlyToTheSameNormalisedNumber)
{
    struct Case {
        const char* what;
        std::u16string entry;
        std::u16string query;
        PhoneTie tie;
        PhoneTie tieAsSender;
    };
    // Exact compares the normalised numbers in full, so brackets and dashes do not matter but a
    // plus sign does: "4917112345678" and "+4917112345678" share only the key "12345678". Two
    // numbers without digits reach no more than Matched, and only for a sender.
    const std::vector<Case> cases = {
        { "the same number spelt otherwise", u"+49 (171) 1234-5678", u"+4917112345678", PhoneTie::Exact, PhoneTie::Exact },
        { "the same last eight digits behind another prefix", u"+1 555 12345678", u"+49 171 12345678", PhoneTie::Matched, PhoneTie::Matched },
        { "a trunk prefix against an international one", u"0171 12345678", u"+4917112345678", PhoneTie::Matched, PhoneTie::Matched },
        { "a plus sign counts", u"4917112345678", u"+4917112345678", PhoneTie::Matched, PhoneTie::Matched },
        { "four digits inside a long number", u"+1 555 12345678", u"5678", PhoneTie::Matched, PhoneTie::Matched },
        { "a longer query that merely contains the number", u"12345", u"912345", PhoneTie::None, PhoneTie::None },
        { "no digits on either side", u"Vodafone", u"ABC", PhoneTie::None, PhoneTie::Matched },
    };
    for (const Case& c : cases) {
        std::vector<PhoneEntry> phones = { { u"999", P::HomePhone }, { c.entry, P::MobilePhone } };
        const PhoneQuery query(c.query);
        // One query object answers both modes, so the first call must leave nothing behind that
        // changes the second.
        EXPECT_EQ(query.Tie(phones), c.tie) << c.what;
        EXPECT_EQ(query.Tie(phones, true), c.tieAsSender) << c.what;
    }
}

TEST(PhoneRules, TypeKeysAndSmsCapability)
{
    struct Case {
        uint32_t propertyId;
        std::u16string typeKey;
    };
    // Kinds without a key of their own, here the fax and the unknown id 0, give "%s", which leaves
    // a place to fill in the caption lookup.
    const std::vector<Case> cases = {
        { P::MobilePhone, u"mobile" }, { P::BusinessPhone, u"business1" }, { P::Business2Phone, u"business2" },
        { P::HomePhone, u"home1" }, { P::Home2Phone, u"home2" }, { P::Pager, u"pager" }, { P::CarPhone, u"car" },
        { P::RadioPhone, u"radio" }, { P::CompanyPhone, u"company" }, { P::AssistantPhone, u"assistant" },
        { P::BusinessFax, u"%s" }, { 0, u"%s" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPhoneTypeKey({ u"1", c.propertyId }), c.typeKey);

    PhoneEntry mobile { u"0171 555", P::MobilePhone };
    PhoneEntry home { u"+49 30 555", P::HomePhone };
    PhoneEntry pager { u"0160 1", P::Pager };
    // A mobile number is capable by its kind: "0171 555" does not begin with the given prefix
    // text.
    EXPECT_TRUE(IsSmsCapable(mobile, u"global.sms.number.prefix"));
    EXPECT_FALSE(IsSmsCapable(home, u"global.sms.number.prefix")) << "the missing-text key matches no number";
    EXPECT_TRUE(IsSmsCapable(home, u"")) << "an empty prefix fits every number";
    // The prefixes form a comma-separated list and are held against the number without its spaces:
    // "+49 30 555" begins with "+4930".
    EXPECT_TRUE(IsSmsCapable(home, u"0175,+4930"));
    EXPECT_FALSE(IsSmsCapable(pager, u"0175,+4930"));

    std::vector<PhoneEntry> homeOnly = { home };
    EXPECT_EQ(ChooseSmsNumber(homeOnly, u"x"), home) << "the only number, capable or not";
    // The mobile number wins although the home number stands before it and fits the prefix.
    std::vector<PhoneEntry> all = { pager, home, mobile };
    EXPECT_EQ(ChooseSmsNumber(all, u"+4930"), mobile);
    // Without a mobile number the first capable one is taken, so the pager is passed over despite
    // its place in the list.
    std::vector<PhoneEntry> noMobile = { pager, home };
    EXPECT_EQ(ChooseSmsNumber(noMobile, u"+4930"), home);
    // An empty list yields a default entry, so callers have to expect one without a number.
    EXPECT_EQ(ChooseSmsNumber({}, u""), PhoneEntry {});
}

TEST(PhoneRules, ButtonCaptionsFillTheNumberIntoTheThemeText)
{
    SettingsStore store;
    store.ParseLine(u"button.call.mobile.text=Mobile - %s");
    // Only the first %s takes the number and %% shrinks to one percent sign. The second %s, %n and
    // %d stay as they are, since the theme text must never act as a real format string.
    store.ParseLine(u"button.call.home1.text=%n%s%s 100%% %d");
    EXPECT_EQ(FormatPhoneButtonText({ u"0171 555", P::MobilePhone }, store), u"Mobile - 0171 555");
    EXPECT_EQ(FormatPhoneButtonText({ u"030", P::HomePhone }, store), u"%n030%s 100% %d") << "the text is data";
    EXPECT_EQ(FormatPhoneButtonText({ u"040", P::BusinessFax }, store), u"button.call.040.text")
        << "another kind looks up call.%s and its missing-text key becomes the format";
}

}
}
