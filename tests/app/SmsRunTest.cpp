#include "ProgramRunSupport.h"

#include "support/PngReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace nimbrel::test {
namespace {

std::string ModemCommand(const TempFolder& home, const std::string& arguments)
{
    return "NIMBREL_HOME='" + home.Path() + "' '" NIMBREL_BINARY_DIR "/tools/modem/modem' " + arguments + " > '" + home.Path()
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
    std::filesystem::copy_file(NIMBREL_BINARY_DIR "/smsintercept.so", home.Path() + "/smsintercept.so");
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

}
}
