#pragma once

#include "platform/files/FileTime.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nimbrel {

// The contacts store has a PropertyValue of its own: this one lives in a
// namespace of its own too, so a program that links both keeps two types (one
// name for two types in one program would make them share one destructor).
inline namespace edit_records {

// One property of a stored item, as the contacts store hands it out and takes
// it back: the property id (its low 16 bits give the value's type), flags and
// the value.
struct PropertyValue {
    uint32_t propertyId { 0 };
    uint16_t flags { 0 };
    // A text value; none stands for a missing text.
    std::optional<std::u16string> text;
    FileTime time {};
};

}

// Value types in the low 16 bits of a property id.
inline constexpr uint16_t PropertyTypeText = 31;
inline constexpr uint16_t PropertyTypeTime = 64;
// Flags: the item has no such property (read); remove the property (write).
inline constexpr uint16_t PropertyNotFound = 0x100;
inline constexpr uint16_t PropertyDelete = 0x200;

constexpr uint16_t PropertyType(uint32_t propertyId) { return static_cast<uint16_t>(propertyId & 0xFFFF); }

}
