#include "WindowTestSupport.h"

#include "platform/window/EditBox.h"
#include "platform/window/Keys.h"
#include "platform/window/WindowSystemInternal.h"

#include <functional>

namespace nimbrel {
namespace {

using namespace nimbrel::testing;

// The program's keyboard injection, as the dial pad uses it, into a focused edit box.
using KeyInjectionTest = FocusedEditBoxTest;

TEST_F(KeyInjectionTest, ABackspaceKeyDeletesExactlyOneCharacterAtTheCaret)
{
    SetEditText(m_edit, u"12\U0001F4DE9");
    SetEditSelection(m_edit, 2, 2);
    InjectKey(VK_BACK, false);
    InjectKey(VK_BACK, true);
    PumpUntilIdle();
    EXPECT_EQ(GetEditText(m_edit), u"1\U0001F4DE9");
    EXPECT_TRUE(IsEditModified(m_edit));
}

TEST_F(KeyInjectionTest, APressOnTheParentsClientAreaLeavesTheFocusInTheBox)
{
    InjectPointer(PointerAction::Press, { 200, 200 });
    InjectPointer(PointerAction::Release, { 200, 200 });
    PumpUntilIdle();
    EXPECT_EQ(m_recorder.Count(WM_LBUTTONDOWN), 1u);
    EXPECT_EQ(GetFocus(), m_edit);
    InjectChars(u"7");
    PumpUntilIdle();
    EXPECT_EQ(GetEditText(m_edit), u"7") << "injected characters still reach the box";
}

TEST_F(KeyInjectionTest, InjectedInputKeepsItsPlaceAmongTheUsersOwnKeysAndTouches)
{
    SetFocus(m_parent);
    PumpUntilIdle();
    m_recorder.messages.clear();
    InjectChars(u"1");
    detail::InjectKeyboardKey('X', false); // the user's key, its text arriving separately
    TypeText(u"x");
    InjectPointer(PointerAction::Press, { 200, 200 });
    InjectChars(u"2");
    InjectPointer(PointerAction::Release, { 200, 200 });
    InjectKey(VK_BACK, false);
    PumpUntilIdle();
    std::vector<std::string> seen;
    for (const Message& message : m_recorder.messages) {
        if (message.id == WM_CHAR)
            seen.push_back("char " + std::to_string(message.wParam));
        else if (message.id == WM_KEYDOWN)
            seen.push_back("key " + std::to_string(message.wParam));
        else if (message.id == WM_LBUTTONDOWN)
            seen.push_back("press");
        else if (message.id == WM_LBUTTONUP)
            seen.push_back("release");
    }
    const std::vector<std::string> expected { "char 49", "key 88", "char 120", "press", "char 50", "release", "key 8", "char 8" };
    EXPECT_EQ(seen, expected);
}

// A burst of characters (a fast typist, a paste, an input method) whose first
// character moves the focus, as a compose box that starts on a key does: each
// character goes to the focus of the moment it is read, in order.
TEST_F(KeyInjectionTest, ABurstFollowsTheFocusThatItsFirstCharacterMoves)
{
    struct Case {
        const char* what;
        std::function<void()> type;
        std::u16string parentGets;
        std::u16string boxGets;
    };
    const std::vector<Case> cases = {
        { "typed text", [] { TypeText(u"Hello"); }, u"H", u"Ello" }, // the box capitalises its first letter
        { "injected characters", [] { InjectChars(u"0171"); }, u"0", u"171" },
        { "a key with its text arriving separately",
            [] {
                detail::InjectKeyboardKey('H', false);
                TypeText(u"Hi");
                detail::InjectKeyboardKey('H', true);
            },
            u"H", u"I" },
    };
    for (const Case& c : cases) {
        SetEditText(m_edit, u"");
        SetFocus(m_parent);
        PumpUntilIdle();
        std::u16string parentGot;
        m_recorder.hook = [&](const Message& message) -> std::optional<LResult> {
            if (message.id == WM_CHAR) {
                parentGot.push_back(static_cast<char16_t>(message.wParam));
                SetFocus(m_edit);
            }
            return std::nullopt;
        };
        c.type();
        PumpUntilIdle();
        m_recorder.hook = nullptr;
        EXPECT_EQ(parentGot, c.parentGets) << c.what;
        EXPECT_EQ(GetEditText(m_edit), c.boxGets) << c.what;
    }
}

TEST_F(KeyInjectionTest, KeysWaitingForAFocusThatIsDestroyedGoToTheNextOwner)
{
    InjectChars(u"12");
    // The focused box goes before the characters are read: the parent, active, takes them.
    DestroyWindow(m_edit);
    m_recorder.messages.clear();
    PumpUntilIdle();
    EXPECT_EQ(m_recorder.Count(WM_CHAR), 2u);
}

TEST_F(KeyInjectionTest, WithoutAFocusedOrActiveWindowInjectionIsDropped)
{
    DestroyWindow(m_parent);
    PumpUntilIdle();
    InjectChars(u"abc");
    InjectKey(VK_BACK, false);
    Message message;
    EXPECT_FALSE(PeekMessage(message));
}

}
}
