// The headless script reader: any text gives steps or a clear error, never a crash.
#include "platform/window/ScriptRunner.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    nimbrel::ScriptRunner runner;
    bool loaded = runner.Load(std::string_view(reinterpret_cast<const char*>(data), size));
    if (loaded != runner.Error().empty())
        __builtin_trap();
    return 0;
}
