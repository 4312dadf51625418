#pragma once

namespace nimbrel {

class SettingsStore;

// Supplies the application's built-in lines. The store calls it at every
// theme load, right after the toolkit's own lines, so the application's
// lines override them and the theme overrides both.
class IDefaultSettingProvider {
public:
    virtual ~IDefaultSettingProvider() = default;
    virtual void AddDefaults(SettingsStore& store) = 0;
};

}
