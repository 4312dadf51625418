/*
 * Puts phone paths under one Linux root: the root is found in system form, the phone path is
 * appended, and MapPath turns the whole into a Linux path. Folder listing goes through the same
 * mapping and hands the names back as UTF-16.
 */
#include "platform/files/DeviceFolders.h"

#include "platform/files/FileSystem.h"
#include "platform/files/TextEncoding.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace nimbrel {

namespace {

std::u16string DeviceRoot()
{
    const char* root = std::getenv(DeviceRootVariable);
    std::u16string folder = root && *root ? FromLinuxPath(root) : ProgramFolder();
    // The separator is added again with the phone path, so "\data\" becomes "\data" here. A root
    // of "/" becomes empty and still gives "\windows".
    while (!folder.empty() && folder.back() == u'\\')
        folder.pop_back();
    return folder;
}

}

std::string MapDevicePath(std::u16string_view devicePath)
{
    std::u16string path = DeviceRoot();
    if (devicePath.empty() || devicePath.front() != u'\\')
        path += u'\\';
    path += devicePath;
    return MapPath(path);
}

std::vector<std::u16string> ListDeviceFolder(std::u16string_view deviceFolder)
{
    std::vector<std::u16string> names;
    std::error_code error;
    std::filesystem::directory_iterator entries(MapDevicePath(deviceFolder), error);
    if (error)
        return names;
    for (auto end = std::filesystem::directory_iterator(); entries != end; entries.increment(error)) {
        if (error)
            break;
        const std::string name = entries->path().filename().string();
        if (name.empty() || !IsValidUtf8(name))
            continue;
        names.push_back(FromUtf8(name));
    }
    return names;
}

}
