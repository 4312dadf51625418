#pragma once

#include "platform/files/FileTime.h"
#include "platform/messaging/MessageResults.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nimbrel {

// A property tag: the property's number in the high 16 bits, its type in the low 16.
using PropTag = uint32_t;

namespace proptype {
inline constexpr uint16_t Long = 0x0003;    // unsigned 32-bit number
inline constexpr uint16_t Error = 0x000A;   // a missing value; the number holds the reason
inline constexpr uint16_t Unicode = 0x001F; // UTF-16 text
inline constexpr uint16_t SysTime = 0x0040; // a FileTime (UTC unless said otherwise)
inline constexpr uint16_t Binary = 0x0102;  // bytes
}

constexpr uint16_t PropType(PropTag tag) { return static_cast<uint16_t>(tag & 0xFFFF); }
constexpr uint16_t PropId(PropTag tag) { return static_cast<uint16_t>(tag >> 16); }
constexpr PropTag MakePropTag(uint16_t type, uint16_t id) { return static_cast<PropTag>(id) << 16 | type; }

// The tags the system reads and writes, numbered as the phone numbers them.
namespace tags {
inline constexpr PropTag EntryId = 0x0FFF0102;
inline constexpr PropTag ParentEntryId = 0x0E090102;
inline constexpr PropTag DisplayName = 0x3001001F;
inline constexpr PropTag SenderEmailAddress = 0x0C1F001F;
inline constexpr PropTag SenderName = 0x0C1A001F;
inline constexpr PropTag MessageFlags = 0x0E070003;
inline constexpr PropTag MessageStatus = 0x0E170003;
inline constexpr PropTag Subject = 0x0037001F;
inline constexpr PropTag MessageClass = 0x001A001F;
inline constexpr PropTag CreationTime = 0x30070040;
inline constexpr PropTag MessageDeliveryTime = 0x0E060040;
inline constexpr PropTag DeliverTime = 0x00100040;
inline constexpr PropTag ReceiptTime = 0x002A0040;
inline constexpr PropTag LastModificationTime = 0x30080040;
inline constexpr PropTag RecipientType = 0x0C150003;
inline constexpr PropTag AddressType = 0x3002001F;
inline constexpr PropTag EmailAddress = 0x3003001F;
// Store properties holding the entry ids of the standard folders.
inline constexpr PropTag WastebasketEntryId = 0x35E30102;
inline constexpr PropTag DraftsEntryId = 0x81040102;
inline constexpr PropTag InboxEntryId = 0x81060102;
inline constexpr PropTag OutboxEntryId = 0x35E20102;
inline constexpr PropTag SentMailEntryId = 0x35E40102;
}

namespace msgflags {
inline constexpr uint32_t Read = 0x1;
inline constexpr uint32_t Submit = 0x4;
inline constexpr uint32_t FromMe = 0x20;
}

inline constexpr uint32_t RecipientTo = 1;

// One property value. Which field holds the value follows the tag's type; a
// value tagged as an error holds its reason in `number`.
struct PropValue {
    PropTag tag { 0 };
    uint32_t number { 0 };
    std::u16string text;
    std::vector<uint8_t> bytes;
    FileTime time;

    static PropValue Number(PropTag tag, uint32_t value);
    static PropValue Text(PropTag tag, std::u16string value);
    static PropValue Binary(PropTag tag, std::vector<uint8_t> value);
    static PropValue Time(PropTag tag, FileTime value);
    // The stand-in for a value that is missing: the tag's number with the error type.
    static PropValue Missing(PropTag tag, HResult reason = results::NotFound);

    bool IsError() const { return PropType(tag) == proptype::Error; }
    bool operator==(const PropValue&) const = default;
};

using PropRow = std::vector<PropValue>;

// True when the type is one the store keeps.
bool IsStorablePropType(uint16_t type);

}
