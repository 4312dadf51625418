#include "app/DefaultSettingProvider.h"

#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"

namespace nimbrel {

void DefaultSettingProvider::AddDefaults(SettingsStore& store)
{
    GetUserSettings().Load();
    // The lines are read once for the process; every load stores them as read.
    static const SettingsStore::PreparedLines application(ApplicationDefaultLines());
    store.AddLines(application);
    // The texts go to the store being loaded, so a second store (a test, a
    // tool) gets them too rather than the process-wide one.
    AddBuiltInEnglishTexts(store);
}

void AddBuiltInEnglishTexts(SettingsStore& store)
{
    static const SettingsStore::PreparedLines texts(BuiltInEnglishTextLines());
    store.AddLines(texts);
}

void AddBuiltInEnglishTexts()
{
    AddBuiltInEnglishTexts(GetSettingsStore());
}

}
