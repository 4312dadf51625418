#include "PhoneFixture.h"

#include "messaging/SMSPanel.h"
#include "phone/PhoneCallEditPanel.h"
#include "screens/ContactContainerPanel.h"
#include "screens/ContactListFilters.h"
#include "screens/ContactSmartListControl.h"
#include "toolkit/TextInputControl.h"

#include <functional>

namespace nimbrel::test {
namespace {

using TypingBurstTest = PhoneTest;

// Characters typed together (a fast typist, a paste, an input method) while
// the window itself has the focus: a first character that moves the focus
// into a box sends the rest after it, and none is lost or typed twice.
TEST_F(TypingBurstTest, EveryCharacterOfABurstReachesTheFocusOfItsMoment)
{
    Open();
    ASSERT_TRUE(Container().StopLoading(5000));
    auto* contact = new ContactListItem(nullptr);
    ListItemRef hold(contact);
    contact->firstLine = u"Anna";
    contact->phones = { PhoneEntry { u"12", 0x3A08001F } };

    struct Case {
        const char* what;
        std::u16string typed;
        // Shows the screen; the text its box holds after the burst.
        std::function<void()> show;
        std::function<std::u16string()> result;
        std::u16string expected;
    };
    PhoneCallEditPanel* dialog = nullptr;
    const std::vector<Case> cases = {
        { "the compose box starts on the first character", u"Hello",
            [&] {
                m_window->OpenSmsPanel(m_handle, contact, u"12", 0x3A08001F);
                ASSERT_TRUE(m_window->SmsPanel()->WaitForLoader(5000));
            },
            [&] { return m_window->SmsPanel()->ComposeBox()->GetText(); }, u"Hello" },
        { "the list's typed filter", u"anna", [&] { m_window->ShowContactList(m_handle, false); },
            [&] {
                LettersFilterItem* typed = Container().ContactList()->TypedFilter();
                return typed ? typed->Text() : std::u16string(u"(none)");
            },
            u"anna" },
        { "the call dialog's number", u"345",
            [&] { dialog = OpenPhoneCallEditPanel(m_handle, &Container(), contact, contact->phones.front()); },
            [&] { return dialog ? dialog->NumberBox()->GetText() : std::u16string(u"(none)"); }, u"12345" },
    };
    for (const Case& c : cases) {
        c.show();
        Pump();
        SetFocus(m_handle);
        Pump();
        TypeText(c.typed);
        Pump();
        EXPECT_EQ(c.result(), c.expected) << c.what;
    }
}

}
}
