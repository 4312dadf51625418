#include "MessagingTestSupport.h"

#include "app/AppMessages.h"
#include "graphics/Image.h"
#include "messaging/SMSMessage.h"
#include "messaging/SMSPanel.h"
#include "messaging/SmsActions.h"
#include "messaging/SmsSmartListControl.h"
#include "platform/files/TextEncoding.h"
#include "platform/ipc/SharedMemory.h"
#include "platform/ipc/SmsBufferRecord.h"
#include "platform/messaging/MessagingRegistry.h"
#include "platform/messaging/SmsBufferExchange.h"
#include "platform/messaging/SmsReceiver.h"
#include "platform/registry/Registry.h"
#include "screens/ContactSmartListControl.h"
#include "toolkit/Button.h"
#include "toolkit/MenuNode.h"
#include "toolkit/PictureControl.h"
#include "toolkit/TextInputControl.h"

#include <chrono>
#include <map>
#include <cstring>
#include <thread>

namespace nimbrel::test {
namespace {

constexpr char16_t AnnaNumber[] = u"+49 151 1234567";
constexpr char16_t BobNumber[] = u"+1 555 0100";

constexpr Pixel565 Rgb565(uint32_t rgb)
{
    return static_cast<Pixel565>((((rgb >> 19) & 0x1F) << 11) | (((rgb >> 10) & 0x3F) << 5) | ((rgb >> 3) & 0x1F));
}
// The built-in fills of received and sent bubbles.
constexpr Pixel565 ReceivedFill = Rgb565(0x50AD75);
constexpr Pixel565 SentFill = Rgb565(0x4A797B);

FileTime At(int hour, int minute)
{
    // 2026-05-01 00:00 UTC, in seconds since 1601.
    constexpr int64_t day = 1777593600 + 11644473600;
    return FileTime { (day + hour * 3600 + minute * 60) * FileTimeTicksPerSecond };
}

// The whole program window on a 240x320 screen, its contact list loaded
// (from an empty store) before each test puts messages in.
class SmsScreenTest : public ConversationScreenTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        Open();
        ASSERT_TRUE(Container().StopLoading(5000));
        Pump();
        anna = ListItemRef(MakeContact(nullptr, u"Anna", AnnaNumber, 7));
        bob = ListItemRef(MakeContact(nullptr, u"Bob", BobNumber, 8));
    }

    ContactListItem* Row(ListItemRef& ref) { return static_cast<ContactListItem*>(ref.Get()); }

    std::vector<std::u16string> Texts()
    {
        std::vector<std::u16string> texts;
        for (SMSMessage* bubble : Bubbles())
            texts.push_back(bubble->IsCall() ? u"call" : bubble->UnwrappedText());
        return texts;
    }

    // The runs of one colour down a column of the screen: {top, bottom} each.
    std::vector<std::pair<int, int>> Runs(int x, Pixel565 color)
    {
        std::vector<std::pair<int, int>> runs;
        const Surface& frame = ScreenFrame();
        for (int y = 0; y < frame.Height(); ++y) {
            if (frame.PixelAt(x, y) != color)
                continue;
            if (!runs.empty() && runs.back().second == y - 1)
                runs.back().second = y;
            else
                runs.push_back({ y, y });
        }
        return runs;
    }

    // Waits until the window's unread count is the registry's and the recount
    // that the change started has run, as it does between two messages.
    void Settle(int unread)
    {
        for (int i = 0; i < 1000 && m_window->UnreadSmsCount() != unread; ++i) {
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(m_window->UnreadSmsCount(), unread);
        EXPECT_TRUE(m_window->RefreshThreads().Wait(5000));
        Pump();
    }

    // The senders' rows the main list counted new SMS into.
    std::vector<ContactListItem*> MainSenderRows()
    {
        std::vector<ContactListItem*> rows;
        SmartListControl& list = *Container().ContactList();
        SmartListControl::RowLock lock(list);
        for (IListItem* row : list.AllItems())
            if (auto* sender = dynamic_cast<SmsContactListItem*>(row))
                rows.push_back(sender);
        return rows;
    }

    ListItemRef anna;
    ListItemRef bob;
};

TEST_F(SmsScreenTest, TheConversationPaintsBubblesOldestFirstWithTheNewestAtTheBottomOfTheList)
{
    // Added out of order: the list sorts by time.
    Conversations::Received(AnnaNumber, u"Lunch at noon?", At(11, 30));
    Conversations::Received(AnnaNumber, u"Hello", At(10, 0), true);
    Conversations::Sent({ AnnaNumber }, u"Yes, at the station", At(10, 5));
    Conversations::Received(BobNumber, u"Not Anna's", At(10, 10));
    OpenConversation(Row(anna));
    EXPECT_EQ(VisiblePage(), "sms");
    EXPECT_EQ(Texts(), (std::vector<std::u16string> { u"Hello", u"Yes, at the station", u"Lunch at noon?" }));

    // Received bubbles start at 2% of the width, sent ones at 5% and end at 98%:
    // a column near the left edge crosses only received bubbles, one near the
    // right edge only sent ones.
    const auto received = Runs(7, ReceivedFill);
    const auto sent = Runs(231, SentFill);
    ASSERT_EQ(received.size(), 2u);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_LT(received[0].second, sent[0].first);
    EXPECT_LT(sent[0].second, received[1].first);
    // Bottom-anchored: the newest bubble ends just above the compose area (40 pixels).
    EXPECT_GE(received[1].second, 320 - 40 - 8);
    EXPECT_LT(received[1].second, 320 - 40);
    // Nothing of the conversation under the header.
    EXPECT_GT(received[0].first, 42);
}

// A bubble is as tall as its text wrapped at the width it is painted at:
// beside the scroll bar once the conversation outgrows the view, so a line
// that fits the whole width but not that one wraps, and the date stays below it.
TEST_F(SmsScreenTest, ABubbleIsMeasuredAtTheWidthItIsPaintedAtSoItsDateStaysBelowItsText)
{
    const std::u16string many(300, u'x');
    const std::u16string one = u"On my way";
    const std::u16string two = u"Are we still meeting at the station at ten tomorrow?";
    // Read bubbles all: one style, one font.
    Conversations::Received(AnnaNumber, one, At(10, 0), true);
    Conversations::Received(AnnaNumber, two, At(10, 1), true);
    Conversations::Received(AnnaNumber, many, At(10, 2), true);
    OpenConversation(Row(anna));
    ASSERT_GT(Conversation().GetContentHeight(), Conversation().ViewHeight()) << "the scroll bar shows";

    // A line of short words that fits the whole width but not the width beside the bar.
    const BubbleLook look = Conversation().Look(BubbleStyle::ReceivedRead);
    const Rect whole = Conversation().Bounds();
    const Rect beside = Conversation().GetItemRect();
    ASSERT_LT(beside.Width(), whole.Width());
    const int wholeText = look.textBox->Resolve({ whole.left, 100, whole.right, 200 }).Width();
    const int besideText = look.textBox->Resolve({ beside.left, 100, beside.right, 200 }).Width();
    std::u16string edge;
    std::u16string words = u"ab";
    for (int n = 1; n < 60 && edge.empty(); ++n, words += u" ab") {
        for (int is = 0; is < 6 && edge.empty(); ++is) {
            const std::u16string line = words + std::u16string(is, u'i');
            Rect measured { 0, 0, 10000, 1000 };
            look.font->MeasureText(line, measured);
            if (measured.Width() > besideText && measured.Width() <= wholeText)
                edge = line;
        }
    }
    ASSERT_FALSE(edge.empty());
    Conversations::Received(AnnaNumber, edge, At(10, 3), true);
    OpenConversation(Row(anna));

    std::map<std::u16string, int> heights;
    for (SMSMessage* bubble : Bubbles()) {
        EXPECT_EQ(bubble->MeasuredWidth(), beside.Width()) << ToUtf8(bubble->UnwrappedText());
        heights[bubble->UnwrappedText()] = bubble->Height();
    }
    EXPECT_LT(heights[one], heights[two]);
    EXPECT_LT(heights[two], heights[many]);
    EXPECT_GT(heights[edge], heights[one]) << "one line at the whole width, wrapped beside the bar";
    // Painted one after another: every bubble's fill is a run of its own down the left edge.
    const auto runs = Runs(7, ReceivedFill);
    ASSERT_GE(runs.size(), 2u);
    for (size_t i = 0; i + 1 < runs.size(); ++i)
        EXPECT_LT(runs[i].second, runs[i + 1].first);
}

TEST_F(SmsScreenTest, AnotherContactsConversationReplacesTheFirstEvenWhileItStillLoads)
{
    for (int i = 0; i < 40; ++i)
        Conversations::Received(AnnaNumber, u"anna " + std::u16string(1, char16_t(u'a' + i % 26)), At(8, i % 60));
    Conversations::Received(BobNumber, u"bob only", At(9, 0));
    m_window->OpenSmsPanel(m_handle, Row(anna), AnnaNumber, 0);
    Panel().ComposeBox()->SetText(u"half written");
    // The same contact keeps a half-written text; another clears it.
    Panel().SetContact(Row(anna), { AnnaNumber, 0 });
    EXPECT_EQ(Panel().ComposeBox()->GetText(), u"half written");
    Panel().SetContact(Row(bob), { BobNumber, 0 });
    EXPECT_EQ(Panel().ComposeBox()->GetText(), u"");
    ASSERT_TRUE(Panel().WaitForLoader(5000));
    Pump();
    EXPECT_EQ(Texts(), std::vector<std::u16string> { u"bob only" });
}

TEST_F(SmsScreenTest, TheLoadersPictureReachesTheScreenOnlyWhileItsContactIsShown)
{
    auto picture = [](int width, int height) {
        auto image = std::make_unique<Image>();
        image->AdoptSurface(Surface(width, height));
        return image;
    };
    Row(anna)->picture = picture(8, 8);
    Row(bob)->picture = picture(8, 8);
    std::atomic<int> loads { 0 };
    SmsPanelHooks hooks;
    hooks.loadPicture = [&](const ContactListItem& contact, int width, int height) -> std::unique_ptr<Image> {
        ++loads;
        // Anna's picture takes long enough for another conversation to open.
        if (contact.firstLine == u"Anna")
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return contact.firstLine == u"Anna" ? picture(width, height) : nullptr;
    };
    Panel().SetHooks(std::move(hooks));
    m_window->OpenSmsPanel(m_handle, Row(anna), AnnaNumber, 0);
    // Bob's conversation opens while Anna's picture is being read.
    for (int i = 0; i < 5000 && loads.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Panel().SetContact(Row(bob), { BobNumber, 0 });
    ASSERT_TRUE(Panel().WaitForLoader(5000));
    UpdateWindow(m_handle);
    Pump();
    EXPECT_EQ(loads.load(), 2);
    EXPECT_EQ(Panel().ContactPicture()->GetImage(), nullptr);

    // Shown to the end, the contact's picture arrives with the next paint.
    Panel().SetContact(Row(anna), { AnnaNumber, 0 });
    ASSERT_TRUE(Panel().WaitForLoader(5000));
    InvalidateRect(m_handle, nullptr);
    UpdateWindow(m_handle);
    Pump();
    EXPECT_NE(Panel().ContactPicture()->GetImage(), nullptr);
}

TEST_F(SmsScreenTest, OnlyASenderWhoIsNoContactAndHasANumberIsOfferedAsNewContact)
{
    struct Case {
        const char* what;
        ContactListItem* row;
        bool offered;
    };
    ListItemRef withNumber(new SmsContactListItem(nullptr, u"", u"+4917099", false));
    ListItemRef withoutNumber(new SmsContactListItem(nullptr, u"Operator", u"", false));
    const Case cases[] = {
        { "sender with a number", Row(withNumber), true },
        { "sender without a number", Row(withoutNumber), false },
        { "contact", Row(anna), false },
    };
    for (const Case& c : cases) {
        Panel().SetContact(c.row, { c.row->secondLine, 0 });
        ASSERT_TRUE(Panel().WaitForLoader(5000));
        EXPECT_EQ(Panel().AddContactButton()->IsVisible(), c.offered) << c.what;
    }
}

TEST_F(SmsScreenTest, APrintableKeyStartsAnEmptyMessageAndOnlyFocusesAWrittenOne)
{
    OpenConversation(Row(anna));
    Panel().OnKey(0, u'H');
    EXPECT_EQ(Panel().ComposeBox()->GetText(), u"H");
    EXPECT_TRUE(Panel().ComposeBox()->IsEditVisible());
    Panel().OnKey(0, u'x');
    EXPECT_EQ(Panel().ComposeBox()->GetText(), u"H");
    // A control character starts nothing.
    Panel().ComposeBox()->SetText(u"");
    Panel().OnKey(0, u'\b');
    EXPECT_EQ(Panel().ComposeBox()->GetText(), u"");
}

TEST_F(SmsScreenTest, TheHeaderMenuOffersEachNumberToWriteToAndToCallThenTheDeleteAll)
{
    Row(anna)->phones.push_back({ u"030 123", ContactProperty::HomePhone });
    OpenConversation(Row(anna));
    MenuNode root(u"root");
    Panel().AddMenuEntries(&root);
    ASSERT_EQ(root.Children().size(), 3u);
    EXPECT_EQ(root.Children()[0]->Text(), u"choosephonenumber");
    EXPECT_EQ(root.Children()[1]->Text(), u"callnumber");
    EXPECT_EQ(root.Children()[2]->Text(), u"deleteallsms");
    for (int node : { 0, 1 }) {
        ASSERT_EQ(root.Children()[node]->Children().size(), 2u);
        EXPECT_FALSE(root.Children()[node]->Children()[0]->LabelIsKey());
        EXPECT_NE(root.Children()[node]->Children()[1]->Text().find(u"030 123"), std::u16string::npos);
    }
    // Choosing the second number makes it the one new messages go to.
    root.Children()[0]->Children()[1]->GetAction()->Execute(0, 0, 0);
    EXPECT_EQ(Panel().CurrentNumber().number, u"030 123");
}

TEST_F(SmsScreenTest, ALongPressTogglesAReceivedBubbleAndTheContactsUnreadCountFollows)
{
    const MAPIRow entry = Conversations::Received(AnnaNumber, u"Are you there?", At(10, 0));
    Row(anna)->SetUnreadCount(1);
    OpenConversation(Row(anna));
    ASSERT_EQ(Bubbles().size(), 1u);
    SMSMessage* bubble = Bubbles()[0];
    EXPECT_FALSE(bubble->IsRead());

    Conversation().OnItemLongPress(bubble, 5, 5);
    EXPECT_TRUE(bubble->IsRead());
    EXPECT_EQ(Conversations::IsRead(entry), true);
    EXPECT_EQ(Row(anna)->UnreadCount(), 0);

    Conversation().OnItemLongPress(bubble, 5, 5);
    EXPECT_FALSE(bubble->IsRead());
    EXPECT_EQ(Conversations::IsRead(entry), false);
    EXPECT_EQ(Row(anna)->UnreadCount(), 1);

    // Set by hand, leaving marks it read no more; the contact's counts still clear.
    Panel().MarkConversationRead();
    EXPECT_EQ(Conversations::IsRead(entry), false);
    EXPECT_EQ(Row(anna)->UnreadCount(), 0);
}

TEST_F(SmsScreenTest, TheBackButtonMarksTheConversationReadAndReturnsToTheList)
{
    const MAPIRow first = Conversations::Received(AnnaNumber, u"one", At(10, 0));
    const MAPIRow second = Conversations::Received(AnnaNumber, u"two", At(10, 1));
    Row(anna)->SetUnreadCount(2);
    Row(anna)->newCallCount = 1;
    OpenConversation(Row(anna));
    // The back button's box "0,10p,30p,40p" sits in the header.
    Tap(12, 25);
    EXPECT_EQ(VisiblePage(), "list");
    EXPECT_EQ(Conversations::IsRead(first), true);
    EXPECT_EQ(Conversations::IsRead(second), true);
    EXPECT_EQ(Row(anna)->UnreadCount(), 0);
    EXPECT_EQ(Row(anna)->newCallCount, 0);
}

// "<<" marks the rows the conversation loaded, in one go: the older messages
// beyond the history size, another sender's and a bubble set by hand stay as
// they were, and every count ends where the store says.
TEST_F(SmsScreenTest, TheBackButtonMarksOnlyTheLoadedRowsAndEveryCountFollowsTheStore)
{
    std::vector<MAPIRow> older;
    for (int i = 0; i < 5; ++i)
        older.push_back(Conversations::Received(AnnaNumber, u"old", At(8, i)));
    std::vector<MAPIRow> loaded;
    for (int i = 0; i < 19; ++i)
        loaded.push_back(Conversations::Received(AnnaNumber, u"new", At(9, i)));
    const MAPIRow byHand = Conversations::Received(AnnaNumber, u"newest", At(10, 0));
    const MAPIRow bobs = Conversations::Received(BobNumber, u"not Anna's", At(9, 30));
    Settle(26);
    Row(anna)->SetUnreadCount(25);
    OpenConversation(Row(anna));
    // The history size is 20 rows: the five oldest are not in the list.
    ASSERT_EQ(Bubbles().size(), 20u);
    SMSMessage* newest = Bubbles().back();
    ASSERT_EQ(newest->UnwrappedText(), u"newest");
    Conversation().OnItemLongPress(newest, 5, 5);
    Conversation().OnItemLongPress(newest, 5, 5);
    ASSERT_FALSE(newest->IsRead());

    Tap(12, 25);
    EXPECT_EQ(VisiblePage(), "list");
    for (const MAPIRow& entry : loaded)
        EXPECT_EQ(Conversations::IsRead(entry), true);
    for (const MAPIRow& entry : older)
        EXPECT_EQ(Conversations::IsRead(entry), false);
    EXPECT_EQ(Conversations::IsRead(byHand), false);
    EXPECT_EQ(Conversations::IsRead(bobs), false);
    EXPECT_EQ(Row(anna)->UnreadCount(), 0);
    Settle(7);
    EXPECT_EQ(RegistryGetDWORD(RegistryRoot::CurrentUser, UnreadSmsKey, UnreadSmsValue), 7u);
}

TEST_F(SmsScreenTest, DeleteTakesOnlyThePressedBubbleAndTheCountDropsWithIt)
{
    Conversations::Received(AnnaNumber, u"first", At(10, 0), true);
    const MAPIRow second = Conversations::Received(AnnaNumber, u"second", At(10, 1), true);
    Row(anna)->SetSmsCount(2);
    OpenConversation(Row(anna));
    SmsDeleteAction remove(&Conversation());
    SmsResendAction resend(&Conversation());

    // No bubble pressed yet: nothing is deleted or copied.
    remove.Execute(0, 0, 0);
    resend.Execute(0, 0, 0);
    EXPECT_EQ(Texts().size(), 2u);
    EXPECT_EQ(Panel().ComposeBox()->GetText(), u"");
    EXPECT_EQ(Row(anna)->SmsCount(), 2);

    // A tap on the newest bubble (its menu opens) makes it the pressed one.
    const auto bubbles = Runs(7, ReceivedFill);
    ASSERT_EQ(bubbles.size(), 2u);
    Tap(60, (bubbles[1].first + bubbles[1].second) / 2);
    resend.Execute(0, 0, 0);
    EXPECT_EQ(Panel().ComposeBox()->GetText(), u"second");
    remove.Execute(0, 0, 0);
    EXPECT_EQ(Texts(), std::vector<std::u16string> { u"first" });
    EXPECT_FALSE(Conversations::IsRead(second).has_value());
    EXPECT_EQ(Row(anna)->SmsCount(), 1);
    // The pressed bubble has gone: a second delete does nothing.
    remove.Execute(0, 0, 0);
    EXPECT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Row(anna)->SmsCount(), 1);
}

TEST_F(SmsScreenTest, ABubbleWhoseMessageWasDeletedElsewhereLeavesWithoutLoweringTheCount)
{
    const MAPIRow only = Conversations::Received(AnnaNumber, u"only", At(10, 0), true);
    Row(anna)->SetSmsCount(1);
    OpenConversation(Row(anna));
    {
        std::unique_ptr<MessageSession> session;
        ASSERT_TRUE(MapiLogon(session));
        auto inbox = OpenMsgStoreByName(session.get(), u"SMS")->OpenFolder(tags::InboxEntryId);
        ASSERT_TRUE(inbox->DeleteMessage(only));
    }
    const auto bubbles = Runs(7, ReceivedFill);
    ASSERT_EQ(bubbles.size(), 1u);
    Tap(60, (bubbles[0].first + bubbles[0].second) / 2);
    SmsDeleteAction(&Conversation()).Execute(0, 0, 0);
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(Row(anna)->SmsCount(), 1);
}

// "NimbrelNewSMS" with what the interception left in "SmsBuffer".
class NewSmsTest : public SmsScreenTest {
protected:
    void Announce(const SmsBufferRecord& record)
    {
        auto buffer = SharedMemory::Open(SmsBufferName, SmsBufferSize);
        ASSERT_TRUE(buffer);
        ASSERT_TRUE(WriteSmsBufferRecord(buffer->Data(), SmsBufferSize, record));
        SendMessage(m_handle, NewSmsMessageId(), 0, 0);
        Pump();
    }
    // A record whose entry-id size word says what it likes.
    void AnnounceRaw(uint32_t size, uint8_t fill, size_t senderUnits)
    {
        auto buffer = SharedMemory::Open(SmsBufferName, SmsBufferSize);
        ASSERT_TRUE(buffer);
        std::memset(buffer->Data(), 0, SmsBufferSize);
        std::memcpy(buffer->Data(), &size, 4);
        std::memset(buffer->Data() + SmsBufferEntryIdOffset, fill, SmsBufferMaxEntryId);
        for (size_t i = 0; i < senderUnits && SmsBufferSenderOffset + 2 * i + 1 < SmsBufferSize; ++i)
            buffer->Data()[SmsBufferSenderOffset + 2 * i] = '5';
        SendMessage(m_handle, NewSmsMessageId(), 0, 0);
        Pump();
    }
    static SmsBufferRecord Record(const MAPIRow& entry, std::u16string sender) { return { entry.entryId, std::move(sender) }; }
};

TEST_F(NewSmsTest, ANewSmsOfTheOpenConversationIsAppendedCountedOnceAndTheListShowsSmsContacts)
{
    Conversations::Received(AnnaNumber, u"earlier", At(9, 0), true);
    OpenConversation(Row(anna));
    const MAPIRow entry = Conversations::Received(AnnaNumber, u"just now", At(12, 0));
    Announce(Record(entry, AnnaNumber));
    EXPECT_EQ(Texts(), (std::vector<std::u16string> { u"earlier", u"just now" }));
    EXPECT_EQ(Container().CurrentView(), ContactListView::Sms);
    // The list is scrolled to its end: the new bubble's bottom meets the list's.
    UpdateWindow(m_handle);
    const auto received = Runs(7, ReceivedFill);
    ASSERT_FALSE(received.empty());
    EXPECT_GE(received.back().second, 320 - 40 - 8);
    // Whether the store's count or the announcement came first, the badge and
    // the sender's row count the message once.
    Settle(1);
    ASSERT_EQ(MainSenderRows().size(), 1u);
    EXPECT_EQ(Counts(*MainSenderRows()[0]), "sms 1 unread 1 calls 0 new 0");

    // The same entry id announced again changes nothing.
    Announce(Record(entry, AnnaNumber));
    EXPECT_EQ(Texts().size(), 2u);
    EXPECT_EQ(m_window->UnreadSmsCount(), 1);
    EXPECT_EQ(Counts(*MainSenderRows()[0]), "sms 1 unread 1 calls 0 new 0");

    // Announced before the store's count changes (as the interception does),
    // another sender's SMS is counted at once, but not shown here.
    const MAPIRow other = Conversations::Received(BobNumber, u"from Bob", At(12, 1));
    Announce(Record(other, BobNumber));
    EXPECT_EQ(Texts().size(), 2u);
    EXPECT_EQ(MainSenderRows().size(), 2u);
    Settle(2);
    EXPECT_EQ(MainSenderRows().size(), 2u);
}

// Alice and Bob share the last eight digits of their numbers: each one's SMS
// and calls are counted for, loaded into and handed over to that one alone.
TEST_F(NewSmsTest, ContactsSharingTheLastDigitsOfTheirNumbersEachKeepTheirOwnMessages)
{
    constexpr char16_t AliceNumber[] = u"+155512345678";
    constexpr char16_t BobsNumber[] = u"+4917112345678";
    ContactSmartListControl& list = *Container().ContactList();
    ListItemRef alice(MakeContact(&list, u"Alice", u"+1 555 12345678", 21));
    ListItemRef bob(MakeContact(&list, u"Bob", u"+49 171 12345678", 22));
    Conversations::Received(BobsNumber, u"Bob's earlier", At(9, 0), true);
    Conversations::Received(AliceNumber, u"Alice's earlier", At(9, 1), true);
    Conversations::Call(BobsNumber, CallDirection::Missed, At(9, 2));

    OpenConversation(Row(bob));
    EXPECT_EQ(Texts(), (std::vector<std::u16string> { u"Bob's earlier", u"call" }));
    OpenConversation(Row(alice));
    EXPECT_EQ(Texts(), (std::vector<std::u16string> { u"Alice's earlier" }));

    const MAPIRow entry = Conversations::Received(BobsNumber, u"Bob now", At(12, 0));
    Announce(Record(entry, BobsNumber));
    EXPECT_EQ(Texts(), (std::vector<std::u16string> { u"Alice's earlier" })) << "Bob's SMS is not handed to Alice's conversation";
    Settle(1);
    EXPECT_EQ(Counts(*Row(bob)), "sms 1 unread 1 calls 0 new 0") << "counted for Bob";
    EXPECT_EQ(Counts(*Row(alice)), "sms 0 unread 0 calls 0 new 0");
    EXPECT_TRUE(MainSenderRows().empty());

    OpenConversation(Row(bob));
    const MAPIRow another = Conversations::Received(BobsNumber, u"Bob again", At(12, 1));
    Announce(Record(another, BobsNumber));
    EXPECT_EQ(Texts(), (std::vector<std::u16string> { u"Bob's earlier", u"call", u"Bob now", u"Bob again" }));
}

TEST_F(NewSmsTest, ABadRecordInTheBufferIsNeitherCountedNorShown)
{
    OpenConversation(Row(anna));
    const MAPIRow entry = Conversations::Received(AnnaNumber, u"stored", At(12, 0));
    Settle(1);
    MAPIRow broken = entry;
    broken.entryId.back() ^= 0x55;
    struct Case {
        const char* what;
        std::function<void()> announce;
    };
    const Case cases[] = {
        { "entry-id size 0", [&] { AnnounceRaw(0, 0x11, 5); } },
        { "entry-id size 537", [&] { AnnounceRaw(537, 0x11, 5); } },
        { "entry-id size 0xFFFFFFFF", [&] { AnnounceRaw(0xFFFFFFFFu, 0x11, 5); } },
        { "an entry id of the right size that names nothing", [&] { AnnounceRaw(36, 0x11, 5); } },
        { "an entry id that fails its check", [&] { Announce(Record(broken, AnnaNumber)); } },
        { "a sender filling its field without a NUL", [&] { AnnounceRaw(36, 0x22, 400); } },
    };
    const std::string counts = Counts(*MainSenderRows().at(0));
    for (const Case& c : cases) {
        c.announce();
        EXPECT_EQ(m_window->UnreadSmsCount(), 1) << c.what;
        EXPECT_TRUE(Bubbles().empty()) << c.what;
        ASSERT_EQ(MainSenderRows().size(), 1u) << c.what;
        EXPECT_EQ(Counts(*MainSenderRows()[0]), counts) << c.what;
    }
    // The buffer was freed each time: the good record after them all is taken
    // (and shown, though the recount had counted it already).
    Announce(Record(entry, AnnaNumber));
    EXPECT_EQ(Texts(), std::vector<std::u16string> { u"stored" });
    EXPECT_EQ(m_window->UnreadSmsCount(), 1);
    EXPECT_EQ(Counts(*MainSenderRows()[0]), counts);
}

// An SMS received through the interception, as the modem receives it, while
// this test's window handles nothing: the program is busy.
class BusyProgramTest : public NewSmsTest {
protected:
    void SetUp() override
    {
        NewSmsTest::SetUp();
        using namespace messagingregistry;
        ASSERT_TRUE(RegistrySetDWORD(RulesRoot, RulesKey, InterceptionRule, 1));
    }
    ReceiveOutcome ReceiveWhileBusy(std::u16string sender, std::u16string text, AnnounceOptions options = {})
    {
        options.timeoutMs = 200;
        return ReceiveSms({ std::move(sender), std::move(text), std::nullopt, At(12, 0), At(12, 0) }, options);
    }
};

TEST_F(BusyProgramTest, AnSmsTheBusyProgramDidNotTakeInTimeIsShownAndCountedOnceWhenItIsFree)
{
    OpenConversation(Row(anna));
    const ReceiveOutcome outcome = ReceiveWhileBusy(AnnaNumber, u"while busy");
    ASSERT_EQ(outcome.result, results::Ok);
    EXPECT_EQ(outcome.announced, AnnounceResult::TimedOut);
    EXPECT_TRUE(outcome.queued);
    Settle(1);
    EXPECT_EQ(Texts(), std::vector<std::u16string> { u"while busy" }) << "taken from the buffer, then passed over in the queue";
    EXPECT_EQ(Container().CurrentView(), ContactListView::Sms);
    ASSERT_EQ(MainSenderRows().size(), 1u);
    EXPECT_EQ(Counts(*MainSenderRows()[0]), "sms 1 unread 1 calls 0 new 0");
    EXPECT_TRUE(TakeQueuedSms().empty());
}

TEST_F(BusyProgramTest, AnSmsTheProgramCouldNotBeToldOfReachesItWithTheNextCountChange)
{
    OpenConversation(Row(anna));
    // The program runs, but its buffer cannot be had (as when another user holds its name).
    AnnounceOptions options;
    options.bufferName = "SmsBuffer-test-missing-" + std::to_string(getpid());
    const ReceiveOutcome outcome = ReceiveWhileBusy(AnnaNumber, u"through the queue", options);
    ASSERT_EQ(outcome.result, results::Ok);
    EXPECT_EQ(outcome.announced, AnnounceResult::Failed);
    EXPECT_TRUE(outcome.queued);
    ReceiveWhileBusy(BobNumber, u"and another", options);
    Settle(2);
    EXPECT_EQ(Texts(), std::vector<std::u16string> { u"through the queue" });
    EXPECT_EQ(Container().CurrentView(), ContactListView::Sms);
    EXPECT_EQ(MainSenderRows().size(), 2u);
    EXPECT_EQ(m_window->UnreadSmsCount(), 2);
}

// The date-and-time line of a bubble.
TEST(BubbleInfoLine, ATimeThatCannotBeShownReadsNoDate)
{
    EXPECT_EQ(BubbleInfoLine(FileTime { 0 }), u"<nodate>");
    EXPECT_EQ(BubbleInfoLine(FileTime { 0xFFFFFFFF }), u"<nodate>");
    EXPECT_EQ(BubbleInfoLine(FileTime { -1 }), u"<nodate>");
    EXPECT_NE(BubbleInfoLine(At(10, 0)), u"<nodate>");
    EXPECT_NE(BubbleInfoLine(At(10, 0)).find(u"2026"), std::u16string::npos);
}

}
}
