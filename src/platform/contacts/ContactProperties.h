#pragma once

#include "platform/files/FileTime.h"

#include <cstdint>
#include <string>
#include <variant>

namespace nimbrel {

// A contact's object id in the store: issued from 1 upward and never reused.
using ContactOid = uint32_t;
// The id of rows that stand for no contact; the store never issues it, nor 0.
inline constexpr ContactOid NoContactOid = 0xFFFFFFFF;

// A property id carries its value type in the low 16 bits, as the phone numbers them.
enum class PropertyType : uint16_t {
    Bool = 0x000B,
    UInt32 = 0x0013,
    String = 0x001F,
    FileTime = 0x0040,
    Stream = 0x0064,
    ObjectId = 0x0066,
};

constexpr PropertyType TypeOfProperty(uint32_t id) { return static_cast<PropertyType>(id & 0xFFFF); }

// The contact properties by the ids the phone's contacts store uses.
namespace ContactProperty {
inline constexpr uint32_t ObjectId = 0x10000066;
inline constexpr uint32_t FileAs = 0x0080001F;
inline constexpr uint32_t Title = 0x0081001F;
inline constexpr uint32_t FirstName = 0x0082001F;
inline constexpr uint32_t MiddleName = 0x0083001F;
inline constexpr uint32_t LastName = 0x0084001F;
inline constexpr uint32_t Suffix = 0x0085001F;
inline constexpr uint32_t Nickname = 0x0086001F;
inline constexpr uint32_t YomiFirstName = 0x0087001F;
inline constexpr uint32_t YomiLastName = 0x0088001F;
inline constexpr uint32_t YomiCompanyName = 0x0089001F;
inline constexpr uint32_t CompanyName = 0x008A001F;
inline constexpr uint32_t Department = 0x008B001F;
inline constexpr uint32_t JobTitle = 0x008C001F;
inline constexpr uint32_t Manager = 0x008D001F;
inline constexpr uint32_t OfficeLocation = 0x008E001F;
inline constexpr uint32_t AssistantName = 0x008F001F;
inline constexpr uint32_t Email1 = 0x0090001F;
inline constexpr uint32_t Email2 = 0x0091001F;
inline constexpr uint32_t Email3 = 0x0092001F;
inline constexpr uint32_t Im1 = 0x0093001F;
inline constexpr uint32_t Im2 = 0x0094001F;
inline constexpr uint32_t Im3 = 0x0095001F;
inline constexpr uint32_t MobilePhone = 0x0096001F;
inline constexpr uint32_t BusinessPhone = 0x0097001F;
inline constexpr uint32_t Business2Phone = 0x0098001F;
inline constexpr uint32_t HomePhone = 0x0099001F;
inline constexpr uint32_t Home2Phone = 0x009A001F;
inline constexpr uint32_t BusinessFax = 0x009B001F;
inline constexpr uint32_t HomeFax = 0x009C001F;
inline constexpr uint32_t Pager = 0x009D001F;
inline constexpr uint32_t CarPhone = 0x009E001F;
inline constexpr uint32_t RadioPhone = 0x009F001F;
inline constexpr uint32_t CompanyPhone = 0x00A0001F;
inline constexpr uint32_t AssistantPhone = 0x00A1001F;
inline constexpr uint32_t SmsAddress = 0x10A2001F;
inline constexpr uint32_t MmsAddress = 0x10A3001F;
inline constexpr uint32_t DisplayName = 0x10A4001F;
inline constexpr uint32_t Spouse = 0x00A5001F;
inline constexpr uint32_t Children = 0x00A6001F;
inline constexpr uint32_t WebPage = 0x00A7001F;
inline constexpr uint32_t Ringtone = 0x00A8001F;
inline constexpr uint32_t CustomerId = 0x00A9001F;
inline constexpr uint32_t GovernmentId = 0x00AA001F;
inline constexpr uint32_t AccountName = 0x00AB001F;
inline constexpr uint32_t BusinessAddress = 0x10C0001F;
inline constexpr uint32_t BusinessStreet = 0x00C1001F;
inline constexpr uint32_t BusinessCity = 0x00C2001F;
inline constexpr uint32_t BusinessState = 0x00C3001F;
inline constexpr uint32_t BusinessPostalCode = 0x00C4001F;
inline constexpr uint32_t BusinessCountry = 0x00C5001F;
inline constexpr uint32_t HomeAddress = 0x10D0001F;
inline constexpr uint32_t HomeStreet = 0x00D1001F;
inline constexpr uint32_t HomeCity = 0x00D2001F;
inline constexpr uint32_t HomeState = 0x00D3001F;
inline constexpr uint32_t HomePostalCode = 0x00D4001F;
inline constexpr uint32_t HomeCountry = 0x00D5001F;
inline constexpr uint32_t OtherAddress = 0x10E0001F;
inline constexpr uint32_t OtherStreet = 0x00E1001F;
inline constexpr uint32_t OtherCity = 0x00E2001F;
inline constexpr uint32_t OtherState = 0x00E3001F;
inline constexpr uint32_t OtherPostalCode = 0x00E4001F;
inline constexpr uint32_t OtherCountry = 0x00E5001F;
inline constexpr uint32_t Categories = 0x101D001F;
inline constexpr uint32_t Notes = 0x101F001F;
inline constexpr uint32_t Birthday = 0x00F00040;
inline constexpr uint32_t Anniversary = 0x00F10040;
inline constexpr uint32_t Picture = 0x00FF0064;
}

// Flags of one value: on reading, the contact has no such property; on writing, remove it.
inline constexpr uint16_t PropertyNotFound = 0x0100;
inline constexpr uint16_t PropertyDelete = 0x0200;

// Flags of a named property request; the low word gives the value type.
inline constexpr uint32_t NamedPropertyCreate = 0x00010000;
inline constexpr uint32_t NamedPropertyIndexed = 0x00200000;
inline constexpr uint32_t NamedPropertyNotSynchronised = 0x00400000;

// The folder's notification switches: changes made by this process, and by any other.
inline constexpr uint32_t NotifyLocalChanges = 1;
inline constexpr uint32_t NotifyRemoteChanges = 2;

// The most bytes a contact picture may hold.
inline constexpr uint64_t MaxContactPictureBytes = 8u << 20;
// The most UTF-16 units one text property may hold.
inline constexpr size_t MaxContactTextLength = 1u << 20;

// One property of a contact, read or to be written.
struct PropertyValue {
    uint32_t id { 0 };
    uint16_t flags { 0 };
    std::variant<std::monostate, std::u16string, FileTime, uint32_t, bool> value;

    static PropertyValue Text(uint32_t id, std::u16string text) { return { id, 0, std::move(text) }; }
    static PropertyValue Flag(uint32_t id, bool flag) { return { id, 0, flag }; }
    static PropertyValue Time(uint32_t id, FileTime time) { return { id, 0, time }; }
    static PropertyValue Number(uint32_t id, uint32_t number) { return { id, 0, number }; }
    static PropertyValue Deletion(uint32_t id) { return { id, PropertyDelete, std::monostate {} }; }

    bool IsFound() const { return (flags & PropertyNotFound) == 0 && !std::holds_alternative<std::monostate>(value); }
    // A text that the contact has: a string property holding a text, not marked missing.
    bool IsPresentText() const
    {
        return TypeOfProperty(id) == PropertyType::String && (flags & PropertyNotFound) == 0
            && std::holds_alternative<std::u16string>(value);
    }
    // The text, or "" when the value holds none.
    const std::u16string& TextOrEmpty() const;
    // A boolean or number value as a number; 0 when missing or of another kind.
    uint32_t NumberOrZero() const;
};

}
