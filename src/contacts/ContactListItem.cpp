/*
 * Fills contact-list rows from three sources: a reduced start-up read, a full read of one contact,
 * and a cache record. Both store reads check the contact id, gather the phones, expand the
 * loader's formats into finished texts and set `confirmed`, which says whether the row qualifies;
 * the cache path takes texts already expanded. Phones must be read before a text is expanded,
 * because the formats may draw on them. A row filled outside the list's lock is handed over
 * through TakeLoadedFields. The search key depends on the first line and the phones, so refilling
 * a row drops it.
 */
#include "contacts/ContactListItem.h"

#include "contacts/ContactCache.h"
#include "contacts/ContactFields.h"
#include "contacts/ContactLoader.h"
#include "contacts/NameCollation.h"
#include "contacts/PhoneRules.h"
#include "core/DiagnosticLog.h"
#include "graphics/Image.h"
#include "platform/contacts/ContactStore.h"
#include "theme/SettingsStore.h"
#include "theme/ValueGrammar.h"
#include "toolkit/list/SmartListControl.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <array>
#include <charconv>

namespace nimbrel {

namespace {

// Full-read positions of the ten phone kinds, in the loaders' order (mobile first).
constexpr std::array<int, 10> FullReadPhoneIndexes = { 23, 24, 25, 26, 27, 30, 31, 32, 33, 34 };

// The sort key's case: each character's simple upper-case mapping.
std::u16string UpperCase(std::u16string_view text)
{
    std::u16string upper;
    upper.reserve(text.size());
    const char16_t* units = text.data();
    int32_t length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U16_NEXT(units, i, length, c);
        // An unpaired surrogate is kept as it is. The simple mapping gives one character for one,
        // so "Straße" becomes "STRAßE", not "STRASSE".
        UChar32 mapped = U_IS_SURROGATE(c) ? c : u_toupper(c);
        if (U_IS_BMP(mapped)) {
            upper.push_back(static_cast<char16_t>(mapped));
        } else {
            upper.push_back(U16_LEAD(mapped));
            upper.push_back(U16_TRAIL(mapped));
        }
    }
    return upper;
}

// The value's text when the contact has one.
const std::u16string* PresentText(std::span<const PropertyValue> values, int index)
{
    // The bounds are tested first, so a position of -1 or one past the end answers null instead of
    // being indexed.
    if (index < 0 || static_cast<size_t>(index) >= values.size() || !values[static_cast<size_t>(index)].IsPresentText())
        return nullptr;
    // Points into `values`, so the text must be used or copied while the caller still holds them.
    return &std::get<std::u16string>(values[static_cast<size_t>(index)].value);
}

// Each present number goes to the front, so the most preferred ends last.
template<typename IndexOf>
std::vector<PhoneEntry> ReadPhones(std::span<const PropertyValue> values, IndexOf indexOf)
{
    std::vector<PhoneEntry> phones;
    // Inserting at the front reverses the order of the kinds: a mobile number "1" read first and a
    // later kind's "2" end as { "2", "1" }. Each entry keeps its property id, by which
    // GetPhoneByType finds it. A number that is present but empty makes no entry.
    for (size_t kind = 0; kind < PhoneKinds.size(); ++kind) {
        const std::u16string* number = PresentText(values, indexOf(kind));
        if (number && !number->empty())
            phones.insert(phones.begin(), PhoneEntry { *number, PhoneKinds[kind].propertyId });
    }
    phones.shrink_to_fit();
    return phones;
}

// A field's text without the room its making left over: ten thousand rows keep
// eleven texts each, most of them short or empty.
template<typename Fields>
std::u16string Compact(const FieldFormat& format, const Fields& fields, std::span<const PhoneEntry> phones)
{
    std::u16string text = format.Expand(fields, phones);
    text.shrink_to_fit();
    return text;
}

// A read that names no contact is a failed read: the "no contact" id belongs
// to rows such as "<New Contact>", which a record must never be taken for.
bool IsContactOid(uint32_t oid)
{
    return oid != 0 && oid != NoContactOid;
}

}

ContactListItem::ContactListItem(SmartListControl* owner)
    : BaseItem(owner)
{
}

ContactListItem::~ContactListItem() = default;

void ContactListItem::SetSortKey(std::u16string key)
{
    // The bytes are made while `key` still holds its text; the next line moves it away. An empty
    // key gets empty bytes without a collation call.
    SetSortBytes(key.empty() ? std::string() : NameCollationKey(key));
    SetText(std::move(key));
}

bool ContactListItem::MatchesText(std::u16string_view)
{
    return false;
}

void ContactListItem::OnClick(SmartListControl*, int, int)
{
}

bool ContactListItem::MatchesPhoneNumber(std::u16string_view number) const
{
    return MatchesAnyPhone(phones, number);
}

// Takes a query built beforehand, so a caller that tests many rows, as BelongsToContact does,
// prepares the number once.
PhoneTie ContactListItem::TiePhoneNumber(const PhoneQuery& query) const
{
    return query.Tie(phones);
}

std::unique_ptr<ContactListItem> ContactListItem::FromCollection(SmartListControl* owner, const ContactCollection& contacts, int index,
    const ContactLoader& loader)
{
    auto row = std::make_unique<ContactListItem>(owner);
    row->LoadFromCollection(contacts, index, loader);
    return row;
}

std::unique_ptr<ContactListItem> ContactListItem::FromPoomItem(SmartListControl* owner, const ContactItem& item, const ContactLoader& loader)
{
    auto row = std::make_unique<ContactListItem>(owner);
    row->LoadFromPoomItem(item, loader);
    return row;
}

std::unique_ptr<ContactListItem> ContactListItem::FromCacheRecord(SmartListControl* owner, ContactCacheReader& reader)
{
    auto row = std::make_unique<ContactListItem>(owner);
    row->confirmed = false;
    row->ReadCacheRecord(reader);
    return row;
}

void ContactListItem::LoadFromCollection(const ContactCollection& contacts, int index, const ContactLoader& loader)
{
    std::vector<PropertyValue> values;
    // The values come back in the order of the ids asked for, which is how LoadFetchedValues finds
    // them by position. When the read fails, the row keeps its earlier texts and only stops being
    // confirmed.
    if (!contacts.GetProps(index, loader.FetchList().Ids(), values)) {
        confirmed = false;
        return;
    }
    LoadFetchedValues(values, loader);
}

void ContactListItem::LoadFromPoomItem(const ContactItem& item, const ContactLoader& loader)
{
    std::vector<PropertyValue> values;
    if (!item.GetProps(loader.FullReadIds(), values)) {
        confirmed = false;
        return;
    }
    LoadFullValues(values, loader);
}

template<typename Fields>
void ContactListItem::ExpandTexts(const ContactLoader& loader, const Fields& fields, const std::u16string* fileAs)
{
    // A sort format that expands to nothing falls back to the file-as name, so "Lee, Ann" sorts as
    // "LEE, ANN". With neither, the key stays empty.
    std::u16string sortKey = loader.sortOrder.Expand(fields, phones);
    if (sortKey.empty() && fileAs)
        sortKey = *fileAs;
    SetSortKey(UpperCase(sortKey));
    email1 = Compact(loader.email1, fields, phones);
    email2 = Compact(loader.email2, fields, phones);
    email3 = Compact(loader.email3, fields, phones);
    secondLine = Compact(loader.secondLine, fields, phones);
    detailHeader = Compact(loader.detailHeader, fields, phones);
    detailLines = Compact(loader.detailLines, fields, phones);
    company = Compact(loader.company, fields, phones);
    city = Compact(loader.city, fields, phones);
    categories = Compact(loader.categories, fields, phones);
    // The callers have just replaced `phones` and `firstLine`, so a key built earlier would search
    // the old values.
    DropSearchKey();
}

void ContactListItem::LoadFetchedValues(std::span<const PropertyValue> values, const ContactLoader& loader)
{
    const PropertyFetchList& list = loader.FetchList();
    // The size is compared first because the fixed positions may be indexed only when there is one
    // value for each id. A mismatch leaves the row's id, phones and texts untouched.
    if (values.size() != list.Ids().size() || !IsContactOid(values[PropertyFetchList::ObjectIdPosition].NumberOrZero())) {
        LogMessage(u"Contact read without a valid object id\n");
        confirmed = false;
        return;
    }
    oid = values[PropertyFetchList::ObjectIdPosition].NumberOrZero();
    // Positions depend on the formats the fetch list was built from, so each phone kind is looked
    // up by property id rather than by a constant index.
    phones = ReadPhones(values, [&list](size_t kind) { return list.Find(PhoneKinds[kind].propertyId); });
    // Returning here spares the cost of expanding texts for a contact that will not be listed. The
    // id and the phones have already changed by now, so the search key is cleared here too;
    // ExpandTexts, which otherwise does it, is not reached.
    if (phones.empty() && !loader.Formats().showAllContacts) {
        confirmed = false;
        m_searchKey = {};
        return;
    }
    confirmed = true;
    // A contact that never had the flag is no favourite.
    favorite = values[PropertyFetchList::FavoritePosition].NumberOrZero() != 0;

    FetchedValues fields(values, list);
    const std::u16string* fileAs = PresentText(values, PropertyFetchList::FileAsPosition);
    firstLine = Compact(loader.firstLine, fields, phones);
    if (firstLine.empty() && fileAs)
        firstLine = *fileAs;
    ExpandTexts(loader, fields, fileAs);
}

void ContactListItem::LoadFullValues(std::span<const PropertyValue> values, const ContactLoader& loader)
{
    // A full read has one fixed layout, with the id at 0 and the file-as name at 1. The constant
    // positions used below hold only for values of exactly that length.
    if (values.size() != ContactPropertyCount || !IsContactOid(values[0].NumberOrZero())) {
        LogMessage(u"Contact read without a valid object id\n");
        confirmed = false;
        return;
    }
    favorite = values[FavoriteFullIndex].NumberOrZero() != 0;
    oid = values[0].NumberOrZero();
    phones = ReadPhones(values, [](size_t kind) { return FullReadPhoneIndexes[kind]; });
    bool phoneRequired = loader.Formats().phoneRequired;
    // Here the list's own phone rule decides, not the show-all setting. Unlike the start-up read,
    // an unconfirmed contact still gets its texts: without phones and with one required,
    // `confirmed` is false but the first line is filled.
    confirmed = !(phones.empty() && phoneRequired);

    FullReadValues fields(values);
    const std::u16string* fileAs = PresentText(values, 1);
    firstLine = Compact(loader.firstLine, fields, phones);
    if (firstLine.empty() && phoneRequired && fileAs)
        firstLine = *fileAs;
    ExpandTexts(loader, fields, fileAs);
}

// Leaves `loaded` hollow: its texts and phones are moved out, so it should not be shown or read
// afterwards. A field newly filled by the loaders must be added here as well, or listed rows keep
// its old value.
void ContactListItem::TakeLoadedFields(ContactListItem& loaded)
{
    SetText(loaded.SortKey());
    // The collation bytes are copied along with the key instead of going through SetSortKey, which
    // would compute them again.
    SetSortBytes(loaded.SortBytes());
    oid = loaded.oid;
    firstLine = std::move(loaded.firstLine);
    detailHeader = std::move(loaded.detailHeader);
    secondLine = std::move(loaded.secondLine);
    detailLines = std::move(loaded.detailLines);
    email1 = std::move(loaded.email1);
    email2 = std::move(loaded.email2);
    email3 = std::move(loaded.email3);
    company = std::move(loaded.company);
    categories = std::move(loaded.categories);
    city = std::move(loaded.city);
    favorite = loaded.favorite;
    phones = std::move(loaded.phones);
    // A key made from the fields just taken, or none until the next typed key.
    m_searchKey = std::move(loaded.m_searchKey);
    confirmed = loaded.confirmed;
}

bool ContactListItem::WriteCacheRecord(ContactCacheWriter& writer) const
{
    // The id as "%i" writes it, without the formatter: every start writes each contact's record.
    char digits[16];
    // The id is written as signed: 0x80000001 becomes "-2147483647". The longest result,
    // "-2147483648", has 11 characters, so the buffer is large enough and the conversion cannot
    // fail.
    const auto written = std::to_chars(digits, digits + sizeof digits, static_cast<int32_t>(oid));
    const std::u16string id(digits, written.ptr);
    const std::u16string phoneLine = FormatCachePhones(phones);
    // The order here is the file format. ReadCacheRecord takes the lines back one by one in the
    // same order, so a line moved or added must change in both places.
    const std::array<std::u16string_view, CacheRecordLines> values = { id, favorite ? u"1" : u"0", SortKey(), firstLine,
        secondLine, email1, email2, email3, detailHeader, detailLines, company, city, categories, phoneLine };
    return writer.AddRecord(values);
}

void ContactListItem::ReadCacheRecord(ContactCacheReader& reader)
{
    bool lastLineWhole = false;
    auto next = [&reader, &lastLineWhole] {
        std::u16string line = reader.ReadLine();
        // Looks at the line as read, before unescaping rewrites it. A last line without its
        // newline was cut off, even if it holds some text.
        lastLineWhole = !line.empty() && line.back() == u'\n';
        UnescapeCacheLineInPlace(line);
        // A line of other scripts is read into room for its bytes; the row keeps only its text.
        line.shrink_to_fit();
        return line;
    };
    oid = static_cast<ContactOid>(ReadLeadingInteger(next()));
    favorite = ReadLeadingInteger(next()) != 0;
    SetSortKey(next());
    firstLine = next();
    secondLine = next();
    email1 = next();
    email2 = next();
    email3 = next();
    detailHeader = next();
    detailLines = next();
    company = next();
    city = next();
    // This is the thirteenth line. `confirmed` has to be worked out before the phone line is read,
    // because that call to `next` overwrites `lastLineWhole`.
    categories = next();
    // A record cut just before its phone line still shows, without phones:
    // the store pass of the same start fills them in.
    confirmed = reader.HasMore() || lastLineWhole;
    phones = ParseCachePhones(next());
    // A damaged file or a record that names no contact is not shown.
    if (reader.IsDamaged() || !IsContactOid(oid))
        confirmed = false;
    DropSearchKey();
}

const ContactSearchKey& ContactListItem::SearchKey() const
{
    // Builds the key inside a const method through the mutable member, so even a read changes the
    // row and needs the owner list's lock.
    if (!m_searchKey.IsBuilt())
        m_searchKey = ContactSearchKey(firstLine, phones);
    return m_searchKey;
}

void ContactListItem::UpdateSearchKey()
{
    m_searchKey = ContactSearchKey(firstLine, phones);
}

void ContactListItem::DropSearchKey()
{
    if (m_searchKey.IsBuilt())
        m_searchKey = {};
}

PhoneEntry ContactListItem::GetPhoneByType(uint32_t propertyId) const
{
    for (const PhoneEntry& entry : phones)
        if (entry.propertyId == propertyId)
            return entry;
    return {};
}

PhoneEntry ContactListItem::GetSmsNumber() const
{
    // A mobile number wins outright, before the prefix setting is looked up; the setting only
    // helps choose among the other kinds.
    for (const PhoneEntry& entry : phones)
        if (entry.propertyId == ContactProperty::MobilePhone)
            return entry;
    return ChooseSmsNumber(phones, GetSettingsStore().GetGlobalText(u"sms.number.prefix"));
}

bool BelongsToContact(const ContactListItem& contact, std::u16string_view number)
{
    // Built once, before the lock is taken, and used for every row compared below.
    const PhoneQuery query(number);
    SmartListControl* list = contact.Owner();
    // Without a list there are no other rows to compare with, so a match by the looser test is
    // enough.
    if (!list)
        return contact.TiePhoneNumber(query) != PhoneTie::None;
    // Held through the whole search, since a loader may replace the phones of this or another row.
    SmartListControl::RowLock lock(*list);
    const PhoneTie tie = contact.TiePhoneNumber(query);
    // Settles the clear cases: Exact gives true and None gives false. If the number merely matches
    // this row while row B holds it exactly, the loop answers false here, and the same question
    // asked of B gives true.
    if (tie != PhoneTie::Matched)
        return tie == PhoneTie::Exact;
    // Tied by its last digits only: the number is another row's when that row holds it exactly.
    for (IListItem* item : list->AllItems()) {
        // The list may hold items of other types, which the cast turns to null and the loop passes
        // over.
        auto* other = dynamic_cast<ContactListItem*>(item);
        if (other && other != &contact && other->TiePhoneNumber(query) == PhoneTie::Exact)
            return false;
    }
    return true;
}

}
