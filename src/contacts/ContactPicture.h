#pragma once

#include "platform/contacts/ContactProperties.h"

#include <memory>
#include <string>
#include <string_view>

namespace nimbrel {

class ContactItem;
class ContactStore;
class Image;

// A contact's picture in the store, read and written one contact at a time.

// The picture of a contact scaled to fit width by height (keeping its
// aspect); null when the store, the contact or a decodable picture is
// missing, or when the size is empty.
std::unique_ptr<Image> LoadContactPicture(ContactStore* store, ContactOid oid, int width, int height);

// Why storing a picture failed; Stored when it did not.
enum class PictureStoreResult {
    Stored,
    NoContact,
    // The file cannot be read, or is no regular file.
    Unreadable,
    // Larger than MaxContactPictureBytes.
    TooLarge,
    // Not a picture the program can decode (an empty file is no picture either).
    NotAPicture,
    // The store refused the bytes or the save; the old picture stays.
    WriteFailed,
};

// Stores a picture file as the item's picture and saves the item. The file
// must be a regular file, decode as a picture and hold at most
// MaxContactPictureBytes; otherwise nothing changes.
PictureStoreResult StoreContactPicture(ContactItem& item, std::u16string_view path);
PictureStoreResult StoreContactPicture(ContactStore& store, ContactOid oid, std::u16string_view path);

// Empties the contact's picture and saves it; false when the contact is gone
// or the store refused.
bool RemoveContactPicture(ContactStore& store, ContactOid oid);

}
