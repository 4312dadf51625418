#pragma once

#include "platform/registry/RegistryValue.h"

#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace nimbrel {

// The in-memory copy of every registry value, which the shell's one-call
// reads answer from: a read costs one hash lookup under a shared lock. Keys
// are matched as the database matches them: the path with its separators
// collapsed, path and name without regard to ASCII case. The store that owns
// the copy keeps it current. Thread-safe.
class RegistryCache {
public:
    // Replaces the whole copy; `path` of each entry is the stored (normalised) path.
    struct Entry {
        RegistryRoot root { RegistryRoot::LocalMachine };
        std::u16string path;
        std::u16string name;
        RegistryValue value;
    };
    void Replace(const std::vector<Entry>& entries);
    void Set(RegistryRoot root, std::u16string_view path, std::u16string_view name, const RegistryValue& value);
    void Erase(RegistryRoot root, std::u16string_view path, std::u16string_view name);
    size_t Size() const;

    // Reads with the path and name spelled as any caller spells them;
    // nothing when the value is missing or of the other kind.
    std::optional<uint32_t> Number(RegistryRoot root, std::u16string_view path, std::u16string_view name) const;
    std::optional<std::u16string> String(RegistryRoot root, std::u16string_view path, std::u16string_view name) const;
    std::optional<RegistryValue> Value(RegistryRoot root, std::u16string_view path, std::u16string_view name) const;

private:
    // Stored keys are folded: normalised path, ASCII lower case.
    struct Key {
        RegistryRoot root;
        std::u16string path;
        std::u16string name;
    };
    // A key as a caller gives it, folded while it is hashed and compared.
    struct Lookup {
        RegistryRoot root;
        std::u16string_view path;
        std::u16string_view name;
    };
    struct Hash {
        using is_transparent = void;
        size_t operator()(const Key& key) const;
        size_t operator()(const Lookup& key) const;
    };
    struct Equal {
        using is_transparent = void;
        bool operator()(const Key& a, const Key& b) const;
        bool operator()(const Lookup& a, const Key& b) const;
        bool operator()(const Key& a, const Lookup& b) const { return (*this)(b, a); }
    };
    using Map = std::unordered_map<Key, RegistryValue, Hash, Equal>;

    static Key MakeKey(RegistryRoot root, std::u16string_view path, std::u16string_view name);

    mutable std::shared_mutex m_mutex;
    Map m_values;
};

}
