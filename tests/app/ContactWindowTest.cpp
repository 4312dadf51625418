/*
 * Checks the contact window from its command line to its repaints: the messages a switch posts,
 * the order of the pages, the unread count, the SMS buffer and queue, and the interception
 * plug-in. State that the window reads while it starts, such as registry values, shared memory or
 * the plug-in's file, has to be in place before the window is opened. After that the tests post
 * messages or change the registry, pump the queue and look at the result. Where loading or refresh
 * threads could disturb a result, the test waits for them first.
 */
#include "ProgramFixture.h"
#include "screens/IconPanel.h"
#include "toolkit/list/LeftSearchPanel.h"

#include "app/AppMessages.h"
#include "app/WinMain.h"
#include "phone/PhonePad.h"
#include "platform/ipc/SharedMemory.h"
#include "platform/messaging/SmsBufferExchange.h"
#include "platform/messaging/SmsReceiver.h"
#include "platform/ipc/SmsBufferRecord.h"
#include "platform/files/FileSystem.h"
#include "support/BuildPaths.h"
#include "platform/system/Plugin.h"
#include "platform/files/TextEncoding.h"
#include "screens/GestureControl.h"
#include "screens/IconPanel.h"
#include "toolkit/HeaderLabel.h"

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace nimbrel::test {
namespace {

// The stand-in interception plug-in the test build makes beside the test programs.
std::string TestPlugin()
{
    return BinaryDir() + "/tests/libnimbrel_test_sms_plugin.so";
}

struct CommandLineCase {
    const char16_t* line;
    CommandLineSwitch expected;
};

TEST(CommandLine, EachLineGivesItsSwitch)
{
    // The result depends on how many non-empty pieces the split at " -" leaves: none gives None,
    // one is compared with the known switches, and more are Invalid. The separator is lost in the
    // split, so "-sms -favorites" becomes "-sms" and "favorites", two pieces, while "a -b -c"
    // becomes three.
    const CommandLineCase cases[] = {
        { u"", CommandLineSwitch::None },
        { u"-sms", CommandLineSwitch::Sms },
        { u"-favorites", CommandLineSwitch::Favorites },
        { u"-dialpad", CommandLineSwitch::Dialpad },
        { u"-contacts", CommandLineSwitch::Contacts },
        // Compared exactly: another letter case or a lost dash is no switch.
        { u"-Sms", CommandLineSwitch::None },
        { u"-SMS", CommandLineSwitch::None },
        { u"sms", CommandLineSwitch::None },
        { u"-unknown", CommandLineSwitch::None },
        // The split at " -" leaves the single piece "sms".
        { u" -sms", CommandLineSwitch::None },
        // Nothing but separators.
        { u" -", CommandLineSwitch::None },
        // A trailing separator leaves one piece.
        { u"-sms -", CommandLineSwitch::Sms },
        { u"-sms -favorites", CommandLineSwitch::Invalid },
        { u"a -b -c", CommandLineSwitch::Invalid },
    };
    for (const CommandLineCase& c : cases)
        EXPECT_EQ(ParseCommandLine(c.line), c.expected) << ToUtf8(c.line);
}

TEST(CommandLine, EachSwitchPostsItsRegisteredMessage)
{
    EXPECT_EQ(SwitchMessage(CommandLineSwitch::Sms), *FindRegisteredMessage(u"g_nblGoToSms"));
    EXPECT_EQ(SwitchMessage(CommandLineSwitch::Favorites), *FindRegisteredMessage(u"g_nblGoToFavorite"));
    EXPECT_EQ(SwitchMessage(CommandLineSwitch::Dialpad), *FindRegisteredMessage(u"g_nblGoToDialpad"));
    EXPECT_EQ(SwitchMessage(CommandLineSwitch::Contacts), *FindRegisteredMessage(u"g_nblGoToContacts"));
    // Zero stands for no message, both for a line without a switch and for an invalid one.
    EXPECT_EQ(SwitchMessage(CommandLineSwitch::None), 0u);
    EXPECT_EQ(SwitchMessage(CommandLineSwitch::Invalid), 0u);
    // The ten names the program and its toolkit answer to are all registered.
    for (const char16_t* name : { u"NimbrelNewSMS", u"NimbrelRefreshSMSCounter", u"NimbrelRefreshPhoneCallLog", u"g_nblGoToSms",
             u"g_nblGoToFavorite", u"g_nblGoToContacts", u"g_nblGoToDialpad", u"NimbrelDoFullScreen",
             u"g_nblRepositionKeyboard", u"g_nblUpdatePosition" })
        EXPECT_TRUE(FindRegisteredMessage(name).has_value()) << ToUtf8(name);
}

TEST_F(ProgramTest, HandleArgumentsPostsTheSwitchOrShowsTheErrorBox)
{
    ContactWindow& window = Open();
    Message message;
    // Drains what opening the window left in the queue, so that the first message taken below is
    // the one the switch posted.
    while (PeekMessage(message)) {
    }
    window.HandleArguments(u"-favorites");
    ASSERT_TRUE(PeekMessage(message, m_handle, 0, 0, PeekMode::Remove));
    EXPECT_EQ(message.id, GoToFavoriteMessageId());
    EXPECT_EQ(message.wParam, 0u);
    EXPECT_EQ(message.lParam, 0);

    window.HandleArguments(u"-sms -favorites");
    // Registered messages have ids from 0xC000 to 0xFFFF. Looking at that range only keeps paints
    // and other ordinary messages from failing the check.
    EXPECT_FALSE(PeekMessage(message, m_handle, 0xC000, 0xFFFF, PeekMode::NoRemove));
    const auto boxes = RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, u"Invalid command line argument: -sms -favorites");
    EXPECT_EQ(boxes[0].caption, u"Error");

    // Neither line is an error: both parse to None, so no message is posted and the box count
    // stays at the one from the invalid line.
    window.HandleArguments(u"-SMS");
    window.HandleArguments(u"");
    EXPECT_FALSE(PeekMessage(message, m_handle, 0xC000, 0xFFFF, PeekMode::NoRemove));
    EXPECT_EQ(RecordedMessageBoxes().size(), 1u);
}

TEST_F(ProgramTest, BuildUiStacksThePagesWithOnlyTheListShowing)
{
    ContactWindow& window = Open();
    // The two letter strips put their bubbles in front of every page; the
    // bubbles only paint, they take no input.
    std::vector<LightControl*> pages;
    // Leaving the bubbles out by type lets the page order be checked wherever they sit among the
    // children. Of the six children, four remain.
    for (size_t i = 0; i < window.ChildCount(); ++i) {
        if (!dynamic_cast<SearchFeedbackControl*>(window.ChildAt(i)))
            pages.push_back(window.ChildAt(i));
    }
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(window.ChildCount(), 6u);
    EXPECT_EQ(pages[0], window.Gesture());
    EXPECT_EQ(pages[1], static_cast<LightControl*>(window.ContactCard()));
    EXPECT_EQ(pages[2], window.ContactContainer());
    EXPECT_EQ(pages[3], window.SmsScreen());
    EXPECT_EQ(pages[0]->Name(), u"gesture");
    EXPECT_EQ(pages[1]->Name(), u"contactdetail");
    EXPECT_EQ(pages[2]->Name(), u"contactcontainer");
    EXPECT_EQ(pages[3]->Name(), u"smspanel");
    EXPECT_EQ(VisiblePage(), "list");
    EXPECT_EQ(ContactWindowInstance, &window);
    EXPECT_EQ(GetContactScreenHost(), &window);

    // The page's children from the top, each in the page's settings context.
    ContactContainerPanel& page = Container();
    ASSERT_GE(page.ChildCount(), 3u);
    EXPECT_EQ(page.ChildAt(0), page.Header());
    // Parts the page does not have are null and are skipped, so the expected children close up
    // without gaps. The header at index 0 is not in this list, hence the + 1 below: with all five
    // parts present the page has six children, and expected[0] is compared with child 1.
    std::vector<LightControl*> expected;
    for (LightControl* child : std::initializer_list<LightControl*> { page.PhonePad(), page.Icons(), page.IndexStrip(), page.FilterMenu(), page.ContactList() })
        if (child)
            expected.push_back(child);
    ASSERT_EQ(page.ChildCount(), expected.size() + 1);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(page.ChildAt(i + 1), expected[i]) << i;
        EXPECT_EQ(page.ChildAt(i + 1)->Context(), u"contactcontainer") << i;
    }
    // The caption follows the window's title once the creation is done.
    EXPECT_EQ(GetWindowText(m_handle), u"Nimbrel Contact");
    EXPECT_EQ(page.Header()->Title(), u"All Contacts");
}

TEST_F(ProgramTest, TheUnreadCountIsTheRegistrysNumberOrZero)
{
    struct Case {
        const char* what;
        std::optional<uint32_t> number;
        bool asText;
        int expected;
    };
    // In the text case the 4 only says that a value exists. What gets stored is the string "4",
    // which has to count as 0 instead of being converted to a number.
    const Case cases[] = { { "a number", 7, false, 7 }, { "missing", std::nullopt, false, 0 }, { "a text", 4, true, 0 } };
    for (const Case& c : cases) {
        // Removes the value of the case before. The missing case writes nothing itself and depends
        // on this.
        RegistryDeleteKey(RegistryRoot::CurrentUser, UnreadSmsKey);
        if (c.number && c.asText)
            RegistrySetString(RegistryRoot::CurrentUser, UnreadSmsKey, UnreadSmsValue, u"4");
        else if (c.number)
            RegistrySetDWORD(RegistryRoot::CurrentUser, UnreadSmsKey, UnreadSmsValue, *c.number);
        // Read before any message: soon after, the message store's own count takes over.
        ContactWindow& window = Create();
        EXPECT_EQ(window.UnreadSmsCount(), c.expected) << c.what;
        // The next case needs a new window, since the count under test is the one read at the
        // start.
        CloseWindow();
    }
}

TEST_F(ProgramTest, TheSmsBufferIsClearedUpToItsUsedBytesOnly)
{
    {
        // Makes the block under the program's own name before the window exists, filled with a
        // pattern that shows which bytes get cleared. The scope lets go of this object before the
        // window opens, and the bytes have to stay in the block until then.
        auto before = SharedMemory::Create(SmsBufferName, SmsBufferSize);
        ASSERT_TRUE(before);
        std::memset(before->Data(), 0xAA, SmsBufferSize);
    }
    ContactWindow& window = Open();
    const uint8_t* view = window.SmsBufferView();
    ASSERT_NE(view, nullptr);
    for (size_t i = 0; i < SmsBufferUsedBytes; ++i)
        ASSERT_EQ(view[i], 0) << i;
    // Clearing the whole block would leave zeros here in place of the pattern.
    for (size_t i = SmsBufferUsedBytes; i < SmsBufferSize; ++i)
        ASSERT_EQ(view[i], 0xAA) << i;
}

TEST_F(ProgramTest, SmsQueuedBeforeTheProgramStartedAreLeftToItsFirstCount)
{
    // The entry is made up, with 36 bytes of 7 as its id. What matters is that it is queued before
    // the window opens, which makes it old.
    ASSERT_TRUE(QueueUntakenSms({ std::vector<uint8_t>(36, 7), u"+49 151 7" }));
    Open();
    EXPECT_TRUE(TakeQueuedSms().empty()) << "the start took the queue";
    // The counter message now meets an empty queue, so the view must not switch to the SMS list.
    PostMessage(m_handle, RefreshSmsCounterMessageId(), 0, 0);
    Pump();
    EXPECT_EQ(Container().CurrentView(), ContactListView::All) << "nothing old is announced as new";
}

TEST_F(ProgramTest, WithoutItsSmsBufferTheProgramTakesANewSmsFromTheQueueWithoutABox)
{
    // The buffer's name is held open to everyone, as by another user: the program runs without it.
    struct HeldName {
        std::string name { SharedMemory::SystemName(SmsBufferName) };
        HeldName()
        {
            // With O_EXCL the call fails if the name already exists, so a block made by something
            // else is not taken over, and the descriptor is then negative.
            const int descriptor = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
            if (descriptor >= 0) {
                // The mode is set afterwards because shm_open cuts the mode it is given by the
                // process's umask, while fchmod applies 0666 as it stands.
                fchmod(descriptor, 0666);
                close(descriptor);
            }
        }
        // Closing the descriptor does not remove the name. Left behind, it would keep the buffer
        // from later tests too.
        ~HeldName() { shm_unlink(name.c_str()); }
    } held;
    ContactWindow& window = Open();
    // Makes sure the window really runs without the buffer; otherwise the checks below would say
    // nothing about the queue.
    ASSERT_EQ(window.SmsBufferView(), nullptr);
    const ReceiveOutcome sms = ReceiveSms({ u"+49 151 9", u"hello", std::nullopt, {}, {} });
    ASSERT_EQ(sms.result, results::Ok);
    // Its announcer, finding no buffer to write into, leaves it in the queue.
    ASSERT_TRUE(QueueUntakenSms({ sms.entryId, u"+49 151 9" }));
    // The message carries no data, so the window can learn of the SMS only from the queue.
    PostMessage(m_handle, NewSmsMessageId(), 0, 0);
    Pump();
    EXPECT_TRUE(RecordedMessageBoxes().empty());
    EXPECT_TRUE(TakeQueuedSms().empty()) << "the queue was taken";
    EXPECT_EQ(Container().CurrentView(), ContactListView::Sms) << "and its SMS shown as new";
}

TEST_F(ProgramTest, TheInterceptionPluginRegistersOnlyWhileTheRuleIsMissing)
{
    // The start looks for the plug-in under this name in the program's folder, so the copy has to
    // be there before Open.
    std::filesystem::copy_file(TestPlugin(), m_folder.Path() + "/smsintercept.so");
    Open();
    EXPECT_EQ(m_folder.Read("plugin-calls.txt"), "DllRegisterServer\n");
    CloseWindow();

    // With the rule present the second start must not call the export, and the record of calls
    // keeps its single line.
    RegistrySetDWORD(RegistryRoot::LocalMachine, SmsRulesKey, SmsRuleValue, 1);
    Open();
    EXPECT_EQ(m_folder.Read("plugin-calls.txt"), "DllRegisterServer\n");
}

TEST(Plugin, OnlyAnAbsolutePathToAModuleIsLoaded)
{
    TempFolder folder;
    std::filesystem::copy_file(TestPlugin(), folder.Path() + "/smsintercept.so");
    folder.Write("notamodule.so", "plain text");
    // CallPluginExport takes paths with backslashes, so the Linux path is converted before the
    // file names are added.
    const std::u16string base = FromLinuxPath(folder.Path());
    // A bare name would be searched along the library path, where another file could wait.
    EXPECT_EQ(CallPluginExport(u"smsintercept.so", "DllRegisterServer"), PluginCall::NotFound);
    // From here each call gets one stage further: no such file, a file that is no module, a module
    // without the export, and finally the call itself.
    EXPECT_EQ(CallPluginExport(base + u"\\missing.so", "DllRegisterServer"), PluginCall::NotFound);
    EXPECT_EQ(CallPluginExport(base + u"\\notamodule.so", "DllRegisterServer"), PluginCall::NotLoadable);
    EXPECT_EQ(CallPluginExport(base + u"\\smsintercept.so", "NoSuchExport"), PluginCall::NoExport);
    EXPECT_EQ(CallPluginExport(base + u"\\smsintercept.so", "DllRegisterServer"), PluginCall::Called);
}

TEST_F(ProgramTest, SignalAndBatteryWatchesRepaintTheWholeWindowWithoutReadingARectangle)
{
    ContactWindow& window = Open();
    // Rows arriving from the loading threads would mark their own rectangles dirty meanwhile.
    ASSERT_TRUE(window.ContactContainer()->ContactList()->WaitForLoading(10000));
    ASSERT_TRUE(window.RefreshThreads().Wait(10000));
    Pump();
    // Starts from an empty update area, so that whatever is dirty later comes from the watch.
    ValidateRect(m_handle, nullptr);
    // A value that would point nowhere if it were taken for a rectangle.
    RegistrySetDWORD(RegistryRoot::LocalMachine, u"System\\State\\Phone", u"Signal Strength Raw", 50);
    Message message;
    bool seen = false;
    // Up to 500 turns with 20 ms between them give the watch about ten seconds to notice the new
    // value.
    for (int i = 0; i < 500 && !seen; ++i) {
        while (PeekMessage(message, m_handle, 0, 0, PeekMode::Remove)) {
            if (message.id == RepaintWholeWindowMessageId()) {
                seen = true;
                // The message is examined before it is dispatched. The new registry value, 50,
                // travels in wParam and no rectangle comes with it. Nothing is dirty yet, because
                // it is the handling of the message that marks the window.
                EXPECT_EQ(message.wParam, 50u);
                EXPECT_FALSE(message.hasRect);
                Rect before;
                EXPECT_FALSE(GetUpdateRect(m_handle, before));
            }
            if (message.id == WM_PAINT)
                continue;
            DispatchMessage(message);
            // Leaves right after the dispatch, before a paint could validate the area that the
            // last check reads.
            if (seen)
                break;
        }
        if (!seen)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(seen);
    Rect dirty;
    ASSERT_TRUE(GetUpdateRect(m_handle, dirty));
    EXPECT_EQ(dirty, GetClientRect(m_handle));
}

TEST_F(ProgramTest, ANewUnreadCountReachesTheBadge)
{
    ContactWindow& window = Open();
    EXPECT_EQ(window.UnreadSmsCount(), 0);
    // The counting threads log on to the message store, which writes its own count first.
    ASSERT_TRUE(window.ContactContainer()->ContactList()->WaitForLoading(10000));
    ASSERT_TRUE(window.RefreshThreads().Wait(10000));
    Pump();
    RegistrySetDWORD(RegistryRoot::CurrentUser, UnreadSmsKey, UnreadSmsValue, 3);
    // Waits about ten seconds at most, 500 turns of 20 ms, and ends as soon as the window has the
    // new count.
    for (int i = 0; i < 500 && window.UnreadSmsCount() != 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Pump();
    }
    EXPECT_EQ(window.UnreadSmsCount(), 3);
}

// Fails at the first step of the start: Create reports failure without making a window.
class WindowThatCannotBeCreated : public ContactWindow {
public:
    bool Create(std::u16string_view) override { return false; }
};

TEST_F(ProgramTest, AWindowThatCannotBeCreatedEndsTheProgramWithCodeOne)
{
    EXPECT_EQ(RunProgram(new WindowThatCannotBeCreated(), u""), 1);
    // The global pointer must not be left pointing at a window that never came up.
    EXPECT_EQ(ContactWindowInstance, nullptr);
}

}
}
