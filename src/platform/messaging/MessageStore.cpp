#include "platform/messaging/MessageStore.h"

#include "platform/messaging/MessageFolder.h"
#include "platform/messaging/MessageStoreInternals.h"

#include <optional>

namespace nimbrel {

using namespace messagestore;

HResult MessageStore::GetProps(std::span<const PropTag> tags, PropRow& values)
{
    values.clear();
    Connection& connection = *m_session->connection;
    bool missing = false;
    for (PropTag tag : tags) {
        std::optional<PropValue> value;
        if (tag == tags::EntryId) {
            value = PropValue::Binary(tag, connection.MakeEntryId(EntryKind::Store, m_row));
        } else if (tag == tags::DisplayName) {
            Statement name(connection, "SELECT display_name FROM stores WHERE id = ?1");
            if (name.Bind(1, m_row).Step() && !name.IsNull(0))
                value = PropValue::Text(tag, name.Text(0));
        } else if (PropType(tag) == proptype::Binary) {
            Statement folder(connection, "SELECT folder_id FROM store_folders WHERE store_id = ?1 AND tag = ?2");
            if (folder.Bind(1, m_row).Bind(2, static_cast<int64_t>(tag)).Step())
                value = PropValue::Binary(tag, connection.MakeEntryId(EntryKind::Folder, folder.Integer(0)));
        }
        missing |= !value;
        values.push_back(value ? std::move(*value) : PropValue::Missing(tag));
    }
    return missing ? results::ErrorsReturned : results::Ok;
}

HResult MessageStore::OpenEntry(std::span<const uint8_t> entryId, std::unique_ptr<MessageFolder>& folder)
{
    folder.reset();
    Connection& connection = *m_session->connection;
    auto row = connection.RowOf(entryId, EntryKind::Folder);
    if (!row)
        return results::InvalidEntryId;
    Statement lookup(connection, "SELECT store_id FROM folders WHERE id = ?1");
    if (!lookup.Bind(1, *row).Step() || lookup.Integer(0) != m_row)
        return results::NotFound;
    folder = std::make_unique<MessageFolder>(m_session, *row);
    return results::Ok;
}

}
