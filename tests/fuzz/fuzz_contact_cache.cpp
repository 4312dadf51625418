// Reads arbitrary bytes as the contact cache file, record by record.
#include "FuzzInputFile.h"
#include "contacts/ContactCache.h"
#include "contacts/ContactListItem.h"
#include "platform/files/FileSystem.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = nimbrel::FuzzScratchFile("/tmp/nimbrel-fuzz-cache-XXXXXX");
    if (!nimbrel::WriteFuzzInput(path, data, size))
        return 0;

    nimbrel::ContactCacheReader reader(nimbrel::FromLinuxPath(path));
    if (!reader.IsCurrentVersion())
        return 0;
    size_t records = 0;
    // Every record takes at least one line, every line at least one byte.
    while (reader.HasMore() && records <= size) {
        auto row = nimbrel::ContactListItem::FromCacheRecord(nullptr, reader);
        ++records;
        if (row->confirmed && (row->oid == 0 || row->oid == nimbrel::NoContactOid))
            std::abort();
    }
    if (records > size)
        std::abort();
    return 0;
}
