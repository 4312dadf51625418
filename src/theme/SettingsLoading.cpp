#include "theme/SettingsStore.h"

#include "core/DiagnosticLog.h"
#include "core/TextRoutines.h"
#include "platform/files/Clock.h"
#include "platform/files/FileSystem.h"
#include "platform/files/Screen.h"
#include "platform/files/SystemInfo.h"
#include "platform/files/TextEncoding.h"
#include "theme/FileReader.h"
#include "theme/IDefaultSettingProvider.h"
#include "theme/LeftoverFiles.h"
#include "theme/ThemeOption.h"
#include "theme/UserSettings.h"

#include <algorithm>

namespace nimbrel {

namespace {

// Entries the start-up load makes room for, so the key table does not rehash while it fills.
constexpr size_t StartUpTableSize = 4096;
// A member buffer larger than this is given back after its member loaded.
constexpr size_t KeptMemberBufferSize = 1 << 20;

}

bool SettingsStore::LoadThemeFile(std::u16string_view member)
{
    WriteLock lock(*this);
    std::u16string memberKey = ThemeMemberKey(member);
    // The load order reads a member afresh; through options (however they fan
    // out) each member loads once per such read, and never inside itself.
    if (m_memberDepth == 0)
        m_readMembers.clear();
    else if (m_readMembers.contains(memberKey))
        return false;
    m_readMembers.insert(memberKey);

    // Each depth of member loading has a buffer of its own, kept between loads.
    size_t depth = m_memberDepth;
    if (m_memberBuffers.size() <= depth)
        m_memberBuffers.resize(depth + 1);
    MemberBuffer& buffer = m_memberBuffers[depth];
    std::string why;
    switch (ReadSettingsMember(member, buffer, why)) {
    case MemberRead::Missing:
        return false;
    case MemberRead::Refused:
        LogMessage(u"Can't load settings: %s\n", member);
        ReportUnusableFile(u"The theme file " + std::u16string(member) + u" of " + FromUtf8(MapPath(MakeAbsolutePath(m_themeFileName))), why);
        return false;
    case MemberRead::Loaded:
        break;
    }

    ++m_memberDepth;
    LoadSettingsBytes(std::string_view(buffer.data.get(), buffer.size));
    --m_memberDepth;
    if (buffer.capacity > KeptMemberBufferSize) {
        buffer.data.reset();
        buffer.capacity = 0;
    }
    return true;
}

SettingsStore::MemberRead SettingsStore::ReadSettingsMember(std::u16string_view member, MemberBuffer& buffer, std::string& why)
{
    std::lock_guard lock(m_archiveMutex);
    buffer.size = 0;
    ZipEntryInfo info;
    if (!FindThemeEntry(member, info))
        return MemberRead::Missing;
    if (info.uncompressedSize < 0 || info.uncompressedSize > MaxSettingsMemberSize) {
        why = "it unpacks to " + std::to_string(info.uncompressedSize) + " bytes, more than the " + std::to_string(MaxSettingsMemberSize)
            + " a settings file may hold";
        return MemberRead::Refused;
    }
    size_t size = static_cast<size_t>(info.uncompressedSize);
    if (size > buffer.capacity) {
        // Not filled beforehand: the extraction writes every byte.
        buffer.data = std::make_unique_for_overwrite<char[]>(size);
        buffer.capacity = size;
    }
    if (ZipResult result = size > 0 ? ZipExtractEntry(m_archive.get(), info.index, buffer.data.get(), size) : ZipResult::Ok;
        result != ZipResult::Ok) {
        why = ZipFailureReason(result);
        return MemberRead::Refused;
    }
    buffer.size = size;
    return MemberRead::Loaded;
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
                m_themeEntries.emplace(ThemeMemberKey(entry.name), std::move(entry));
        }
    }
    auto found = m_themeEntries.find(ThemeMemberKey(member));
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
    m_generation.fetch_add(1, std::memory_order_acq_rel);
    m_variables.Clear();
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
    // An empty name (the user chose no theme) opens nothing.
    if (!themeFile.empty()) {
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
    // A present but empty setting is the user's choice of no theme, or no language file.
    LoadTheme(user.Get(u"theme", defaultTheme));
    std::u16string language = user.Get(u"language", DefaultLanguageFile);
    if (!language.empty())
        LoadFile(language);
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
