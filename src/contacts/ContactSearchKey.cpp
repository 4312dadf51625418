#include "contacts/ContactSearchKey.h"

#include "contacts/NameCollation.h"
#include "contacts/PhoneRules.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <utility>

namespace nimbrel {

namespace {

std::atomic<uint64_t> g_generation { 0 };

void KeysChanged()
{
    g_generation.fetch_add(1, std::memory_order_relaxed);
}

// The numbers part of a key: NUL, number, NUL, number...
std::u16string_view NumbersOf(std::u16string_view units, size_t nameLength)
{
    return units.substr(std::min(nameLength, units.size()));
}

}

ContactSearchKey::ContactSearchKey(std::u16string_view firstLine, std::span<const PhoneEntry> phones)
{
    std::u16string units = LowerCaseText(firstLine);
    const size_t nameLength = units.size();
    for (const PhoneEntry& entry : phones) {
        units.push_back(u'\0');
        units += NormalizePhoneNumber(entry.number);
    }
    // Texts this long never come from a contact; the key then holds what fits.
    units.resize(std::min<size_t>(units.size(), NotBuilt - 1));
    m_length = static_cast<uint32_t>(units.size());
    m_nameLength = static_cast<uint32_t>(std::min<size_t>(nameLength, m_length));
    m_units = std::make_unique_for_overwrite<char16_t[]>(std::max<size_t>(m_length, 1));
    std::copy(units.begin(), units.end(), m_units.get());
    KeysChanged();
}

ContactSearchKey::ContactSearchKey(ContactSearchKey&& other) noexcept
    : m_units(std::move(other.m_units))
    , m_length(std::exchange(other.m_length, 0))
    , m_nameLength(std::exchange(other.m_nameLength, NotBuilt))
{
    KeysChanged();
}

ContactSearchKey& ContactSearchKey::operator=(ContactSearchKey&& other) noexcept
{
    if (this != &other) {
        m_units = std::move(other.m_units);
        m_length = std::exchange(other.m_length, 0);
        m_nameLength = std::exchange(other.m_nameLength, NotBuilt);
        KeysChanged();
    }
    return *this;
}

ContactSearchKey::~ContactSearchKey()
{
    if (m_units)
        KeysChanged();
}

uint64_t ContactSearchKey::Generation()
{
    return g_generation.load(std::memory_order_relaxed);
}

namespace {

// Whether the unit occurs: blocks of units compared without a branch each,
// which the compiler turns into a few vector compares. The first typed key is
// one unit, tested against every row.
bool ContainsUnit(std::u16string_view units, char16_t unit)
{
    constexpr size_t Block = 16;
    const char16_t* data = units.data();
    size_t i = 0;
    for (; i + Block <= units.size(); i += Block) {
        bool found = false;
        for (size_t k = 0; k < Block; ++k)
            found |= data[i + k] == unit;
        if (found)
            return true;
    }
    for (; i < units.size(); ++i)
        if (data[i] == unit)
            return true;
    return false;
}

}

bool ContactSearchKey::UnitsContain(std::u16string_view units, size_t nameLength, std::u16string_view text)
{
    if (text.size() == 1 && text.front() != u'\0')
        return ContainsUnit(units, text.front());
    // A match of a text without NUL lies inside one piece: pieces are separated by NUL.
    if (text.find(u'\0') == std::u16string_view::npos)
        return units.find(text) != std::u16string_view::npos;
    if (units.substr(0, nameLength).find(text) != std::u16string_view::npos)
        return true;
    // Numbers hold digits and '+' only: a text with NUL is found in none.
    return false;
}

size_t ContactSearchKey::NumberCount() const
{
    const std::u16string_view numbers = NumbersOf(Units(), Name().size());
    return static_cast<size_t>(std::count(numbers.begin(), numbers.end(), u'\0'));
}

std::u16string_view ContactSearchKey::Number(size_t index) const
{
    const std::u16string_view numbers = NumbersOf(Units(), Name().size());
    size_t start = 0;
    for (size_t i = 0; i <= index; ++i) {
        start = numbers.find(u'\0', start);
        if (start == std::u16string_view::npos)
            return {};
        ++start;
    }
    const size_t end = std::min(numbers.find(u'\0', start), numbers.size());
    return numbers.substr(start, end - start);
}

}
