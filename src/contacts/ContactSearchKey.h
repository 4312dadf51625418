#pragma once

#include "contacts/PhoneEntry.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace nimbrel {

// What typing searches in one contact row, worked out once when the row is
// filled and kept in one buffer: the first line in lower case (LowerCaseText),
// then each phone number reduced to its digits and '+' (NormalizePhoneNumber),
// each number after a NUL. A typed key then tests a row with one scan of
// flat memory instead of walking the row's strings. 16 bytes plus the buffer.
class ContactSearchKey {
public:
    ContactSearchKey() = default;
    ContactSearchKey(std::u16string_view firstLine, std::span<const PhoneEntry> phones);
    // The key moved from is left unbuilt.
    ContactSearchKey(ContactSearchKey&& other) noexcept;
    ContactSearchKey& operator=(ContactSearchKey&& other) noexcept;
    ~ContactSearchKey();

    // False for a key made by the default constructor or moved from.
    bool IsBuilt() const { return m_nameLength != NotBuilt; }
    // The whole buffer: the name, then NUL and a number for each phone.
    std::u16string_view Units() const { return { m_units.get(), m_length }; }
    // The lower-cased first line.
    std::u16string_view Name() const { return Units().substr(0, IsBuilt() ? m_nameLength : 0); }
    // Whether the name or one of the numbers contains the text (every key
    // contains the empty text).
    bool Contains(std::u16string_view text) const { return UnitsContain(Units(), Name().size(), text); }
    // The same on a key's units copied elsewhere, with the name's length.
    static bool UnitsContain(std::u16string_view units, size_t nameLength, std::u16string_view text);
    // The reduced numbers, in the row's phone order.
    size_t NumberCount() const;
    std::u16string_view Number(size_t index) const;
    // The heap bytes the key holds besides its own 16.
    size_t BufferBytes() const { return m_length * sizeof(char16_t); }

    // Changes whenever any key anywhere is made, replaced or freed, so a copy
    // of keys made under a list's lock can tell it is still current.
    static uint64_t Generation();

private:
    static constexpr uint32_t NotBuilt = UINT32_MAX;

    std::unique_ptr<char16_t[]> m_units;
    uint32_t m_length { 0 };
    uint32_t m_nameLength { NotBuilt };
};

}
