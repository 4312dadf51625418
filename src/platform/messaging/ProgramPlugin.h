#pragma once

#include "platform/messaging/MessageResults.h"

#include <string_view>

namespace nimbrel {

// Runs a registration export ("DllRegisterServer") of a plug-in of the program
// folder, "<name>.so", loaded by its absolute path alone (never from a search
// path), and unloads it again. The export's result; CallFailed when the file
// or the export is missing, InvalidArgument for a name that is not a plain word.
HResult RegisterProgramPlugin(std::u16string_view name, const char* exportName = "DllRegisterServer");

}
