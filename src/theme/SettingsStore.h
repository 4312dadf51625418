#pragma once

#include "graphics/ZipArchive.h"
#include "theme/Background.h"
#include "theme/Box.h"
#include "theme/Font.h"
#include "theme/ImageHolder.h"
#include "theme/SettingKeyTable.h"
#include "theme/SettingVariables.h"
#include "theme/StoredSetting.h"
#include "theme/ValueGrammar.h"

#include <array>
#include <deque>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace nimbrel {

class IDefaultSettingProvider;
class IThemeOptionList;
class Image;
class ThemeOption;

// Every look-and-feel value and every user-visible text of the program, as
// text settings under dotted keys. A lookup names a context (screen or dialog),
// a type (the control's kind), a name (the control's own) and a key (the
// property), and the store tries these full keys, most specific first:
//   T.K (only with an empty name), C.T.N.K and C.T.*.K (only with a context),
//   T.N.K, T.*.K, default.K.
// Each key has a common value and may have a portrait and a landscape value;
// the value of the current orientation hides the common one.
//
// Threads: the user interface thread loads, clears and reads. Any other thread
// holds a ReadLock for the whole time it uses values of the store (texts,
// numbers and the objects handed out); loads and clears wait for it. Objects
// handed out stay valid until the next load or clear.
class SettingsStore {
public:
    enum class Orientation : uint8_t {
        Common,
        Portrait,
        Landscape,
    };

    // Makes a parsed object of one kind from a raw text.
    using ValueFactory = std::unique_ptr<SettingValue> (*)(std::u16string_view text);

    // Holds the store shared: values can be read and used, nothing is cleared meanwhile.
    class ReadLock {
    public:
        explicit ReadLock(const SettingsStore& store)
            : m_lock(store.m_mutex)
        {
        }

    private:
        std::shared_lock<std::shared_mutex> m_lock;
    };

    SettingsStore();
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Key resolution. The entry stays valid until the next load or clear;
    // `fullKey`, when given, receives the key found ("" when none).
    const StoredSetting* ResolveKey(std::u16string_view context, std::u16string_view type, std::u16string_view name,
        std::u16string_view key, std::u16string* fullKey = nullptr) const;
    const StoredSetting* FindValue(std::u16string_view fullKey) const;

    // Missing keys give 0, false, 0.0 and colour 0.
    int32_t GetInt(std::u16string_view context, std::u16string_view type, std::u16string_view name, std::u16string_view key) const;
    bool GetBool(std::u16string_view context, std::u16string_view type, std::u16string_view name, std::u16string_view key) const;
    float GetFloat(std::u16string_view context, std::u16string_view type, std::u16string_view name, std::u16string_view key) const;
    ColorRef GetColor(std::u16string_view context, std::u16string_view type, std::u16string_view name, std::u16string_view key) const;
    // The default box ("0%,0%,100%,100%") when missing.
    const Box* GetBox(std::u16string_view context, std::u16string_view type, std::u16string_view name, std::u16string_view key) const
    {
        return GetParsed<Box>(ValueKind::Box, u"0%,0%,100%,100%", context, type, name, key);
    }
    // The default font ("12p,regular,Arial,#000000") when missing.
    Font* GetFont(std::u16string_view context, std::u16string_view type, std::u16string_view name, std::u16string_view key) const
    {
        return const_cast<Font*>(GetParsed<Font>(ValueKind::Font, u"12p,regular,Arial,#000000", context, type, name, key));
    }
    // The default background ("fill(#FFFFFF)") when missing. A background keeps
    // its pattern brush, so the store hands it out for change.
    Background* GetBackground(std::u16string_view context, std::u16string_view type, std::u16string_view name, std::u16string_view key) const
    {
        return const_cast<Background*>(GetParsed<Background>(ValueKind::Background, u"fill(#FFFFFF)", context, type, name, key));
    }
    Background* GetGlobalBackground(std::u16string_view key) const { return GetBackground({}, u"global", {}, key); }
    // The picture reference of a lookup; null when missing.
    const ImageHolder* GetImageHolder(std::u16string_view context, std::u16string_view type, std::u16string_view name,
        std::u16string_view key) const
    {
        return GetParsed<ImageHolder>(ValueKind::Image, nullptr, context, type, name, key);
    }
    // A new picture (the caller owns it): from the open theme archive first,
    // else (no archive, or not in it) from a file. Null when neither gives one.
    std::unique_ptr<Image> LoadImage(std::u16string_view path);

    // A missing text is its own key "type.name.key" (found = false; logged).
    std::u16string FindText(std::u16string_view context, std::u16string_view type, std::u16string_view name,
        std::u16string_view key, bool& found) const;
    std::u16string GetText(std::u16string_view context, std::u16string_view type, std::u16string_view name, std::u16string_view key) const;
    std::u16string GetGlobalText(std::u16string_view key) const;
    int32_t GetGlobalInt(std::u16string_view key) const;
    ColorRef GetGlobalColor(std::u16string_view key) const;

    // Chooses the landscape or the portrait values; when the flag changes every
    // control forgets its cached settings. Returns whether it changed.
    bool SetLandscape(bool landscape);
    bool IsLandscape() const { return m_landscape.load(std::memory_order_relaxed); }
    // Moves on with every clear and every change of the landscape flag: a value
    // read under another generation is gone or no longer the one that applies.
    uint64_t Generation() const { return m_generation.load(std::memory_order_acquire); }

    // Loading; a later line for the same key replaces an earlier one.
    // One line "key=value": returns whether it was used (stored, a variable or an option).
    bool ParseLine(std::u16string_view line);
    // The start-up load: built-in lines, the theme of the user setting "theme"
    // (default `defaultTheme`), the language file and "settings.ini".
    void Load(IDefaultSettingProvider* provider, std::u16string_view defaultTheme);
    // Clears the store, loads the built-in lines and the named theme archive,
    // and sets the landscape flag from the screen's shape.
    void LoadTheme(std::u16string_view themeFile);
    // Every line of a plain file; false when it does not open or holds nothing.
    bool LoadFile(std::u16string_view path);
    // Every line of one member of the open theme archive; false when it is missing or unreadable.
    bool LoadThemeFile(std::u16string_view member);
    // Every line of a settings member's content: UTF-16 little-endian after
    // FF FE when it begins with 0xFF, else 8-bit text (after a UTF-8 byte-order
    // mark, if any), each line read as UTF-8 when it is valid UTF-8 and as
    // Windows-1252 otherwise. A line ends at CR, LF or CR LF.
    void LoadSettingsBytes(std::string_view bytes);
    // Lines that never change (built-in defaults), split and hashed once, so
    // that every load stores them without reading them again. The lines'
    // characters must outlive every store (static storage).
    class PreparedLines {
    public:
        explicit PreparedLines(std::span<const std::u16string_view> lines);

    private:
        friend class SettingsStore;
        struct Line {
            std::u16string_view key; // without its orientation prefix; the whole line when `parse`
            std::u16string_view value;
            uint64_t hash { 0 };
            Orientation orientation { Orientation::Common };
            // Variables and options depend on the load: such a line goes through ParseLine.
            bool parse { false };
            bool preloadMarked { false };
        };
        std::vector<Line> m_lines;
    };
    // Stores prepared lines, each as ParseLine would.
    void AddLines(const PreparedLines& lines);
    // The toolkit's built-in lines, then the provider's AddDefaults when a provider is set.
    void AddToolkitDefaults();
    static size_t ToolkitDefaultCount();
    void Clear();
    void BeginLoad();
    void EndLoad();

    // The open theme archive (null when none) and its members, names compared without regard to case.
    bool FindThemeEntry(std::u16string_view member, ZipEntryInfo& info);
    // The whole content of a theme member; false when missing or unreadable.
    // Pictures of the theme are read through this (one reader of the archive at a time).
    bool ExtractThemeMember(std::u16string_view member, std::string& bytes);
    ZipHandle* ThemeArchive() const { return m_archive.get(); }
    const std::u16string& ThemeFileName() const { return m_themeFileName; }
    IDefaultSettingProvider* Provider() const { return m_provider; }

    // The theme's options in declaration order.
    const std::vector<std::unique_ptr<ThemeOption>>& ThemeOptions() const { return m_options; }
    // Stores the choice that `choiceOf` gives for every option; true when any changed.
    bool SaveThemeOptions(const std::function<std::u16string(const ThemeOption&)>& choiceOf);
    // Reads every option's choice back from the options list (ThemeOption::SaveFromList),
    // in declaration order; true when any changed.
    bool SaveThemeOptions(const IThemeOptionList& list);
    // Rebuilds the theme's group in the options list: the rows of the previous
    // group go (and only they), then, when the theme declares options, the
    // header "option.theme" and one row per option stand right after the row
    // "option.select.theme" (at the end when there is none).
    void InsertThemeOptionRows(IThemeOptionList& list) const;

    // Loads again as the start-up does, with its provider: the theme of the
    // user setting "theme" ("Dream.zip" when unset), the language file of
    // "language" ("english.lang.ini" when unset; an empty value loads none),
    // then "settings.ini". Both names are read before the theme load re-reads
    // the user settings file. `afterLoad` runs next, then every control
    // forgets its cached settings; the store stays locked throughout.
    void Reload(const std::function<void()>& afterLoad = {});

    // Writes every setting into a file of the program folder ("dump.txt"),
    // each section sorted by key. False when the file cannot be written.
    bool Dump(std::u16string_view path = u"dump.txt") const;

    // Extension points for the layers above.
    // Called when the landscape flag changes (every control forgets its cached settings).
    void SetCacheResetCallback(std::function<void()> callback) { m_cacheReset = std::move(callback); }
    // Called by every Clear (the picture cache empties itself).
    void SetClearCallback(std::function<void()> callback) { m_clearCallback = std::move(callback); }
    // Makes the object of a ",preload" value while a theme archive is open (a
    // background that loads its pictures at once); it is kept in the
    // Background slot. It runs inside the load, so it may use the archive.
    using PreloadFactory = std::unique_ptr<SettingValue> (*)(SettingsStore& store, std::u16string_view text);
    void SetPreloadFactory(PreloadFactory factory) { m_preloadFactory = factory; }

    // The parsed object of a kind for a lookup: made from the raw text by the
    // first lookup and kept with the entry. A missing key gives the store's
    // default object of that kind, made once from `defaultText`, or null when
    // `defaultText` is null.
    template<typename T>
    const T* GetParsed(ValueKind kind, const char16_t* defaultText, std::u16string_view context, std::u16string_view type,
        std::u16string_view name, std::u16string_view key) const
    {
        return static_cast<const T*>(GetParsedValue(kind, &MakeParsed<T>, defaultText, context, type, name, key));
    }
    const SettingValue* GetParsedValue(ValueKind kind, ValueFactory factory, const char16_t* defaultText,
        std::u16string_view context, std::u16string_view type, std::u16string_view name, std::u16string_view key) const;

    // Longest text that "$" substitution may make.
    static constexpr size_t MaxExpandedLength = SettingVariables::MaxExpandedLength;
    // How deep option members may load one another.
    static constexpr int MaxOptionDepth = 8;
    // A settings member larger than this is no settings file.
    static constexpr int32_t MaxSettingsMemberSize = 32 << 20;

    uint32_t LoadStartTick() const { return m_loadStartTick; }
    uint64_t LoadStartMemory() const { return m_loadStartMemory; }

    // Settings made and characters of text kept since the last clear (load statistics and tests).
    size_t SettingCount() const { return m_settingCount; }
    size_t TextSize() const { return m_table.TextSize(); }

    // The entries of one orientation in key order (dump and tests).
    std::vector<std::pair<std::u16string, std::u16string>> SortedEntries(Orientation orientation) const;
    const std::vector<std::pair<std::u16string, std::u16string>>& Variables() const { return m_variables.List(); }

private:
    // The values of one key: the common one lives in the table's entry, so
    // most lookups read a single line of memory; orientation values are rare
    // and live in the store's chunks (numbered from 1; 0 is none).
    struct OrientedValues {
        StoredSetting common;
        uint32_t portrait { 0 };
        uint32_t landscape { 0 };
        bool hasCommon { false };

        // Ready for a key of a new load (the store dropped the parsed objects at its clear).
        void Reset()
        {
            common.m_text = nullptr;
            common.m_length = 0;
            common.m_capacity = 0;
            portrait = 0;
            landscape = 0;
            hasCommon = false;
        }
    };
    using Table = SettingKeyTable<OrientedValues>;

    // The exclusive lock, taken once per thread: a load that feeds lines to
    // ParseLine (or asks the provider to) does not lock again.
    class WriteLock {
    public:
        explicit WriteLock(SettingsStore& store);
        ~WriteLock();

    private:
        SettingsStore& m_store;
        bool m_owns { false };
    };

    template<typename T>
    static std::unique_ptr<SettingValue> MakeParsed(std::u16string_view text)
    {
        return std::make_unique<T>(text);
    }

    // A member's content, kept between loads; one per depth of option loading.
    struct MemberBuffer {
        std::unique_ptr<char[]> data;
        size_t capacity { 0 };
        size_t size { 0 };
    };
    enum class MemberRead {
        Loaded,
        Missing,
        Refused,
    };

    const StoredSetting* Pick(const Table::Entry* entry) const;
    const StoredSetting* Resolve(std::u16string_view context, std::u16string_view type, std::u16string_view name,
        std::u16string_view key, std::u16string* fullKey) const;
    void DefineVariable(std::u16string_view name, std::u16string_view value);
    void DeclareOption(std::u16string_view key, std::u16string_view value);
    // Stores a value under a key (orientation prefix included), replacing an earlier one.
    void Store(std::u16string_view key, std::u16string_view value);
    // A line of plain ASCII without "$" and without option declaration, split
    // and hashed, the key without its orientation prefix.
    struct AsciiLine {
        std::string_view key;
        std::string_view value;
        uint64_t hash { 0 };
        Orientation orientation { Orientation::Common };
    };
    void StoreAscii(const AsciiLine& line);
    // The setting of an entry for one orientation, given the value's text,
    // just made in the table's text (it is moved into the earlier value's room when it fits).
    StoredSetting& SettingFor(Table::Entry& entry, Orientation orientation, size_t length, char16_t* text);
    void PreloadIfMarked(StoredSetting& setting, bool marked);
    // The lines of 8-bit member text: plain ASCII lines are stored straight from the bytes.
    void ParseEightBitLines(std::string_view bytes);
    // Refused: why goes to `why`.
    MemberRead ReadSettingsMember(std::u16string_view member, MemberBuffer& buffer, std::string& why);
    void CloseArchive();
    // A new orientation setting and its number.
    uint32_t AddOrientedSetting();
    StoredSetting& OrientedSetting(uint32_t number) const
    {
        return m_settingChunks[(number - 1) / SettingChunkSize][(number - 1) % SettingChunkSize];
    }
    void ClearSettings();
    void SetLandscapeFlag(bool landscape);

    mutable std::shared_mutex m_mutex;
    std::atomic<std::thread::id> m_writer {};
    // Guards making parsed objects, which readers may do at the same time.
    mutable std::mutex m_parseMutex;
    // Guards the theme archive, which has one read position.
    std::recursive_mutex m_archiveMutex;

    std::atomic<bool> m_landscape { false };
    std::atomic<uint64_t> m_generation { 1 };
    mutable std::array<std::atomic<SettingValue*>, ValueKindCount> m_defaults {};
    IDefaultSettingProvider* m_provider { nullptr };
    std::unique_ptr<ZipHandle> m_archive;
    std::u16string m_themeFileName;
    std::unordered_map<std::u16string, ZipEntryInfo> m_themeEntries;
    Table m_table;
    // Every orientation setting made since the last clear; a later value for
    // the same key reuses its setting. The chunks stay across a clear, so a
    // reload makes no allocation per setting.
    static constexpr size_t SettingChunkSize = 512;
    std::vector<std::unique_ptr<StoredSetting[]>> m_settingChunks;
    size_t m_orientedCount { 0 };
    size_t m_settingCount { 0 };
    // The settings that have had a parsed object made since the last clear (guarded by m_parseMutex).
    mutable std::vector<StoredSetting*> m_parsedSettings;
    SettingVariables m_variables;
    std::vector<std::unique_ptr<ThemeOption>> m_options;

    // How deep members are loading one another through options (0: a member the load order reads).
    size_t m_memberDepth { 0 };
    // Members loaded, lower-cased, since the load order last read a member:
    // options load each of them at most once, however they fan out.
    std::unordered_set<std::u16string> m_readMembers;
    std::deque<MemberBuffer> m_memberBuffers;

    uint32_t m_loadStartTick { 0 };
    uint64_t m_loadStartMemory { 0 };
    std::function<void()> m_cacheReset;
    std::function<void()> m_clearCallback;
    // Backgrounds marked ",preload" are made (and load their pictures) while the theme loads.
    PreloadFactory m_preloadFactory { [](SettingsStore&, std::u16string_view text) { return MakePreloadedBackground(std::u16string(text)); } };
};

// The process-wide store, made on first use and kept until the process ends.
SettingsStore& GetSettingsStore();

}
