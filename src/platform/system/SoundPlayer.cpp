/*
 * Plays a sound by running the configured player as a child process, and hands the caller an
 * object that owns that child. Stop ends and reaps the child, and the destructor calls it too, so
 * dropping the object cuts the sound off.
 */
#include "platform/system/SoundPlayer.h"

#include "platform/files/DeviceFolders.h"
#include "platform/system/Programs.h"
#include "platform/window/Trace.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace nimbrel {

std::vector<std::string> SoundPlayerCommand(std::u16string_view devicePath)
{
    std::vector<std::string> command = ConfiguredCommand(SoundPlayerVariable);
    if (command.empty() || devicePath.empty())
        return {};
    // Added after the splitting, so a path with spaces stays one argument.
    command.push_back(MapDevicePath(devicePath));
    return command;
}

std::unique_ptr<PlayingSound> PlaySoundFile(std::u16string_view devicePath)
{
    const std::vector<std::string> command = SoundPlayerCommand(devicePath);
    if (command.empty())
        return nullptr;
    std::string joined;
    for (const std::string& argument : command)
        joined += (joined.empty() ? "" : " ") + argument;
    TraceLine("launch", std::string_view(joined));

    std::vector<char*> argv;
    argv.reserve(command.size() + 1);
    for (const std::string& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return nullptr;
    // The constructor is private and open to this friend only, which std::make_unique is not.
    return std::unique_ptr<PlayingSound>(new PlayingSound(child));
}

PlayingSound::~PlayingSound()
{
    Stop();
}

void PlayingSound::Stop()
{
    if (m_process <= 0)
        return;
    // Cleared before the waiting, so a second Stop, such as the destructor's, returns at once and
    // cannot signal a process id the system has since reused.
    const pid_t process = m_process;
    m_process = 0;
    // A player that ended by itself is only reaped; one still playing is ended first.
    int status = 0;
    // With WNOHANG, 0 means the child still runs.
    if (waitpid(process, &status, WNOHANG) != 0)
        return;
    kill(process, SIGTERM);
    // A player that does not end within half a second is killed.
    for (int i = 0; i < 50; ++i) {
        if (waitpid(process, &status, WNOHANG) != 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(process, SIGKILL);
    while (waitpid(process, &status, 0) < 0 && errno == EINTR) {
    }
}

}
