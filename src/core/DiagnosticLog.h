#pragma once

#include "core/TextFormat.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace nimbrel {

// The diagnostic log "log.txt" in the program folder, written only while the
// user setting "developer" is on. The first message of a run starts the file
// afresh; every message is flushed at once and also goes to the debugger output.
// Messages from several threads never interleave.

// True while developer mode is on.
bool IsLogEnabled();
// The log stands below the user settings, which answer the developer-mode
// question through this when they register; until then the log stays off.
using LogSwitch = bool (*)();
void SetLogSwitch(LogSwitch logSwitch);
// Appends one message, cut to 1023 characters (no check of developer mode).
void WriteLogMessage(std::u16string_view message);

// Formats with FormatText and logs, in developer mode only.
template<typename... Arguments>
void LogMessage(std::u16string_view format, const Arguments&... arguments)
{
    if (!IsLogEnabled())
        return;
    WriteLogMessage(FormatText(format, { FormatArgument(arguments)... }));
}

// Tells on standard error, whether or not developer mode is on, that a file
// the user gave was refused and why, as "WHAT cannot be used: WHY." (the
// program goes on without it). Each such line is told once a run, however
// often the file is tried again.
void ReportUnusableFile(std::u16string_view what, std::string_view why);

// Logs the memory and time used since a load began, then the picture cache sizes.
void LogLoadStatistics(uint32_t startTick, uint64_t startMemory);
// The picture cache reports its sizes through this (called by LogLoadStatistics).
void SetPictureCacheLogger(std::function<void()> logger);

// Closes the log, so the next message starts a new file. Tests only.
void ResetLogForTests();

}
