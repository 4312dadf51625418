// Loads the settings as the program does at start-up and answers queries
// read from standard input, one answer a line.

#include "SettingsProbe.h"

#include "app/DefaultSettingProvider.h"
#include "theme/SettingsStore.h"
#include "theme/UserSettings.h"

#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    bool landscape = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--landscape") == 0) {
            landscape = true;
        } else {
            std::cerr << "usage: settings-probe [--landscape] < queries\n"
                         "  loads the settings of NIMBREL_HOME for the screen NIMBREL_SCREEN, then answers\n"
                         "  int|bool|float|text|color C T N K, box C T N K L T R B, gint KEY, gtext KEY,\n"
                         "  dump FILE, user KEY ('-' is an empty context or name)\n";
            return 2;
        }
    }
    // The application's built-in lines load with the toolkit's, as in the program.
    nimbrel::DefaultSettingProvider defaults;
    nimbrel::SettingsStore& store = nimbrel::GetSettingsStore();
    store.Load(&defaults, nimbrel::DefaultThemeFile);
    if (landscape)
        store.SetLandscape(true);

    std::string line;
    while (std::getline(std::cin, line))
        std::cout << nimbrel::AnswerSettingsQuery(store, line) << '\n' << std::flush;
    return 0;
}
