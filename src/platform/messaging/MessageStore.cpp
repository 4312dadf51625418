#include "platform/messaging/MessageStore.h"

#include "platform/messaging/MessageFolder.h"
#include "platform/messaging/MessageStoreInternals.h"

#include <optional>

namespace nimbrel {

using namespace messagestore;

namespace messagestore {

HResult CollectProps(std::span<const PropTag> tags, PropRow& values, const std::function<std::optional<PropValue>(PropTag)>& find)
{
    values.clear();
    bool missing = false;
    for (PropTag tag : tags) {
        std::optional<PropValue> value = find(tag);
        missing |= !value;
        values.push_back(value ? std::move(*value) : PropValue::Missing(tag));
    }
    return missing ? results::ErrorsReturned : results::Ok;
}

}

HResult MessageStore::GetProps(std::span<const PropTag> tags, PropRow& values)
{
    Connection& connection = *m_session->connection;
    return CollectProps(tags, values, [&](PropTag tag) -> std::optional<PropValue> {
        if (tag == tags::EntryId)
            return PropValue::Binary(tag, connection.MakeEntryId(EntryKind::Store, m_row));
        if (tag == tags::DisplayName) {
            Statement name(connection, "SELECT display_name FROM stores WHERE id = ?1");
            if (name.Bind(1, m_row).Step() && !name.IsNull(0))
                return PropValue::Text(tag, name.Text(0));
        } else if (PropType(tag) == proptype::Binary) {
            Statement folder(connection, "SELECT folder_id FROM store_folders WHERE store_id = ?1 AND tag = ?2");
            if (folder.Bind(1, m_row).Bind(2, static_cast<int64_t>(tag)).Step())
                return PropValue::Binary(tag, connection.MakeEntryId(EntryKind::Folder, folder.Integer(0)));
        }
        return std::nullopt;
    });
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
