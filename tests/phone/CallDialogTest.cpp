/*
 * Checks the dialog for editing a number before a call, and the action and hooks that place calls.
 * Each dialog test opens the program, shows the dialog for one contact and acts on it through pad
 * taps, injected keys or posted characters, with Pump handling the messages in between. Results
 * are read from the number box, from the active panel and from the phone's list of dialed calls.
 * The dialog and the call action differ on purpose in the checks: the dialog dials without a name
 * and returns to the screen under it, while the action passes a name, pauses and goes to the
 * contact list.
 */
#include "PhoneFixture.h"

#include "messaging/SMSPanel.h"
#include "phone/PlaceCallAction.h"
#include "phone/KeyTyping.h"
#include "phone/PhoneCallEditPanel.h"
#include "platform/window/InputPanel.h"
#include "platform/window/Keys.h"
#include "screens/ContactListHooks.h"
#include "toolkit/Button.h"
#include "toolkit/HeaderLabel.h"
#include "toolkit/TextInputControl.h"

namespace nimbrel::test {
namespace {

class CallDialogTest : public PhoneTest {
protected:
    void SetUp() override
    {
        PhoneTest::SetUp();
        // The reference in m_hold keeps the contact alive for the whole test, while m_contact
        // gives plain access to it. It has no phone numbers until a test adds them.
        m_contact = new ContactListItem(nullptr);
        m_hold = ListItemRef(m_contact);
        m_contact->firstLine = u"Anna";
    }

    // Opens the program and the dialog for a contact with the one number.
    PhoneCallEditPanel* OpenDialog(std::u16string_view number = u"12")
    {
        Open();
        m_contact->phones = { PhoneEntry { std::u16string(number), 0x3A08001F } };
        PhoneCallEditPanel* dialog = OpenPhoneCallEditPanel(m_handle, &Container(), m_contact, m_contact->phones.front());
        Pump();
        return dialog;
    }

    static std::u16string Number(PhoneCallEditPanel& dialog) { return dialog.NumberBox()->GetText(); }

    // Handles waiting messages and counts them; stops at the limit.
    static int PumpCounting(int limit)
    {
        Message message;
        int count = 0;
        while (count < limit && PeekMessage(message)) {
            TranslateMessage(message);
            DispatchMessage(message);
            ++count;
        }
        return count;
    }

    ContactListItem* m_contact { nullptr };
    ListItemRef m_hold;
};

// On every screen, with the shell's bars or without, the number, the whole
// pad and the buttons fit the window without covering one another.
TEST_F(CallDialogTest, TheNumberThePadAndTheButtonsFitEveryScreen)
{
    struct ScreenCase {
        Size screen;
        bool fullScreen;
    };
    const ScreenCase cases[] = {
        { { 480, 640 }, false }, { { 640, 480 }, false }, { { 240, 320 }, false }, { { 320, 240 }, false },
        { { 480, 640 }, true }, { { 640, 480 }, true }, { { 240, 320 }, true }, { { 320, 240 }, true },
    };
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.width << "x" << c.screen.height << (c.fullScreen ? " full screen" : " with the bars"));
        // The window of the round before has to go before the screen size and settings change;
        // OpenDialog then builds a new one that is laid out for them.
        CloseWindow();
        SetScreenSize(c.screen);
        ResetVgaScreenForTests();
        GetUserSettings().Set(u"fullscreen", c.fullScreen ? u"1" : u"0");
        GetSettingsStore().Load(&m_provider, DefaultThemeFile);
        // Wider than high counts as landscape, so 640x480 is set that way and 480x640 is not.
        GetSettingsStore().SetLandscape(c.screen.width > c.screen.height);
        PhoneCallEditPanel* dialog = OpenDialog();
        ASSERT_NE(dialog, nullptr);
        const Rect client = GetClientRect(m_handle);
        const Rect pad = dialog->Pad()->Bounds();
        const Rect number = dialog->NumberBox()->Bounds();
        const Rect ok = dialog->OkButton()->Bounds();
        // The intersection equals the pad only if no part of it sticks out of the window.
        EXPECT_EQ(client.Intersect(pad), pad) << "the pad lies inside the window";
        EXPECT_TRUE(pad.Intersect(number).IsEmpty()) << "the number shows whole";
        EXPECT_LE(pad.bottom, ok.top) << "the buttons lie below the pad";
        // Four rows of at least 20 pixels make 80, which also rules out a pad squeezed to nothing
        // on the 320x240 screen.
        EXPECT_GE(pad.Height(), 4 * 20) << "four rows a finger can hit";
    }
}

// A number passed as an argument is not enough: without a contact, or with one whose own list is
// empty, the call returns null. The child count and the active panel show that nothing was created
// or hidden on the way.
TEST_F(CallDialogTest, OnlyAContactWithANumberOpensTheDialog)
{
    Open();
    const size_t children = m_window->ChildCount();
    EXPECT_EQ(OpenPhoneCallEditPanel(m_handle, &Container(), nullptr, PhoneEntry { u"12", 0 }), nullptr);
    EXPECT_EQ(OpenPhoneCallEditPanel(m_handle, &Container(), m_contact, PhoneEntry { u"12", 0 }), nullptr) << "no numbers";
    EXPECT_EQ(m_window->ChildCount(), children);
    EXPECT_EQ(FindActivePanel(m_handle), &Container());
}

// The dialog is ready for typing as soon as it opens: the box is in edit mode and its edit window
// has the focus, yet the on-screen keyboard stays down because the pad serves for input. The
// number counts as unmodified until the user changes it.
TEST_F(CallDialogTest, TheDialogOpensEditingTheNumberWithTheInputPanelDown)
{
    PhoneCallEditPanel* dialog = OpenDialog(u"+49 171 1234567");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(FindActivePanel(m_handle), dialog);
    EXPECT_FALSE(Container().IsVisible()) << "the screen under it is hidden";
    EXPECT_EQ(dialog->Name(), u"phonecalledit");
    EXPECT_EQ(Number(*dialog), u"+49 171 1234567");
    EXPECT_FALSE(dialog->NumberBox()->IsModified());
    EXPECT_TRUE(dialog->NumberBox()->IsEditing());
    EXPECT_EQ(GetFocus(), dialog->NumberBox()->EditWindow());
    EXPECT_FALSE(IsInputPanelVisible());
    EXPECT_EQ(dialog->OkButton()->Text(), u"Ok") << "the dial button is the dialog's \"ok\"";
    EXPECT_EQ(dialog->Pad()->Context(), u"phonecalledit");
    EXPECT_EQ(dialog->Pad()->Name(), u"phonecalleditpanel.phonepad");
}

TEST_F(CallDialogTest, PadTapsAndLongPressesEditTheNumberAtTheCaret)
{
    PhoneCallEditPanel* dialog = OpenDialog(u"12");
    ASSERT_NE(dialog, nullptr);
    PhonePad& pad = *dialog->Pad();
    struct Step {
        const char* name;
        char16_t key;
        bool hold;
        std::u16string_view number;
    };
    // Each step goes on from the number the one before left, so the order matters: 12, 129, 129+,
    // 129, 129*, 129*1. A long press must not type its key's tap character too, or holding 0 would
    // give 129+0.
    const Step steps[] = {
        { "a tap types the digit", u'9', false, u"129" },
        { "holding 0 types only +", u'0', true, u"129+" },
        { "C deletes one character", u'C', false, u"129" },
        { "holding # types only *", u'#', true, u"129*" },
        { "holding 1 types 1 when the finger lifts", u'1', true, u"129*1" },
    };
    for (const Step& step : steps) {
        if (step.hold)
            HoldControl(KeyOf(pad, step.key));
        else
            TapControl(KeyOf(pad, step.key));
        EXPECT_EQ(Number(*dialog), step.number) << step.name;
        EXPECT_EQ(GetFocus(), dialog->NumberBox()->EditWindow()) << step.name << ": the focus stays in the box";
    }
}

TEST_F(CallDialogTest, KeysReachingTheDialogGoIntoTheNumberAndNowhereElse)
{
    PhoneCallEditPanel* dialog = OpenDialog(u"12");
    ASSERT_NE(dialog, nullptr);
    // Taken before any key is sent. The comparison at the end shows whether keys got through to
    // the hidden screen and changed its title.
    const std::u16string caption = Container().Header()->Title();

    // A hardware digit while the box has the focus.
    InjectKey('5', false);
    InjectKey('5', true);
    Pump();
    EXPECT_EQ(Number(*dialog), u"125");

    // The window itself has the focus: the dialog takes every key.
    SetFocus(m_handle);
    EXPECT_FALSE(dialog->NumberBox()->IsEditing()) << "losing the focus ends editing at once";
    // An arrow key changes nothing in the number but is still reported as handled, so it isn't
    // passed on to the screen underneath.
    EXPECT_EQ(dialog->OnKey(VK_DOWN, 0), HandledKeyRect);
    InjectKey('7', false);
    InjectKey('7', true);
    Pump();
    EXPECT_EQ(Number(*dialog), u"1257");
    // Typing the 7 moved the focus into the box, so it has to be put back on the window for the
    // backspace to take the same way.
    SetFocus(m_handle);
    InjectKey(VK_BACK, false);
    InjectKey(VK_BACK, true);
    Pump();
    // A backspace arrives as a key message and, once translated, as a character too. Acting on
    // both would leave 12 instead of 125.
    EXPECT_EQ(Number(*dialog), u"125") << "one backspace, one character";
    EXPECT_EQ(Container().Header()->Title(), caption) << "nothing behind the dialog was typed into";
}

// The window passes a typed character on to the number box. If that character came back to the
// window it would be passed on again, without end.
TEST_F(CallDialogTest, ACharacterTypedIntoTheFocusedWindowDoesNotComeBackAgain)
{
    PhoneCallEditPanel* dialog = OpenDialog(u"12");
    ASSERT_NE(dialog, nullptr);
    SetFocus(m_handle);
    TypeTextIntoFocus(u"3");
    // A character sent round again would keep the queue busy for ever.
    const int handled = PumpCounting(1000);
    EXPECT_LT(handled, 100);
    Message left;
    // Peeks without removing anything, to show that the queue is really empty.
    EXPECT_FALSE(PeekMessage(left, {}, 0, 0, PeekMode::NoRemove));
    EXPECT_EQ(Number(*dialog), u"123");
    EXPECT_EQ(GetFocus(), dialog->NumberBox()->EditWindow()) << "typing puts the focus into the box";
}

TEST_F(CallDialogTest, TypingIntoTheFocusSendsEveryUnitInOrderAndNothingForEmptyText)
{
    PhoneCallEditPanel* dialog = OpenDialog(u"1");
    ASSERT_NE(dialog, nullptr);
    TypeTextIntoFocus(u"");
    Message message;
    // OpenDialog has already handled what was waiting, so a message found here could only come
    // from typing the empty text.
    EXPECT_FALSE(PeekMessage(message, {}, 0, 0, PeekMode::NoRemove));
    // Four UTF-16 units are sent: the 2, the halves D83D and DCDE, and the 3. If their order
    // changed or one were lost, the box would not show the pair as one character.
    TypeTextIntoFocus(u"2\U0001F4DE3");
    Pump();
    EXPECT_EQ(Number(*dialog), u"12\U0001F4DE3") << "a surrogate pair arrives as its two halves";
}

TEST_F(CallDialogTest, OkDialsTheEditedTextAndTheScreenUnderneathComesBack)
{
    PhoneCallEditPanel* dialog = OpenDialog(u"12");
    ASSERT_NE(dialog, nullptr);
    TapControl(KeyOf(*dialog->Pad(), u'9'));
    TapControl(*dialog->OkButton());
    Pump();
    const std::vector<DialedCallRecord> dialed = Dialed();
    ASSERT_EQ(dialed.size(), 1u);
    EXPECT_EQ(dialed[0].destination, u"129");
    // The dialog gives the phone no name at all, which differs from the empty name that the call
    // action passes on.
    EXPECT_FALSE(dialed[0].calledParty.has_value());
    EXPECT_EQ(dialed[0].flags, phonecall::Default);
    EXPECT_EQ(dialed[0].result, results::Ok);
    EXPECT_EQ(FindActivePanel(m_handle), &Container());
    EXPECT_TRUE(m_transitions.calls.empty()) << "no pause and no way back to the list of its own";
}

// The dialog doesn't check the number itself. It hands on the empty text, the phone answers with a
// negative result, and the dialog closes just as after a call that worked.
TEST_F(CallDialogTest, AnEmptyNumberStillGoesToThePhoneAndTheDialogCloses)
{
    PhoneCallEditPanel* dialog = OpenDialog(u"1");
    ASSERT_NE(dialog, nullptr);
    TapControl(KeyOf(*dialog->Pad(), u'C'));
    ASSERT_EQ(Number(*dialog), u"");
    TapControl(*dialog->OkButton());
    Pump();
    const std::vector<DialedCallRecord> dialed = Dialed();
    ASSERT_EQ(dialed.size(), 1u);
    EXPECT_EQ(dialed[0].destination, u"");
    EXPECT_LT(dialed[0].result, 0);
    EXPECT_EQ(FindActivePanel(m_handle), &Container());
}

TEST_F(CallDialogTest, CancelClosesWithoutACall)
{
    PhoneCallEditPanel* dialog = OpenDialog(u"12");
    ASSERT_NE(dialog, nullptr);
    TapControl(*dialog->CancelButton());
    Pump();
    EXPECT_TRUE(Dialed().empty());
    EXPECT_EQ(FindActivePanel(m_handle), &Container());
}

TEST_F(CallDialogTest, ACallActionDialsAsGivenPausesAndReturnsToTheListWhateverThePhoneSays)
{
    struct Case {
        const char* name;
        std::u16string_view number;
        std::u16string_view name_;
        bool accepted;
    };
    const Case cases[] = {
        { "a number as typed, with the name", u"+49 171 1234567", u"Anna", true },
        { "no name still dials", u"0171 99", u"", true },
        { "a number the phone refuses", u"call;reboot", u"Anna", false },
    };
    Open();
    for (const Case& c : cases) {
        m_window->Navigator().ShowContactList(false);
        // Going to the list may itself record transitions, so the record is cleared after it and
        // before the action runs.
        m_transitions.calls.clear();
        // The list of calls grows over the cases, so each one is compared with the count before
        // it.
        const size_t before = Dialed().size();
        const uint32_t start = GetTickCount();
        PlaceCallAction action(m_handle, c.number, c.name_);
        action.Execute(0, 0, 0);
        Pump();
        // The unsigned difference stays right even if the tick count wraps round to zero during
        // the pause.
        EXPECT_GE(GetTickCount() - start, PlaceCallAction::PauseMilliseconds) << c.name;
        const std::vector<DialedCallRecord> dialed = Dialed();
        ASSERT_EQ(dialed.size(), before + 1) << c.name;
        EXPECT_EQ(dialed.back().destination, c.number) << c.name;
        // The name is present even when it is empty, as in "no name still dials".
        ASSERT_TRUE(dialed.back().calledParty.has_value()) << c.name;
        EXPECT_EQ(*dialed.back().calledParty, c.name_) << c.name;
        EXPECT_EQ(dialed.back().result >= 0, c.accepted) << c.name;
        EXPECT_EQ(VisiblePage(), "list") << c.name;
        EXPECT_EQ(action.Number(), c.number) << c.name << ": running changes nothing in it";
    }
}

TEST_F(CallDialogTest, ThePagesCallHooksPlaceCallsAndOpenTheDialog)
{
    Open();
    HookCall(m_handle, u"555 0100", u"Call row");
    ASSERT_NE(m_window->SmsPanel(), nullptr);
    ASSERT_TRUE(m_window->SmsPanel()->Hooks().call);
    // Goes through the hook stored in the SMS panel, which shows that the panel was given one that
    // works and not just that HookCall does.
    m_window->SmsPanel()->Hooks().call(m_handle, u"555 0101", u"Anna");
    // Read without handling messages first, so both hooks must have dialed by the time they
    // return.
    const std::vector<DialedCallRecord> dialed = Dialed();
    ASSERT_EQ(dialed.size(), 2u);
    EXPECT_EQ(dialed[0].destination, u"555 0100");
    EXPECT_EQ(dialed[1].destination, u"555 0101");

    m_contact->phones = { PhoneEntry { u"555 0102", 0x3A08001F } };
    HookEditCallNumber(m_handle, *m_contact, m_contact->phones.front());
    Pump();
    // The active panel could be of another type; the cast then gives null and the test stops
    // before using it.
    auto* dialog = dynamic_cast<PhoneCallEditPanel*>(FindActivePanel(m_handle));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Number(*dialog), u"555 0102");
}

}
}
