/*
 * Offers small system services: the free memory figure, the executable name and diagnostic lines
 * on standard error. The warning for a bad variable builds its text and passes it to
 * DebugOutputOnce(), which drops repeats and hands new lines to DebugOutput().
 */
#include "platform/files/SystemInfo.h"

#include "platform/files/TextEncoding.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

namespace nimbrel {

uint64_t AvailableMemory()
{
    std::FILE* file = std::fopen("/proc/meminfo", "r");
    if (!file)
        return 0;
    char line[256];
    uint64_t kilobytes = 0;
    while (std::fgets(line, sizeof line, file)) {
        unsigned long long value;
        // The literal prefix makes sscanf return 1 for the MemAvailable line alone; if none
        // matches, the result stays 0.
        if (std::sscanf(line, "MemAvailable: %llu kB", &value) == 1) {
            kilobytes = value;
            break;
        }
    }
    std::fclose(file);
    return kilobytes * 1024;
}

std::u16string_view GetExecutableName()
{
    return u"Nimbrel.exe";
}

void DebugOutput(std::string_view utf8)
{
    // Keeps the text, its added newline and the flush together when several threads write.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    if (utf8.empty() || utf8.back() != '\n')
        std::fputc('\n', stderr);
    std::fflush(stderr);
}

void DebugOutput(std::u16string_view text)
{
    DebugOutput(std::string_view(ToUtf8(text)));
}

void DebugOutputOnce(std::string_view utf8)
{
    static std::mutex mutex;
    // Never destroyed: a thread may still say something while the program ends.
    static auto* said = new std::set<std::string, std::less<>>;
    {
        std::lock_guard lock(mutex);
        if (said->contains(utf8))
            return;
        // Recorded before printing, so two threads with the same text cannot both print it.
        said->emplace(utf8);
    }
    DebugOutput(utf8);
}

void WarnUnusableVariable(std::string_view name, std::string_view value, std::string_view wanted, std::string_view instead)
{
    DebugOutputOnce(std::string(name) + "=\"" + std::string(value) + "\" is not " + std::string(wanted) + "; using " + std::string(instead));
}

}
