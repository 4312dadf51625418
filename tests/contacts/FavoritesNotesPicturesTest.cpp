/*
 * Writes favourites, notes and pictures to contacts in a temporary store and reads them back,
 * through list rows and through the picture functions. Next to each successful write stand the
 * refused ones: a deleted or unknown contact, a file that is no picture, one over the size limit.
 * After a refusal the tests check that the row or the stored bytes are what they were before.
 */
#include "ContactTestSupport.h"

#include "contacts/ContactListItem.h"
#include "contacts/ContactPicture.h"
#include "graphics/Image.h"
#include "platform/files/FileSystem.h"
#include "support/PictureFixtures.h"

#include <string>

namespace nimbrel::test {
namespace {

class ContactDataTest : public ContactStoreFixture {
protected:
    // The rows here carry nothing but an object id; notes and pictures are found in the store by
    // that id alone.
    static std::unique_ptr<ContactListItem> RowOf(ContactOid oid)
    {
        auto row = std::make_unique<ContactListItem>(nullptr);
        row->oid = oid;
        return row;
    }
    std::u16string File(const std::string& name, const std::string& bytes)
    {
        m_folder.Write(name, bytes);
        return FromLinuxPath(m_folder.Path() + "/" + name);
    }
    std::string StoredPicture(ContactOid oid)
    {
        auto item = Store().GetItem(oid);
        auto stream = item->OpenProperty(ContactProperty::Picture, ContactItem::StreamAccess::Read);
        // The text for a missing stream differs from an empty string, so a contact without a
        // picture cannot be mistaken for one whose picture has no bytes.
        return stream ? stream->Bytes() : std::string("(none)");
    }
    std::string Png(int width, int height) { return MakePng(width, height, GradientPixels(width, height, false), false); }
};

TEST_F(ContactDataTest, AFavouriteIsStoredUnderItsNamedPropertyAndShownOnlyOnceStored)
{
    const ContactOid oid = AddContact({ { ContactProperty::FileAs, u"Anna" } });
    // Zero means the id has not been resolved yet. SetFavorite below resolves it, and later calls
    // must keep the same id.
    ASSERT_EQ(FavoritePropertyId(), 0u);
    ContactListItem row(nullptr);
    row.oid = oid;
    EXPECT_TRUE(row.SetFavorite(true, Store()));
    const uint32_t id = FavoritePropertyId();
    EXPECT_NE(id, 0u);
    EXPECT_TRUE(row.favorite);
    EXPECT_TRUE(row.SetFavorite(false, Store()));
    EXPECT_EQ(FavoritePropertyId(), id) << "the id is kept";
    EXPECT_EQ(Store().GetNamedPropertyId(FavoritePropertyName, 0), id) << "and is the store's";
    std::vector<PropertyValue> values;
    const uint32_t ids[] = { id };
    ASSERT_TRUE(Store().GetItem(oid)->GetProps(ids, values));
    // Taking the mark away is checked in the store itself, where the value reads as 0, and not
    // only on the row.
    EXPECT_EQ(values.front().NumberOrZero(), 0u);

    // A contact that is gone keeps the row as it was.
    ASSERT_TRUE(Store().GetItem(oid)->Delete());
    // The contact has to be stored before the row changes, so a failed call must leave favorite at
    // false although true was asked for.
    EXPECT_FALSE(row.SetFavorite(true, Store()));
    EXPECT_FALSE(row.favorite);
}

TEST_F(ContactDataTest, NotesGoAndComeBack)
{
    const ContactOid oid = AddContact({ { ContactProperty::FileAs, u"Anna" } });
    auto row = RowOf(oid);
    EXPECT_EQ(row->GetNotes(Store()), u"");
    // The carriage return, the letters beyond ASCII and the "%s" must all come back as written, so
    // the notes are neither converted nor taken as a format.
    EXPECT_TRUE(row->SetNotes(u"line one\r\nłódź %s", Store()));
    EXPECT_EQ(row->GetNotes(Store()), u"line one\r\nłódź %s");
    EXPECT_TRUE(row->SetNotes(u"", Store()));
    EXPECT_EQ(row->GetNotes(Store()), u"");
    // No contact has this id. Reading gives an empty text, the same as a contact without notes;
    // only writing reports the failure.
    EXPECT_EQ(RowOf(oid + 50)->GetNotes(Store()), u"");
    EXPECT_FALSE(RowOf(oid + 50)->SetNotes(u"x", Store()));
}

TEST_F(ContactDataTest, OnlyAPictureFileWithinTheLimitIsStoredAndAFailureKeepsTheOldPicture)
{
    const ContactOid oid = AddContact({ { ContactProperty::FileAs, u"Anna" } });
    const std::string old = Png(100, 50);
    ASSERT_EQ(StoreContactPicture(Store(), oid, File("old.png", old)), PictureStoreResult::Stored);

    std::string tooLarge = Png(64, 64);
    // A whole PNG padded with zero bytes to one byte over the limit: its start is a good picture,
    // so the size has to be what refuses it.
    tooLarge.resize(MaxContactPictureBytes + 1, '\0');
    std::string truncated = MakeJpeg(64, 64, GradientPixels(64, 64, false));
    // The first third keeps the start of the JPEG but not all of its image data, so looking at the
    // start of the file is not enough to refuse it.
    truncated.resize(truncated.size() / 3);
    struct Case {
        const char* what;
        std::u16string path;
        PictureStoreResult expected;
    };
    const Case cases[] = {
        { "an empty file", File("empty.png", ""), PictureStoreResult::NotAPicture },
        { "text", File("notes.txt", "not a picture at all"), PictureStoreResult::NotAPicture },
        { "a truncated photo", File("cut.jpg", truncated), PictureStoreResult::NotAPicture },
        { "too large", File("big.png", tooLarge), PictureStoreResult::TooLarge },
        { "missing", FromLinuxPath(m_folder.Path() + "/missing.png"), PictureStoreResult::Unreadable },
        { "a folder", FromLinuxPath(m_folder.Path()), PictureStoreResult::Unreadable },
        { "a path longer than any the system takes", FromLinuxPath(m_folder.Path() + "/" + std::string(5000, 'x') + ".png"),
            PictureStoreResult::Unreadable },
        { "no path", u"", PictureStoreResult::Unreadable },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StoreContactPicture(Store(), oid, c.path), c.expected) << c.what;
        // Compared byte by byte after each case, all on the same contact, so a refused file that
        // cleared or overwrote the picture shows up under its own name.
        EXPECT_EQ(StoredPicture(oid), old) << c.what;
    }
    // The file is a good picture here, so the unknown contact alone decides the result.
    EXPECT_EQ(StoreContactPicture(Store(), oid + 9, File("new.png", Png(10, 10))), PictureStoreResult::NoContact);
}

TEST_F(ContactDataTest, APictureIsReadAtTheRowsSizeAndRemovingItLeavesNone)
{
    const ContactOid oid = AddContact({ { ContactProperty::FileAs, u"Anna" } });
    ASSERT_EQ(StoreContactPicture(Store(), oid, File("p.png", Png(100, 50))), PictureStoreResult::Stored);
    std::unique_ptr<Image> picture = LoadContactPicture(&Store(), oid, 32, 32);
    ASSERT_TRUE(picture);
    // The picture is fitted into the box with its proportions kept: 100 by 50 in 32 by 32 is
    // scaled by 0.32, which gives 32 by 16.
    EXPECT_EQ(picture->Width(), 32);
    EXPECT_EQ(picture->Height(), 16);
    EXPECT_FALSE(LoadContactPicture(&Store(), NoContactOid, 32, 32));
    EXPECT_FALSE(LoadContactPicture(nullptr, oid, 32, 32));

    auto row = RowOf(oid);
    EXPECT_TRUE(row->LoadPicture(&Store(), { 64, 64 }));
    ASSERT_TRUE(row->picture);
    EXPECT_EQ(row->picture->Width(), 64);

    EXPECT_TRUE(RemoveContactPicture(Store(), oid));
    EXPECT_FALSE(LoadContactPicture(&Store(), oid, 32, 32));
    // A load that finds nothing returns false and also drops the picture the row held from the
    // load before.
    EXPECT_FALSE(row->LoadPicture(&Store(), { 64, 64 }));
    EXPECT_FALSE(row->picture);
    EXPECT_FALSE(RemoveContactPicture(Store(), oid + 9));

    // A damaged picture that reached the store another way reads as none.
    std::string broken = MakeJpeg(64, 64, GradientPixels(64, 64, false));
    broken.resize(broken.size() / 2);
    auto item = Store().GetItem(oid);
    auto stream = item->OpenProperty(ContactProperty::Picture, ContactItem::StreamAccess::ReadWrite);
    // Writing to the stream directly goes round the check in StoreContactPicture. The order
    // counts: write, commit the stream, then save the item, and the chain stops at the first step
    // that fails.
    ASSERT_TRUE(stream->Write(broken.data(), broken.size()) && stream->Commit() && item->Save());
    EXPECT_FALSE(LoadContactPicture(&Store(), oid, 32, 32));
}

TEST_F(ContactDataTest, APhotoWhoseStreamGoesOnFarPastItsRowsIsStoredAndShownFromItsRows)
{
    // A megabyte whose image stream inflates a gibibyte past its rows and never
    // ends: taken only when decoding stops at the last row.
    const std::string photo = MakeInflatingPng(100, 100, uint64_t { 1 } << 30, { .streamEnds = false });
    // The file itself is under the limit, so its size cannot be the reason for a refusal.
    ASSERT_LT(photo.size(), MaxContactPictureBytes);
    // Stored is the answer for a picture that would be accepted; this call is given no store or
    // contact and writes nothing.
    EXPECT_EQ(CheckContactPicture(photo), PictureStoreResult::Stored);
    const ContactOid oid = AddContact({ { ContactProperty::FileAs, u"Anna" } });
    ASSERT_EQ(StoreContactPicture(Store(), oid, File("photo.png", photo)), PictureStoreResult::Stored);
    std::unique_ptr<Image> picture = LoadContactPicture(&Store(), oid, 32, 32);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Width(), 32);
}

}
}
