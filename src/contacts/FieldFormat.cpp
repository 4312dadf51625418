/*
 * Turns format texts with "%" tokens into the texts shown for a contact. A FieldFormat cuts its
 * text once into literal and token segments, using a shared index of the known tokens. Expand then
 * walks the segments, asks a FieldValues for each property and passes the joined result through
 * CleanUpFieldText, which removes the separators that empty fields leave behind. The two
 * FieldValues classes differ in how they find a value: by its place in a full read, or through the
 * list of properties that were fetched.
 */
#include "contacts/FieldFormat.h"

#include "contacts/ContactFields.h"
#include "contacts/PropertyFetchList.h"

#include <algorithm>
#include <array>

namespace nimbrel {

namespace {

// For each letter after "%", the tokens that begin with it, longest first.
class TokenIndex {
public:
    TokenIndex()
    {
        // Relies on each token being "%" and at least one more character below 128, because that
        // character picks one of the 128 lists.
        for (size_t i = 0; i < FieldTokens.size(); ++i)
            m_byLetter[static_cast<unsigned char>(FieldTokens[i].text[1])].push_back(static_cast<int>(i));
        // LongestAt takes the first match, so the longer token must come first: otherwise "%email"
        // could win over "%email2" and leave a stray "2" in the text.
        for (auto& tokens : m_byLetter)
            std::stable_sort(tokens.begin(), tokens.end(),
                [](int a, int b) { return FieldTokens[static_cast<size_t>(a)].text.size() > FieldTokens[static_cast<size_t>(b)].text.size(); });
    }

    // The longest token at the start of the text (which begins with "%"); -1 when none.
    int LongestAt(std::u16string_view text) const
    {
        // Covers a "%" at the very end of the text and also keeps the array index below in range.
        if (text.size() < 2 || text[1] >= 128)
            return -1;
        for (int token : m_byLetter[text[1]])
            if (text.starts_with(FieldTokens[static_cast<size_t>(token)].text))
                return token;
        return -1;
    }

private:
    std::array<std::vector<int>, 128> m_byLetter;
};

const TokenIndex& Tokens()
{
    // Built at the first call; the language makes that initialization safe across threads, and the
    // index is only read afterwards.
    static const TokenIndex index;
    return index;
}

bool IsTrimmedWhiteSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

// Replaces every non-overlapping occurrence in one left-to-right pass; the
// result is not searched again. Every replacement of the clean-up is at most
// as long as what it replaces, so the text is rewritten in place: what is
// written never reaches what is still to be searched.
void ReplaceOnce(std::u16string& text, std::u16string_view find, std::u16string_view replacement)
{
    // One pass can leave a new match behind: three spaces with two replaced by one end as two,
    // since the third is not paired with the space just written.
    size_t at = text.find(find);
    if (at == std::u16string::npos)
        return;
    size_t out = at;
    size_t from = at;
    while (at != std::u16string::npos) {
        std::copy(text.begin() + static_cast<ptrdiff_t>(from), text.begin() + static_cast<ptrdiff_t>(at), text.begin() + static_cast<ptrdiff_t>(out));
        out += at - from;
        std::copy(replacement.begin(), replacement.end(), text.begin() + static_cast<ptrdiff_t>(out));
        out += replacement.size();
        from = at + find.size();
        at = text.find(find, from);
    }
    std::copy(text.begin() + static_cast<ptrdiff_t>(from), text.end(), text.begin() + static_cast<ptrdiff_t>(out));
    // The size here is still the old one. For "x[]y" with "[]" removed, out is 1 and from is 3, so
    // the new length is 1 + (4 - 3) = 2.
    text.resize(out + (text.size() - from));
}

// Which characters the replacements of CleanUpFieldText look for occur in a
// text, found in one pass, so a replacement that cannot apply is not searched for.
struct CleanUpNeeds {
    bool lineFeed { false };
    bool bracket { false };
    bool parenthesis { false };
    bool backslash { false };
    bool twoSpaces { false };

    explicit CleanUpNeeds(std::u16string_view text)
    {
        for (size_t i = 0; i < text.size(); ++i) {
            switch (text[i]) {
            case u'\n': lineFeed = true; break;
            case u'[': bracket = true; break;
            case u'(': parenthesis = true; break;
            case u'\\': backslash = true; break;
            // Once a pair is seen the flag stays set; a later single space must not clear it.
            case u' ': twoSpaces = twoSpaces || (i + 1 < text.size() && text[i + 1] == u' '); break;
            default: break;
            }
        }
    }
};

FieldValues::Availability TextAt(std::span<const PropertyValue> values, int index, std::u16string_view& text)
{
    // A negative index counts as absent, so an id without a place in the values needs no check by
    // the caller.
    if (index < 0 || static_cast<size_t>(index) >= values.size())
        return FieldValues::Availability::Absent;
    const PropertyValue& value = values[static_cast<size_t>(index)];
    if (!value.IsPresentText())
        return FieldValues::Availability::Absent;
    // The view points into the values and copies nothing, so it holds only as long as they do.
    text = std::get<std::u16string>(value.value);
    return FieldValues::Availability::Present;
}

}

FieldValues::Availability FullReadValues::Lookup(uint32_t, int fullIndex, std::u16string_view& text) const
{
    // The place alone finds the value in a full read, so the id is not used and the answer is
    // never Unavailable.
    return TextAt(m_values, fullIndex, text);
}

FieldValues::Availability FetchedValues::Lookup(uint32_t propertyId, int fullIndex, std::u16string_view& text) const
{
    int position = m_list.Find(propertyId, fullIndex);
    // A property that was not fetched differs from one the contact lacks: Expand keeps the token
    // as written for the first and writes nothing for the second.
    if (position < 0)
        return Availability::Unavailable;
    return TextAt(m_values, position, text);
}

FieldFormat::FieldFormat(std::u16string_view text) : m_text(text)
{
    // Segments store offsets rather than views, so they stay right when the format is copied or
    // moved with its text. With "%email" as a token, "<%email>" gives a literal at 0 of length 1,
    // a token at 1 of length 6 and a literal at 7 of length 1.
    std::u16string_view rest = m_text;
    size_t at = 0;
    size_t literalStart = 0;
    auto flushLiteral = [&](size_t end) {
        if (end > literalStart)
            m_segments.push_back({ static_cast<uint32_t>(literalStart), static_cast<uint32_t>(end - literalStart), -1 });
    };
    while ((at = rest.find(u'%', at)) != std::u16string_view::npos) {
        int token = Tokens().LongestAt(rest.substr(at));
        // An unknown "%" stays part of the running literal, because literalStart does not move.
        if (token < 0) {
            ++at;
            continue;
        }
        flushLiteral(at);
        size_t length = FieldTokens[static_cast<size_t>(token)].text.size();
        m_segments.push_back({ static_cast<uint32_t>(at), static_cast<uint32_t>(length), token });
        at += length;
        literalStart = at;
    }
    // Takes the text after the last token, or the whole format when it has none; an empty format
    // gets no segment.
    flushLiteral(m_text.size());
}

std::u16string FieldFormat::Expand(const FieldValues& values, std::span<const PhoneEntry> phones) const
{
    using Availability = FieldValues::Availability;
    // The address family, chosen at the first generic token: business when its
    // street or city is there, else home likewise, else other.
    const AddressFamilyIds* family = nullptr;
    auto hasStreetOrCity = [&values](const AddressFamilyIds& candidate) {
        std::u16string_view ignored;
        return values.Lookup(candidate.Id(AddressPart::Street), candidate.FullIndex(AddressPart::Street), ignored) == Availability::Present
            || values.Lookup(candidate.Id(AddressPart::City), candidate.FullIndex(AddressPart::City), ignored) == Availability::Present;
    };
    // The choice is kept for the whole expansion, so parts of two addresses never mix. If the
    // business address has a city but no street, the street token gives nothing even when the home
    // address has one.
    auto chooseFamily = [&]() -> const AddressFamilyIds& {
        if (!family)
            family = hasStreetOrCity(AddressFamilyTable[0]) ? &AddressFamilyTable[0]
                : hasStreetOrCity(AddressFamilyTable[1])    ? &AddressFamilyTable[1]
                                                            : &AddressFamilyTable[2];
        return *family;
    };

    std::u16string out;
    out.reserve(m_text.size() + 32);
    std::u16string_view text = m_text;
    for (const Segment& segment : m_segments) {
        std::u16string_view source = text.substr(segment.start, segment.length);
        if (segment.token < 0) {
            out.append(source);
            continue;
        }
        const FieldToken& token = FieldTokens[static_cast<size_t>(segment.token)];
        std::u16string_view value;
        Availability availability = Availability::Absent;
        switch (token.kind) {
        case FieldTokenKind::Property:
            availability = values.Lookup(token.propertyId, token.fullIndex, value);
            break;
        case FieldTokenKind::GenericAddress: {
            const AddressFamilyIds& chosen = chooseFamily();
            availability = values.Lookup(chosen.Id(token.part), chosen.FullIndex(token.part), value);
            break;
        }
        case FieldTokenKind::PreferredPhone:
            // The preferred number is the last entry, so the order of the phones passed in
            // matters.
            if (!phones.empty()) {
                value = phones.back().number;
                availability = Availability::Present;
            }
            break;
        }
        // Inserted values are not searched for tokens, so a "%" in a contact's own data stays as
        // it is.
        if (availability == Availability::Present)
            out.append(value);
        else if (availability == Availability::Unavailable)
            out.append(source);
    }
    // The clean-up sees the joined text, so it also changes separators, brackets and double spaces
    // that came from the values themselves.
    return CleanUpFieldText(std::move(out));
}

std::u16string ExpandFieldFormat(std::u16string_view format, std::span<const PhoneEntry> phones, std::span<const PropertyValue> fullValues)
{
    return FieldFormat(format).Expand(FullReadValues(fullValues), phones);
}

std::u16string ExpandFetchedFieldFormat(std::u16string_view format, std::span<const PhoneEntry> phones,
    std::span<const PropertyValue> fetchedValues, const PropertyFetchList& list)
{
    return FieldFormat(format).Expand(FetchedValues(fetchedValues, list), phones);
}

std::u16string CleanUpFieldText(std::u16string text)
{
    // The trims in their turn narrow one range; the text is cut once.
    size_t start = 0;
    size_t end = text.size();
    auto trim = [&](auto is) {
        while (end > start && is(text[end - 1]))
            --end;
        while (start < end && is(text[start]))
            ++start;
    };
    // Each character gets one turn in this order, with white space last: "-/x" becomes "x", but
    // "/-x" keeps its "-" because that turn is already over.
    for (char16_t edge : { u'-', u'/', u',' })
        trim([edge](char16_t c) { return c == edge; });
    trim(IsTrimmedWhiteSpace);
    // The tail goes first, while start and end still count from the same beginning.
    if (end < text.size())
        text.erase(end);
    if (start > 0)
        text.erase(0, start);
    // A replacement can only apply when its first character is there, or an
    // earlier one made it: removing brackets can join two spaces, and
    // backslash-n becomes a line feed.
    const CleanUpNeeds needs(text);
    if (needs.lineFeed) {
        // The order matters here too: "a/,\nb" loses both separators, while "a,/\nb" keeps the
        // comma because its turn came before the slash was removed.
        ReplaceOnce(text, u",\n", u"\n");
        ReplaceOnce(text, u"-\n", u"\n");
        ReplaceOnce(text, u"/\n", u"\n");
    }
    if (needs.bracket)
        ReplaceOnce(text, u"[]", u"");
    if (needs.parenthesis)
        ReplaceOnce(text, u"()", u"");
    if (needs.twoSpaces || needs.bracket || needs.parenthesis)
        ReplaceOnce(text, u"  ", u" ");
    // This looks for a backslash followed by the letter n, as a setting can hold it. It runs after
    // the separator steps, so a comma before such a break stays.
    if (needs.backslash)
        ReplaceOnce(text, u"\\n", u"\n");
    if (needs.lineFeed || needs.backslash) {
        // Closes the gap left by one empty line; the next step then drops one space at the start
        // of a line.
        ReplaceOnce(text, u"\n\n", u"\n");
        ReplaceOnce(text, u"\n ", u"\n");
    }
    return text;
}

}
