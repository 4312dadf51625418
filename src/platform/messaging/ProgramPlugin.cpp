/*
 * Loads a named library from the program's folder, calls one of its exports and unloads it,
 * passing the export's result back.
 */
#include "platform/messaging/ProgramPlugin.h"

#include "platform/files/FileSystem.h"

#include <dlfcn.h>
#include <string>

namespace nimbrel {

HResult RegisterProgramPlugin(std::u16string_view name, const char* exportName)
{
    if (name.empty() || name.size() > 64 || !exportName)
        return results::InvalidArgument;
    // Dots and separators are refused, so the name cannot lead out of the folder or carry an
    // extension of its own.
    for (char16_t c : name) {
        bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-';
        if (!plain)
            return results::InvalidArgument;
    }
    std::string path = MapPath(ProgramFolder() + u"\\" + std::u16string(name) + u".so");
    // A name without a "/" would send the loader through its search path.
    if (path.empty() || path[0] != '/' || !FileExists(FromLinuxPath(path)))
        return results::CallFailed;
    // RTLD_NOW resolves undefined symbols here, so a missing one fails the load instead of the
    // call.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return results::CallFailed;
    using Export = HResult (*)();
    auto function = reinterpret_cast<Export>(dlsym(library, exportName));
    HResult result = function ? function() : results::CallFailed;
    dlclose(library);
    return result;
}

}
