#pragma once

#include "ToolExit.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel::devicesim {

// Exit codes of every command, those of every tool.
inline constexpr int Success = tool::ExitDone;
inline constexpr int Failure = tool::ExitFailed;
inline constexpr int UsageError = tool::ExitUsage;

using Arguments = std::vector<std::string_view>;

// One group of subcommands ("state", "registry", ...): the arguments after the group's name.
struct CommandGroup {
    const char* name;
    const char* usage;
    int (*run)(const Arguments& arguments);
};

int RunStateCommand(const Arguments& arguments);
int RunRegistryCommand(const Arguments& arguments);

extern const char* const StateUsage;
extern const char* const RegistryUsage;

// A whole argument as an unsigned number: decimal, or hexadecimal after "0x"; nothing
// when it is anything else or above the limit.
std::optional<uint32_t> ParseNumber(std::string_view text, uint32_t limit = UINT32_MAX);

// Writes a line to standard error and returns the usage error code.
int Complain(const std::string& text);

}
