#pragma once

#include <string>
#include <string_view>

namespace nimbrel {

class SettingsStore;

// Answers one query about the loaded settings, as the settings probe prints it:
//   int|bool|float|text|color C T N K      box C T N K L T R B
//   gint KEY   gtext KEY   dump FILE   user KEY
// "-" stands for an empty context or name. A malformed query gives "error: " and a reason.
std::string AnswerSettingsQuery(SettingsStore& store, std::string_view query);

}
