#pragma once

#include "app/ContactWindow.h"
#include "app/WinMain.h"
#include "contacts/ContactFields.h"
#include "contacts/PoomApplication.h"
#include "platform/contacts/ContactStore.h"
#include "platform/files/Screen.h"
#include "platform/registry/Registry.h"
#include "platform/text/TextEngine.h"
#include "platform/window/Display.h"
#include "support/BuildPaths.h"
#include "support/TempFolder.h"
#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"
#include "theme/ValueGrammar.h"
#include "toolkit/SoftInputPanel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace nimbrel::test {

// Makes the demo's program folder in `path` as the demo makes its own, with
// `contacts` made-up contacts among the demo's. False when the script failed.
inline bool MakeDemoFolder(const std::string& path, int contacts)
{
    const std::string command = "bash '" + SourceDir() + "/scripts/make-demo-home.sh' '" + BinaryDir() + "' '" + path + "' "
        + std::to_string(contacts);
    return std::system(command.c_str()) == 0;
}

// Forgets the contacts store a run of the program opened (it is opened once
// a process), the settings, the registry and the input panel's state.
inline void ForgetProgramState()
{
    ResetPoomApplicationForTests();
    ResetContactStoreForTests();
    ResetFavoritePropertyIdForTests();
    GetSettingsStore().Clear();
    GetUserSettings().ResetForTests();
    ResetRegistryForTests();
    ResetSipForTests();
}

// Forgets what runs of the program left behind in this process: the text
// observer, the display, the program's state and the screen's size.
inline void ForgetDemoRun()
{
    SetTextInkObserverForTests({});
    StopDisplay();
    ForgetProgramState();
    ResetScreenForTests();
    ResetVgaScreenForTests();
}

// Each run of text drawn while a script plays, with the name of the
// screenshot it leads to ("NAME (end)" after the last one).
using DemoTextObserver = std::function<void(const TextInkSample& sample, const std::string& screen)>;

// Plays a script in the program, in this process, in the program folder
// `folder` (the current one), as the program starts: nothing of a run before
// is kept. Every "shot FILE" of the script is written into the folder, and
// every text drawn is handed to the observer with the shot it leads to.
// Fails the test when the program does not end well or a shot is missing.
inline void PlayDemoScript(const TempFolder& folder, const std::string& name, const std::string& script,
    const DemoTextObserver& observe)
{
    std::vector<std::string> shots;
    std::ostringstream played;
    std::istringstream in(script);
    const std::regex shot("^shot (\\S+)$");
    for (std::string line; std::getline(in, line);) {
        std::smatch match;
        if (std::regex_match(line, match, shot)) {
            shots.push_back(folder.Path() + "/" + match[1].str());
            line = "shot " + shots.back();
        }
        played << line << '\n';
    }
    ASSERT_FALSE(shots.empty()) << name;
    folder.Write(name + ".script", played.str());

    size_t next = 0;
    std::string screen = shots.empty() ? name : std::filesystem::path(shots[0]).filename().string();
    SetTextInkObserverForTests([&](const TextInkSample& sample) {
        // A shot is written between two texts: the next text is on the next screen.
        if (next < shots.size() && std::filesystem::exists(shots[next])) {
            while (next < shots.size() && std::filesystem::exists(shots[next]))
                ++next;
            screen = next < shots.size() ? std::filesystem::path(shots[next]).filename().string() : name + " (end)";
        }
        observe(sample, screen);
    });
    // This run opens the folder's own contacts store and reads its settings afresh.
    ForgetProgramState();
    DisplayOptions options;
    options.backend = BackendKind::Headless;
    options.scriptPath = folder.Path() + "/" + name + ".script";
    ASSERT_TRUE(StartDisplay(options));
    const int code = RunProgram(new ContactWindow(u"contact"), u"");
    SetTextInkObserverForTests({});
    ResetSipForTests();
    EXPECT_EQ(code, 0) << name;
    for (const std::string& path : shots)
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
}

}
