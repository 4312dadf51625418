#pragma once

#include "contacts/PhoneEntry.h"
#include "platform/contacts/ContactProperties.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

class PropertyFetchList;

// Where a format finds a contact's property texts.
class FieldValues {
public:
    enum class Availability {
        Present,     // the contact has the text
        Absent,      // read, but the contact has none: the token becomes ""
        Unavailable, // not read at all: the token stays in the text
    };
    virtual ~FieldValues() = default;
    virtual Availability Lookup(uint32_t propertyId, int fullIndex, std::u16string_view& text) const = 0;
};

// The values of a full read, one per id of ContactPropertyIds.
class FullReadValues final : public FieldValues {
public:
    explicit FullReadValues(std::span<const PropertyValue> values) : m_values(values) { }
    Availability Lookup(uint32_t propertyId, int fullIndex, std::u16string_view& text) const override;

private:
    std::span<const PropertyValue> m_values;
};

// The values of a read of the reduced property list, one per list position.
class FetchedValues final : public FieldValues {
public:
    FetchedValues(std::span<const PropertyValue> values, const PropertyFetchList& list) : m_values(values), m_list(list) { }
    Availability Lookup(uint32_t propertyId, int fullIndex, std::u16string_view& text) const override;

private:
    std::span<const PropertyValue> m_values;
    const PropertyFetchList& m_list;
};

// A field format ("%firstname %lastname", a theme text) read once into literal
// runs and tokens. Expanding replaces the tokens in one left-to-right pass,
// taking the longest token at each "%", so an inserted value is never searched
// for tokens again; then the whole text is cleaned up (CleanUpFieldText).
class FieldFormat {
public:
    explicit FieldFormat(std::u16string_view text = {});

    const std::u16string& Text() const { return m_text; }
    // The format expanded for a contact; "%phone" is the last of its phones.
    std::u16string Expand(const FieldValues& values, std::span<const PhoneEntry> phones) const;

private:
    struct Segment {
        uint32_t start;
        uint32_t length;
        // A token's place in FieldTokens; -1 for literal text.
        int token;
    };

    std::u16string m_text;
    std::vector<Segment> m_segments;
};

std::u16string ExpandFieldFormat(std::u16string_view format, std::span<const PhoneEntry> phones, std::span<const PropertyValue> fullValues);
std::u16string ExpandFetchedFieldFormat(std::u16string_view format, std::span<const PhoneEntry> phones,
    std::span<const PropertyValue> fetchedValues, const PropertyFetchList& list);

// The clean-up after expansion: trims '-', '/', ',' and white space at both
// ends (each in turn), then once each: ",\n", "-\n", "/\n" become "\n"; "[]"
// and "()" go; two spaces become one; backslash-n becomes a line feed; two
// line feeds become one; a line feed followed by a space becomes a line feed.
std::u16string CleanUpFieldText(std::u16string text);

}
