/*
 * Reads, edits, saves and deletes contacts kept in SQLite, one row per property. An item collects
 * edits in a pending set which its property reads lay over the stored values; a picture stream
 * adds its bytes to the same set when committed. Save writes the set in one transaction, together
 * with the texts derived from it and a change-log entry. A collection reads contacts by position
 * over a connection it keeps, in short read transactions. After a save or delete the store's
 * commit counter goes up, which tells collections to drop their old snapshot.
 */
#include "platform/contacts/ContactStore.h"

#include "platform/contacts/ContactDatabase.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <sqlite3.h>

namespace nimbrel {

using contactstore::Statement;
using contactstore::Transaction;

// Edits not yet in the database. A successful Save empties the set; a failed one keeps it, so the
// save can be tried again. Picture streams find the set through a weak pointer.
struct ContactItem::Pending {
    // The last value written for each id; a PropertyDelete value removes it.
    std::map<uint32_t, PropertyValue> values;
    // Unset leaves the stored picture alone, an empty string removes it, and anything else
    // replaces it.
    std::optional<std::string> picture;
};

namespace {

// How many change-log entries are kept: far more than any watcher falls behind between two looks.
constexpr int64_t ChangeLogLength = 10000;

// Each family's whole address is made from its parts.
struct AddressFamily {
    // The derived address; callers cannot write it, Save does.
    uint32_t whole;
    uint32_t street;
    uint32_t city;
    uint32_t state;
    uint32_t postalCode;
    uint32_t country;
};

// Both the write check and Save go through this table, so a family added here is protected and
// derived at once.
constexpr std::array<AddressFamily, 3> AddressFamilies = { {
    { ContactProperty::BusinessAddress, ContactProperty::BusinessStreet, ContactProperty::BusinessCity,
        ContactProperty::BusinessState, ContactProperty::BusinessPostalCode, ContactProperty::BusinessCountry },
    { ContactProperty::HomeAddress, ContactProperty::HomeStreet, ContactProperty::HomeCity, ContactProperty::HomeState,
        ContactProperty::HomePostalCode, ContactProperty::HomeCountry },
    { ContactProperty::OtherAddress, ContactProperty::OtherStreet, ContactProperty::OtherCity,
        ContactProperty::OtherState, ContactProperty::OtherPostalCode, ContactProperty::OtherCountry },
} };

bool IsDerived(uint32_t id)
{
    return std::any_of(AddressFamilies.begin(), AddressFamilies.end(), [id](const AddressFamily& family) { return family.whole == id; });
}

// Tells whether SetProps may take the value. The type comes from the id and the held value must
// match it. The type is checked before the delete flag, so even a deletion is refused for an id of
// another type.
bool IsWritable(const PropertyValue& value)
{
    uint32_t id = value.id;
    if (id == 0 || IsDerived(id))
        return false;
    PropertyType type = TypeOfProperty(id);
    if (type != PropertyType::String && type != PropertyType::Bool && type != PropertyType::FileTime && type != PropertyType::UInt32)
        return false;
    // A deletion carries no value that could be checked.
    if (value.flags & PropertyDelete)
        return true;
    switch (type) {
    case PropertyType::String:
        // The length counts the whole text, including what Normalised later cuts off after a NUL.
        return std::holds_alternative<std::u16string>(value.value) && std::get<std::u16string>(value.value).size() <= MaxContactTextLength;
    case PropertyType::Bool:
        return std::holds_alternative<bool>(value.value);
    case PropertyType::FileTime:
        return std::holds_alternative<FileTime>(value.value);
    default:
        return std::holds_alternative<uint32_t>(value.value);
    }
}

// The value as it is kept: texts end at a NUL, as the phone's texts do, and an empty text is no value.
PropertyValue Normalised(const PropertyValue& value)
{
    if (value.flags & PropertyDelete)
        return PropertyValue::Deletion(value.id);
    if (auto* text = std::get_if<std::u16string>(&value.value)) {
        // Without a NUL, find returns npos and substr keeps the whole text.
        std::u16string kept = text->substr(0, text->find(u'\0'));
        if (kept.empty())
            return PropertyValue::Deletion(value.id);
        return PropertyValue::Text(value.id, std::move(kept));
    }
    // The flags are cleared, so a pending entry is either a deletion or a plain value.
    return { value.id, 0, value.value };
}

// Fills the place of a missing value, so results keep one entry per requested id, in request
// order.
PropertyValue NotFound(uint32_t id)
{
    return { id, PropertyNotFound, std::monostate {} };
}

// A stored text in UTF-16: one of ASCII only (names, numbers, addresses in
// Latin letters, most of a store) widened as it is stored, any other converted
// by SQLite; the start-up pass reads every contact's texts.
std::u16string StoredText(const Statement& row, int column)
{
    // The text is asked for before its size: in this order SQLite counts the UTF-8 bytes. The
    // pointer may die when the column is converted to UTF-16, so it is not used after the ASCII
    // test.
    const auto* bytes = sqlite3_column_text(row.Raw(), column);
    const auto size = static_cast<size_t>(sqlite3_column_bytes(row.Raw(), column));
    if (bytes && std::all_of(bytes, bytes + size, [](unsigned char c) { return c < 0x80; }))
        return std::u16string(bytes, bytes + size);
    return row.Text(column);
}

// Reads the current row by the type of the id, texts from one column and the rest from the other.
// The columns are parameters because the two queries that use it place them differently.
PropertyValue Decode(uint32_t id, const Statement& row, int textColumn, int numberColumn)
{
    switch (TypeOfProperty(id)) {
    case PropertyType::String:
        // The row may have been written as a number; for a text id that counts as no value.
        if (row.IsNull(textColumn))
            return NotFound(id);
        return PropertyValue::Text(id, StoredText(row, textColumn));
    case PropertyType::Bool:
        return PropertyValue::Flag(id, row.Integer(numberColumn) != 0);
    case PropertyType::FileTime:
        return PropertyValue::Time(id, FileTime { row.Integer(numberColumn) });
    case PropertyType::UInt32:
        return PropertyValue::Number(id, static_cast<uint32_t>(row.Integer(numberColumn)));
    default:
        return NotFound(id);
    }
}

// Missing and empty parts bring no separator: "Oslo", a null and "0150" joined by a space give
// "Oslo 0150".
std::u16string JoinNonEmpty(std::initializer_list<const std::u16string*> parts, std::u16string_view separator)
{
    std::u16string joined;
    for (const std::u16string* part : parts) {
        if (!part || part->empty())
            continue;
        if (!joined.empty())
            joined += separator;
        joined += *part;
    }
    return joined;
}

using TextMap = std::map<uint32_t, std::u16string>;

// The pointer leads into the map and is good until that entry is erased; null means there is no
// such text.
const std::u16string* Find(const TextMap& texts, uint32_t id)
{
    auto found = texts.find(id);
    return found == texts.end() ? nullptr : &found->second;
}

// "Last, First" when both exist, else the last name, the first name, the company or the first e-mail address.
std::u16string DeriveFileAs(const TextMap& texts)
{
    // Presence is enough of a test, since an empty text is turned into a deletion before it is
    // kept.
    const std::u16string* last = Find(texts, ContactProperty::LastName);
    const std::u16string* first = Find(texts, ContactProperty::FirstName);
    if (last && first)
        return *last + u", " + *first;
    for (uint32_t id : { ContactProperty::LastName, ContactProperty::FirstName, ContactProperty::CompanyName, ContactProperty::Email1 })
        if (const std::u16string* text = Find(texts, id))
            return *text;
    return {};
}

// The street; city, state and postal code on one line; the country; each line only when it has something.
std::u16string DeriveAddress(const TextMap& texts, const AddressFamily& family)
{
    // Stays empty when all three parts are missing, and the outer join then skips the line. A
    // street "Main St 1" and a city "Oslo" alone give "Main St 1\r\nOslo".
    std::u16string cityLine = JoinNonEmpty({ Find(texts, family.city), Find(texts, family.state), Find(texts, family.postalCode) }, u" ");
    return JoinNonEmpty({ Find(texts, family.street), &cityLine, Find(texts, family.country) }, u"\r\n");
}

// Writes or removes one row. It opens no transaction itself, so Save's transaction decides whether
// the row stays.
bool WriteValue(contactstore::Connection& connection, ContactOid oid, const PropertyValue& value)
{
    if (value.flags & PropertyDelete) {
        Statement remove(connection, "DELETE FROM prop WHERE oid = ?1 AND propid = ?2");
        remove.Bind(1, oid).Bind(2, value.id);
        return remove.Run();
    }
    // The key (oid, propid) allows one row per property, so a second write updates it. Both
    // columns are set each time, one of them to null, so no old value stays behind in the other.
    Statement upsert(connection, "INSERT INTO prop(oid, propid, text, num) VALUES(?1, ?2, ?3, ?4)"
                                 " ON CONFLICT(oid, propid) DO UPDATE SET text = excluded.text, num = excluded.num");
    upsert.Bind(1, oid).Bind(2, value.id);
    if (auto* text = std::get_if<std::u16string>(&value.value))
        upsert.Bind(3, *text).BindNull(4);
    else if (auto* flag = std::get_if<bool>(&value.value))
        upsert.BindNull(3).Bind(4, *flag ? 1 : 0);
    else if (auto* time = std::get_if<FileTime>(&value.value))
        upsert.BindNull(3).Bind(4, time->ticks);
    else if (auto* number = std::get_if<uint32_t>(&value.value))
        upsert.BindNull(3).Bind(4, *number);
    else
        return false;
    return upsert.Run();
}

// Writes a derived text when it differs from the stored one.
bool WriteDerived(contactstore::Connection& connection, ContactOid oid, TextMap& texts, uint32_t id, std::u16string derived)
{
    // The map mirrors the table and is updated along with it below, so later derivations see
    // current texts.
    const std::u16string* stored = Find(texts, id);
    if (derived.empty()) {
        if (!stored)
            return true;
        // This ends the life of the string that stored points to; it is not used again.
        texts.erase(id);
        return WriteValue(connection, oid, PropertyValue::Deletion(id));
    }
    if (stored && *stored == derived)
        return true;
    // Copied into the map before the text is moved into the value to write.
    texts[id] = derived;
    return WriteValue(connection, oid, PropertyValue::Text(id, std::move(derived)));
}

// Runs inside the caller's transaction, so the entry and the change it describes are committed or
// rolled back together. The origin is kept as a signed number with the same bits, as SQLite has no
// unsigned integers.
bool LogChange(contactstore::Connection& connection, ContactOid oid, int64_t kind, uint64_t origin)
{
    Statement log(connection, "INSERT INTO change_log(oid, kind, origin) VALUES(?1, ?2, ?3)");
    log.Bind(1, oid).Bind(2, kind).Bind(3, static_cast<int64_t>(origin));
    if (!log.Run())
        return false;
    Statement trim(connection, "DELETE FROM change_log WHERE seq <= ?1");
    // The last row id is the seq of the entry just inserted, so no other insert may come between.
    // Entry 10005 removes those up to 5 and leaves the newest 10000; up to entry 10000 nothing is
    // removed.
    trim.Bind(1, sqlite3_last_insert_rowid(connection.Handle()) - ChangeLogLength);
    return trim.Run();
}

}

// Returns a reference into this value, or to a shared empty text, so the caller must not keep it
// longer than the value.
const std::u16string& PropertyValue::TextOrEmpty() const
{
    static const std::u16string empty;
    auto* text = std::get_if<std::u16string>(&value);
    return text && !(flags & PropertyNotFound) ? *text : empty;
}

// A flag counts as 1 or 0; texts and times give 0.
uint32_t PropertyValue::NumberOrZero() const
{
    if (flags & PropertyNotFound)
        return 0;
    if (auto* number = std::get_if<uint32_t>(&value))
        return *number;
    if (auto* flag = std::get_if<bool>(&value))
        return *flag ? 1 : 0;
    return 0;
}

// Borrows a connection for this one read; it goes back to the pool on return.
bool ContactStore::ReadProperties(ContactOid oid, std::span<const uint32_t> ids, std::vector<PropertyValue>& values)
{
    values.clear();
    auto lease = m_pool->Acquire();
    return lease && ReadProperties(*lease, oid, ids, values);
}

// False with no values means the contact does not exist or the read failed. A contact that merely
// lacks the requested properties gives true and not-found entries.
bool ContactStore::ReadProperties(contactstore::Connection& connection, ContactOid oid, std::span<const uint32_t> ids,
    std::vector<PropertyValue>& values)
{
    values.clear();
    if (oid == 0 || oid == NoContactOid)
        return false;
    // One statement, so the contact's existence and its values come from one snapshot.
    Statement rows(connection, "SELECT p.propid, p.text, p.num FROM contact c LEFT JOIN prop p ON p.oid = c.oid WHERE c.oid = ?1");
    // The left join gives a contact without properties one row of nulls, so the first step already
    // tells whether it exists.
    rows.Bind(1, oid);
    if (!rows.Step())
        return false;
    values.reserve(ids.size());
    // Every place starts as not found, and the rows then fill in what is stored. The object id has
    // no row of its own and is answered from oid.
    for (uint32_t id : ids)
        values.push_back(id == ContactProperty::ObjectId ? PropertyValue::Number(id, oid) : NotFound(id));
    do {
        if (rows.IsNull(0))
            continue;
        auto propid = static_cast<uint32_t>(rows.Integer(0));
        std::optional<PropertyValue> decoded;
        // An id may be requested twice, so the search goes on after a match; the row is decoded
        // just once.
        for (size_t i = 0; i < ids.size(); ++i) {
            if (ids[i] != propid || propid == 0)
                continue;
            if (!decoded)
                decoded = Decode(propid, rows, 1, 2);
            values[i] = *decoded;
        }
    } while (rows.Step());
    return true;
}

ContactItem::ContactItem(std::shared_ptr<ContactStore> store, ContactOid oid)
    : m_store(std::move(store)), m_oid(oid), m_pending(std::make_shared<Pending>())
{
}

ContactItem::~ContactItem() = default;

// Gives stored values with the unsaved edits on top. Derived texts are not recomputed here: after
// a new street is set, the whole address stays as stored until Save.
bool ContactItem::GetProps(std::span<const uint32_t> ids, std::vector<PropertyValue>& values) const
{
    if (m_deleted) {
        values.clear();
        return false;
    }
    if (m_oid == NoContactOid) {
        values.clear();
        for (uint32_t id : ids)
            values.push_back(NotFound(id));
    } else if (!m_store->ReadProperties(m_oid, ids, values)) {
        return false;
    }
    // A pending deletion hides a stored value that is still in the database.
    for (size_t i = 0; i < ids.size(); ++i) {
        auto pending = m_pending->values.find(ids[i]);
        if (pending != m_pending->values.end())
            values[i] = (pending->second.flags & PropertyDelete) ? NotFound(ids[i]) : pending->second;
    }
    return true;
}

// Takes the whole batch or none of it, and only into the pending set. If an id comes twice, the
// later value wins.
bool ContactItem::SetProps(std::span<const PropertyValue> values)
{
    if (m_deleted)
        return false;
    if (!std::all_of(values.begin(), values.end(), IsWritable))
        return false;
    for (const PropertyValue& value : values)
        m_pending->values[value.id] = Normalised(value);
    return true;
}

// Each early return rolls the transaction back and leaves the item's id and pending edits as they
// were.
bool ContactItem::Save()
{
    if (m_deleted)
        return false;
    // Declared before the transaction, so the transaction ends before the connection returns to
    // the pool.
    auto lease = m_store->m_pool->Acquire();
    if (!lease)
        return false;
    contactstore::Connection& connection = *lease;
    Transaction transaction(connection);
    if (!transaction.IsActive())
        return false;

    bool created = m_oid == NoContactOid;
    ContactOid oid = m_oid;
    bool fileAsExplicit = false;
    if (created) {
        // The contact's row comes first, because the property and picture rows refer to it by
        // foreign key.
        Statement insert(connection, "INSERT INTO contact(fileas_explicit) VALUES(0)");
        if (!insert.Run())
            return false; // also when the ids are used up
        // Read at once: the change-log insert further down replaces the connection's last row id.
        oid = static_cast<ContactOid>(sqlite3_last_insert_rowid(connection.Handle()));
    } else {
        // A contact deleted meanwhile is not brought back.
        Statement find(connection, "SELECT fileas_explicit FROM contact WHERE oid = ?1");
        find.Bind(1, oid);
        if (!find.Step())
            return false;
        fileAsExplicit = find.Integer(0) != 0;
    }

    // Holds the stored texts, then the edits on top, so that derivation sees the contact as it
    // will be saved.
    TextMap texts;
    {
        Statement stored(connection, "SELECT propid, text FROM prop WHERE oid = ?1 AND text IS NOT NULL");
        stored.Bind(1, oid);
        while (stored.Step())
            texts[static_cast<uint32_t>(stored.Integer(0))] = stored.Text(1);
    }
    for (const auto& [id, value] : m_pending->values) {
        if (!WriteValue(connection, oid, value))
            return false;
        if (value.flags & PropertyDelete)
            texts.erase(id);
        else if (auto* text = std::get_if<std::u16string>(&value.value))
            texts[id] = *text;
        // Writing this text makes it the user's own, and later name changes leave it alone.
        // Deleting it hands it back to derivation in this same save.
        if (id == ContactProperty::FileAs)
            fileAsExplicit = !(value.flags & PropertyDelete);
    }
    // With last name "Berg" and first name "Ann" this stores "Berg, Ann". It has to follow the
    // loop above, which settles both the names and the flag.
    if (!fileAsExplicit && !WriteDerived(connection, oid, texts, ContactProperty::FileAs, DeriveFileAs(texts)))
        return false;
    // Recomputed at each save, but written only where the text has changed.
    for (const AddressFamily& family : AddressFamilies)
        if (!WriteDerived(connection, oid, texts, family.whole, DeriveAddress(texts, family)))
            return false;
    if (m_pending->picture) {
        if (m_pending->picture->empty()) {
            Statement remove(connection, "DELETE FROM picture WHERE oid = ?1");
            remove.Bind(1, oid);
            if (!remove.Run())
                return false;
        } else {
            // The table is keyed by contact, so this replaces the former picture.
            Statement replace(connection, "INSERT OR REPLACE INTO picture(oid, data) VALUES(?1, ?2)");
            replace.Bind(1, oid).BindBlob(2, *m_pending->picture);
            if (!replace.Run())
                return false;
        }
    }
    Statement flag(connection, "UPDATE contact SET fileas_explicit = ?2 WHERE oid = ?1");
    flag.Bind(1, oid).Bind(2, fileAsExplicit ? 1 : 0);
    auto change = created ? ContactStore::Change::Created : ContactStore::Change::Changed;
    // The commit comes last, so a failed flag or log entry undoes the whole save.
    if (!flag.Run() || !LogChange(connection, oid, static_cast<int64_t>(change), m_store->Origin()) || !transaction.Commit())
        return false;

    // Raised only after the commit: a collection that sees the new count then starts a snapshot
    // that contains this change.
    ++m_store->m_commits;
    // Set only now, so a new contact whose save failed is inserted afresh at the next try.
    m_oid = oid;
    m_pending->values.clear();
    m_pending->picture.reset();
    // Comes last, when the item already shows its saved state.
    m_store->NotifyLocal(oid, change);
    return true;
}

// An item that was never saved is only marked. Otherwise the row is removed, and after success the
// item refuses further reads, edits and saves.
bool ContactItem::Delete()
{
    if (m_deleted)
        return false;
    if (m_oid == NoContactOid) {
        m_deleted = true;
        return true;
    }
    auto lease = m_store->m_pool->Acquire();
    if (!lease)
        return false;
    Transaction transaction(*lease);
    if (!transaction.IsActive())
        return false;
    // Values and picture go with the contact (foreign keys cascade).
    Statement remove(*lease, "DELETE FROM contact WHERE oid = ?1");
    remove.Bind(1, m_oid);
    // No changed row means the contact was already gone; nothing is logged and the call fails.
    // Rows removed by the cascade are not in this count.
    if (!remove.Run() || sqlite3_changes(lease->Handle()) == 0)
        return false;
    auto change = ContactStore::Change::Deleted;
    // The log has no foreign key to the contact, so its entry outlives it.
    if (!LogChange(*lease, m_oid, static_cast<int64_t>(change), m_store->Origin()) || !transaction.Commit())
        return false;
    ++m_store->m_commits;
    m_deleted = true;
    m_store->NotifyLocal(m_oid, change);
    return true;
}

// Opens the picture, the only property offered as a stream, as a copy in memory. A writable stream
// starts from the pending picture if there is one; a read-only stream shows the saved one.
std::unique_ptr<PropertyStream> ContactItem::OpenProperty(uint32_t id, StreamAccess access)
{
    if (id != ContactProperty::Picture || m_deleted)
        return nullptr;
    std::string bytes;
    bool writable = access == StreamAccess::ReadWrite;
    if (writable && m_pending->picture) {
        bytes = *m_pending->picture;
    } else if (m_oid != NoContactOid) {
        auto lease = m_store->m_pool->Acquire();
        if (!lease)
            return nullptr;
        // No row means the contact is gone and gives no stream; a row with a null picture gives an
        // empty one.
        Statement rows(*lease, "SELECT p.data FROM contact c LEFT JOIN picture p ON p.oid = c.oid WHERE c.oid = ?1");
        rows.Bind(1, m_oid);
        if (!rows.Step())
            return nullptr;
        if (!rows.IsNull(0))
            bytes = rows.BlobString(0);
    }
    return std::unique_ptr<PropertyStream>(new PropertyStream(m_pending, std::move(bytes), writable));
}

// A connection held by a collection, with a read transaction renewed every
// few dozen contacts: starting one costs file locking, while one held long
// would keep the store's log from being folded back.
struct ContactCollection::ReadSession {
    static constexpr int ReadsPerTransaction = 64;

    explicit ReadSession(contactstore::ConnectionPool::Lease lease) : lease(std::move(lease)) { }
    // Ends the transaction before the lease, a member, hands the connection back to the pool.
    ~ReadSession() { End(); }

    // Returns the connection inside a read transaction, or null when none could be started; the
    // next call then tries again.
    contactstore::Connection* Begin(uint64_t commits)
    {
        // A changed commit count ends the old snapshot, which would not show what this process has
        // just written. Otherwise 64 calls share one transaction and the 65th starts the next.
        if (reads >= ReadsPerTransaction || commits != commitsAtBegin)
            End();
        if (!inTransaction) {
            inTransaction = lease->Execute("BEGIN");
            commitsAtBegin = commits;
        }
        ++reads;
        return inTransaction ? &*lease : nullptr;
    }
    // May be called without an open transaction; it then just resets the count.
    void End()
    {
        if (inTransaction)
            lease->Execute("COMMIT");
        inTransaction = false;
        reads = 0;
    }

    contactstore::ConnectionPool::Lease lease;
    bool inTransaction { false };
    int reads { 0 };
    uint64_t commitsAtBegin { 0 };
};

ContactCollection::ContactCollection(std::shared_ptr<ContactStore> store, std::vector<ContactOid> oids)
    : m_store(std::move(store)), m_oids(std::move(oids))
{
}

// Defined here, where ReadSession is a complete type that can be destroyed.
ContactCollection::~ContactCollection() = default;

// Positions count from 1; others give NoContactOid.
ContactOid ContactCollection::OidAt(int index) const
{
    if (index < 1 || index > Count())
        return NoContactOid;
    return m_oids[static_cast<size_t>(index - 1)];
}

// The first call leases a connection that the collection then keeps. False also covers a contact
// deleted since the list was made.
bool ContactCollection::GetProps(int index, std::span<const uint32_t> ids, std::vector<PropertyValue>& values) const
{
    values.clear();
    ContactOid oid = OidAt(index);
    if (oid == NoContactOid)
        return false;
    if (!m_session) {
        auto lease = m_store->m_pool->Acquire();
        if (!lease)
            return false;
        m_session = std::make_unique<ReadSession>(std::move(lease));
    }
    // The counter is read before the transaction starts, so a commit in between costs at most a
    // needless renewal and is not missed.
    contactstore::Connection* connection = m_session->Begin(m_store->m_commits.load());
    // Without a transaction the contact is read over another connection from the pool.
    if (!connection)
        return m_store->ReadProperties(oid, ids, values);
    return ContactStore::ReadProperties(*connection, oid, ids, values);
}

namespace {

// Contacts read by one query of ContactCollection::ReadEach: as many as one
// read transaction of GetProps serves, so a snapshot is held about as long.
constexpr int ContactsPerBlock = 64;

// Where each requested id goes in a contact's values: the positions sorted by
// id, and an open-addressed table from an id to its run of positions, so each
// stored value finds its positions in a probe or two.
class IdPositions {
public:
    explicit IdPositions(std::span<const uint32_t> ids)
    {
        for (size_t i = 0; i < ids.size(); ++i)
            if (ids[i] != 0)
                m_entries.emplace_back(ids[i], static_cast<uint32_t>(i));
        // Sorting the pairs puts equal ids side by side, with their positions ascending.
        std::sort(m_entries.begin(), m_entries.end());
        // The size is a power of two, so a mask can wrap the probe, and at least twice the number
        // of entries, so free slots remain and a search ends. For 20 entries it goes 16, 32, 64.
        size_t slots = 16;
        while (slots < 2 * m_entries.size())
            slots *= 2;
        m_slots.resize(slots);
        for (size_t first = 0; first < m_entries.size();) {
            size_t end = first;
            while (end < m_entries.size() && m_entries[end].first == m_entries[first].first)
                ++end;
            size_t slot = Hash(m_entries[first].first);
            // A taken slot sends the id on to the next; a count of zero marks a free one.
            while (m_slots[slot].count != 0)
                slot = (slot + 1) & (m_slots.size() - 1);
            m_slots[slot] = { m_entries[first].first, static_cast<uint32_t>(first), static_cast<uint32_t>(end - first) };
            first = end;
        }
    }

    // The (id, position) pairs asking for the id, in request order.
    std::span<const std::pair<uint32_t, uint32_t>> Of(uint32_t id) const
    {
        // Follows the same path as the insertion; reaching a free slot proves the id was not
        // requested.
        for (size_t slot = Hash(id);; slot = (slot + 1) & (m_slots.size() - 1)) {
            const Slot& entry = m_slots[slot];
            if (entry.count == 0)
                return {};
            if (entry.id == id)
                return { m_entries.data() + entry.first, entry.count };
        }
    }

private:
    // One requested id and where its run lies in the sorted entries.
    struct Slot {
        uint32_t id { 0 };
        uint32_t first { 0 };
        uint32_t count { 0 };
    };

    // The product wraps at 32 bits; its upper half is used, cut to the table size.
    size_t Hash(uint32_t id) const { return (id * 0x9E3779B1u >> 16) & (m_slots.size() - 1); }

    std::vector<std::pair<uint32_t, uint32_t>> m_entries;
    std::vector<Slot> m_slots;
};

}

// Visits the contacts from first, or from 1 if that is lower, until the end or until the visitor
// returns false. Contacts that are gone or unreadable are visited too, with read false and no
// values. The values vector is reused for the next contact.
void ContactCollection::ReadEach(int first, std::span<const uint32_t> ids, const Visitor& visit) const
{
    const IdPositions positions(ids);
    std::vector<PropertyValue> values;
    int index = std::max(first, 1);
    if (!m_session && index <= Count()) {
        auto lease = m_store->m_pool->Acquire();
        if (lease)
            m_session = std::make_unique<ReadSession>(std::move(lease));
    }
    // The last block's transaction ends with the read, so no snapshot is held after it.
    struct EndAtReturn {
        // Declared outside the loop, so on an early return the block's statement is destroyed
        // before the transaction is ended.
        ReadSession* session;
        ~EndAtReturn()
        {
            if (session)
                session->End();
        }
    } endAtReturn { m_session.get() };
    while (index <= Count()) {
        // Without a connection the contacts are still visited, all as unread.
        if (!m_session) {
            if (!visit(index++, false, {}))
                return;
            continue;
        }
        // One read transaction per block: its values and the contacts that have
        // none come from one snapshot, and a change of another process shows at the next block.
        m_session->End();
        const uint64_t commits = m_store->m_commits.load();
        m_session->inTransaction = m_session->lease->Execute("BEGIN");
        m_session->commitsAtBegin = commits;
        // For 100 contacts read from 1, the blocks are 1 to 64 and 65 to 100.
        const int last = std::min(Count(), index + ContactsPerBlock - 1);
        // In the order of the values' key, which is the collection's order.
        Statement rows(*m_session->lease, "SELECT oid, propid, text, num FROM prop WHERE oid BETWEEN ?1 AND ?2 ORDER BY oid, propid");
        // The range and the merge below both need the collection's ids in ascending order.
        rows.Bind(1, OidAt(index)).Bind(2, OidAt(last));
        // The current row's contact id; none past the last row or after a failure.
        std::optional<int64_t> rowOid;
        auto step = [&] { rowOid = rows.Step() ? std::optional<int64_t>(rows.Integer(0)) : std::nullopt; };
        step();
        for (; index <= last; ++index) {
            const ContactOid oid = OidAt(index);
            // Contacts added since the collection was made are not listed.
            while (rowOid && *rowOid < oid)
                step();
            // Also false when there is no current row.
            bool read = rowOid == oid;
            // A contact without values is told from a deleted one, unless the read broke off.
            if (!read && m_session->inTransaction && (rowOid || rows.Finished())) {
                // Runs in the block's transaction, so it sees the same snapshot as the values.
                Statement exists(*m_session->lease, "SELECT 1 FROM contact WHERE oid = ?1");
                exists.Bind(1, oid);
                read = exists.Step();
            }
            values.clear();
            if (read) {
                values.reserve(ids.size());
                for (uint32_t id : ids)
                    values.push_back(id == ContactProperty::ObjectId ? PropertyValue::Number(id, oid) : NotFound(id));
            }
            // Uses up all rows of this contact, wanted or not, so the next contact starts at its
            // own first row.
            for (; rowOid == oid; step()) {
                const auto wanted = positions.Of(static_cast<uint32_t>(rows.Integer(1)));
                if (wanted.empty())
                    continue;
                PropertyValue decoded = Decode(wanted.front().first, rows, 2, 3);
                // The copies are made first, because the value is moved into the first position
                // afterwards.
                for (size_t i = 1; i < wanted.size(); ++i)
                    values[wanted[i].second] = decoded;
                values[wanted.front().second] = std::move(decoded);
            }
            if (!visit(index, read, values))
                return;
            // A change of this process: the next block starts after this contact and sees it.
            if (m_store->m_commits.load() != commits) {
                // Leaving by break skips the loop's own increment, and without this one the
                // contact would be visited twice.
                ++index;
                break;
            }
        }
    }
}

// Gives what is left when less than count: with 10 bytes and position 8, a request for 5 returns
// 2. At or past the end it returns 0.
size_t PropertyStream::Read(void* buffer, size_t count)
{
    if (m_position >= m_bytes.size())
        return 0;
    size_t n = std::min<uint64_t>(count, m_bytes.size() - m_position);
    std::memcpy(buffer, m_bytes.data() + m_position, n);
    m_position += n;
    return n;
}

// With 10 bytes, an offset of -3 from the end leads to 7, while -11 is refused. A refused seek
// leaves the position as it was.
bool PropertyStream::Seek(int64_t offset, Origin origin, uint64_t* position)
{
    int64_t base = origin == Origin::Begin ? 0 : origin == Origin::Current ? static_cast<int64_t>(m_position) : static_cast<int64_t>(m_bytes.size());
    if ((offset < 0 && base < -offset) || (offset > 0 && base > INT64_MAX - offset))
        return false;
    // A position past the end is allowed: reading there gives nothing, and writing fills the gap.
    m_position = static_cast<uint64_t>(base + offset);
    if (position)
        *position = m_position;
    return true;
}

// Added bytes are zero. The position stays, even if the data now ends before it.
bool PropertyStream::SetSize(uint64_t size)
{
    if (!m_writable || size > MaxContactPictureBytes)
        return false;
    m_bytes.resize(size);
    return true;
}

bool PropertyStream::Write(const void* buffer, size_t count)
{
    // The position is compared first, so the subtraction cannot wrap below zero.
    if (!m_writable || m_position > MaxContactPictureBytes || count > MaxContactPictureBytes - m_position)
        return false;
    // With 4 bytes and position 6, writing 2 bytes makes 8, and bytes 4 and 5 are zero.
    if (m_position + count > m_bytes.size())
        m_bytes.resize(m_position + count);
    std::memcpy(m_bytes.data() + m_position, buffer, count);
    m_position += count;
    return true;
}

// Copies the bytes into the item's pending set; they reach the database at the item's next Save.
// It fails once the item is gone. An empty stream makes that Save remove the picture.
bool PropertyStream::Commit()
{
    auto pending = m_pending.lock();
    if (!m_writable || !pending)
        return false;
    pending->picture = m_bytes;
    return true;
}

}
