#pragma once

#include "app/DefaultSettingProvider.h"
#include "platform/files/Screen.h"
#include "platform/window/Display.h"
#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"

#include <cstdlib>
#include <string>

namespace nimbrel::bench {

// A fresh program folder under /tmp, named after the benchmark, which
// NIMBREL_HOME names from now on.
inline std::string MakeProgramFolder(const std::string& benchmark)
{
    std::string pattern = "/tmp/nimbrel-bench-" + benchmark + "-XXXXXX";
    if (!mkdtemp(pattern.data()))
        std::abort();
    setenv("NIMBREL_HOME", pattern.c_str(), 1);
    return pattern;
}

// The headless display on a 480x640 screen with the program's built-in settings.
inline void StartHeadlessScreen(DefaultSettingProvider& provider)
{
    DisplayOptions options;
    options.backend = BackendKind::Headless;
    options.scriptPath = "";
    StartDisplay(options);
    SetScreenSize({ 480, 640 });
    GetSettingsStore().Load(&provider, DefaultThemeFile);
}

}
