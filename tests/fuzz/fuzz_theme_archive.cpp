// Loads whole themes: the input is either a zip archive as it stands, or a
// list of members that is packed into one. Every load path runs on it: the
// members in the load order, theme options choosing members (and choosing
// again after the user picks another choice), "$" variables, the language
// file, the program folder's "settings.ini" and the user settings; then
// everything stored is looked up.
//
// Member list: text before the first "@@" line is "settings.ini"; each line
// "@@name" starts a member of that name. A name ending in "!" is stored
// without compression; "/usersetting.ini", "/english.lang.ini" and
// "/settings.ini" are files of the program folder instead.
//
// The work of one input is bounded here, so that a run reaches millions of
// inputs: at most MaxMembers members of at most MaxMemberBytes each are packed,
// with a small deflate window (a full one costs a quarter of a megabyte to set
// up for every member), and the keys looked up are those the input's lines
// name (at most MaxLookedUp), not every built-in default.

#include "FuzzerDefaults.h"
#include "core/DiagnosticLog.h"
#include "core/TextRoutines.h"
#include "platform/files/FileSystem.h"
#include "platform/files/Screen.h"
#include "platform/files/TextEncoding.h"
#include "theme/SettingsStore.h"
#include "theme/ThemeOption.h"
#include "theme/UserSettings.h"
#include "theme/ValueGrammar.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

using namespace nimbrel;

struct Member {
    std::string name;
    std::string content;
};

constexpr const char* PlainFiles[] = { "usersetting.ini", "english.lang.ini", "settings.ini" };
constexpr size_t MaxMembers = 8;
constexpr size_t MaxMemberBytes = 2048;
constexpr size_t MaxLookedUp = 24;
// Raw deflate with a 512-byte window and the least memory: still what any reader inflates.
constexpr int SmallWindowBits = -9;
constexpr int SmallMemoryLevel = 1;

std::string g_folder;

void RemoveProgramFolder()
{
    for (const char* name : { "Dream.zip", "usersetting.ini", "english.lang.ini", "settings.ini", "log.txt" })
        std::remove((g_folder + "/" + name).c_str());
    rmdir(g_folder.c_str());
}

// A folder of its own for the whole run, removed when the run ends; in memory
// where the system offers it, since saving the user's choices syncs the file.
const std::string& ProgramFolderForRuns()
{
    if (g_folder.empty()) {
        char inMemory[] = "/dev/shm/nimbrel-fuzz-theme-XXXXXX";
        char onDisk[] = "/tmp/nimbrel-fuzz-theme-XXXXXX";
        const char* made = mkdtemp(inMemory);
        if (!made)
            made = mkdtemp(onDisk);
        if (!made)
            std::abort();
        g_folder = made;
        setenv("NIMBREL_HOME", g_folder.c_str(), 1);
        ResetFoldersForTests();
        std::atexit(RemoveProgramFolder);
    }
    return g_folder;
}

void WriteFile(const std::string& path, std::string_view bytes)
{
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

std::vector<Member> SplitMembers(std::string_view input)
{
    std::vector<Member> members { { "settings.ini", {} } };
    size_t start = 0;
    while (start <= input.size()) {
        size_t end = input.find('\n', start);
        std::string_view line = input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start + 1);
        if (line.starts_with("@@")) {
            std::string_view name = line.substr(2);
            while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
                name.remove_suffix(1);
            if (members.size() == MaxMembers)
                break;
            members.push_back({ std::string(name), {} });
        } else if (members.back().content.size() < MaxMemberBytes) {
            members.back().content += line.substr(0, MaxMemberBytes - members.back().content.size());
        }
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return members;
}

void PutLittleEndian(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Raw deflate of the whole member at once. One compressor serves the whole
// run, reset for each member: setting one up allocates several buffers.
std::string Deflated(const std::string& content)
{
    static z_stream stream {};
    static const bool ready = deflateInit2(&stream, 1, Z_DEFLATED, SmallWindowBits, SmallMemoryLevel, Z_DEFAULT_STRATEGY) == Z_OK;
    if (!ready || deflateReset(&stream) != Z_OK)
        return {};
    std::string out(deflateBound(&stream, static_cast<uLong>(content.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
    stream.avail_in = static_cast<uInt>(content.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    return out;
}

// The archive is packed here rather than through a zip writer, whose every
// archive sets up a 64 KiB buffer: that cost more than the rest of a small input.
void WriteArchive(const std::string& path, const std::vector<Member>& members)
{
    std::string local;
    std::string central;
    uint16_t count = 0;
    for (const Member& member : members) {
        std::string name = member.name;
        bool stored = !name.empty() && name.back() == '!';
        if (stored)
            name.pop_back();
        if (name.starts_with("/") || name.size() > 0xFFFF)
            continue;
        const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(member.content.data()), static_cast<uInt>(member.content.size())));
        const std::string packed = stored ? member.content : Deflated(member.content);
        const uint32_t method = stored ? 0 : Z_DEFLATED;
        const uint32_t offset = static_cast<uint32_t>(local.size());
        // The fields a local header and a central directory entry share, from "version needed" on.
        std::string common;
        PutLittleEndian(common, 20, 2);
        PutLittleEndian(common, 0, 2);
        PutLittleEndian(common, method, 2);
        PutLittleEndian(common, 0, 2);
        PutLittleEndian(common, 0x21, 2);
        PutLittleEndian(common, crc, 4);
        PutLittleEndian(common, static_cast<uint32_t>(packed.size()), 4);
        PutLittleEndian(common, static_cast<uint32_t>(member.content.size()), 4);
        PutLittleEndian(common, static_cast<uint32_t>(name.size()), 2);
        PutLittleEndian(common, 0, 2);

        PutLittleEndian(local, 0x04034b50, 4);
        local += common;
        local += name;
        local += packed;

        PutLittleEndian(central, 0x02014b50, 4);
        PutLittleEndian(central, 20, 2);
        central += common;
        PutLittleEndian(central, 0, 2);
        PutLittleEndian(central, 0, 2);
        PutLittleEndian(central, 0, 2);
        PutLittleEndian(central, 0, 4);
        PutLittleEndian(central, offset, 4);
        central += name;
        ++count;
    }
    std::string end;
    PutLittleEndian(end, 0x06054b50, 4);
    PutLittleEndian(end, 0, 4);
    PutLittleEndian(end, count, 2);
    PutLittleEndian(end, count, 2);
    PutLittleEndian(end, static_cast<uint32_t>(central.size()), 4);
    PutLittleEndian(end, static_cast<uint32_t>(local.size()), 4);
    PutLittleEndian(end, 0, 2);
    WriteFile(path, local + central + end);
}

// The keys the input's lines name ("key=value"), each once, in the order they come.
std::vector<std::u16string> NamedKeys(const std::vector<Member>& members)
{
    std::vector<std::u16string> keys;
    for (const Member& member : members) {
        std::u16string text = FromEightBit(member.content);
        size_t start = 0;
        while (start < text.size() && keys.size() < MaxLookedUp) {
            size_t end = text.find(u'\n', start);
            std::u16string_view line = std::u16string_view(text).substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
            size_t equals = line.find(u'=');
            if (equals != std::u16string_view::npos) {
                std::u16string key(TrimWhiteSpace(line.substr(0, equals)));
                if (!key.empty() && std::find(keys.begin(), keys.end(), key) == keys.end())
                    keys.push_back(std::move(key));
            }
            if (end == std::u16string::npos)
                break;
            start = end + 1;
        }
    }
    return keys;
}

void LookUp(SettingsStore& store, const std::vector<std::u16string>& keys)
{
    for (bool landscape : { false, true }) {
        store.SetLandscape(landscape);
        for (const std::u16string& key : keys) {
            std::u16string_view k(key);
            size_t dot = k.find(u'.');
            std::u16string_view type = dot == std::u16string_view::npos ? k : k.substr(0, dot);
            std::u16string_view property = dot == std::u16string_view::npos ? std::u16string_view() : k.substr(dot + 1);
            store.GetInt(u"ctx", type, u"", property);
            store.GetFloat({}, type, u"x", property);
            store.GetColor({}, type, u"x", property);
            store.GetText({}, type, {}, property);
            store.GetBox({}, type, u"x", property)->Resolve(Rect { 0, 0, 480, 640 });
        }
    }
    for (const auto& [name, value] : store.Variables()) {
        if (value.size() > SettingsStore::MaxExpandedLength)
            std::abort();
    }
}

}

// Freed memory waits in a quarantine of 16 MiB rather than 256: an input frees
// far less, so a use after free is still caught, and the run no longer touches
// fresh pages for every allocation. ASAN_OPTIONS still decides.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=16";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartWithoutEntropicScheduling(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& folder = ProgramFolderForRuns();
    std::string_view input(reinterpret_cast<const char*>(data), size);
    // Only the files the previous input wrote are there to remove.
    static bool written[std::size(PlainFiles)] = {};
    for (size_t i = 0; i < std::size(PlainFiles); ++i) {
        if (written[i])
            std::remove((folder + "/" + PlainFiles[i]).c_str());
        written[i] = false;
    }
    std::string archive = folder + "/Dream.zip";
    std::vector<Member> members;
    // The program folder's own files the input gives; a file that is missing is not
    // looked for (each look for a missing name reads the whole folder).
    bool given[std::size(PlainFiles)] = {};
    if (input.starts_with("PK")) {
        WriteFile(archive, input);
    } else {
        members = SplitMembers(input);
        WriteArchive(archive, members);
        for (const Member& member : members) {
            for (size_t i = 0; i < std::size(PlainFiles); ++i) {
                if (member.name == std::string("/") + PlainFiles[i]) {
                    WriteFile(folder + "/" + PlainFiles[i], member.content);
                    given[i] = true;
                    written[i] = true;
                }
            }
        }
    }

    // Both screen sizes, so both resolution members are read.
    SetScreenSize(size % 2 ? Size { 240, 320 } : Size { 480, 640 });
    ResetVgaScreenForTests();
    ResetLogForTests();
    GetUserSettings().ResetForTests();
    if (given[0])
        GetUserSettings().Load();

    SettingsStore store;
    store.LoadTheme(u"Dream.zip");
    if (given[1])
        store.LoadFile(u"english.lang.ini");
    if (given[2])
        store.LoadFile(u"settings.ini");
    // A raw archive names its keys in its stored members, where they can be read.
    const std::vector<std::u16string> keys = NamedKeys(members.empty() ? std::vector<Member> { { "", std::string(input) } } : members);
    LookUp(store, keys);

    // The user picks the last choice of every option; the theme loads again with them.
    if (!store.ThemeOptions().empty()) {
        store.SaveThemeOptions([](const ThemeOption& option) {
            return option.Choices().empty() ? std::u16string() : option.Choices().back();
        });
        store.LoadTheme(u"Dream.zip");
        LookUp(store, keys);
    }

    ResetLogForTests();
    GetUserSettings().ResetForTests();
    return 0;
}
