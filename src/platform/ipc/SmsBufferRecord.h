#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nimbrel {

// The record an incoming SMS leaves in the shared memory "SmsBuffer" for the program:
// little-endian, 1024 bytes: the entry-id size (32 bits) at 0, the entry id from 4
// (at most 536 bytes), the sender address as NUL-terminated UTF-16 from 540 (at most
// 99 characters), the rest unused.
inline constexpr const char* SmsBufferName = "SmsBuffer";
inline constexpr size_t SmsBufferSize = 1024;
inline constexpr size_t SmsBufferEntryIdOffset = 4;
inline constexpr size_t SmsBufferMaxEntryId = 536;
inline constexpr size_t SmsBufferSenderOffset = 540;
inline constexpr size_t SmsBufferMaxSender = 99;
// The bytes the program clears when it creates the buffer.
inline constexpr size_t SmsBufferUsedBytes = 740;

struct SmsBufferRecord {
    std::vector<uint8_t> entryId;
    std::u16string sender;

    bool operator==(const SmsBufferRecord&) const = default;
};

// Reads a record from the buffer's bytes. Nothing when the buffer is too small or the
// entry-id size reaches past its field; a sender without its NUL ends at its field's end.
std::optional<SmsBufferRecord> ReadSmsBufferRecord(const uint8_t* bytes, size_t size);

// Writes a record (the sender cut to its limit); false when the buffer is too small or
// the entry id too long.
bool WriteSmsBufferRecord(uint8_t* bytes, size_t size, const SmsBufferRecord& record);

}
