#pragma once

#include "platform/contacts/ContactProperties.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace nimbrel {

class ContactStore;

// What a "%" token of a field format stands for.
enum class FieldTokenKind : uint8_t {
    Property,       // one property of the contact
    GenericAddress, // a part of the address family chosen for the contact
    PreferredPhone, // the contact's preferred phone number
};

enum class AddressPart : uint8_t { Street, City, State, PostalCode, Country, Whole };

struct FieldToken {
    std::u16string_view text;
    FieldTokenKind kind;
    uint32_t propertyId;
    // Position in the full read (ContactPropertyIds); -1 for tokens without a property.
    int fullIndex;
    AddressPart part;
};

// Every token of the field formats, in the order the formats' documentation
// lists them: a token comes before every shorter token that is its prefix.
inline constexpr size_t FieldTokenCount = 71;
extern const std::array<FieldToken, FieldTokenCount> FieldTokens;

// The property ids of one address family, by AddressPart.
struct AddressFamilyIds {
    std::array<uint32_t, 6> ids;
    std::array<int, 6> fullIndexes;
    uint32_t Id(AddressPart part) const { return ids[static_cast<size_t>(part)]; }
    int FullIndex(AddressPart part) const { return fullIndexes[static_cast<size_t>(part)]; }
};
// Business, home and other: the order in which an address is chosen.
extern const std::array<AddressFamilyIds, 3> AddressFamilyTable;

// The full read of one contact requests these ids: the object id, the 63
// properties of the tokens by their index, and the favourite property last.
inline constexpr size_t ContactPropertyCount = 65;
inline constexpr size_t FavoriteFullIndex = 64;
std::array<uint32_t, ContactPropertyCount> ContactPropertyIds(uint32_t favoritePropertyId);

// The named property that marks favourites: a boolean the store creates on
// first use and does not synchronise.
inline constexpr std::u16string_view FavoritePropertyName = u"is_favorite2";
inline constexpr uint32_t FavoritePropertyFlags = 0x0061000B;
// The favourite property's id: 0 until resolved.
uint32_t FavoritePropertyId();
// Resolves the id with the store once and keeps it; 0 when the store gives none.
uint32_t ResolveFavoritePropertyId(ContactStore& store);
// Forgets the kept id (a test opens another store).
void ResetFavoritePropertyIdForTests();

}
