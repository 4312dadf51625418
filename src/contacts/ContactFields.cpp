/*
 * Maps the "%" tokens of field formats to contact properties and to their places in the full read
 * of a contact. FieldTokens is the source: ContactPropertyIds turns it round into the request
 * list, and AddressFamilyTable repeats its address numbers by family and part, so the two tables
 * must change together. The favourite property has no fixed id. ResolveFavoritePropertyId asks the
 * store for it and keeps it in a variable shared by the process, which FavoritePropertyId then
 * reads; until that call has succeeded, readers get 0.
 */
#include "contacts/ContactFields.h"

#include "platform/contacts/ContactStore.h"

#include <atomic>
#include <mutex>

namespace nimbrel {

namespace P = ContactProperty;

namespace {

// The index must lie in 1..63: ContactPropertyIds puts the object id in place 0 and overwrites
// place 64 with the favourite id.
constexpr FieldToken Property(std::u16string_view text, uint32_t id, int index)
{
    return { text, FieldTokenKind::Property, id, index, AddressPart::Whole };
}

// No property can be named before an address family is chosen, hence id 0 and index -1, which
// ContactPropertyIds passes over.
constexpr FieldToken Generic(std::u16string_view text, AddressPart part)
{
    return { text, FieldTokenKind::GenericAddress, 0, -1, part };
}

// Atomic, so that FavoritePropertyId can read it without taking the lock.
std::atomic<uint32_t> g_favoritePropertyId { 0 };
// Held for a whole resolve or reset, so two threads cannot both ask the store for the id.
std::mutex g_favoriteMutex;

}

// A search that takes the first matching prefix depends on this order: with "%company" ahead of
// "%companyphone", the longer token would be read as the company followed by "phone". The indexes
// therefore don't rise evenly. "%name" and "%lastname" share index 5 and must keep the same id.
const std::array<FieldToken, FieldTokenCount> FieldTokens = { {
    Property(u"%fileas", P::FileAs, 1),
    Property(u"%title", P::Title, 2),
    Property(u"%firstname", P::FirstName, 3),
    Property(u"%middlename", P::MiddleName, 4),
    Property(u"%name", P::LastName, 5),
    Property(u"%lastname", P::LastName, 5),
    Property(u"%suffix", P::Suffix, 6),
    Property(u"%nickname", P::Nickname, 7),
    Property(u"%yomifirstname", P::YomiFirstName, 8),
    Property(u"%yomilastname", P::YomiLastName, 9),
    Property(u"%yomicompany", P::YomiCompanyName, 10),
    Property(u"%companyphone", P::CompanyPhone, 33),
    Property(u"%company", P::CompanyName, 11),
    Property(u"%department", P::Department, 12),
    Property(u"%jobtitle", P::JobTitle, 13),
    Property(u"%manager", P::Manager, 14),
    Property(u"%officelocation", P::OfficeLocation, 15),
    Property(u"%assistantname", P::AssistantName, 16),
    Property(u"%email2", P::Email2, 18),
    Property(u"%email3", P::Email3, 19),
    Property(u"%email", P::Email1, 17),
    Property(u"%im3", P::Im3, 22),
    Property(u"%im2", P::Im2, 21),
    Property(u"%im", P::Im1, 20),
    Property(u"%mobilephone", P::MobilePhone, 23),
    Property(u"%businessphone2", P::Business2Phone, 25),
    Property(u"%businessphone", P::BusinessPhone, 24),
    Property(u"%homephone2", P::Home2Phone, 27),
    Property(u"%homephone", P::HomePhone, 26),
    Property(u"%businessfax", P::BusinessFax, 28),
    Property(u"%homefax", P::HomeFax, 29),
    Property(u"%pager", P::Pager, 30),
    Property(u"%carphone", P::CarPhone, 31),
    Property(u"%radiophone", P::RadioPhone, 32),
    Property(u"%assistantphone", P::AssistantPhone, 34),
    Property(u"%sms", P::SmsAddress, 35),
    Property(u"%mms", P::MmsAddress, 36),
    Property(u"%displayname", P::DisplayName, 37),
    Property(u"%spouse", P::Spouse, 38),
    Property(u"%children", P::Children, 39),
    Property(u"%webpage", P::WebPage, 40),
    Property(u"%ringtone", P::Ringtone, 41),
    Property(u"%customerid", P::CustomerId, 42),
    Property(u"%governmentid", P::GovernmentId, 43),
    Property(u"%accountname", P::AccountName, 44),
    Property(u"%business_address_street", P::BusinessStreet, 46),
    Property(u"%business_address_city", P::BusinessCity, 47),
    Property(u"%business_address_state", P::BusinessState, 48),
    Property(u"%business_address_postalcode", P::BusinessPostalCode, 49),
    Property(u"%business_address_country", P::BusinessCountry, 50),
    Property(u"%business_address", P::BusinessAddress, 45),
    Property(u"%homeaddressstreet", P::HomeStreet, 52),
    Property(u"%homeaddresscity", P::HomeCity, 53),
    Property(u"%homeaddressstate", P::HomeState, 54),
    Property(u"%homeaddresspostalcode", P::HomePostalCode, 55),
    Property(u"%homeaddresscountry", P::HomeCountry, 56),
    Property(u"%homeaddress", P::HomeAddress, 51),
    Property(u"%other_address_street", P::OtherStreet, 58),
    Property(u"%other_address_city", P::OtherCity, 59),
    Property(u"%other_address_state", P::OtherState, 60),
    Property(u"%other_address_postalcode", P::OtherPostalCode, 61),
    Property(u"%other_address_country", P::OtherCountry, 62),
    Property(u"%other_address", P::OtherAddress, 57),
    Property(u"%categories", P::Categories, 63),
    Generic(u"%addressstreet", AddressPart::Street),
    Generic(u"%addresscity", AddressPart::City),
    Generic(u"%addressstate", AddressPart::State),
    Generic(u"%addresspostalcode", AddressPart::PostalCode),
    Generic(u"%addresscountry", AddressPart::Country),
    Generic(u"%address", AddressPart::Whole),
    { u"%phone", FieldTokenKind::PreferredPhone, 0, -1, AddressPart::Whole },
} };

// The columns follow AddressPart, so the whole address comes last although its index is the lowest
// of its family. For example, PostalCode is 3, which in the home row gives index 55, the one
// "%homeaddresspostalcode" has in FieldTokens.
const std::array<AddressFamilyIds, 3> AddressFamilyTable = { {
    { { P::BusinessStreet, P::BusinessCity, P::BusinessState, P::BusinessPostalCode, P::BusinessCountry, P::BusinessAddress },
        { 46, 47, 48, 49, 50, 45 } },
    { { P::HomeStreet, P::HomeCity, P::HomeState, P::HomePostalCode, P::HomeCountry, P::HomeAddress }, { 52, 53, 54, 55, 56, 51 } },
    { { P::OtherStreet, P::OtherCity, P::OtherState, P::OtherPostalCode, P::OtherCountry, P::OtherAddress }, { 58, 59, 60, 61, 62, 57 } },
} };

std::array<uint32_t, ContactPropertyCount> ContactPropertyIds(uint32_t favoritePropertyId)
{
    std::array<uint32_t, ContactPropertyCount> ids {};
    ids[0] = P::ObjectId;
    // The test skips the generic address and preferred phone tokens, whose -1 would become a huge
    // index once cast.
    for (const FieldToken& token : FieldTokens)
        if (token.fullIndex > 0)
            ids[static_cast<size_t>(token.fullIndex)] = token.propertyId;
    // While the favourite id is unresolved, the caller passes 0 and this place holds 0.
    ids[FavoriteFullIndex] = favoritePropertyId;
    return ids;
}

uint32_t FavoritePropertyId()
{
    return g_favoritePropertyId.load();
}

// The lock is kept during the store call, so a second thread waits and then finds the id already
// there.
uint32_t ResolveFavoritePropertyId(ContactStore& store)
{
    std::lock_guard lock(g_favoriteMutex);
    if (uint32_t id = g_favoritePropertyId.load())
        return id;
    uint32_t id = store.GetNamedPropertyId(FavoritePropertyName, FavoritePropertyFlags);
    // A 0 from the store is kept as "unresolved", so the next call asks again.
    g_favoritePropertyId = id;
    return id;
}

void ResetFavoritePropertyIdForTests()
{
    // Waits for a running resolve, which could otherwise write the old store's id back after the
    // reset.
    std::lock_guard lock(g_favoriteMutex);
    g_favoritePropertyId = 0;
}

}
