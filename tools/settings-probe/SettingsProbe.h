#pragma once

#include <string>
#include <string_view>

namespace nimbrel {

class SettingsStore;

// Answers one query about the loaded settings, as the settings probe prints it:
//   int|bool|float|text|color C T N K      box C T N K L T R B
//   gint KEY   gtext KEY   dump FILE   user KEY
// "-" stands for an empty context or name.
struct SettingsAnswer {
    // The line to print: the value, or for a malformed query "error: " and the problem.
    std::string text;
    // Why the query could not be read; empty when it was.
    std::string problem;
};
SettingsAnswer AnswerSettingsQuery(SettingsStore& store, std::string_view query);

}
