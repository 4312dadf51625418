#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace nimbrel {

// One phone number of a contact, with the store property it came from.
struct PhoneEntry {
    // The number as the contact stores it (for an SMS row: the normalised sender number).
    std::u16string number;
    // The phone property the number came from; 0 = none.
    uint32_t propertyId { 0 };

    void SetNumber(std::u16string_view text) { number = text; }
    bool operator==(const PhoneEntry&) const = default;
};

}
