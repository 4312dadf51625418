#pragma once

#include "contacts/ContactImport.h"

#include <cstdint>

namespace nimbrel {

// Sample contacts for tools and benchmarks: names in several scripts and with
// accents, numbers written the ways people write them, companies, cities and
// categories. The same seed always gives the same contacts.
class ContactGenerator {
public:
    explicit ContactGenerator(uint64_t seed);

    ImportedContact Next();

private:
    uint64_t Random();
    // A number in 0..count-1.
    size_t Pick(size_t count) { return static_cast<size_t>(Random() % count); }
    bool Chance(int percent) { return Pick(100) < static_cast<size_t>(percent); }
    std::u16string PhoneNumber();

    uint64_t m_state;
    uint64_t m_serial { 0 };
};

}
