#pragma once

#include "platform/messaging/MessageProperties.h"

#include <span>
#include <vector>

namespace nimbrel {

// Rows of a store, folder-contents or recipient table, read forwards. A value
// a row lacks comes back as PropValue::Missing. A contents table reads from
// one snapshot of the folder, taken at its first row and let go at its end.
class MessageTable {
public:
    virtual ~MessageTable() = default;
    // The columns of the rows to come (at most MaxColumns; an empty list or a
    // tag of no storable type is refused). Until set, rows carry the entry id alone.
    virtual HResult SetColumns(std::span<const PropTag> columns) = 0;
    // Up to `count` next rows into `rows` (emptied first); success with no row at the end.
    virtual HResult QueryRows(int count, std::vector<PropRow>& rows) = 0;

    static constexpr size_t MaxColumns = 32;
};

}
