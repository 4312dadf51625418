#include "app/DefaultSettingProvider.h"

#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"

namespace nimbrel {

void DefaultSettingProvider::AddDefaults(SettingsStore& store)
{
    GetUserSettings().Load();
    for (std::u16string_view line : ApplicationDefaultLines())
        store.ParseLine(line);
    // The texts go to the store being loaded, so a second store (a test, a
    // tool) gets them too rather than the process-wide one.
    AddBuiltInEnglishTexts(store);
}

void AddBuiltInEnglishTexts(SettingsStore& store)
{
    for (std::u16string_view line : BuiltInEnglishTextLines())
        store.ParseLine(line);
}

void AddBuiltInEnglishTexts()
{
    AddBuiltInEnglishTexts(GetSettingsStore());
}

}
