#pragma once

#include "contacts/ContactSearchKey.h"
#include "contacts/PhoneEntry.h"
#include "contacts/PhoneRules.h"
#include "platform/contacts/ContactProperties.h"
#include "platform/drawing/Geometry.h"
#include "platform/window/Messages.h"
#include "toolkit/list/BaseItem.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

class ContactCacheReader;
class ContactCacheWriter;
class ContactCollection;
class ContactItem;
class ContactLoader;
class ContactStore;
class Image;
class LightControl;

// The program's record of one contact, which is also the contact's row in the
// contact list: texts already formatted for display, the fields the filters
// and pickers read, the phone numbers (most preferred last), the picture and
// the SMS and call counters.
//
// The sort key is the row's text (BaseItem::Text): upper-cased, its first
// character the index letter. The counters the list orders and jumps by live
// in BaseItem's words: unread SMS, SMS, a reserved 0, the newest event time.
//
// Rows are shared by reference count (IListItem); every field is changed
// under the owning list's lock once the row is in a list.
class ContactListItem : public BaseItem {
public:
    explicit ContactListItem(SmartListControl* owner);
    ~ContactListItem() override;

    // The row as the owner list's settings place and style it: background,
    // two lines, picture, favourite strip, the newest-event indicator and the
    // counter text. Called under the list's lock; returns 1.
    int Paint(PaintContext& context, const Rect& row, const Rect& clip, bool highlighted) override;
    bool MatchesText(std::u16string_view text) override;
    // Taps are handled by the contact list's item action.
    void OnClick(SmartListControl* list, int x, int y) override;
    // Whether the number ties to one of the phones; a number without digits never does.
    virtual bool MatchesPhoneNumber(std::u16string_view number) const;
    // How the number ties to the phones: exactly, by the match test alone, or not.
    virtual PhoneTie TiePhoneNumber(const PhoneQuery& query) const;
    // Opens the contact editor over the window's current screen: on this
    // contact (nothing when it is gone), or on a new one for the rows that
    // stand for no contact. The editor is the one ContactEditorOpener installs.
    virtual void Open(SmartListControl* ownerList, WindowHandle ownerWindow);

    // A row filled by a start-up read of the collection's contact at a 1-based index.
    static std::unique_ptr<ContactListItem> FromCollection(SmartListControl* owner, const ContactCollection& contacts, int index,
        const ContactLoader& loader);
    // A row filled by a full read of one contact.
    static std::unique_ptr<ContactListItem> FromPoomItem(SmartListControl* owner, const ContactItem& item, const ContactLoader& loader);
    // A row of the cache file; unconfirmed when the record is incomplete or damaged.
    static std::unique_ptr<ContactListItem> FromCacheRecord(SmartListControl* owner, ContactCacheReader& reader);

    // The start-up read: the reduced property list. A contact without phone
    // numbers stays unconfirmed, its texts not computed, unless all contacts
    // are shown. A failed read only clears `confirmed`.
    void LoadFromCollection(const ContactCollection& contacts, int index, const ContactLoader& loader);
    // The read of one contact: every property. Unconfirmed without phone
    // numbers while the list requires one. A failed read only clears `confirmed`.
    void LoadFromPoomItem(const ContactItem& item, const ContactLoader& loader);
    // The same rules on values already read (one per id of the loader's
    // fetch list, or of its full read).
    void LoadFetchedValues(std::span<const PropertyValue> values, const ContactLoader& loader);
    void LoadFullValues(std::span<const PropertyValue> values, const ContactLoader& loader);
    // Takes the fields a loader fills from a row read outside the list's lock
    // (counters, last SMS text and picture stay).
    void TakeLoadedFields(ContactListItem& loaded);

    // Appends the row's 14 cache lines; false (nothing appended) when a value
    // is too long for the cache.
    bool WriteCacheRecord(ContactCacheWriter& writer) const;
    // Reads 14 lines: the fields, then `confirmed` is whether the first 13
    // came whole (a record cut before its phone line is kept, without
    // phones); a record whose id is 0 or NoContactOid, or a damaged file,
    // leaves it unconfirmed.
    void ReadCacheRecord(ContactCacheReader& reader);

    // What typing searches: the first line in lower case and the numbers
    // reduced to their digits and '+'. Made on first use (the first typed
    // key), so ten thousand loaded rows hold none until the user types; the
    // reads and TakeLoadedFields drop the one made before. Whoever changes
    // `firstLine` or `phones` of a row by hand afterwards calls
    // UpdateSearchKey. Made and read under the owner list's lock only.
    const ContactSearchKey& SearchKey() const;
    void UpdateSearchKey();

    // The first phone of that property (vector order); an empty entry when none.
    PhoneEntry GetPhoneByType(uint32_t propertyId) const;
    // The number to send SMS to (mobile, else SMS-capable, else the first).
    PhoneEntry GetSmsNumber() const;

    const std::u16string& SortKey() const { return Text(); }
    // Also computes the key's collation bytes, which the list sorts by.
    void SetSortKey(std::u16string key);

    // The size a list paints row pictures at: its "item.picture.box" (read
    // afresh) against a row 200 wide and "item.height" high. User interface thread.
    static Size PictureSizeFor(const LightControl& list);
    // Decodes the contact's picture at that size outside the list's lock and
    // swaps it in under the lock (the old one is freed after); rows without a
    // contact get none. Any thread. True when the row has a picture now.
    bool LoadPicture(ContactStore* store, Size size);
    // The same at the owner list's size. User interface thread.
    bool LoadPicture(ContactStore* store);
    // Takes the picture away (under the list's lock).
    void DropPicture();
    // Writes the favourite flag to the contact; the row shows the flag only
    // once the store took it. False (row unchanged) when the contact is gone
    // or the write failed.
    bool SetFavorite(bool flag, ContactStore& store);
    // The contact's notes; empty when the contact or the notes are missing.
    std::u16string GetNotes(ContactStore& store) const;
    // Writes the notes and saves the contact; false when it is gone or the write failed.
    bool SetNotes(std::u16string_view text, ContactStore& store);
    int32_t UnreadCount() const { return Word(0); }
    void SetUnreadCount(int32_t count) { SetWord(0, count); }
    int32_t SmsCount() const { return Word(1); }
    void SetSmsCount(int32_t count) { SetWord(1, count); }
    // Always 0; the list order reads it as a tie-break between rows without sort key.
    int32_t Reserved() const { return Word(2); }
    // The newest SMS or call as a FILETIME (low word, high word); zero when none.
    uint64_t LastEventTime() const { return static_cast<uint32_t>(Word(3)) | (static_cast<uint64_t>(static_cast<uint32_t>(Word(4))) << 32); }
    void SetLastEventTime(uint64_t time)
    {
        SetWord(3, static_cast<int32_t>(static_cast<uint32_t>(time)));
        SetWord(4, static_cast<int32_t>(static_cast<uint32_t>(time >> 32)));
    }

    // The contact's store id; NoContactOid for rows without a contact.
    ContactOid oid { NoContactOid };
    int32_t callCount { 0 };
    // Calls counted after the start-up recount.
    int32_t newCallCount { 0 };
    // The newest event: 0 SMS, 1 call.
    uint8_t lastEventKind { 0 };
    std::u16string lastSmsText;
    std::u16string firstLine;
    std::u16string detailHeader;
    std::u16string secondLine;
    std::u16string detailLines;
    std::u16string email1;
    std::u16string email2;
    std::u16string email3;
    std::u16string company;
    std::u16string categories;
    std::u16string city;
    // Decoded at the row's picture size; null when none. Changed only under
    // the owner list's lock, which painting holds.
    std::unique_ptr<Image> picture;
    bool favorite { false };
    // Most preferred last.
    std::vector<PhoneEntry> phones;
    // The record qualifies for the list.
    bool confirmed { true };

private:
    // The id, read under the owner list's lock (a loader may be changing it).
    ContactOid LockedOid() const;
    // The sort key and every text after the first line, made from one read's fields.
    template<typename Fields>
    void ExpandTexts(const ContactLoader& loader, const Fields& fields, const std::u16string* fileAs);

    // Forgets the key, so the next use makes it from the fields as they are then.
    void DropSearchKey();

    mutable ContactSearchKey m_searchKey;
};

// Whether an SMS or a call of the number belongs to the contact's
// conversation: the number ties to one of its phones and, when only by the
// match test, no other row of the contact's list holds the number exactly.
// Takes the list's lock.
bool BelongsToContact(const ContactListItem& contact, std::u16string_view number);

}
