/*
 * Decides which phone numbers belong together, which can take an SMS, and what a call button says.
 * Numbers are reduced to digits and '+' by one character test, then compared by their last eight
 * characters, so spacing and country prefixes need not agree. PhoneQuery adds a comparison of the
 * whole normalised number, which tells the exact holder from a contact that merely shares the
 * ending. The SMS and caption functions go by the entry's property id first; the number's own
 * prefix counts only for entries that are not mobile.
 */
#include "contacts/PhoneRules.h"

#include "core/TextFormat.h"
#include "core/TextRoutines.h"
#include "platform/contacts/ContactProperties.h"
#include "platform/text/CharacterClass.h"
#include "theme/SettingsStore.h"

#include <algorithm>
#include <functional>

namespace nimbrel {

const std::array<PhoneKind, 10> PhoneKinds = { {
    { ContactProperty::MobilePhone, u"mobile" },
    { ContactProperty::BusinessPhone, u"business1" },
    { ContactProperty::Business2Phone, u"business2" },
    { ContactProperty::HomePhone, u"home1" },
    { ContactProperty::Home2Phone, u"home2" },
    { ContactProperty::Pager, u"pager" },
    { ContactProperty::CarPhone, u"car" },
    { ContactProperty::RadioPhone, u"radio" },
    { ContactProperty::CompanyPhone, u"company" },
    { ContactProperty::AssistantPhone, u"assistant" },
} };

namespace {

constexpr size_t MatchKeyLength = 8;

bool IsPhoneCharacter(char16_t c)
{
    // Plain digits and '+' answered here: every phone of every contact passes through.
    return (c >= u'0' && c <= u'9') || c == u'+' || (c >= 0x80 && IsDecimalDigit(c));
}

// A match key kept without allocating: numbers are matched against every
// contact's phones for each message counted. Read from the end, it stops at
// its eighth character.
struct MatchKey {
    // Filled from the back, so only the first `length` characters are set once the constructor
    // ends. "+49 170 1234567" gives "01234567"; "112" lands in places 5 to 7 and is then moved to
    // the front.
    char16_t characters[MatchKeyLength];
    size_t length { 0 };

    explicit MatchKey(std::u16string_view text)
    {
        size_t start = MatchKeyLength;
        for (size_t i = text.size(); i > 0 && start > 0; --i)
            if (IsPhoneCharacter(text[i - 1]))
                characters[--start] = text[i - 1];
        length = MatchKeyLength - start;
        if (start > 0)
            std::copy(characters + start, characters + MatchKeyLength, characters);
    }
    // The view points into this object, so the key must outlive it; callers that keep the view
    // keep the key in a named variable.
    std::u16string_view View() const { return { characters, length }; }
};

// Keys are at most eight characters: a plain search is the quickest.
bool Contains(std::u16string_view haystack, std::u16string_view needle)
{
    // Must come first: it keeps the places tried below inside the haystack. An empty needle is
    // found in any haystack.
    if (needle.size() > haystack.size())
        return false;
    for (size_t at = 0; at + needle.size() <= haystack.size(); ++at) {
        size_t k = 0;
        while (k < needle.size() && haystack[at + k] == needle[k])
            ++k;
        if (k == needle.size())
            return true;
    }
    return false;
}

// The match test of two keys.
bool KeysMatch(std::u16string_view k, std::u16string_view q)
{
    // With k "12345678", q "5678" is a candidate but "678" is not, as three characters would tie
    // to too many numbers. Short numbers such as "112" match only a key of the same length, and so
    // does an empty q.
    const bool candidate = (k.size() > 5 && q.size() > 3) || k.size() == q.size();
    // Equal keys contain each other, so the containment test also covers equality.
    return candidate && (Contains(k, q) || Contains(q, k));
}

// Whether the number, normalised, is the normalised text; without allocating,
// as every phone of every contact is compared.
bool NormalizesTo(std::u16string_view number, std::u16string_view normal)
{
    size_t at = 0;
    for (char16_t c : number) {
        if (!IsPhoneCharacter(c))
            continue;
        // The length test guards the index after it, as the number may hold more phone characters
        // than the normalised text.
        if (at == normal.size() || normal[at] != c)
            return false;
        ++at;
    }
    // A number that ran out early, "12" against "123", is not the same.
    return at == normal.size();
}

}

std::u16string NormalizePhoneNumber(std::u16string_view text)
{
    std::u16string normal;
    for (char16_t c : text)
        if (IsPhoneCharacter(c))
            normal.push_back(c);
    return normal;
}

std::u16string MakePhoneMatchKey(std::u16string_view text)
{
    return std::u16string(MatchKey(text).View());
}

uint64_t HashPhoneMatchKey(std::u16string_view key)
{
    // std::hash promises equal results only within one run of the program, so these values are not
    // for storing.
    return std::hash<std::u16string_view> {}(key);
}

uint64_t HashNumberMatchKey(std::u16string_view number)
{
    return HashPhoneMatchKey(MatchKey(number).View());
}

bool MatchesAnyPhone(std::span<const PhoneEntry> phones, std::u16string_view query, bool acceptEmptyQuery)
{
    MatchKey queryKey(query);
    std::u16string_view q = queryKey.View();
    if (q.empty() && !acceptEmptyQuery)
        return false;
    for (const PhoneEntry& entry : phones) {
        if (KeysMatch(MatchKey(entry.number).View(), q))
            return true;
    }
    return false;
}

PhoneQuery::PhoneQuery(std::u16string_view number)
    : m_normal(NormalizePhoneNumber(number))
    , m_key(MakePhoneMatchKey(m_normal))
{
}

PhoneTie PhoneQuery::Tie(std::span<const PhoneEntry> phones, bool acceptEmptyQuery) const
{
    if (m_key.empty() && !acceptEmptyQuery)
        return PhoneTie::None;
    PhoneTie tie = PhoneTie::None;
    for (const PhoneEntry& entry : phones) {
        const MatchKey key(entry.number);
        const std::u16string_view k = key.View();
        // Numbers that are the same end in the same key: only those are compared whole.
        if (k == m_key && !m_normal.empty() && NormalizesTo(entry.number, m_normal))
            return PhoneTie::Exact;
        // A match does not end the loop, because a later phone may still be exact. For
        // "+491701234567", the phone "01701234567" shares the key "01234567" and gives Matched; a
        // following "+49 170 1234567" raises it to Exact.
        if (tie == PhoneTie::None && KeysMatch(k, m_key))
            tie = PhoneTie::Matched;
    }
    return tie;
}

std::u16string GetPhoneTypeKey(const PhoneEntry& entry)
{
    for (const PhoneKind& kind : PhoneKinds)
        if (kind.propertyId == entry.propertyId)
            return kind.typeKey;
    return u"%s";
}

bool IsSmsCapable(const PhoneEntry& entry, std::u16string_view smsNumberPrefixes)
{
    if (entry.propertyId == ContactProperty::MobilePhone)
        return true;
    std::vector<std::u16string> prefixes;
    SplitString(smsNumberPrefixes, u",", prefixes);
    std::u16string normal = NormalizePhoneNumber(entry.number);
    return std::any_of(prefixes.begin(), prefixes.end(), [&](const std::u16string& prefix) { return normal.starts_with(prefix); });
}

bool IsSmsCapable(const PhoneEntry& entry)
{
    // Answers a mobile entry without looking up the prefix text.
    if (entry.propertyId == ContactProperty::MobilePhone)
        return true;
    return IsSmsCapable(entry, GetSettingsStore().GetGlobalText(u"sms.number.prefix"));
}

PhoneEntry ChooseSmsNumber(std::span<const PhoneEntry> phones, std::u16string_view smsNumberPrefixes)
{
    // A pass of its own, so a mobile entry late in the list still wins over an earlier one that
    // merely has a fitting prefix.
    for (const PhoneEntry& entry : phones)
        if (entry.propertyId == ContactProperty::MobilePhone)
            return entry;
    for (const PhoneEntry& entry : phones)
        if (IsSmsCapable(entry, smsNumberPrefixes))
            return entry;
    return phones.empty() ? PhoneEntry {} : phones.front();
}

std::u16string FormatPhoneButtonText(const PhoneEntry& entry, const SettingsStore& store)
{
    std::u16string format = store.GetText({}, u"button", u"call." + GetPhoneTypeKey(entry), u"text");
    return FormatText(format, { entry.number });
}

std::u16string FormatPhoneButtonText(const PhoneEntry& entry)
{
    return FormatPhoneButtonText(entry, GetSettingsStore());
}

}
