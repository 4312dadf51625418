#include "ProgramFixture.h"
#include "ProgramRunSupport.h"

#include "phone/PhonePad.h"

#include <chrono>
#include <functional>
#include <thread>

namespace nimbrel::test {
namespace {

// The running instance is this test's window; a second start of the program
// hands its command line over and ends.
class HandOverTest : public ProgramTest {
protected:
    // Pumps the window until the condition holds (the channel hands over on its own thread).
    bool PumpUntil(const std::function<bool()>& condition)
    {
        for (int i = 0; i < 1000; ++i) {
            Pump();
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

struct HandOverCase {
    const char* arguments;
    const char* startPage;
    ContactListView startView;
    ContactListView expectedView;
    bool padShown;
};

TEST_F(HandOverTest, EachSwitchOfASecondStartReachesTheRunningWindow)
{
    Open();
    const HandOverCase cases[] = {
        { "-favorites", "list", ContactListView::All, ContactListView::Favorites, false },
        { "-sms", "list", ContactListView::All, ContactListView::Sms, false },
        { "-contacts", "list", ContactListView::Favorites, ContactListView::All, false },
        // The list page comes to the front as it was, and its phone pad slides in.
        { "-dialpad", "card", ContactListView::Favorites, ContactListView::Favorites, true },
        // All contacts, and the pad goes away again.
        { "-contacts", "list", ContactListView::Favorites, ContactListView::All, false },
    };
    for (const HandOverCase& c : cases) {
        Container().ShowView(c.startView);
        Container().SetVisible(std::string(c.startPage) == "list");
        m_window->ContactCard()->SetVisible(std::string(c.startPage) == "card");
        const ProgramRun second = RunProgramProcess(m_folder, c.arguments);
        EXPECT_EQ(second.exitCode, 0) << c.arguments << second.errors;
        // The second start shows no window of its own: no caption, no box.
        EXPECT_TRUE(second.lines.empty()) << c.arguments << ": " << (second.lines.empty() ? "" : second.lines[0]);
        EXPECT_TRUE(PumpUntil([&] {
            return Container().CurrentView() == c.expectedView && VisiblePage() == "list" && m_window->PhonePad()->IsVisible() == c.padShown;
        })) << c.arguments;
    }
}

TEST_F(HandOverTest, AWrongCommandLineIsShownByTheSecondStartAndPostsNothing)
{
    Open();
    const ProgramRun second = RunProgramProcess(m_folder, "-sms -favorites");
    EXPECT_EQ(second.exitCode, 0) << second.errors;
    ASSERT_EQ(second.lines.size(), 1u);
    EXPECT_EQ(second.lines[0], "messagebox Error: Invalid command line argument: -sms -favorites");
    for (int i = 0; i < 10; ++i) {
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(Container().CurrentView(), ContactListView::All);
}

}
}
