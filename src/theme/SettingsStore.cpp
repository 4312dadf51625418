#include "theme/SettingsStore.h"

#include "theme/DiagnosticLog.h"
#include "theme/IDefaultSettingProvider.h"
#include "theme/ThemeOption.h"

#include <algorithm>

namespace nimbrel {

namespace {

constexpr std::u16string_view GlobalType = u"global";

}

SettingsStore::SettingsStore()
{
    // The start-up statistics end with the sizes of the theme's pictures.
    SetPictureCacheLogger([] { ImageCache::Instance().LogSize(); });
}

SettingsStore::~SettingsStore()
{
    for (auto& value : m_defaults)
        delete value.load(std::memory_order_relaxed);
}

SettingsStore::WriteLock::WriteLock(SettingsStore& store)
    : m_store(store)
{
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
    m_store.m_writer.store(std::thread::id {}, std::memory_order_release);
    m_store.m_mutex.unlock();
}

const StoredSetting* SettingsStore::Find(const KeyPieces& key) const
{
    const Table::Entry* entry = m_table.Find(key);
    if (!entry)
        return nullptr;
    auto orientation = m_landscape.load(std::memory_order_relaxed) ? Orientation::Landscape : Orientation::Portrait;
    if (const auto& oriented = entry->value.values[static_cast<size_t>(orientation)])
        return oriented.get();
    return entry->value.values[static_cast<size_t>(Orientation::Common)].get();
}

const StoredSetting* SettingsStore::FindValue(std::u16string_view fullKey) const
{
    return Find(KeyPieces(fullKey));
}

const StoredSetting* SettingsStore::Resolve(std::u16string_view context, std::u16string_view type, std::u16string_view name,
    std::u16string_view key, KeyPieces* found) const
{
    // Every candidate is made of the same pieces; each piece is hashed once.
    KeyPieces dotKey(u".");
    dotKey.Append(key);
    auto attempt = [&](const KeyPieces& candidate) -> const StoredSetting* {
        const StoredSetting* setting = Find(candidate);
        if (setting && found)
            *found = candidate;
        return setting;
    };

    KeyPieces typeName(type);
    if (name.empty()) {
        KeyPieces candidate = typeName;
        candidate.Append(dotKey);
        if (auto* setting = attempt(candidate))
            return setting;
    }
    KeyPieces named = typeName;
    named.Append(u".");
    named.Append(name);
    named.Append(dotKey);
    KeyPieces starred = typeName;
    starred.Append(u".*");
    starred.Append(dotKey);
    if (!context.empty()) {
        KeyPieces contextDot(context);
        contextDot.Append(u".");
        KeyPieces candidate = contextDot;
        candidate.Append(named);
        if (auto* setting = attempt(candidate))
            return setting;
        candidate = contextDot;
        candidate.Append(starred);
        if (auto* setting = attempt(candidate))
            return setting;
    }
    if (auto* setting = attempt(named))
        return setting;
    if (auto* setting = attempt(starred))
        return setting;
    KeyPieces fallback(u"default");
    fallback.Append(dotKey);
    return attempt(fallback);
}

const StoredSetting* SettingsStore::ResolveKey(std::u16string_view context, std::u16string_view type, std::u16string_view name,
    std::u16string_view key, std::u16string* fullKey) const
{
    if (!fullKey)
        return Resolve(context, type, name, key, nullptr);
    KeyPieces found;
    const StoredSetting* setting = Resolve(context, type, name, key, &found);
    *fullKey = setting ? found.Join() : std::u16string();
    return setting;
}

int32_t SettingsStore::GetInt(std::u16string_view context, std::u16string_view type, std::u16string_view name, std::u16string_view key) const
{
    const StoredSetting* setting = Resolve(context, type, name, key, nullptr);
    return setting ? ReadUnitInteger(setting->Text()) : 0;
}

bool SettingsStore::GetBool(std::u16string_view context, std::u16string_view type, std::u16string_view name, std::u16string_view key) const
{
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
        if (SettingValue* value = m_defaults[slot].load(std::memory_order_acquire))
            return value;
        std::lock_guard lock(m_parseMutex);
        SettingValue* value = m_defaults[slot].load(std::memory_order_relaxed);
        if (!value) {
            value = factory(std::u16string(defaultText)).release();
            m_defaults[slot].store(value, std::memory_order_release);
        }
        return value;
    }
    if (SettingValue* value = setting->m_parsed[slot].load(std::memory_order_acquire))
        return value;
    // Two readers may ask for the same entry at once: the second waits and takes the first one's object.
    std::lock_guard lock(m_parseMutex);
    SettingValue* value = setting->m_parsed[slot].load(std::memory_order_relaxed);
    if (!value) {
        value = factory(setting->Text()).release();
        setting->m_parsed[slot].store(value, std::memory_order_release);
    }
    return value;
}

std::u16string SettingsStore::FindText(std::u16string_view context, std::u16string_view type, std::u16string_view name,
    std::u16string_view key, bool& found) const
{
    if (const StoredSetting* setting = Resolve(context, type, name, key, nullptr)) {
        found = true;
        return setting->Text();
    }
    found = false;
    LogMessage(u"Can't find string: %s.%s.%s.%s\n", context, type, name, key);
    std::u16string fallback;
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
    bool previous = m_landscape.exchange(landscape, std::memory_order_relaxed);
    if (previous == landscape)
        return false;
    if (m_cacheReset)
        m_cacheReset();
    return true;
}

std::vector<std::pair<std::u16string, std::u16string>> SettingsStore::SortedEntries(Orientation orientation) const
{
    std::vector<std::pair<std::u16string, std::u16string>> entries;
    for (const auto& entry : m_table.Entries()) {
        if (const auto& value = entry->value.values[static_cast<size_t>(orientation)])
            entries.emplace_back(entry->key, value->Text());
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

bool SettingsStore::SaveThemeOptions(const std::function<std::u16string(const ThemeOption&)>& choiceOf)
{
    bool changed = false;
    for (const auto& option : m_options)
        changed |= option->SaveChoice(choiceOf(*option));
    return changed;
}

SettingsStore& GetSettingsStore()
{
    // Never destroyed: threads that still read at process exit find it intact.
    static SettingsStore* store = new SettingsStore;
    return *store;
}

}
