#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace nimbrel {

// The two trees the system reads and writes.
enum class RegistryRoot : uint8_t {
    LocalMachine = 1,
    CurrentUser = 2,
};

// The kinds a value can have, numbered as the phone numbers them.
enum class RegistryType : uint32_t {
    String = 1,
    Number = 4,
};

struct RegistryValue {
    RegistryType type { RegistryType::Number };
    uint32_t number { 0 };
    std::u16string text;

    bool operator==(const RegistryValue&) const = default;
};

// Limits on what is stored, so a stray caller or a damaged database cannot grow without bound.
inline constexpr size_t MaxRegistryNameLength = 255;
inline constexpr size_t MaxRegistryPathLength = 1024;
inline constexpr size_t MaxRegistryStringLength = 16383;

}
