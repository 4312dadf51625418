#pragma once

#include "platform/window/Messages.h"
#include "platform/registry/RegistryStore.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

// The program's registry: "registry.db" in the program folder, opened on first use
// and shared by every thread. Null when it cannot be opened.
std::shared_ptr<RegistryStore> ProgramRegistry();

// Closes the program's registry, so the next use opens the file of the current
// program folder again. Tests only, with no read running on another thread.
void ResetRegistryForTests();

// An open key of the program's registry. Operations on a key that was deleted meanwhile fail.
class RegistryKey {
public:
    // The key when it exists.
    static std::optional<RegistryKey> Open(RegistryRoot root, std::u16string_view path);
    // The key, created with every missing key above it when needed.
    static std::optional<RegistryKey> Create(RegistryRoot root, std::u16string_view path);

    RegistryRoot Root() const { return m_root; }
    const std::u16string& Path() const { return m_path; }

    std::optional<RegistryValue> GetValue(std::u16string_view name) const;
    // Nothing when the value is missing or of the other kind.
    std::optional<uint32_t> GetNumber(std::u16string_view name) const;
    std::optional<std::u16string> GetString(std::u16string_view name) const;

    bool SetNumber(std::u16string_view name, uint32_t number);
    bool SetString(std::u16string_view name, std::u16string_view text);
    bool DeleteValue(std::u16string_view name);

    std::optional<RegistryKey> OpenSubkey(std::u16string_view name) const;
    std::optional<RegistryKey> CreateSubkey(std::u16string_view name) const;
    // Removes a subkey with everything below it.
    bool DeleteSubkey(std::u16string_view name);

    std::vector<std::u16string> SubkeyNames() const;
    std::vector<std::u16string> ValueNames() const;

private:
    RegistryKey(std::shared_ptr<RegistryStore> store, RegistryRoot root, std::u16string path);
    std::u16string ChildPath(std::u16string_view name) const;

    std::shared_ptr<RegistryStore> m_store;
    RegistryRoot m_root { RegistryRoot::LocalMachine };
    std::u16string m_path;
};

// The shell's one-call reads: nothing when the key or value is missing or of
// the other kind. They answer from memory (no database access), and see what
// another program wrote within the registry's poll interval (100 ms).
std::optional<uint32_t> RegistryGetDWORD(RegistryRoot root, std::u16string_view path, std::u16string_view name);
std::optional<std::u16string> RegistryGetString(RegistryRoot root, std::u16string_view path, std::u16string_view name);

// One-call writes that create the key when needed.
bool RegistrySetDWORD(RegistryRoot root, std::u16string_view path, std::u16string_view name, uint32_t number);
bool RegistrySetString(RegistryRoot root, std::u16string_view path, std::u16string_view name, std::u16string_view text);
bool RegistryDeleteKey(RegistryRoot root, std::u16string_view path);

// Posts the message to the window whenever the value changes through any program
// (appears, changes, disappears): the new number in wParam (0 for a text or a removed
// value), the user data in lParam. The watch lasts until closed or the registry is.
// Returns the watch's id, 0 for a bad window, path or name.
uint64_t RegistryNotifyWindow(RegistryRoot root, std::u16string_view path, std::u16string_view name,
    WindowHandle window, MessageId message, LParam userData);
bool RegistryCloseNotification(uint64_t notification);

// The root named as the registry tools name it: "HKEY_LOCAL_MACHINE" or "HKLM",
// "HKEY_CURRENT_USER" or "HKCU", without regard to case.
std::optional<RegistryRoot> ParseRegistryRoot(std::string_view name);
const char* RegistryRootName(RegistryRoot root);

}
