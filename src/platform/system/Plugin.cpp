/*
 * Loads a module from an absolute path, calls one export and unloads it, reporting the first step
 * that failed.
 */
#include "platform/system/Plugin.h"

#include "platform/files/FileSystem.h"

#include <dlfcn.h>
#include <sys/stat.h>

namespace nimbrel {

PluginCall CallPluginExport(std::u16string_view absolutePath, const char* exportName)
{
    if (absolutePath.empty() || (absolutePath.front() != u'\\' && absolutePath.front() != u'/'))
        return PluginCall::NotFound;
    const std::string path = MapPath(absolutePath);
    struct stat info {};
    if (path.empty() || path.front() != '/' || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return PluginCall::NotFound;
    // RTLD_NOW resolves functions at load, so a missing one gives NotLoadable here instead of
    // failing during the call.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return PluginCall::NotLoadable;
    using Export = int (*)();
    auto function = reinterpret_cast<Export>(dlsym(module, exportName));
    PluginCall result = PluginCall::NoExport;
    if (function) {
        // The returned number is dropped; Called says only that the export ran.
        function();
        result = PluginCall::Called;
    }
    dlclose(module);
    return result;
}

}
