#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace nimbrel {

// The theme that a missing or empty "theme" user setting stands for.
inline constexpr std::u16string_view DefaultThemeFile = u"Dream.zip";
inline constexpr std::u16string_view DefaultLanguageFile = u"english.lang.ini";

// The user's own choices, kept as key=value lines in "usersetting.ini" in the
// program folder. Keys are exact (case-sensitive, spaces count). Loaded on
// first use, re-read at every theme load, written back by Save. A boolean
// setting is true only for the exact text "1".
//
// Safe to read from other threads while the user interface thread loads,
// sets and saves: one mutex guards the map.
class UserSettings {
public:
    static constexpr int CacheSlots = 20;

    UserSettings();

    // Re-reads the file: the map is emptied and refilled and every cached
    // boolean forgotten. A missing file leaves the map empty.
    void Load();
    // Writes every entry to the file, sorted by key (a temporary file, flushed and renamed
    // over it). On failure the file and the map stay as they were and the
    // result is false.
    bool Save();

    // The stored value, or the default when the key is absent.
    std::u16string Get(std::u16string_view key, std::u16string_view defaultValue);
    // Stores a value in memory only. Refuses (returns false) what the file
    // could not give back as it was: an empty key, a key holding "=" or
    // beginning with "#", a key or value holding CR or LF or beginning or
    // ending with white space.
    bool Set(std::u16string_view key, std::u16string_view value);

    // True exactly when the value is "1" (the default counts as "1" or "0").
    // With a slot of 0-19 the answer is remembered there until the next Load
    // or Set; a negative slot never caches.
    bool GetBool(std::u16string_view key, bool defaultValue, int cacheSlot = -1);
    bool SetBool(std::u16string_view key, bool value);
    bool IsFullScreen();

    // Forgets everything (map, cache, loaded flag). Tests only.
    void ResetForTests();

private:
    void LoadLocked();
    void EnsureLoadedLocked();
    void ForgetCachedBooleans();

    std::mutex m_mutex;
    std::unordered_map<std::u16string, std::u16string> m_values;
    std::array<std::atomic<int>, CacheSlots> m_booleanCache {};
    bool m_loaded { false };
};

// The process-wide user settings.
UserSettings& GetUserSettings();

}
