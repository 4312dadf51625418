// Loads the settings as the program does at start-up and answers queries
// read from standard input, one answer a line.

#include "SettingsProbe.h"
#include "ToolExit.h"

#include "app/DefaultSettingProvider.h"
#include "platform/files/FileSystem.h"
#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"

#include <cstring>
#include <iostream>
#include <string>

namespace {

constexpr const char* Usage =
    "usage: settings-probe [--landscape] < queries\n"
    "  loads the settings of NIMBREL_HOME for the screen NIMBREL_SCREEN, then answers\n"
    "  int|bool|float|text|color C T N K, box C T N K L T R B, gint KEY, gtext KEY,\n"
    "  dump FILE, user KEY ('-' is an empty context or name)\n";

}

int main(int argc, char** argv)
{
    using namespace nimbrel;
    bool landscape = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--landscape") == 0) {
            landscape = true;
        } else if (tool::AsksForHelp(argv[i])) {
            std::cout << Usage;
            return tool::ExitDone;
        } else {
            std::cerr << "settings-probe: unknown option \"" << argv[i] << "\"\n" << Usage;
            return tool::ExitUsage;
        }
    }
    // Settings read from a folder that is not there would all be the built-in defaults.
    if (!FolderExists(ProgramFolder())) {
        std::cerr << "settings-probe: the program folder " << MapPath(ProgramFolder()) << " does not exist\n";
        return tool::ExitFailed;
    }
    // The application's built-in lines load with the toolkit's, as in the program.
    DefaultSettingProvider defaults;
    SettingsStore& store = GetSettingsStore();
    store.Load(&defaults, DefaultThemeFile);
    if (landscape)
        store.SetLandscape(true);

    // Every query gets its line, so answers stay beside their queries; one that
    // could not be read is named on standard error too and fails the run.
    int code = tool::ExitDone;
    std::string line;
    for (int number = 1; std::getline(std::cin, line); ++number) {
        const SettingsAnswer answer = AnswerSettingsQuery(store, line);
        std::cout << answer.text << '\n' << std::flush;
        if (!answer.problem.empty()) {
            std::cerr << "settings-probe: line " << number << ": " << answer.problem << '\n';
            code = tool::ExitFailed;
        }
    }
    return code;
}
