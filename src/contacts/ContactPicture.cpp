#include "contacts/ContactPicture.h"

#include "graphics/Image.h"
#include "graphics/PictureStream.h"
#include "platform/contacts/ContactStore.h"
#include "platform/files/FileSystem.h"
#include "platform/files/UserFiles.h"

namespace nimbrel {

namespace {

bool Decodes(const std::string& bytes)
{
    MemoryStream stream(bytes);
    std::unique_ptr<Image> image;
    return Succeeded(LoadThumbnailFromStream(&stream, &image, 16, 16)) && image;
}

}

std::unique_ptr<Image> LoadContactPicture(ContactStore* store, ContactOid oid, int width, int height)
{
    if (!store || oid == 0 || oid == NoContactOid || width <= 0 || height <= 0)
        return nullptr;
    std::unique_ptr<ContactItem> item = store->GetItem(oid);
    if (!item)
        return nullptr;
    std::unique_ptr<PropertyStream> stream = item->OpenProperty(ContactProperty::Picture, ContactItem::StreamAccess::Read);
    if (!stream || stream->Size() == 0)
        return nullptr;
    MemoryStream bytes(stream->Bytes());
    std::unique_ptr<Image> image;
    if (!Succeeded(LoadThumbnailFromStream(&bytes, &image, width, height)))
        return nullptr;
    return image;
}

PictureStoreResult StoreContactPicture(ContactItem& item, std::u16string_view path)
{
    ReadFileResult read;
    std::optional<std::string> bytes = ReadRegularFile(path, MaxContactPictureBytes, &read);
    if (!bytes)
        return read == ReadFileResult::TooLarge ? PictureStoreResult::TooLarge : PictureStoreResult::Unreadable;
    if (!Decodes(*bytes))
        return PictureStoreResult::NotAPicture;
    std::unique_ptr<PropertyStream> stream = item.OpenProperty(ContactProperty::Picture, ContactItem::StreamAccess::ReadWrite);
    if (!stream || !stream->SetSize(0) || !stream->Write(bytes->data(), bytes->size()) || !stream->Commit() || !item.Save())
        return PictureStoreResult::WriteFailed;
    return PictureStoreResult::Stored;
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
    return stream && stream->SetSize(0) && stream->Commit() && item->Save();
}

}
