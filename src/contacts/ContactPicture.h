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
// aspect), rendered; null when the store, the contact or a decodable picture
// is missing (rows without a contact never have one).
std::unique_ptr<Image> LoadContactPicture(ContactStore* store, ContactOid oid, int width, int height);

// Why storing a picture failed; Stored when it did not.
enum class PictureStoreResult {
    Stored,
    NoContact,
    // The file cannot be read, is no regular file, or its path is too long for the system.
    Unreadable,
    // Larger than MaxContactPictureBytes.
    TooLarge,
    // Not a picture the program can decode (an empty file is no picture either).
    NotAPicture,
    // The store refused the bytes or the save; the old picture stays.
    WriteFailed,
};

// Whether bytes read from elsewhere (the photo of an imported card) can be a
// contact's picture: Stored when they can, else TooLarge or NotAPicture.
PictureStoreResult CheckContactPicture(const std::string& bytes);

// Stores a picture file as the item's picture and saves the item. The file
// must decode as a picture and hold at most MaxContactPictureBytes; it is
// copied in pieces and any short write fails the whole store, leaving the
// old picture as it was. The path is used as given, never shortened.
PictureStoreResult StoreContactPicture(ContactItem& item, std::u16string_view path);
// The same for the contact of an id.
PictureStoreResult StoreContactPicture(ContactStore& store, ContactOid oid, std::u16string_view path);

// Empties the contact's picture and saves it; false when the contact is gone
// or the store refused.
bool RemoveContactPicture(ContactStore& store, ContactOid oid);

}
