/*
 * Packs an entry id into 36 bytes and unpacks it again. Encode computes the checksum last, over
 * the 32 bytes before it; Decode verifies length, fixed bytes and checksum before it accepts the
 * kind and row.
 */
#include "platform/messaging/EntryId.h"

#include <cstring>
#include <zlib.h>

namespace nimbrel {

namespace {

constexpr uint8_t EntryIdMagic[4] = { 'N', 'M', 'E', 'I' };
constexpr uint8_t Version = 1;
// Bytes 0 to 3 hold the magic, 4 the version, 5 the kind, 6 and 7 zeros, 8 to 23 the uid, 24 to 31
// the row and 32 to 35 the checksum.
constexpr size_t RowOffset = 24;
constexpr size_t CheckOffset = 32;

uint32_t Checksum(const uint8_t* bytes)
{
    return static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), bytes, static_cast<uInt>(CheckOffset)));
}

}

std::vector<uint8_t> EntryId::Encode() const
{
    std::vector<uint8_t> bytes(Size, 0);
    std::memcpy(bytes.data(), EntryIdMagic, sizeof EntryIdMagic);
    bytes[4] = Version;
    bytes[5] = static_cast<uint8_t>(kind);
    std::memcpy(bytes.data() + 8, database.data(), database.size());
    auto value = static_cast<uint64_t>(row);
    // Lowest byte first: row 258 is stored as 2, 1 and six zeros.
    for (int i = 0; i < 8; ++i)
        bytes[RowOffset + i] = static_cast<uint8_t>(value >> (8 * i));
    uint32_t check = Checksum(bytes.data());
    for (int i = 0; i < 4; ++i)
        bytes[CheckOffset + i] = static_cast<uint8_t>(check >> (8 * i));
    return bytes;
}

std::optional<EntryId> EntryId::Decode(std::span<const uint8_t> bytes)
{
    // The length is compared first, which keeps the reads after it inside the span.
    if (bytes.size() != Size || std::memcmp(bytes.data(), EntryIdMagic, sizeof EntryIdMagic) != 0 || bytes[4] != Version
        || bytes[6] != 0 || bytes[7] != 0)
        return std::nullopt;
    uint32_t check = 0;
    for (int i = 0; i < 4; ++i)
        check |= static_cast<uint32_t>(bytes[CheckOffset + i]) << (8 * i);
    if (check != Checksum(bytes.data()))
        return std::nullopt;
    uint8_t kind = bytes[5];
    if (kind < static_cast<uint8_t>(EntryKind::Store) || kind > static_cast<uint8_t>(EntryKind::Message))
        return std::nullopt;
    uint64_t row = 0;
    for (int i = 0; i < 8; ++i)
        row |= static_cast<uint64_t>(bytes[RowOffset + i]) << (8 * i);
    // A value above INT64_MAX would turn negative in the cast below.
    if (row == 0 || row > static_cast<uint64_t>(INT64_MAX))
        return std::nullopt;
    EntryId id;
    id.kind = static_cast<EntryKind>(kind);
    std::memcpy(id.database.data(), bytes.data() + 8, id.database.size());
    id.row = static_cast<int64_t>(row);
    return id;
}

}
