/*
 * Converts between the SMS buffer's bytes and a record, byte by byte, so that neither the host's
 * byte order nor alignment matters. Both directions check the buffer's size first and touch only
 * its first 740 bytes.
 */
#include "platform/ipc/SmsBufferRecord.h"

#include <algorithm>
#include <cstring>

namespace nimbrel {

std::optional<SmsBufferRecord> ReadSmsBufferRecord(const uint8_t* bytes, size_t size)
{
    if (!bytes || size < SmsBufferUsedBytes)
        return std::nullopt;
    uint32_t entryIdSize = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8
        | static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    if (entryIdSize > SmsBufferMaxEntryId)
        return std::nullopt;
    SmsBufferRecord record;
    record.entryId.assign(bytes + SmsBufferEntryIdOffset, bytes + SmsBufferEntryIdOffset + entryIdSize);
    // The bound is inclusive: i = 99 reads bytes 738 and 739, the last of the field, so a sender
    // without its NUL yields 100 characters.
    for (size_t i = 0; i <= SmsBufferMaxSender; ++i) {
        const uint8_t* unit = bytes + SmsBufferSenderOffset + 2 * i;
        char16_t c = static_cast<char16_t>(unit[0] | unit[1] << 8);
        if (c == 0)
            break;
        record.sender += c;
    }
    return record;
}

bool WriteSmsBufferRecord(uint8_t* bytes, size_t size, const SmsBufferRecord& record)
{
    if (!bytes || size < SmsBufferUsedBytes || record.entryId.size() > SmsBufferMaxEntryId)
        return false;
    // Clearing first removes what a longer earlier record left and supplies the sender's NUL, as
    // at most 99 of the 100 units are written below.
    std::memset(bytes, 0, SmsBufferUsedBytes);
    auto entryIdSize = static_cast<uint32_t>(record.entryId.size());
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(entryIdSize >> (8 * i));
    std::copy(record.entryId.begin(), record.entryId.end(), bytes + SmsBufferEntryIdOffset);
    size_t length = std::min(record.sender.size(), SmsBufferMaxSender);
    for (size_t i = 0; i < length; ++i) {
        bytes[SmsBufferSenderOffset + 2 * i] = static_cast<uint8_t>(record.sender[i] & 0xFF);
        bytes[SmsBufferSenderOffset + 2 * i + 1] = static_cast<uint8_t>(record.sender[i] >> 8);
    }
    return true;
}

}
