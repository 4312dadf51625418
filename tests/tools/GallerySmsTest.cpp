/*
 * Fills a message store with the modem tool, then opens the conversation with one number in the
 * gallery's "sms" page and checks its rows, bubble colours and long press. Both programs work on
 * the same temporary folder, so the store is their only link, and it must be complete before the
 * gallery starts.
 */
#include "GalleryTestSupport.h"
#include "support/BuildPaths.h"

namespace nimbrel::test {
namespace {

// The arguments go to the shell as they are, so callers quote texts with spaces. A failed ASSERT
// here marks the test as failed but returns only from this helper.
void Modem(const TempFolder& home, const std::string& arguments)
{
    const std::string command = "NIMBREL_HOME='" + home.Path() + "' '" + BinaryDir() + "/tools/modem/modem' " + arguments + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << arguments;
}

constexpr int ReceivedFill = 0x50AD75;
constexpr int SentFill = 0x4A797B;

TEST(GallerySms, TheConversationLoadsFromTheStoreAndALongPressTurnsTheNewestBubbleUnread)
{
    TempFolder home;
    Modem(home, "sms +491511234567 'Earlier message' --at 2026-05-01T09:00:00Z");
    Modem(home, "sent +491511234567 'My answer' --at 2026-05-01T09:30:00Z");
    Modem(home, "sms +491511234567 'Newest message' --at 2026-05-01T10:00:00Z");
    Modem(home, "sms +4917000000 'Someone else' --at 2026-05-01T10:30:00Z");
    Modem(home, "call +491511234567 --missed --at 2026-05-01T09:45:00Z");
    // Read first, so the long press turns it unread.
    const std::string script = "pause 2500\n"
                               "shot loaded.png\n"
                               "press 60 500\n"
                               "wait 900\n"
                               "release 60 500\n"
                               "wait 300\n"
                               "quit\n";
    home.Write("usersetting.ini", "");
    // The first tab-separated field of a listed message is its entry id, which "mark" needs. The
    // ids are collected first and the marking starts after the pipe is closed.
    const std::string markRead = "NIMBREL_HOME='" + home.Path() + "' '" + BinaryDir() + "/tools/modem/modem' list inbox | cut -f1";
    std::string ids;
    {
        FILE* pipe = popen(markRead.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char buffer[4096];
        while (fgets(buffer, sizeof buffer, pipe))
            ids += buffer;
        pclose(pipe);
    }
    std::istringstream idLines(ids);
    for (std::string id; std::getline(idLines, id);)
        Modem(home, "mark " + id + " read");

    const GalleryRun run = RunGallery(home, "sms", script, "--number +491511234567 --name Anna");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // Two received, one sent and the missed call between them.
    ASSERT_FALSE(run.lines.empty());
    // The message from the other number is the latest of them, so it would add a fifth row if the
    // page did not filter by number.
    EXPECT_NE(std::find(run.lines.begin(), run.lines.end(), "rows 4"), run.lines.end());
    EXPECT_EQ(run.lines.back(), "unread Newest message");

    const Surface loaded = LoadPng(home.Path() + "/loaded.png");
    ASSERT_TRUE(loaded.IsValid());
    // The newest bubble is received (left, ending at 95%), at the bottom above the compose area.
    EXPECT_TRUE(Near(loaded, 30, 540, ReceivedFill));
    // The height of the sent bubble depends on the rows around it, so the column at x 466 is
    // searched downward until its colour turns up.
    bool sentShown = false;
    for (int y = 100; y < 560 && !sentShown; ++y)
        sentShown = Near(loaded, 466, y, SentFill);
    EXPECT_TRUE(sentShown);
}

}
}
