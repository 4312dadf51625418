/*
 * Opens the store on first use and fills it from pairs of property id and text, handing back the
 * object id by which a test finds the contact again. The favourite's property id is remembered
 * outside the store, so it is reset on both sides of a test.
 */
#pragma once

#include "contacts/ContactFields.h"
#include "contacts/ContactLoader.h"
#include "platform/contacts/ContactStore.h"
#include "support/BuiltInContactFormats.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace nimbrel::test {

using ContactTexts = std::vector<std::pair<uint32_t, std::u16string>>;

// A contacts store of its own in a temporary folder.
class ContactStoreFixture : public ::testing::Test {
protected:
    ContactStoreFixture() { ResetFavoritePropertyIdForTests(); }
    ~ContactStoreFixture() override { ResetFavoritePropertyIdForTests(); }

    ContactStore& Store()
    {
        if (!m_store)
            m_store = ContactStore::Open(m_folder.Path() + "/contacts.db");
        return *m_store;
    }
    const std::shared_ptr<ContactStore>& SharedStore()
    {
        Store();
        return m_store;
    }

    ContactOid AddContact(const ContactTexts& texts, bool favorite = false)
    {
        auto item = Store().CreateItem();
        std::vector<PropertyValue> values;
        for (const auto& [id, text] : texts)
            values.push_back(PropertyValue::Text(id, text));
        // The id is resolved for favourites only, so adding a plain contact leaves
        // FavoritePropertyId() at 0, which a test checks.
        if (favorite)
            values.push_back(PropertyValue::Flag(ResolveFavoritePropertyId(Store()), true));
        EXPECT_TRUE(item->SetProps(values));
        EXPECT_TRUE(item->Save());
        return item->Oid();
    }

    // Declared before m_store, so the fixture lets go of its store before the folder is destroyed.
    TempFolder m_folder;
    std::shared_ptr<ContactStore> m_store;
};

}
