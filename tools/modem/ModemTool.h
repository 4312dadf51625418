#pragma once

#include "ToolExit.h"

#include "platform/files/FileTime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel::modemtool {

using Arguments = std::vector<std::string_view>;

// The exit codes of every tool.
inline constexpr int Success = tool::ExitDone;
inline constexpr int Failure = tool::ExitFailed;
inline constexpr int UsageError = tool::ExitUsage;

// Runs one command (the arguments after the program folder option).
int Run(const Arguments& arguments);
void PrintUsage(std::FILE* out);

// Writes "modem: TEXT" to standard error and returns Failure.
int Fail(const std::string& text);
// The same for a command line that does not fit the usage; returns UsageError.
int UsageFail(const std::string& text);

// "2026-05-01T10:00:00Z" (UTC); nothing for anything else.
std::optional<FileTime> ParseUtcTime(std::string_view text);
// "YYYY-MM-DD HH:MM:SS" in UTC, "-" for a time that cannot be shown.
std::string FormatUtcTime(FileTime time);
// A field for a tab-separated line: "\" and every control character escaped, so
// a field can neither break the line nor reach the terminal as a command.
std::string EscapeField(std::u16string_view text);
std::string HexBytes(const std::vector<uint8_t>& bytes);
std::optional<std::vector<uint8_t>> ParseHexBytes(std::string_view text);
std::string HexResult(int32_t result);

// The listing commands: "list inbox|sent|outbox|drafts|deleted|calls|sends|dialed".
int RunList(const Arguments& arguments);

}
