#pragma once

#include "contacts/PhoneEntry.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

class SettingsStore;

// One of the ten phone properties that become phone entries.
struct PhoneKind {
    uint32_t propertyId;
    // Names the kind in setting keys ("button.call.mobile.text").
    const char16_t* typeKey;
};

// The ten kinds in the loaders' order: mobile first, assistant last. Each
// present number goes to the front of a contact's phones, so the last entry
// is the most preferred one.
extern const std::array<PhoneKind, 10> PhoneKinds;

// Every decimal digit (plain or full-width) and every '+' of the text, in order.
std::u16string NormalizePhoneNumber(std::u16string_view text);
// The normalised number, of which only the last 8 characters when longer.
std::u16string MakePhoneMatchKey(std::u16string_view text);

// The hash of a match key, and of the match key of a number (the same for
// a number and its key), by which a list files its rows' numbers.
uint64_t HashPhoneMatchKey(std::u16string_view key);
uint64_t HashNumberMatchKey(std::u16string_view number);

// Whether a query number ties to one of the phones: with k the entry's match
// key and q the query's, an entry is a candidate when (k is longer than 5 and
// q longer than 3) or they have the same length, and a candidate matches when
// either contains the other. A query whose key is empty matches nothing unless
// `acceptEmptyQuery` (the SMS sender rows).
bool MatchesAnyPhone(std::span<const PhoneEntry> phones, std::u16string_view query, bool acceptEmptyQuery = false);

// How a number ties to a contact's phones, weakest first.
enum class PhoneTie { None, Matched, Exact };

// A number to tie to many contacts' phones, normalised once. Exact: one of
// the phones normalises to the same non-empty text as the number. Matched:
// only the match test above ties them (the last digits, or a short query
// inside a number). Where several contacts tie to a number, the one that
// holds it exactly is its owner.
class PhoneQuery {
public:
    explicit PhoneQuery(std::u16string_view number);
    PhoneTie Tie(std::span<const PhoneEntry> phones, bool acceptEmptyQuery = false) const;
    const std::u16string& Normal() const { return m_normal; }
    // The match key of the number: its normalised form's last 8 characters.
    const std::u16string& Key() const { return m_key; }

private:
    std::u16string m_normal;
    std::u16string m_key;
};

// The type key of the entry's property ("mobile", "home1", ...); "%s" for any other.
std::u16string GetPhoneTypeKey(const PhoneEntry& entry);

// Mobile numbers, and numbers whose normalised form starts with one of the
// comma-separated prefixes (digits with an optional leading '+').
bool IsSmsCapable(const PhoneEntry& entry, std::u16string_view smsNumberPrefixes);
// The same with the prefixes of the global text "sms.number.prefix".
bool IsSmsCapable(const PhoneEntry& entry);

// The number to send SMS to: the first mobile entry, else the first
// SMS-capable one, else the first entry, else an empty entry.
PhoneEntry ChooseSmsNumber(std::span<const PhoneEntry> phones, std::u16string_view smsNumberPrefixes);

// The call button's caption: the text "button.call.<type key>.text" filled
// with the number. The text is data, never a format of its own.
std::u16string FormatPhoneButtonText(const PhoneEntry& entry, const SettingsStore& store);
std::u16string FormatPhoneButtonText(const PhoneEntry& entry);

}
