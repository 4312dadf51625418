#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace nimbrel {

// What an entry id names.
enum class EntryKind : uint8_t {
    Store = 1,
    Folder = 2,
    Message = 3,
};

// The identity of one messages database, made at random when it is created, so
// that ids of another database (or of one deleted and made anew) name nothing here.
using DatabaseUid = std::array<uint8_t, 16>;

// An entry id: magic, format version, kind, the database's uid, the row id and a
// CRC-32 of everything before it. Fixed size, far below the 536 bytes that
// other programs may carry, and the same in every session and process.
struct EntryId {
    EntryKind kind { EntryKind::Message };
    DatabaseUid database {};
    int64_t row { 0 };

    static constexpr size_t Size = 36;
    static constexpr size_t MaxSize = 536;

    std::vector<uint8_t> Encode() const;
    // Nothing unless the bytes are exactly a well-formed id of a positive row;
    // reads nothing outside the span.
    static std::optional<EntryId> Decode(std::span<const uint8_t> bytes);
};

}
