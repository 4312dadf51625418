#pragma once

#include "platform/files/FileTime.h"

#include <optional>
#include <string_view>

namespace nimbrel {

// The local date and time that the phone's clock shows.
//
// NIMBREL_CLOCK=HH:MM sets the wall clock to that minute of today when the
// layer first reads it; from then on it moves with the layer's tick count
// (the virtual clock of a headless run), so a scripted run shows the same
// times every time it runs.
SystemTime GetLocalTime();

// The same clock as a UTC time, for stamping what the user does (a sent SMS):
// the real time, or the fixed clock's, so a scripted run stamps alike each time.
FileTime GetClockFileTime();

// "HH:MM" (00:00 to 23:59) as hour and minute; nothing for any other text.
std::optional<SystemTime> ParseClockTime(std::string_view text);

// Sets the wall clock to a time from now on (it moves with the tick count);
// nothing: the real clock again, and NIMBREL_CLOCK is read afresh. Tests only.
void SetLocalTimeForTests(std::optional<SystemTime> time);

}
