#include "ProgramRunSupport.h"

#include "platform/files/FileSystem.h"
#include "platform/ipc/SharedMemory.h"
#include "platform/ipc/SmsBufferRecord.h"
#include "platform/messaging/SmsBufferExchange.h"
#include "support/AnotherUser.h"
#include "support/PngReader.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <chrono>
#include <filesystem>
#include <thread>

namespace nimbrel::test {
namespace {

std::string ModemCommand(const TempFolder& home, const std::string& arguments)
{
    return "NIMBREL_HOME='" + home.Path() + "' '" + BinaryDir() + "/tools/modem/modem' " + arguments + " > '" + home.Path()
        + "/modem.txt' 2>&1";
}

// The messages of a folder as the modem lists them, one a line.
std::vector<std::string> Listing(const TempFolder& home, const std::string& folder)
{
    std::vector<std::string> lines;
    if (std::system(ModemCommand(home, "list " + folder).c_str()) != 0)
        return lines;
    std::istringstream out(home.Read("modem.txt"));
    for (std::string line; std::getline(out, line);)
        lines.push_back(line);
    return lines;
}

// How many pixels of the picture's rows [top, bottom) have the colour.
int Count(const Surface& picture, int top, int bottom, Pixel565 color)
{
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < picture.Width(); ++x)
            count += picture.PixelAt(x, y) == color;
    return count;
}

TEST(SmsRun, AnSmsFromTheModemReachesTheRunningProgramAndItsConversationIsLoadedAndMarkedRead)
{
    TempFolder home;
    std::filesystem::copy_file(BinaryDir() + "/smsintercept.so", home.Path() + "/smsintercept.so");
    // The SMS arrives while the program pauses; then its row is opened and, its
    // history loaded on its own thread meanwhile, left.
    // The first shot says the program has started and registered for SMS.
    const std::string script = "wait 300\n"
                               "shot started.png\n"
                               "pause 2500\n"
                               "shot list.png\n"
                               "tap 120 60\n"
                               "pause 1500\n"
                               "shot conversation.png\n"
                               "tap 12 25\n"
                               "wait 500\n"
                               "quit\n";
    int modemExit = -1;
    std::thread modem([&] {
        for (int i = 0; i < 1000 && !std::filesystem::exists(home.Path() + "/started.png"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        modemExit = std::system(ModemCommand(home, "sms +4917099 'Are you there?' --at 2026-05-01T10:00:00Z").c_str());
    });
    const ProgramRun run = RunProgramProcess(home, "", script);
    modem.join();
    ASSERT_EQ(modemExit, 0) << home.Read("modem.txt");
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(HasLine(run, "raise"));
    EXPECT_TRUE(HasLine(run, "caption Contacts with SMS"));
    EXPECT_TRUE(HasLine(run, "caption <+4917099>"));

    // The sender's row was there to open (its caption above); its conversation shows a received bubble.
    const Surface list = LoadPng(home.Path() + "/list.png");
    const Surface conversation = LoadPng(home.Path() + "/conversation.png");
    ASSERT_TRUE(list.IsValid() && conversation.IsValid());
    constexpr Pixel565 receivedFill = (0x50 >> 3) << 11 | (0xAD >> 2) << 5 | (0x75 >> 3);
    EXPECT_GT(Count(conversation, 200, 280, receivedFill), 1000);

    // Leaving through the back button marked the message read in the store.
    const std::vector<std::string> inbox = Listing(home, "inbox");
    ASSERT_EQ(inbox.size(), 1u);
    EXPECT_NE(inbox[0].find("\tread\t"), std::string::npos) << inbox[0];
}

// Runs the program as SmsRun's test does, with the modem acting once the program
// has started: `act` gets the program's process id.
ProgramRun RunWithModem(const TempFolder& home, const std::string& script, const std::function<void(pid_t program)>& act)
{
    std::filesystem::copy_file(BinaryDir() + "/smsintercept.so", home.Path() + "/smsintercept.so");
    const std::string pidFile = home.Path() + "/program.pid";
    std::thread modem([&] {
        for (int i = 0; i < 1000 && !std::filesystem::exists(home.Path() + "/started.png"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        act(static_cast<pid_t>(std::stol("0" + home.Read("program.pid"))));
    });
    // The program runs in a session of its own: a test may stop it, and a stopped
    // process whose group is left without a parent in its session gets a hangup
    // from the system, which would end it.
    const ProgramRun run
        = RunProgramProcess(home, "", script, "", "setsid -w sh -c 'echo $$ > \"" + pidFile + "\"; exec \"$0\" \"$@\"'");
    modem.join();
    return run;
}

TEST(SmsRun, SmsArrivingWhileTheProgramIsStoppedWaitForItAndNoneHoldsTheModemPastItsWait)
{
    TempFolder home;
    // How long each SMS took the tool, and a command of the tool that waits for nothing just before it.
    std::vector<std::pair<double, double>> seconds;
    std::string modemSaid;
    const ProgramRun run = RunWithModem(home, "wait 300\nshot started.png\npause 9000\nquit\n", [&](pid_t program) {
        ASSERT_GT(program, 0);
        kill(program, SIGSTOP);
        auto timed = [](const std::string& command) {
            const auto started = std::chrono::steady_clock::now();
            std::system(command.c_str());
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        };
        for (const char* text : { "'first while stopped'", "'second while stopped'" }) {
            const double plain = timed(ModemCommand(home, "state"));
            seconds.emplace_back(timed(ModemCommand(home, std::string("sms +4917099 ") + text)), plain);
            modemSaid += home.Read("modem.txt");
        }
        kill(program, SIGCONT);
    });
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    ASSERT_EQ(seconds.size(), 2u);
    // The tool's own start and work take what a plain command of it takes, and
    // as much again on a busy machine; the wait adds 2 s at most.
    for (const auto& [spent, plain] : seconds)
        EXPECT_LT(spent, 2.0 + 2 * plain + 1.0) << "the announcement waits 2 s at most; a plain command took " << plain << " s";
    EXPECT_NE(modemSaid.find("did not take the message within 2 s; it waits for the program in the queue"), std::string::npos)
        << modemSaid;
    // Once it runs again, the program takes both: it comes to the front with the SMS contacts.
    EXPECT_TRUE(HasLine(run, "raise"));
    EXPECT_TRUE(HasLine(run, "caption Contacts with SMS"));
    EXPECT_EQ(Listing(home, "inbox").size(), 2u);
}

TEST(SmsRun, WhenAnotherUserHoldsTheSmsBufferNamesTheProgramStillStartsAndAnSmsStillReachesIt)
{
    if (!CanSwitchUser())
        GTEST_SKIP() << CannotSwitchUser;
    TempFolder home;
    std::vector<std::string> taken;
    {
        ScopedProgramFolder scoped(home.Path());
        taken = { SharedMemory::SystemName(SmsBufferName), SharedMemory::SystemName(SmsBufferLockName(SmsBufferName)) };
    }
    AnotherUserProcess squatter([&] {
        for (const std::string& name : taken) {
            int descriptor = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
            if (descriptor < 0 || fchmod(descriptor, 0666) != 0 || ftruncate(descriptor, SmsBufferSize) != 0)
                return false;
        }
        return true;
    });
    ASSERT_TRUE(squatter.SetUp());
    squatter.Finish();
    int modemExit = -1;
    const ProgramRun run = RunWithModem(home, "wait 300\nshot started.png\npause 3000\nshot list.png\nquit\n", [&](pid_t) {
        modemExit = std::system(ModemCommand(home, "sms +4917099 'Are you there?'").c_str());
    });
    for (const std::string& name : taken)
        shm_unlink(name.c_str());
    EXPECT_EQ(modemExit, 0);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_NE(run.errors.find(taken[0] + " belongs to another user"), std::string::npos) << run.errors;
    EXPECT_NE(home.Read("modem.txt").find("taken by another user; it waits for the program in the queue"), std::string::npos)
        << home.Read("modem.txt");
    EXPECT_TRUE(HasLine(run, "raise"));
    EXPECT_TRUE(HasLine(run, "caption Contacts with SMS"));
    EXPECT_TRUE(LoadPng(home.Path() + "/list.png").IsValid());
}

}
}
