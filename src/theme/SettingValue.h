#pragma once

namespace nimbrel {

// Base of every parsed setting value (boxes, fonts, backgrounds, picture
// references). The settings store parses a value once, keeps it with its
// entry and destroys it through this base.
class SettingValue {
public:
    virtual ~SettingValue() = default;
};

}
