// Reads arbitrary bytes as a vCard file and as a CSV file of contacts.
#include "contacts/ContactImport.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const nimbrel::ImportResult& result : { nimbrel::ReadVCards(bytes), nimbrel::ReadContactCsv(bytes) }) {
        // Each contact and each problem stands for a card or row of at least one byte.
        if (result.contacts.size() + result.problems.size() > size + 1)
            std::abort();
        for (const nimbrel::ImportedContact& contact : result.contacts) {
            if (contact.values.empty() && !contact.favorite)
                std::abort();
            // Whatever the file says, what is read is what the store takes.
            if (contact.picture.size() > nimbrel::MaxContactPictureBytes)
                std::abort();
            for (const nimbrel::PropertyValue& value : contact.values)
                if (value.IsPresentText() && value.TextOrEmpty().size() > nimbrel::MaxContactTextLength)
                    std::abort();
        }
    }
    return 0;
}
