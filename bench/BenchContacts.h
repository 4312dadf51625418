#pragma once

#include "contacts/ContactGenerator.h"
#include "contacts/ContactFields.h"
#include "platform/contacts/ContactStore.h"

#include <cstdint>

namespace nimbrel::bench {

// Stores `count` generated contacts (the same ones for the same seed), the
// favourites flagged as the program flags them.
inline void StoreGeneratedContacts(ContactStore& store, int count, uint64_t seed)
{
    ContactGenerator generator(seed);
    const uint32_t favorite = ResolveFavoritePropertyId(store);
    for (int i = 0; i < count; ++i) {
        ImportedContact contact = generator.Next();
        if (contact.favorite)
            contact.values.push_back(PropertyValue::Flag(favorite, true));
        auto item = store.CreateItem();
        item->SetProps(contact.values);
        item->Save();
    }
}

}
