/*
 * Resolves dotted keys to stored settings and turns their text into numbers, colours, strings or
 * parsed objects. The typed getters go through Resolve, which probes the key table from the most
 * specific candidate down, while Pick chooses the value for the current orientation. Parsed
 * objects are made on first use under m_parseMutex and published through atomic slots, so later
 * lookups of the same kind skip the mutex. The lookups take no store lock themselves: the pointers
 * they return last only as long as the caller keeps loads and clears away.
 */
#include "theme/SettingsStore.h"

#include "core/DiagnosticLog.h"
#include "theme/IDefaultSettingProvider.h"
#include "theme/ThemeOption.h"

#include <algorithm>
#include <cstring>

namespace nimbrel {

namespace {

constexpr std::u16string_view GlobalType = u"global";

}

SettingsStore::SettingsStore() = default;

SettingsStore::~SettingsStore()
{
    // GetParsedValue releases each default object into its slot, so the store owns it. Slots of
    // kinds never asked for hold null, which delete accepts.
    for (auto& value : m_defaults)
        delete value.load(std::memory_order_relaxed);
}

SettingsStore::WriteLock::WriteLock(SettingsStore& store)
    : m_store(store)
{
    // A thread can find its own id here only while it holds the lock, because the id is cleared
    // before the unlock. Such a nested lock returns with m_owns false; locking the non-recursive
    // mutex again would be undefined behaviour.
    if (store.m_writer.load(std::memory_order_acquire) == std::this_thread::get_id())
        return;
    store.m_mutex.lock();
    store.m_writer.store(std::this_thread::get_id(), std::memory_order_release);
    m_owns = true;
}

SettingsStore::WriteLock::~WriteLock()
{
    if (!m_owns)
        return;
    // The id goes before the unlock. In the other order the next writer could already have stored
    // its id, and this line would wipe it, so that writer's nested WriteLock would try to lock
    // again.
    m_store.m_writer.store(std::thread::id {}, std::memory_order_release);
    m_store.m_mutex.unlock();
}

const StoredSetting* SettingsStore::Pick(const Table::Entry* entry) const
{
    // A lookup that finds its key reads one line of memory for the entry and its common value.
    static_assert(sizeof(Table::Entry) == 64);
    if (!entry)
        return nullptr;
    const OrientedValues& values = entry->value;
    // Number 0 means no value for this orientation and falls through to the common one. An entry
    // with portrait 3 and landscape 0 gives setting 3 in portrait and the common value in
    // landscape; without a common value the result is null, and Resolve goes on to a less specific
    // key.
    if (uint32_t oriented = m_landscape.load(std::memory_order_relaxed) ? values.landscape : values.portrait)
        return &OrientedSetting(oriented);
    return values.hasCommon ? &values.common : nullptr;
}

const StoredSetting* SettingsStore::FindValue(std::u16string_view fullKey) const
{
    return Pick(m_table.Find(fullKey));
}

namespace {

// Whether a stored key is the given pieces joined (plain memory comparisons).
template<typename... Pieces>
bool IsJoined(std::u16string_view stored, Pieces... pieces)
{
    // Walks through the stored key as pieces match. The fold stops at the first mismatch, and
    // equal total lengths keep the reads inside the key.
    const char16_t* at = stored.data();
    auto same = [&at](std::u16string_view piece) {
        bool equal = piece.empty() || std::memcmp(at, piece.data(), piece.size() * sizeof(char16_t)) == 0;
        at += piece.size();
        return equal;
    };
    // The table compared the lengths already.
    return (same(pieces) && ...);
}

constexpr std::u16string_view Dot = u".";
constexpr std::u16string_view StarPiece = u".*.";
constexpr std::u16string_view DefaultPiece = u"default.";

}

const StoredSetting* SettingsStore::Resolve(std::u16string_view context, std::u16string_view type, std::u16string_view name,
    std::u16string_view key, std::u16string* fullKey) const
{
    // Each part is hashed once; the candidates' hashes are combined from them
    // and a candidate key is compared piece by piece only when its hash matches.
    static const HashedText dot = HashedText::Of(Dot);
    static const HashedText star = HashedText::Of(StarPiece);
    static const HashedText defaultWord = HashedText::Of(DefaultPiece);
    const HashedText keyHash = HashedText::Of(key);
    const HashedText typeHash = HashedText::Of(type);
    const HashedText typeDot = typeHash.Then(dot);
    const HashedText dotKey = dot.Then(keyHash);
    // With context "main", type "button", name "ok" and key "color", this stands for
    // "button.ok.color" and the next one for "button.*.color". The context candidates put "main."
    // in front of these same hashes.
    const HashedText named = typeDot.Then(HashedText::Of(name)).Then(dotKey);
    const HashedText starred = typeHash.Then(star).Then(keyHash);

    const Table::Entry* entry = nullptr;
    // Keeps the entry beside the setting, because the full key is read from the entry of the last
    // probe.
    auto find = [&](HashedText candidate, auto matches) {
        entry = m_table.Find(candidate.Scrambled(), candidate.length, matches);
        return Pick(entry);
    };

    const StoredSetting* setting = nullptr;
    // With an empty name, "type.key" wins even over the context's own keys.
    if (name.empty())
        setting = find(typeDot.Then(keyHash), [&](std::u16string_view stored) { return IsJoined(stored, type, Dot, key); });
    if (!setting && !context.empty()) {
        const HashedText contextDot = HashedText::Of(context).Then(dot);
        setting = find(contextDot.Then(named),
            [&](std::u16string_view stored) { return IsJoined(stored, context, Dot, type, Dot, name, Dot, key); });
        if (!setting)
            setting = find(contextDot.Then(starred), [&](std::u16string_view stored) { return IsJoined(stored, context, Dot, type, StarPiece, key); });
    }
    if (!setting)
        setting = find(named, [&](std::u16string_view stored) { return IsJoined(stored, type, Dot, name, Dot, key); });
    if (!setting)
        setting = find(starred, [&](std::u16string_view stored) { return IsJoined(stored, type, StarPiece, key); });
    if (!setting)
        setting = find(defaultWord.Then(keyHash), [&](std::u16string_view stored) { return IsJoined(stored, DefaultPiece, key); });
    // Tests the setting, not the entry: the last probe may have found an entry that has no value
    // for the current orientation.
    if (fullKey)
        *fullKey = setting ? std::u16string(entry->key) : std::u16string();
    return setting;
}

const StoredSetting* SettingsStore::ResolveKey(std::u16string_view context, std::u16string_view type, std::u16string_view name,
    std::u16string_view key, std::u16string* fullKey) const
{
    return Resolve(context, type, name, key, fullKey);
}

int32_t SettingsStore::GetInt(std::u16string_view context, std::u16string_view type, std::u16string_view name, std::u16string_view key) const
{
    const StoredSetting* setting = Resolve(context, type, name, key, nullptr);
    return setting ? ReadUnitInteger(setting->Text()) : 0;
}

bool SettingsStore::GetBool(std::u16string_view context, std::u16string_view type, std::u16string_view name, std::u16string_view key) const
{
    // Only exactly 1 counts as true; a stored 2 or -1 gives false, as does a missing key.
    return GetInt(context, type, name, key) == 1;
}

float SettingsStore::GetFloat(std::u16string_view context, std::u16string_view type, std::u16string_view name, std::u16string_view key) const
{
    const StoredSetting* setting = Resolve(context, type, name, key, nullptr);
    return setting ? ReadLeadingFloat(setting->Text()) : 0.0f;
}

ColorRef SettingsStore::GetColor(std::u16string_view context, std::u16string_view type, std::u16string_view name, std::u16string_view key) const
{
    const StoredSetting* setting = Resolve(context, type, name, key, nullptr);
    return setting ? ParseColor(setting->Text()) : 0;
}

const SettingValue* SettingsStore::GetParsedValue(ValueKind kind, ValueFactory factory, const char16_t* defaultText,
    std::u16string_view context, std::u16string_view type, std::u16string_view name, std::u16string_view key) const
{
    size_t slot = static_cast<size_t>(kind);
    const StoredSetting* setting = Resolve(context, type, name, key, nullptr);
    if (!setting) {
        if (!defaultText)
            return nullptr;
        // The acquire pairs with the release store below, so a reader that sees the pointer also
        // sees the finished object.
        if (SettingValue* value = m_defaults[slot].load(std::memory_order_acquire))
            return value;
        std::lock_guard lock(m_parseMutex);
        // Looks again under the mutex, since another thread may have made the object in between.
        // There is one default per kind: the first defaultText used fixes it, and a different one
        // passed later has no effect.
        SettingValue* value = m_defaults[slot].load(std::memory_order_relaxed);
        if (!value) {
            value = factory(std::u16string(defaultText)).release();
            m_defaults[slot].store(value, std::memory_order_release);
        }
        return value;
    }
    if (SettingValue* value = setting->Parsed(kind))
        return value;
    // Two readers may ask for the same entry at once: the second waits and takes the first one's object.
    std::lock_guard lock(m_parseMutex);
    // Each kind has its own slot, so one setting can hold, say, a Box and a Font made from the
    // same text.
    auto& parsed = setting->ParsedSlots().values[slot];
    SettingValue* value = parsed.load(std::memory_order_relaxed);
    if (!value) {
        value = factory(setting->Text()).release();
        parsed.store(value, std::memory_order_release);
        // Added once per object made, so a setting parsed as two kinds is listed twice.
        m_parsedSettings.push_back(const_cast<StoredSetting*>(setting));
    }
    return value;
}

std::u16string SettingsStore::FindText(std::u16string_view context, std::u16string_view type, std::u16string_view name,
    std::u16string_view key, bool& found) const
{
    if (const StoredSetting* setting = Resolve(context, type, name, key, nullptr)) {
        found = true;
        // Returns a copy, which stays usable after the next clear.
        return std::u16string(setting->Text());
    }
    found = false;
    LogMessage(u"Can't find string: %s.%s.%s.%s\n", context, type, name, key);
    std::u16string fallback;
    // The 2 is for the dots: "button", "ok" and "color" need 6 + 2 + 5 + 2 = 15 characters. The
    // context is left out of the fallback, and an empty name leaves two dots in a row, as in
    // "global..title".
    fallback.reserve(type.size() + name.size() + key.size() + 2);
    fallback.append(type).append(u".").append(name).append(u".").append(key);
    return fallback;
}

std::u16string SettingsStore::GetText(std::u16string_view context, std::u16string_view type, std::u16string_view name, std::u16string_view key) const
{
    bool found = false;
    return FindText(context, type, name, key, found);
}

std::u16string SettingsStore::GetGlobalText(std::u16string_view key) const
{
    return GetText({}, GlobalType, {}, key);
}

int32_t SettingsStore::GetGlobalInt(std::u16string_view key) const
{
    return GetInt({}, GlobalType, {}, key);
}

ColorRef SettingsStore::GetGlobalColor(std::u16string_view key) const
{
    return GetColor({}, GlobalType, {}, key);
}

bool SettingsStore::SetLandscape(bool landscape)
{
    // The exchange sets the flag and fetches the old value in one step, so setting the same
    // orientation again resets no caches.
    bool previous = m_landscape.exchange(landscape, std::memory_order_relaxed);
    if (previous == landscape)
        return false;
    // Moves on before the callback runs, so code called from it already sees the new generation.
    m_generation.fetch_add(1, std::memory_order_acq_rel);
    if (m_cacheReset)
        m_cacheReset();
    return true;
}

std::vector<std::pair<std::u16string, std::u16string>> SettingsStore::SortedEntries(Orientation orientation) const
{
    std::vector<std::pair<std::u16string, std::u16string>> entries;
    m_table.ForEachEntry([&](const Table::Entry& entry) {
        const OrientedValues& values = entry.value;
        // Lists only values set for exactly this orientation, with no fallback to the common one.
        // For Common this number is computed but not used.
        uint32_t oriented = orientation == Orientation::Landscape ? values.landscape : values.portrait;
        const StoredSetting* value = orientation == Orientation::Common ? (values.hasCommon ? &values.common : nullptr)
                                                                        : (oriented ? &OrientedSetting(oriented) : nullptr);
        if (value)
            entries.emplace_back(entry.key, value->Text());
    });
    // The table's own order is not relied on. Pairs compare by key first, by UTF-16 code unit, so
    // "B" comes before "a".
    std::sort(entries.begin(), entries.end());
    return entries;
}

bool SettingsStore::SaveThemeOptions(const std::function<std::u16string(const ThemeOption&)>& choiceOf)
{
    bool changed = false;
    // The |= does not short-circuit, so SaveChoice still runs for the options after the first
    // changed one.
    for (const auto& option : m_options)
        changed |= option->SaveChoice(choiceOf(*option));
    return changed;
}

SettingsStore& GetSettingsStore()
{
    // Never destroyed: threads that still read at process exit find it intact.
    static SettingsStore* store = [] {
        // The start-up statistics end with the sizes of the theme's pictures.
        SetPictureCacheLogger([] { ImageCache::Instance().LogSize(); });
        // The initialiser of a function-local static runs once, even when several threads make the
        // first call together.
        return new SettingsStore;
    }();
    return *store;
}

}
