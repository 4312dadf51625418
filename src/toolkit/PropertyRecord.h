#pragma once

#include "platform/files/FileTime.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nimbrel {

// One property of a stored item, as an edit row reads and writes it: the
// property id (its low 16 bits give the value's type), flags and the value.
// (The contacts store's own PropertyValue is another type: the two meet in
// the contact editor.)
struct PropertyRecord {
    uint32_t propertyId { 0 };
    uint16_t flags { 0 };
    // A text value; none stands for a missing text.
    std::optional<std::u16string> text;
    FileTime time {};
};

// Value types in the low 16 bits of a property id.
inline constexpr uint16_t PropertyTypeText = 31;
inline constexpr uint16_t PropertyTypeTime = 64;
// Flags: the item has no such property (read); remove the property (write).
inline constexpr uint16_t PropertyNotFound = 0x100;
inline constexpr uint16_t PropertyDelete = 0x200;

constexpr uint16_t PropertyType(uint32_t propertyId) { return static_cast<uint16_t>(propertyId & 0xFFFF); }

}
