#pragma once

#include "theme/IDefaultSettingProvider.h"

#include <span>
#include <string_view>

namespace nimbrel {

// The application's built-in settings: the program runs with a complete look
// and complete English texts even without a theme archive, a language file or
// a "settings.ini", which override any of these lines by key.
class DefaultSettingProvider : public IDefaultSettingProvider {
public:
    // Re-reads "usersetting.ini", then feeds the application's lines and the
    // English texts to the store, in table order.
    void AddDefaults(SettingsStore& store) override;
};

// Feeds the English texts, in table order, to the store (the process-wide
// one when none is named).
void AddBuiltInEnglishTexts(SettingsStore& store);
void AddBuiltInEnglishTexts();

// The lines as they are fed, "key=value" each.
std::span<const std::u16string_view> ApplicationDefaultLines();
std::span<const std::u16string_view> BuiltInEnglishTextLines();

}
