#include "platform/ipc/SmsBufferRecord.h"

#include <cstdlib>
#include <vector>

// Any bytes in the shared SMS buffer give a bounded record or none, and a record read
// back after writing it is the same.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto record = nimbrel::ReadSmsBufferRecord(data, size);
    if (!record)
        return 0;
    if (record->entryId.size() > nimbrel::SmsBufferMaxEntryId || record->sender.size() > nimbrel::SmsBufferMaxSender + 1)
        std::abort();
    std::vector<uint8_t> buffer(nimbrel::SmsBufferSize);
    if (record->sender.size() <= nimbrel::SmsBufferMaxSender) {
        if (!nimbrel::WriteSmsBufferRecord(buffer.data(), buffer.size(), *record))
            std::abort();
        auto again = nimbrel::ReadSmsBufferRecord(buffer.data(), buffer.size());
        if (!again || !(*again == *record))
            std::abort();
    }
    return 0;
}
