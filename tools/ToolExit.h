#pragma once

#include <cstdio>
#include <optional>
#include <string_view>

namespace nimbrel::tool {

// The exit codes every tool shares.
inline constexpr int ExitDone = 0;
// The command was understood but could not be carried out: a file, folder,
// store or entry it needs is missing or refused.
inline constexpr int ExitFailed = 1;
// The command line does not fit the tool's usage: an unknown command, option
// or page, a word missing or left over, a number or value that cannot be read.
inline constexpr int ExitUsage = 2;

// The words that ask a tool for its usage, which it prints on standard output before ending with ExitDone.
inline bool AsksForHelp(std::string_view word)
{
    return word == "--help" || word == "-h";
}

// For a program that takes no arguments: "--help" prints the usage on standard
// output and gives ExitDone; any other word is named, with the usage on
// standard error, and gives ExitUsage; no word gives nothing, and the program runs.
inline std::optional<int> CheckNoArguments(int argc, char** argv, const char* name, const char* usage)
{
    if (argc < 2)
        return std::nullopt;
    if (argc == 2 && AsksForHelp(argv[1])) {
        std::fputs(usage, stdout);
        return ExitDone;
    }
    std::fprintf(stderr, "%s: takes no arguments, not \"%s\"\n%s", name, argv[1], usage);
    return ExitUsage;
}

}
