#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

// The phone's own folders ("\windows\", "\my documents\my ringtones\") live
// under one root on Linux: NIMBREL_DEVICE_ROOT when set, otherwise the
// program folder. Stored names keep the phone's form ("\windows\a.wav").
inline constexpr const char* DeviceRootVariable = "NIMBREL_DEVICE_ROOT";

// The Linux path of a phone path (with the case-insensitive fallback of MapPath).
std::string MapDevicePath(std::u16string_view devicePath);

// The names of a phone folder's entries, files and folders alike, in the
// order the file system gives them. Entries that cannot be read and names
// that are not valid UTF-8 are passed over; a missing or unreadable folder
// has none.
std::vector<std::u16string> ListDeviceFolder(std::u16string_view deviceFolder);

}
