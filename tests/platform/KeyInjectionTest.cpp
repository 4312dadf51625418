#include "WindowTestSupport.h"

#include "platform/window/EditBox.h"
#include "platform/window/Keys.h"
#include "platform/window/WindowSystemInternal.h"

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
