/*
 * Keeps registry values in a hash map whose keys are stored already folded, so that a read can
 * look one up by the caller's own spelling without building a string. Writers fold the path and
 * name into a stored key, while readers fold them character by character during hashing and
 * comparing. Both routes share one path walk and one hasher, and must go on producing the same
 * characters in the same order, or lookups would miss values that are there. Readers share the
 * mutex and writers take it alone.
 */
#include "platform/registry/RegistryCache.h"

#include <mutex>

namespace nimbrel {

namespace {

constexpr char16_t Separator = u'\\';

// The database folds only ASCII letters.
constexpr char16_t Fold(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

// Calls visit(c) for every character of the folded, normalised path: pieces
// joined by one separator, none at either end. False when the path or a piece
// is too long (no such key can exist), or when visit returns false.
template<typename Visit>
bool VisitFoldedPath(std::u16string_view path, Visit&& visit)
{
    if (path.size() > MaxRegistryPathLength)
        return false;
    // A separator is held back until a character follows it. With "\Software\\Test\" the leading
    // one is dropped because nothing came before it, the double one is emitted once before "t",
    // and the last stays pending for good, giving "software\test".
    bool any = false;
    bool pendingSeparator = false;
    size_t pieceLength = 0;
    for (char16_t c : path) {
        if (c == Separator) {
            pendingSeparator = any;
            pieceLength = 0;
            continue;
        }
        if (++pieceLength > MaxRegistryNameLength)
            return false;
        if (pendingSeparator) {
            if (!visit(Separator))
                return false;
            pendingSeparator = false;
        }
        if (!visit(Fold(c)))
            return false;
        any = true;
    }
    return true;
}

// Multiplicative hashing of the 16-bit units four at a time, so a key of
// forty units costs ten multiplications rather than forty.
class Hasher {
public:
    // Four units fill the 64-bit word exactly, so it is mixed and emptied before a fifth could
    // push the first one out.
    void Add(char16_t c)
    {
        m_word = (m_word << 16) | c;
        if (++m_count == 4)
            Mix();
    }
    // Mixes in the one to three units left over, which changes the state, so it is called once,
    // after the last Add.
    size_t Result()
    {
        if (m_count)
            Mix();
        return static_cast<size_t>(m_state ^ (m_state >> 29));
    }

private:
    void Mix()
    {
        // The count goes in as well, so that a leftover group of one zero unit differs from a
        // group of two.
        m_state = (m_state ^ m_word ^ m_count) * 0x9E3779B97F4A7C15ull;
        m_state ^= m_state >> 32;
        m_word = 0;
        m_count = 0;
    }

    uint64_t m_state { 14695981039346656037ull };
    uint64_t m_word { 0 };
    uint64_t m_count { 0 };
};

}

RegistryCache::Key RegistryCache::MakeKey(RegistryRoot root, std::u16string_view path, std::u16string_view name)
{
    Key key { root, {}, {} };
    key.path.reserve(path.size());
    VisitFoldedPath(path, [&](char16_t c) { key.path.push_back(c); return true; });
    key.name.reserve(name.size());
    for (char16_t c : name)
        key.name.push_back(Fold(c));
    return key;
}

size_t RegistryCache::Hash::operator()(const Key& key) const
{
    Hasher hasher;
    hasher.Add(static_cast<char16_t>(key.root));
    for (char16_t c : key.path)
        hasher.Add(c);
    // The zero marks where the path ends, so path "a" with name "bc" feeds other units than path
    // "ab" with name "c".
    hasher.Add(0);
    for (char16_t c : key.name)
        hasher.Add(c);
    return hasher.Result();
}

// Must give the same result as the overload for stored keys. The walk's result can be ignored: a
// path that is too long hashes to some bucket, and Equal then rejects it.
size_t RegistryCache::Hash::operator()(const Lookup& key) const
{
    Hasher hasher;
    hasher.Add(static_cast<char16_t>(key.root));
    VisitFoldedPath(key.path, [&](char16_t c) { hasher.Add(c); return true; });
    hasher.Add(0);
    for (char16_t c : key.name)
        hasher.Add(Fold(c));
    return hasher.Result();
}

bool RegistryCache::Equal::operator()(const Key& a, const Key& b) const
{
    return a.root == b.root && a.path == b.path && a.name == b.name;
}

bool RegistryCache::Equal::operator()(const Lookup& a, const Key& b) const
{
    // Name lengths can be compared first because folding keeps one unit for one. Path lengths
    // cannot, since the caller's path may hold extra separators.
    if (a.root != b.root || a.name.size() != b.name.size())
        return false;
    for (size_t i = 0; i < a.name.size(); ++i)
        if (Fold(a.name[i]) != b.name[i])
            return false;
    size_t at = 0;
    const bool same = VisitFoldedPath(a.path, [&](char16_t c) { return at < b.path.size() && b.path[at++] == c; });
    // The whole stored path must be used up: looking for "software" against "software\a" matches 8
    // units of 10 and is no match.
    return same && at == b.path.size();
}

void RegistryCache::Replace(const std::vector<Entry>& entries)
{
    // The new map is built before the lock is taken, so readers wait only for the swap. Being
    // declared before the lock, it also frees the old contents after the lock is released.
    Map values;
    values.reserve(entries.size());
    for (const Entry& entry : entries)
        values.insert_or_assign(MakeKey(entry.root, entry.path, entry.name), entry.value);
    std::unique_lock lock(m_mutex);
    m_values.swap(values);
}

void RegistryCache::Set(RegistryRoot root, std::u16string_view path, std::u16string_view name, const RegistryValue& value)
{
    Key key = MakeKey(root, path, name);
    std::unique_lock lock(m_mutex);
    m_values.insert_or_assign(std::move(key), value);
}

void RegistryCache::Erase(RegistryRoot root, std::u16string_view path, std::u16string_view name)
{
    std::unique_lock lock(m_mutex);
    if (auto found = m_values.find(Lookup { root, path, name }); found != m_values.end())
        m_values.erase(found);
}

size_t RegistryCache::Size() const
{
    std::shared_lock lock(m_mutex);
    return m_values.size();
}

std::optional<uint32_t> RegistryCache::Number(RegistryRoot root, std::u16string_view path, std::u16string_view name) const
{
    std::shared_lock lock(m_mutex);
    auto found = m_values.find(Lookup { root, path, name });
    if (found == m_values.end() || found->second.type != RegistryType::Number)
        return std::nullopt;
    return found->second.number;
}

// The text is copied while the shared lock is held, since a writer may replace or erase the entry
// right after.
std::optional<std::u16string> RegistryCache::String(RegistryRoot root, std::u16string_view path, std::u16string_view name) const
{
    std::shared_lock lock(m_mutex);
    auto found = m_values.find(Lookup { root, path, name });
    if (found == m_values.end() || found->second.type != RegistryType::String)
        return std::nullopt;
    return found->second.text;
}

std::optional<RegistryValue> RegistryCache::Value(RegistryRoot root, std::u16string_view path, std::u16string_view name) const
{
    std::shared_lock lock(m_mutex);
    auto found = m_values.find(Lookup { root, path, name });
    if (found == m_values.end())
        return std::nullopt;
    return found->second;
}

}
