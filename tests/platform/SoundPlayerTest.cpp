/*
 * Checks how device paths land in a host folder and how a sound is played by an outside program
 * named in the environment. The fixture points the device root at a temporary folder, so a test
 * writes files there and refers to them by backslash paths. Playback is tried without a player and
 * with a small shell script that stands in for one and leaves its arguments in a file for the test
 * to read.
 */
#include "platform/files/DeviceFolders.h"
#include "platform/system/SoundPlayer.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace nimbrel::test {
namespace {

class SoundPlayerTest : public ::testing::Test {
protected:
    void SetUp() override { setenv(DeviceRootVariable, m_folder.Path().c_str(), 1); }
    // Both variables belong to the whole process, so they are cleared here or a later test would
    // inherit this folder and player.
    void TearDown() override
    {
        unsetenv(DeviceRootVariable);
        unsetenv(SoundPlayerVariable);
    }

    // A player that plays for a long while and records its arguments (whole, once "args" exists).
    std::string MakePlayer()
    {
        const std::string path = m_folder.Path() + "/player.sh";
        // The arguments go to args.part, which is then renamed, so a reader that sees "args" sees
        // it complete. The exec turns the shell itself into the sleep, so the process started is
        // the one that has to be stopped.
        std::ofstream(path) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> \"" << m_folder.Path()
                             << "/args.part\"; done\nmv \"" << m_folder.Path() << "/args.part\" \"" << m_folder.Path()
                             << "/args\"\nexec sleep 30\n";
        chmod(path.c_str(), 0700);
        return path;
    }

    TempFolder m_folder;
};

TEST_F(SoundPlayerTest, DevicePathsLieUnderTheDeviceRoot)
{
    m_folder.Write("windows/a.wav", "x");
    EXPECT_EQ(MapDevicePath(u"\\windows\\a.wav"), m_folder.Path() + "/windows/a.wav");
    // The phone's names ignore case where the folder differs only in it.
    m_folder.Write("My Documents/My Ringtones/b.mid", "x");
    EXPECT_EQ(MapDevicePath(u"\\my documents\\my ringtones\\b.mid"), m_folder.Path() + "/My Documents/My Ringtones/b.mid");
    EXPECT_EQ(ListDeviceFolder(u"\\my documents\\my ringtones\\"), std::vector<std::u16string> { u"b.mid" });
    EXPECT_TRUE(ListDeviceFolder(u"\\missing\\").empty());
}

TEST_F(SoundPlayerTest, WithoutAPlayerNothingPlays)
{
    unsetenv(SoundPlayerVariable);
    EXPECT_EQ(PlaySoundFile(u"\\windows\\a.wav"), nullptr);
    EXPECT_TRUE(SoundPlayerCommand(u"\\windows\\a.wav").empty());
}

TEST_F(SoundPlayerTest, ThePlayerGetsThePathAsOneArgumentAndStopEndsAndReapsIt)
{
    setenv(SoundPlayerVariable, MakePlayer().c_str(), 1);
    // Nothing in a file name reaches a shell.
    const std::u16string name = u"\\windows\\a b;$(touch x).wav";
    std::unique_ptr<PlayingSound> sound = PlaySoundFile(name);
    ASSERT_NE(sound, nullptr);
    const int process = sound->ProcessId();
    ASSERT_GT(process, 0);
    // Waits at most 1000 times 10 ms, about ten seconds, for the script to finish writing.
    for (int i = 0; i < 1000 && !std::filesystem::exists(m_folder.Path() + "/args"); ++i)
        usleep(10000);
    // Signal 0 delivers nothing and only asks whether the process exists.
    EXPECT_EQ(kill(process, 0), 0);
    sound->Stop();
    EXPECT_EQ(sound->ProcessId(), 0);
    // Reaped: the id names no process of ours any more.
    EXPECT_EQ(kill(process, 0), -1);
    // An ended child that nobody has waited for would still accept signal 0, so ESRCH shows that
    // Stop also collected it.
    EXPECT_EQ(errno, ESRCH);
    std::ifstream args(m_folder.Path() + "/args");
    std::string line;
    std::getline(args, line);
    EXPECT_EQ(line, m_folder.Path() + "/windows/a b;$(touch x).wav");
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() + "/x"));
}

}
}
