#pragma once

#include <string_view>

namespace nimbrel {

enum class PluginCall {
    Called,      // the export ran
    NotFound,    // no such file, or a name that is not absolute
    NotLoadable, // the file is no loadable module
    NoExport,    // the module lacks the export
};

// Loads a module by its absolute path (never searched for along a library
// path, where another file of the same name could be planted), runs its
// export that takes nothing and returns a number, and unloads it again.
// The path is the system's form ("\a\b.so") or a Linux path ("/a/b.so").
PluginCall CallPluginExport(std::u16string_view absolutePath, const char* exportName);

}
