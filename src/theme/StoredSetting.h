#pragma once

#include "theme/SettingValue.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nimbrel {

// The kinds of parsed value a settings entry can keep; each has a slot of its
// own, so a key read as two kinds keeps both objects.
enum class ValueKind : uint8_t {
    Box,
    Font,
    Background,
    Image,
    Count,
};
inline constexpr size_t ValueKindCount = static_cast<size_t>(ValueKind::Count);

// The value of one settings entry: the raw text (trimmed, variables
// substituted) and, per kind, the object parsed from it by the first object
// lookup. A parsed object is made once and kept until the store is cleared or
// a later line gives the key another value.
class StoredSetting {
public:
    // An empty setting; the store fills it.
    StoredSetting() = default;
    ~StoredSetting() { DropParsed(); }
    StoredSetting(const StoredSetting&) = delete;
    StoredSetting& operator=(const StoredSetting&) = delete;

    std::u16string_view Text() const { return { m_text, m_length }; }
    // The object parsed for a kind, or null while none has been made.
    SettingValue* Parsed(ValueKind kind) const
    {
        ParsedValues* parsed = m_parsed.load(std::memory_order_acquire);
        return parsed ? parsed->values[Index(kind)].load(std::memory_order_acquire) : nullptr;
    }

private:
    friend class SettingsStore;

    // Few settings ever have an object made, so the slots are made with the first one.
    struct ParsedValues {
        std::array<std::atomic<SettingValue*>, ValueKindCount> values {};
        ~ParsedValues()
        {
            for (auto& value : values)
                delete value.load(std::memory_order_relaxed);
        }
    };

    static size_t Index(ValueKind kind) { return static_cast<size_t>(kind); }
    // The slots of parsed objects, made when missing. Only one thread at a
    // time may call this (the store's parse lock, or its load lock).
    ParsedValues& ParsedSlots() const
    {
        ParsedValues* parsed = m_parsed.load(std::memory_order_acquire);
        if (!parsed) {
            parsed = new ParsedValues;
            m_parsed.store(parsed, std::memory_order_release);
        }
        return *parsed;
    }
    void DropParsed() { delete m_parsed.exchange(nullptr, std::memory_order_relaxed); }

    // The text lives in the store's text blocks; the store writes a later
    // value for the same key over it when it fits in `m_capacity`.
    char16_t* m_text { nullptr };
    uint32_t m_length { 0 };
    uint32_t m_capacity { 0 };
    mutable std::atomic<ParsedValues*> m_parsed { nullptr };
};

}
