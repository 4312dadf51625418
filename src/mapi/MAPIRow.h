#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace nimbrel {

// One row of a store, folder-contents or message table, copied out of the store.
struct MAPIRow {
    std::u16string displayName;
    std::u16string senderAddress;
    std::vector<uint8_t> entryId;
    uint32_t messageFlags { 0 };

    // Replaces the entry id with a copy of the bytes.
    void SetEntryId(std::span<const uint8_t> bytes) { entryId.assign(bytes.begin(), bytes.end()); }
    bool operator==(const MAPIRow&) const = default;
};

// One recipient of a message.
struct MAPIRecipient {
    std::u16string displayName;
    std::u16string address; // the phone number as typed
    std::u16string addressType;
    int recipientType { 0 }; // RecipientTo for the SMS the program sends

    bool operator==(const MAPIRecipient&) const = default;
};

}
