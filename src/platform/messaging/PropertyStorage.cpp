/*
 * Moves property values between memory and SQLite columns. The type half of a tag decides
 * everything: which member of a value holds the data, which column type is accepted on reading,
 * and how the value is bound on writing. The switches therefore have to agree on the same four
 * types, and a type added to one belongs in the others too.
 */
#include "platform/messaging/MessageStoreInternals.h"

#include <sqlite3.h>

namespace nimbrel {

PropValue PropValue::Number(PropTag tag, uint32_t value)
{
    PropValue result;
    result.tag = tag;
    result.number = value;
    return result;
}

PropValue PropValue::Text(PropTag tag, std::u16string value)
{
    PropValue result;
    result.tag = tag;
    result.text = std::move(value);
    return result;
}

PropValue PropValue::Binary(PropTag tag, std::vector<uint8_t> value)
{
    PropValue result;
    result.tag = tag;
    result.bytes = std::move(value);
    return result;
}

PropValue PropValue::Time(PropTag tag, FileTime value)
{
    PropValue result;
    result.tag = tag;
    result.time = value;
    return result;
}

// Keeps the id but changes the type to Error, so the result's tag is not the one asked for and has
// to be matched by id. The reason travels in number.
PropValue PropValue::Missing(PropTag tag, HResult reason)
{
    PropValue result;
    result.tag = MakePropTag(proptype::Error, PropId(tag));
    result.number = static_cast<uint32_t>(reason);
    return result;
}

bool IsStorablePropType(uint16_t type)
{
    return type == proptype::Long || type == proptype::Unicode || type == proptype::SysTime || type == proptype::Binary;
}

namespace messagestore {

PropValue ReadPropColumn(sqlite3_stmt* statement, int column, PropTag tag)
{
    // Asked before any value is read, since SQLite leaves the column type undefined once a read
    // has converted the value.
    int stored = sqlite3_column_type(statement, column);
    switch (PropType(tag)) {
    case proptype::Long: {
        int64_t value = sqlite3_column_int64(statement, column);
        // Stored values of -1 or 4294967296 come back as Missing instead of wrapping into 32 bits.
        if (stored == SQLITE_INTEGER && value >= 0 && value <= UINT32_MAX)
            return PropValue::Number(tag, static_cast<uint32_t>(value));
        break;
    }
    case proptype::SysTime:
        if (stored == SQLITE_INTEGER)
            return PropValue::Time(tag, FileTime { sqlite3_column_int64(statement, column) });
        break;
    case proptype::Unicode:
        if (stored == SQLITE_TEXT)
            return PropValue::Text(tag, ColumnText(statement, column));
        break;
    case proptype::Binary:
        if (stored == SQLITE_BLOB) {
            // SQLite gives a null pointer for an empty blob; that is an empty value, not a missing
            // one.
            auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(statement, column));
            int size = sqlite3_column_bytes(statement, column);
            return PropValue::Binary(tag, bytes ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>());
        }
        break;
    default:
        break;
    }
    return PropValue::Missing(tag);
}

HResult CheckPropValue(const PropValue& value)
{
    switch (PropType(value.tag)) {
    case proptype::Long:
    case proptype::SysTime:
        return results::Ok;
    case proptype::Unicode:
        // Sizes at the limit still pass: 1048576 UTF-16 units of text here, 65536 bytes below.
        return value.text.size() <= MaxTextUnits ? results::Ok : results::InvalidArgument;
    case proptype::Binary:
        return value.bytes.size() <= MaxBinaryBytes ? results::Ok : results::InvalidArgument;
    default:
        return results::InvalidArgument;
    }
}

void BindPropValue(Statement& statement, int index, const PropValue& value)
{
    switch (PropType(value.tag)) {
    case proptype::Long:
        // Widened from unsigned, 4294967295 stays positive and passes the range check in
        // ReadPropColumn.
        statement.Bind(index, static_cast<int64_t>(value.number));
        break;
    case proptype::SysTime:
        statement.Bind(index, value.time.ticks);
        break;
    case proptype::Unicode:
        statement.Bind(index, std::u16string_view(value.text));
        break;
    case proptype::Binary:
        statement.BindBlob(index, value.bytes);
        break;
    default:
        // A Missing value lands here and is bound as NULL, which ReadPropColumn turns back into
        // Missing.
        statement.BindNull(index);
        break;
    }
}

}

}
