/*
 * Starts other programs from argument vectors and keeps a list of the launches asked for.
 * ConfiguredCommand turns an environment variable into such a vector. LaunchProgram records a
 * vector under the mutex, traces it and, unless the run is headless, spawns it and leaves a
 * detached thread to wait for the child.
 */
#include "platform/system/Programs.h"

#include "platform/window/Display.h"
#include "platform/window/Trace.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace nimbrel {

namespace {

std::mutex g_mutex;
std::vector<std::vector<std::string>> g_launches;

bool IsHeadless()
{
    return !IsDisplayStarted() || CurrentBackend() == BackendKind::Headless;
}

}

std::vector<std::string> ConfiguredCommand(const char* variable)
{
    std::vector<std::string> words;
    const char* text = std::getenv(variable);
    if (!text)
        return words;
    std::string word;
    for (const char* c = text; *c; ++c) {
        if (*c == ' ' || *c == '\t') {
            // Empty words are skipped, so repeated or outer blanks add nothing: "  play  -q "
            // gives "play" and "-q".
            if (!word.empty())
                words.push_back(std::move(word));
            word.clear();
        } else {
            word += *c;
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

bool LaunchProgram(const std::vector<std::string>& arguments)
{
    if (arguments.empty() || arguments.front().empty())
        return false;
    {
        // The lock covers only the list, so tracing and spawning never hold up another launch.
        std::lock_guard lock(g_mutex);
        g_launches.push_back(arguments);
    }
    std::string joined;
    for (const std::string& argument : arguments) {
        if (!joined.empty())
            joined += ' ';
        joined += argument;
    }
    TraceLine("launch", std::string_view(joined));
    if (IsHeadless())
        return true;

    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // The spawned program finds the end of its arguments by this null. The other pointers borrow
    // from `arguments`, which must stay unchanged until the spawn returns.
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    // The child is reaped when it ends, so it never lingers as a zombie.
    std::thread([child] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

std::vector<std::vector<std::string>> RecordedLaunches()
{
    std::lock_guard lock(g_mutex);
    return g_launches;
}

void ClearRecordedLaunches()
{
    std::lock_guard lock(g_mutex);
    g_launches.clear();
}

}
