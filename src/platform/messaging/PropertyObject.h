#pragma once

#include "platform/messaging/MessageProperties.h"

#include <span>

namespace nimbrel {

// Anything of the messaging store whose properties can be read: stores, folders, messages.
class PropertyObject {
public:
    virtual ~PropertyObject() = default;
    // One value per asked tag, in order. A value that is missing, or stored with
    // another type than the tag says, comes back as PropValue::Missing, and the
    // result is then results::ErrorsReturned (not a failure).
    virtual HResult GetProps(std::span<const PropTag> tags, PropRow& values) = 0;
};

}
