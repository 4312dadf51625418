/*
 * Runs the command line of the tool and holds the number parsing and error reporting that its
 * command groups share. main takes off an optional leading --home, matches the next word against
 * the Groups table and passes the remaining words to that group's run function, whose result
 * becomes the exit code. The words stay views into argv, which lasts as long as the process.
 */
#include "Commands.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace nimbrel::devicesim {

std::optional<uint32_t> ParseNumber(std::string_view text, uint32_t limit)
{
    // A bare "0x" is too short to count as a prefix, so it is read as decimal, stops at the x and
    // is refused.
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    // Parsing into 64 bits lets a number just past 32 bits meet the limit check instead of
    // wrapping: 4294967296 parses, then is refused.
    uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > limit)
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

int Complain(const std::string& text)
{
    std::fprintf(stderr, "device-sim: %s\n", text.c_str());
    return UsageError;
}

namespace {

// The modem has a tool of its own (`modem`).
const CommandGroup Groups[] = {
    { "state", StateUsage, RunStateCommand },
    { "registry", RegistryUsage, RunRegistryCommand },
};

void PrintUsage(std::FILE* out)
{
    std::fprintf(out,
        "usage: device-sim [--home FOLDER] GROUP COMMAND [ARGUMENTS]\n"
        "The program folder (where registry.db lives) is FOLDER, else NIMBREL_HOME,\n"
        "else the folder of this tool.\n\n");
    for (const CommandGroup& group : Groups)
        std::fprintf(out, "%s\n", group.usage);
}

}

}

int main(int argc, char** argv)
{
    using namespace nimbrel::devicesim;
    Arguments arguments(argv + 1, argv + argc);
    if (!arguments.empty() && arguments[0] == "--home") {
        if (arguments.size() < 2)
            return Complain("--home needs a folder");
        setenv("NIMBREL_HOME", std::string(arguments[1]).c_str(), 1);
        arguments.erase(arguments.begin(), arguments.begin() + 2);
    }
    if (arguments.empty() || nimbrel::tool::AsksForHelp(arguments[0]) || arguments[0] == "help") {
        // A missing group is a usage error and prints to stderr; help that was asked for goes to
        // stdout and succeeds.
        PrintUsage(arguments.empty() ? stderr : stdout);
        return arguments.empty() ? UsageError : Success;
    }
    for (const CommandGroup& group : Groups) {
        if (arguments[0] == group.name)
            return group.run(Arguments(arguments.begin() + 1, arguments.end()));
    }
    std::fprintf(stderr, "device-sim: unknown group \"%.*s\"\n", static_cast<int>(arguments[0].size()), arguments[0].data());
    PrintUsage(stderr);
    return UsageError;
}
