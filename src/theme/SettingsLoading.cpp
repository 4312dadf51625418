#include "theme/SettingsStore.h"

#include "platform/files/Clock.h"
#include "platform/files/Screen.h"
#include "platform/files/SystemInfo.h"
#include "platform/files/TextEncoding.h"
#include "theme/DiagnosticLog.h"
#include "theme/FileReader.h"
#include "theme/IDefaultSettingProvider.h"
#include "theme/LeftoverFiles.h"
#include "theme/TextRoutines.h"
#include "theme/ThemeOption.h"
#include "theme/UserSettings.h"

#include <algorithm>
#include <cstring>

namespace nimbrel {

namespace {

constexpr std::u16string_view LandscapePrefix = u"landscape.";
constexpr std::u16string_view PortraitPrefix = u"portrait.";
constexpr std::u16string_view OptionPrefix = u"custom.settings";
constexpr std::u16string_view PreloadMark = u",preload";
// A settings member larger than this is no settings file.
constexpr int32_t MaxSettingsMemberSize = 32 << 20;
// Entries the start-up load makes room for, so the key table does not rehash while it fills.
constexpr size_t StartUpTableSize = 4096;

// Member names compare without regard to case or to the kind of folder separator.
std::u16string MemberKey(std::u16string_view name)
{
    std::u16string key(name);
    for (char16_t& c : key) {
        if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
            c = static_cast<char16_t>(c + 32);
        else if (c == u'/')
            c = u'\\';
    }
    return key;
}

bool IsAscii(std::string_view bytes)
{
    size_t i = 0;
    uint64_t seen = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        seen |= word;
    }
    for (; i < bytes.size(); ++i)
        seen |= static_cast<unsigned char>(bytes[i]);
    return (seen & 0x8080808080808080ull) == 0;
}

// Calls line(from, to) for every line: a line ends at CR, at LF or at CR LF,
// and keeps whatever length it has.
template<typename Char, typename Line>
void ForEachLine(const Char* data, size_t size, Line&& line)
{
    size_t start = 0;
    for (size_t i = 0; i < size; ++i) {
        Char c = data[i];
        // Every character above CR is part of a line.
        if (c > Char('\r') || (c != Char('\r') && c != Char('\n')))
            continue;
        line(start, i);
        if (c == Char('\r') && i + 1 < size && data[i + 1] == Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < size)
        line(start, size);
}

// A member whose first byte is 0xFF is UTF-16 little-endian after a two-byte prefix; any other is 8-bit text.
void DecodeMember(std::string_view bytes, std::u16string& text)
{
    if (bytes.empty() || static_cast<unsigned char>(bytes[0]) != 0xFF) {
        text = FromEightBit(bytes);
        return;
    }
    size_t units = bytes.size() < 2 ? 0 : (bytes.size() - 2) / 2;
    text.resize(units);
    for (size_t i = 0; i < units; ++i) {
        auto low = static_cast<unsigned char>(bytes[2 + 2 * i]);
        auto high = static_cast<unsigned char>(bytes[3 + 2 * i]);
        text[i] = static_cast<char16_t>(low | high << 8);
    }
}

}

bool SettingsStore::ParseLine(std::u16string_view line)
{
    WriteLock lock(*this);
    line = TrimWhiteSpace(line);
    if (line.empty() || line.front() == u'#')
        return false;
    size_t equals = line.find(u'=');
    if (equals == std::u16string_view::npos || equals == 0)
        return false;
    std::u16string_view key = line.substr(0, equals);
    std::u16string_view value = line.substr(equals + 1);

    if (key.front() == u'$') {
        DefineVariable(key, std::u16string(value));
        return true;
    }

    std::u16string expanded;
    if (value.find(u'$') != std::u16string_view::npos) {
        expanded.assign(value);
        bool complete = Expand(expanded, true);
        if (complete)
            value = expanded;
        if (!complete || value.find(u'$') != std::u16string_view::npos)
            LogMessage(u"Can't replace setting for: %s=%s\n", key, value);
    }

    if (key.starts_with(OptionPrefix))
        DeclareOption(key, value);

    Orientation orientation = Orientation::Common;
    if (key.starts_with(LandscapePrefix)) {
        key.remove_prefix(LandscapePrefix.size());
        orientation = Orientation::Landscape;
    } else if (key.starts_with(PortraitPrefix)) {
        key.remove_prefix(PortraitPrefix.size());
        orientation = Orientation::Portrait;
    }
    Table::Entry& entry = m_table.FindOrAdd(key);
    StoredSetting*& slot = entry.value.values[static_cast<size_t>(orientation)];
    // The replaced setting's objects go now; the setting itself stays unused until the next clear.
    if (slot)
        slot->DropParsed();
    slot = &AddSetting(m_table.Keep(value));

    size_t preload = m_preloadFactory && m_archive ? value.find(PreloadMark) : std::u16string_view::npos;
    if (preload != std::u16string_view::npos && preload >= 1) {
        std::unique_ptr<SettingValue> background = m_preloadFactory(*this, slot->Text());
        slot->m_parsed[StoredSetting::Index(ValueKind::Background)].store(background.release(), std::memory_order_release);
    }
    return true;
}

StoredSetting& SettingsStore::AddSetting(std::u16string_view text)
{
    size_t chunk = m_settingCount / SettingChunkSize;
    if (chunk == m_settingChunks.size())
        m_settingChunks.emplace_back(new StoredSetting[SettingChunkSize]);
    StoredSetting& setting = m_settingChunks[chunk][m_settingCount % SettingChunkSize];
    ++m_settingCount;
    setting.m_text = text;
    return setting;
}

void SettingsStore::ClearSettings()
{
    // The settings' parsed objects go; the chunks are filled again by the next load.
    for (size_t i = 0; i < m_settingCount; ++i)
        m_settingChunks[i / SettingChunkSize][i % SettingChunkSize].DropParsed();
    m_settingCount = 0;
}

bool SettingsStore::Expand(std::u16string& value, bool untilNoDollar) const
{
    std::u16string result = value;
    std::u16string next;
    for (const auto& [name, replacement] : m_variables) {
        if (untilNoDollar && result.find(u'$') == std::u16string::npos)
            break;
        size_t found = result.find(name);
        if (found == std::u16string::npos)
            continue;
        next.clear();
        size_t start = 0;
        while (found != std::u16string::npos) {
            next.append(result, start, found - start);
            next.append(replacement);
            if (next.size() > MaxExpandedLength)
                return false;
            start = found + name.size();
            found = result.find(name, start);
        }
        next.append(result, start);
        if (next.size() > MaxExpandedLength)
            return false;
        result.swap(next);
    }
    value = std::move(result);
    return true;
}

void SettingsStore::DefineVariable(std::u16string_view name, std::u16string value)
{
    auto existing = std::find_if(m_variables.begin(), m_variables.end(), [&](const auto& variable) { return variable.first == name; });
    if (!Expand(value, false)) {
        // Too long: the variable keeps its earlier value.
        LogMessage(u"Can't replace setting for: %s=%s\n", name, value);
        return;
    }
    if (existing != m_variables.end())
        existing->second = std::move(value);
    else
        m_variables.emplace_back(std::u16string(name), std::move(value));
}

void SettingsStore::DeclareOption(std::u16string_view key, std::u16string_view value)
{
    std::u16string optionKey = ThemeOption::OptionKeyOf(key);
    if (optionKey.empty())
        return;
    ThemeOption* option = nullptr;
    for (const auto& existing : m_options) {
        if (existing->Key() == optionKey) {
            option = existing.get();
            option->SetChoices(value);
            break;
        }
    }
    if (!option) {
        m_options.push_back(std::make_unique<ThemeOption>(key, value));
        option = m_options.back().get();
    }
    std::u16string member = option->GetCurrentValue();
    if (member.empty() || m_optionDepth >= MaxOptionDepth)
        return;
    ++m_optionDepth;
    LoadThemeFile(member);
    --m_optionDepth;
}

bool SettingsStore::LoadThemeFile(std::u16string_view member)
{
    WriteLock lock(*this);
    std::u16string memberKey = MemberKey(member);
    if (std::find(m_loadingMembers.begin(), m_loadingMembers.end(), memberKey) != m_loadingMembers.end())
        return false;
    // The buffers are kept between loads; a member loaded through an option of
    // this one uses the buffers of the next depth.
    size_t depth = m_loadingMembers.size();
    if (m_memberBuffers.size() <= depth)
        m_memberBuffers.resize(depth + 1);
    MemberBuffers& buffers = m_memberBuffers[depth];
    if (!ExtractThemeMember(member, buffers.bytes))
        return false;

    struct LoadingMember {
        std::vector<std::u16string>& members;
        LoadingMember(std::vector<std::u16string>& list, std::u16string key)
            : members(list)
        {
            members.push_back(std::move(key));
        }
        ~LoadingMember() { members.pop_back(); }
    } loading(m_loadingMembers, std::move(memberKey));

    LoadSettingsBytes(buffers.bytes);
    return true;
}

void SettingsStore::LoadSettingsBytes(std::string_view bytes)
{
    WriteLock lock(*this);
    // Each depth of member loading has its own line buffer.
    size_t depth = m_loadingMembers.size();
    if (m_memberBuffers.size() <= depth)
        m_memberBuffers.resize(depth + 1);
    std::u16string& text = m_memberBuffers[depth].text;
    bool wide = !bytes.empty() && static_cast<unsigned char>(bytes[0]) == 0xFF;
    if (!wide && IsAscii(bytes)) {
        // Plain ASCII, nearly every settings member: each line is widened on its own.
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        ForEachLine(data, bytes.size(), [&](size_t from, size_t to) {
            text.resize(to - from);
            std::copy(data + from, data + to, text.begin());
            ParseLine(text);
        });
        return;
    }
    DecodeMember(bytes, text);
    ForEachLine(text.data(), text.size(), [&](size_t from, size_t to) { ParseLine(std::u16string_view(text).substr(from, to - from)); });
}

bool SettingsStore::LoadFile(std::u16string_view path)
{
    WriteLock lock(*this);
    FileReader reader(path);
    bool any = false;
    while (reader.HasMore()) {
        std::u16string line = reader.ReadLine();
        any = true;
        ParseLine(line);
    }
    return any;
}

bool SettingsStore::FindThemeEntry(std::u16string_view member, ZipEntryInfo& info)
{
    std::lock_guard lock(m_archiveMutex);
    if (!m_archive)
        return false;
    if (m_themeEntries.empty()) {
        ZipEntryInfo count;
        if (ZipGetEntryCount(m_archive.get(), count) != ZipResult::Ok || count.index <= 0)
            return false;
        std::vector<ZipEntryInfo> entries(static_cast<size_t>(std::min(count.index, ZipMaxEntries)));
        if (ZipGetAllEntries(m_archive.get(), entries.data(), static_cast<int>(entries.size())) != ZipResult::Ok)
            return false;
        for (auto& entry : entries) {
            if (entry.index >= 0 && !entry.name.empty())
                m_themeEntries.emplace(MemberKey(entry.name), std::move(entry));
        }
    }
    auto found = m_themeEntries.find(MemberKey(member));
    if (found == m_themeEntries.end())
        return false;
    info = found->second;
    return true;
}

bool SettingsStore::ExtractThemeMember(std::u16string_view member, std::string& bytes)
{
    std::lock_guard lock(m_archiveMutex);
    bytes.clear();
    ZipEntryInfo info;
    if (!FindThemeEntry(member, info))
        return false;
    if (info.uncompressedSize < 0 || info.uncompressedSize > MaxSettingsMemberSize)
        return false;
    if (info.uncompressedSize == 0)
        return true;
    bytes.resize(static_cast<size_t>(info.uncompressedSize));
    if (ZipExtractEntry(m_archive.get(), info.index, bytes.data(), bytes.size()) != ZipResult::Ok) {
        bytes.clear();
        return false;
    }
    return true;
}

void SettingsStore::CloseArchive()
{
    std::lock_guard lock(m_archiveMutex);
    m_themeEntries.clear();
    if (m_archive)
        ZipCloseArchive(std::move(m_archive));
    m_archive.reset();
}

void SettingsStore::Clear()
{
    WriteLock lock(*this);
    m_variables.clear();
    m_options.clear();
    m_table.Clear();
    ClearSettings();
    // Theme pictures belong to the settings they came from.
    ImageCache::Instance().Clear();
    if (m_clearCallback)
        m_clearCallback();
}

void SettingsStore::LoadTheme(std::u16string_view themeFile)
{
    WriteLock lock(*this);
    Clear();
    // The previous theme closes before the built-in lines load, so a ",preload"
    // value among them never takes its pictures from the theme being left.
    CloseArchive();
    AddToolkitDefaults();
    m_themeFileName.assign(themeFile);
    {
        std::lock_guard archiveLock(m_archiveMutex);
        m_archive = ZipOpenArchive(MakeAbsolutePath(themeFile));
    }
    if (m_archive) {
        std::u16string_view resolution = IsVgaScreen() ? u"vga.ini" : u"qvga.ini";
        LoadThemeFile(resolution);
        LoadThemeFile(u"settings.ini");
        LoadThemeFile(resolution);
    }
    Size screen = ScreenSize();
    SetLandscape(screen.height < screen.width);
}

void SettingsStore::Load(IDefaultSettingProvider* provider, std::u16string_view defaultTheme)
{
    RemoveLeftoverTemporaryFiles();
    WriteLock lock(*this);
    BeginLoad();
    m_provider = provider;
    UserSettings& user = GetUserSettings();
    std::u16string theme = user.Get(u"theme", defaultTheme);
    LoadTheme(theme.empty() ? defaultTheme : std::u16string_view(theme));
    std::u16string language = user.Get(u"language", DefaultLanguageFile);
    LoadFile(language.empty() ? DefaultLanguageFile : std::u16string_view(language));
    LoadFile(u"settings.ini");
    EndLoad();
}

void SettingsStore::BeginLoad()
{
    WriteLock lock(*this);
    m_loadStartTick = GetTickCount();
    m_loadStartMemory = AvailableMemory();
    m_table.Reserve(StartUpTableSize);
}

void SettingsStore::EndLoad()
{
    LogLoadStatistics(m_loadStartTick, m_loadStartMemory);
}

}
