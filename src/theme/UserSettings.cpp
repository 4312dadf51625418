#include "theme/UserSettings.h"

#include "core/DiagnosticLog.h"
#include "core/TextRoutines.h"
#include "graphics/Image.h"
#include "platform/files/FileSystem.h"
#include "platform/files/TextEncoding.h"
#include "theme/FileReader.h"

#include <algorithm>
#include <vector>

namespace nimbrel {

namespace {

constexpr std::u16string_view FileName = u"usersetting.ini";
// The boolean cache slot of the developer-mode question, which every log message asks.
constexpr int DeveloperCacheSlot = 6;

bool HasLineBreak(std::u16string_view text)
{
    return text.find_first_of(u"\r\n") != std::u16string_view::npos;
}

bool HasOuterWhiteSpace(std::u16string_view text)
{
    return !text.empty() && (IsWhiteSpace(text.front()) || IsWhiteSpace(text.back()));
}

// Whether an entry written as key=value comes back from the file as it was:
// the file's lines are trimmed, split at the first "=", and skipped when
// they begin with "#".
bool CanBeWritten(std::u16string_view key, std::u16string_view value)
{
    if (key.empty() || key.front() == u'#' || key.find(u'=') != std::u16string_view::npos)
        return false;
    return !HasLineBreak(key) && !HasLineBreak(value) && !HasOuterWhiteSpace(key) && !HasOuterWhiteSpace(value);
}

// The diagnostic log and the image cache stand below the user settings and ask
// them through switches, registered before main so that no early message or
// picture misses the user's choice.
const struct SwitchRegistration {
    SwitchRegistration()
    {
        SetLogSwitch([] { return GetUserSettings().GetBool(u"developer", false, DeveloperCacheSlot); });
        Image::SetCacheSwitch([] { return !GetUserSettings().GetBool(u"nocache", false); });
    }
} switchRegistration;

}

UserSettings::UserSettings()
{
    ForgetCachedBooleans();
}

void UserSettings::ForgetCachedBooleans()
{
    for (auto& slot : m_booleanCache)
        slot.store(-1, std::memory_order_relaxed);
}

void UserSettings::Load()
{
    std::lock_guard lock(m_mutex);
    LoadLocked();
}

void UserSettings::LoadLocked()
{
    ForgetCachedBooleans();
    m_values.clear();
    m_loaded = true;
    FileReader reader(MakeAbsolutePath(FileName));
    while (reader.HasMore()) {
        std::u16string raw = reader.ReadLine();
        std::u16string_view line = TrimWhiteSpace(raw);
        if (line.empty() || line[0] == u'#')
            continue;
        size_t equals = line.find(u'=');
        if (equals == std::u16string_view::npos || equals == 0)
            continue;
        m_values[std::u16string(line.substr(0, equals))] = std::u16string(line.substr(equals + 1));
    }
}

void UserSettings::EnsureLoadedLocked()
{
    if (!m_loaded)
        LoadLocked();
}

bool UserSettings::Save()
{
    std::lock_guard lock(m_mutex);
    // Sorted by key, so the same settings always give the same file.
    std::vector<const std::pair<const std::u16string, std::u16string>*> entries;
    entries.reserve(m_values.size());
    for (const auto& entry : m_values)
        entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(), [](auto a, auto b) { return a->first < b->first; });
    std::string bytes;
    for (const auto* entry : entries) {
        bytes += ToUtf8(entry->first);
        bytes += '=';
        bytes += ToUtf8(entry->second);
        bytes += "\r\n";
    }
    return WriteFileAtomically(MakeAbsolutePath(FileName), bytes);
}

std::u16string UserSettings::Get(std::u16string_view key, std::u16string_view defaultValue)
{
    std::lock_guard lock(m_mutex);
    EnsureLoadedLocked();
    auto found = m_values.find(std::u16string(key));
    return found != m_values.end() ? found->second : std::u16string(defaultValue);
}

bool UserSettings::Set(std::u16string_view key, std::u16string_view value)
{
    if (!CanBeWritten(key, value))
        return false;
    std::lock_guard lock(m_mutex);
    ForgetCachedBooleans();
    EnsureLoadedLocked();
    m_values[std::u16string(key)] = std::u16string(value);
    return true;
}

bool UserSettings::GetBool(std::u16string_view key, bool defaultValue, int cacheSlot)
{
    bool cacheable = cacheSlot >= 0 && cacheSlot < CacheSlots;
    if (cacheable) {
        int cached = m_booleanCache[cacheSlot].load(std::memory_order_acquire);
        if (cached >= 0)
            return cached == 1;
    }
    // Computed and remembered under the lock, so a Set running meanwhile cannot leave a stale answer behind.
    std::lock_guard lock(m_mutex);
    EnsureLoadedLocked();
    auto found = m_values.find(std::u16string(key));
    bool answer = found != m_values.end() ? found->second == u"1" : defaultValue;
    if (cacheable)
        m_booleanCache[cacheSlot].store(answer ? 1 : 0, std::memory_order_release);
    return answer;
}

bool UserSettings::SetBool(std::u16string_view key, bool value)
{
    return Set(key, value ? u"1" : u"0");
}

bool UserSettings::IsFullScreen()
{
    return Get(u"fullscreen", u"1") == u"1";
}

void UserSettings::ResetForTests()
{
    std::lock_guard lock(m_mutex);
    m_values.clear();
    m_loaded = false;
    ForgetCachedBooleans();
}

UserSettings& GetUserSettings()
{
    static UserSettings settings;
    return settings;
}

}
