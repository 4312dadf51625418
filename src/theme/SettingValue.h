#pragma once

namespace nimbrel {

// The base of every parsed setting value; the settings store destroys them through it.
class SettingValue {
public:
    virtual ~SettingValue() = default;
};

}
