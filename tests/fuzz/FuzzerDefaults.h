#pragma once

// For targets whose every input runs through thousands of branches (loading the
// built-in theme lines, opening a face): libFuzzer's entropic scheduler then
// spends more time weighing each input's features than the input takes to run,
// and a run reaches a third of the inputs. These targets start with it off;
// a flag given on the command line still decides, as it comes later.

#include <vector>

namespace nimbrel {

inline void StartWithoutEntropicScheduling(int* argc, char*** argv)
{
    static std::vector<char*> arguments;
    static char flag[] = "-entropic=0";
    arguments.assign(*argv, *argv + *argc);
    arguments.insert(arguments.begin() + (*argc > 0 ? 1 : 0), flag);
    arguments.push_back(nullptr);
    *argc = static_cast<int>(arguments.size()) - 1;
    *argv = arguments.data();
}

}
