/*
 * Moves a contact's picture between a file, the store and a list row, and reads or writes the
 * row's favourite flag and notes. A new picture passes through a bounded file read, a trial
 * decode, the property stream and its commit, and last the save of the item; a failure at one step
 * ends the path there. The row operations copy the contact id under the list's row lock, work on
 * the store without it, and take it again only to change the row.
 */
#include "contacts/ContactPicture.h"

#include "contacts/ContactFields.h"
#include "contacts/ContactListItem.h"
#include "graphics/Image.h"
#include "graphics/PictureStream.h"
#include "platform/contacts/ContactStore.h"
#include "platform/files/FileSystem.h"
#include "platform/files/UserFiles.h"
#include "theme/Box.h"
#include "toolkit/LightControl.h"
#include "toolkit/list/ListSlots.h"
#include "toolkit/list/SmartListControl.h"

#include <algorithm>
#include <optional>

namespace nimbrel {

namespace {

// A picture file goes to the store in pieces of this size.
constexpr size_t CopyPieceBytes = 64 * 1024;
// Decoding a stored picture to check it needs no more than a small thumbnail.
constexpr int CheckSize = 16;

// Success needs both a good result code and an image, since callers treat true as proof that the
// bytes can be shown.
bool Decodes(const std::string& bytes)
{
    MemoryStream stream(bytes);
    std::unique_ptr<Image> image;
    return Succeeded(LoadThumbnailFromStream(&stream, &image, CheckSize, CheckSize)) && image;
}

}

std::unique_ptr<Image> LoadContactPicture(ContactStore* store, ContactOid oid, int width, int height)
{
    // A box without area also ends here, so a list that leaves no room for pictures costs no store
    // access.
    if (!store || oid == 0 || oid == NoContactOid || width <= 0 || height <= 0)
        return nullptr;
    std::unique_ptr<ContactItem> item = store->GetItem(oid);
    if (!item)
        return nullptr;
    std::unique_ptr<PropertyStream> stream = item->OpenProperty(ContactProperty::Picture, ContactItem::StreamAccess::Read);
    if (!stream || stream->Size() == 0)
        return nullptr;
    MemoryStream bytes(stream->Bytes());
    stream.reset();
    std::unique_ptr<Image> image;
    if (!Succeeded(LoadThumbnailFromStream(&bytes, &image, width, height)))
        return nullptr;
    return image;
}

PictureStoreResult CheckContactPicture(const std::string& bytes)
{
    // The size is tested before decoding, so oversized bytes never reach the decoder; exactly
    // MaxContactPictureBytes still passes.
    if (bytes.size() > MaxContactPictureBytes)
        return PictureStoreResult::TooLarge;
    return bytes.empty() || !Decodes(bytes) ? PictureStoreResult::NotAPicture : PictureStoreResult::Stored;
}

PictureStoreResult StoreContactPicture(ContactItem& item, std::u16string_view path)
{
    if (path.empty())
        return PictureStoreResult::Unreadable;
    // A regular file only: a pipe or a device would block or never end.
    ReadFileResult read = ReadFileResult::Unreadable;
    // The limit goes into the read itself, so a huge file is not first loaded whole; the result
    // code then tells a file that is too large from one that cannot be read.
    std::optional<std::string> bytes = ReadRegularFile(path, MaxContactPictureBytes, &read);
    if (!bytes)
        return read == ReadFileResult::TooLarge ? PictureStoreResult::TooLarge : PictureStoreResult::Unreadable;
    if (PictureStoreResult checked = CheckContactPicture(*bytes); checked != PictureStoreResult::Stored)
        return checked;

    // Opened for writing only after the bytes passed the check, so a rejected file never touches
    // the stored picture.
    std::unique_ptr<PropertyStream> stream = item.OpenProperty(ContactProperty::Picture, ContactItem::StreamAccess::ReadWrite);
    // Emptied first, or a shorter new picture would keep the tail of the old one.
    if (!stream || !stream->SetSize(0))
        return PictureStoreResult::WriteFailed;
    // The last piece takes what remains: 150000 bytes go as 65536, 65536 and 18928.
    for (size_t at = 0; at < bytes->size(); at += CopyPieceBytes) {
        const size_t piece = std::min(CopyPieceBytes, bytes->size() - at);
        if (!stream->Write(bytes->data() + at, piece))
            return PictureStoreResult::WriteFailed;
    }
    // The length is compared before the commit, so a stream that took fewer bytes than it was
    // given is left uncommitted.
    if (stream->Size() != bytes->size() || !stream->Commit())
        return PictureStoreResult::WriteFailed;
    return item.Save() ? PictureStoreResult::Stored : PictureStoreResult::WriteFailed;
}

PictureStoreResult StoreContactPicture(ContactStore& store, ContactOid oid, std::u16string_view path)
{
    std::unique_ptr<ContactItem> item = store.GetItem(oid);
    if (!item)
        return PictureStoreResult::NoContact;
    return StoreContactPicture(*item, path);
}

bool RemoveContactPicture(ContactStore& store, ContactOid oid)
{
    std::unique_ptr<ContactItem> item = store.GetItem(oid);
    if (!item)
        return false;
    std::unique_ptr<PropertyStream> stream = item->OpenProperty(ContactProperty::Picture, ContactItem::StreamAccess::ReadWrite);
    // The property stays but holds nothing, which LoadContactPicture reads as no picture.
    if (!stream || !stream->SetSize(0) || !stream->Commit())
        return false;
    stream.reset();
    return item->Save();
}

// --- The row's own store operations --------------------------------------------

Size ContactListItem::PictureSizeFor(const LightControl& list)
{
    // No real row is at hand, so the box is resolved in a row 200 wide and as high as the list's
    // items. An inverted box gives 0, which LoadContactPicture refuses.
    const int height = GetListInt(list, ListIntSlot::ItemHeight);
    const Rect reference { 0, 0, 200, height };
    const Rect box = list.GetBox(ListSlotKeyOf(ListBoxSlot::Picture), -1)->Resolve(reference);
    return { std::max(box.Width(), 0), std::max(box.Height(), 0) };
}

ContactOid ContactListItem::LockedOid() const
{
    // The lock ends with this method, so callers can make slow store calls with the copied id. A
    // row without an owner is read without a lock.
    std::optional<SmartListControl::RowLock> lock;
    if (Owner())
        lock.emplace(*Owner());
    return oid;
}

bool ContactListItem::LoadPicture(ContactStore* store, Size size)
{
    const ContactOid contact = LockedOid();
    // Decoded without the lock; the old picture is freed after the lock is left.
    std::unique_ptr<Image> loaded = LoadContactPicture(store, contact, size.width, size.height);
    // Noted before the swap, after which the variable holds the old picture. A failed load is
    // swapped in as well and so clears the row's picture.
    const bool has = loaded != nullptr;
    {
        std::optional<SmartListControl::RowLock> lock;
        if (Owner())
            lock.emplace(*Owner());
        picture.swap(loaded);
    }
    return has;
}

bool ContactListItem::LoadPicture(ContactStore* store)
{
    if (!Owner())
        return false;
    return LoadPicture(store, PictureSizeFor(*Owner()));
}

void ContactListItem::DropPicture()
{
    // Declared before the lock and filled by the swap, so the image is freed only after the lock
    // is released.
    std::unique_ptr<Image> old;
    std::optional<SmartListControl::RowLock> lock;
    if (Owner())
        lock.emplace(*Owner());
    picture.swap(old);
    lock.reset();
}

bool ContactListItem::SetFavorite(bool flag, ContactStore& store)
{
    std::unique_ptr<ContactItem> item = store.GetItem(LockedOid());
    if (!item)
        return false;
    // The favourite property's id is asked of the store at each call; 0 means there is none to
    // write.
    const uint32_t property = ResolveFavoritePropertyId(store);
    if (!property)
        return false;
    const PropertyValue value = PropertyValue::Flag(property, flag);
    if (!item->SetProps({ &value, 1 }) || !item->Save())
        return false;
    std::optional<SmartListControl::RowLock> lock;
    if (Owner())
        lock.emplace(*Owner());
    // Set only after the save succeeded, so the row does not show a flag the store refused.
    favorite = flag;
    return true;
}

std::u16string ContactListItem::GetNotes(ContactStore& store) const
{
    std::unique_ptr<ContactItem> item = store.GetItem(LockedOid());
    if (!item)
        return {};
    const uint32_t ids[] = { ContactProperty::Notes };
    std::vector<PropertyValue> values;
    // A missing contact, a failed read and absent notes all give the empty text; callers cannot
    // tell them apart.
    if (!item->GetProps(ids, values) || values.empty() || !values.front().IsPresentText())
        return {};
    return values.front().TextOrEmpty();
}

bool ContactListItem::SetNotes(std::u16string_view text, ContactStore& store)
{
    std::unique_ptr<ContactItem> item = store.GetItem(LockedOid());
    if (!item)
        return false;
    const PropertyValue value = PropertyValue::Text(ContactProperty::Notes, std::u16string(text));
    return item->SetProps({ &value, 1 }) && item->Save();
}

}
