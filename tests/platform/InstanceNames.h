#pragma once

#include <string>
#include <unistd.h>

namespace nimbrel {

// An instance name no other test run shares, so parallel test processes stay apart.
inline std::string UniqueName(const char* what)
{
    return std::string("test-") + what + "-" + std::to_string(getpid());
}

}
