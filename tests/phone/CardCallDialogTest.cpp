// The contact card's call buttons and the call dialog their long press opens:
// the card answers its next tap however the dialog closed.

#include "PhoneFixture.h"

#include "phone/PhoneCallEditPanel.h"
#include "platform/contacts/ContactProperties.h"
#include "platform/files/TextEncoding.h"
#include "screens/ContactDetailPanel.h"
#include "toolkit/Button.h"
#include "toolkit/TextInputControl.h"
#include "toolkit/list/ButtonSmartListControl.h"
#include "toolkit/list/ControlItem.h"

namespace nimbrel::test {
namespace {

class CardCallDialogTest : public PhoneTest {
protected:
    void SetUp() override
    {
        PhoneTest::SetUp();
        m_contact = new ContactListItem(nullptr);
        m_hold = ListItemRef(m_contact);
        m_contact->firstLine = u"Anna";
        m_contact->detailHeader = u"Anna";
        // The last is the preferred one, on top.
        m_contact->phones = { PhoneEntry { u"555 0100", ContactProperty::MobilePhone }, PhoneEntry { u"555 0200", ContactProperty::HomePhone } };
    }

    // The card showing the contact of two numbers.
    void ShowCard()
    {
        m_window->Navigator().OpenContactDetail(m_contact);
        InvalidateRect(m_handle, nullptr);
        Pump();
        ASSERT_EQ(VisiblePage(), "card");
    }

    // The card's button of that name: a row of its button list or one of its own.
    Button& CardButton(std::u16string_view name)
    {
        ContactDetailPanel& card = *m_window->ContactCard();
        for (size_t i = 0; i < card.ChildCount(); ++i) {
            auto* button = dynamic_cast<Button*>(card.ChildAt(i));
            if (button && button->Name() == name)
                return *button;
        }
        ButtonSmartListControl& list = *card.CallButtons();
        SmartListControl::RowLock lock(list);
        for (IListItem* row : list.AllItems()) {
            auto* button = dynamic_cast<Button*>(static_cast<ControlItem*>(row)->Control());
            if (button && button->Name() == name)
                return *button;
        }
        ADD_FAILURE() << "no button " << ToUtf8(std::u16string(name));
        static Button none(m_handle, u"none");
        return none;
    }

    ContactListItem* m_contact { nullptr };
    ListItemRef m_hold;
};

TEST_F(CardCallDialogTest, AfterTheHeldCallButtonsDialogClosesTheCardsNextTapRunsItsAction)
{
    struct Case {
        const char* name;
        bool dial;                  // the dialog's "ok", else "cancel"
        std::u16string_view tapped; // the card button tapped afterwards
        const char* page;           // where that tap leads
        int calls;                  // calls placed along the way
    };
    const Case cases[] = {
        { "cancel, then Back above the list", false, u"contactdetail.back", "list", 0 },
        { "ok, then Back above the list", true, u"contactdetail.back", "list", 1 },
        { "cancel, then SMS", false, u"sms", "sms", 0 },
        { "ok, then the held call button", true, u"call.home1", "list", 2 },
        { "cancel, then the other call button", false, u"call.mobile", "list", 1 },
    };
    Open();
    size_t dialed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShowCard();
        HoldControl(CardButton(u"call.home1"), 600);
        auto* dialog = dynamic_cast<PhoneCallEditPanel*>(FindActivePanel(m_handle));
        ASSERT_NE(dialog, nullptr) << "the long press opens the call dialog";
        EXPECT_EQ(dialog->NumberBox()->GetText(), u"555 0200");
        TapControl(c.dial ? *dialog->OkButton() : *dialog->CancelButton());
        Pump();
        ASSERT_EQ(VisiblePage(), "card");
        ASSERT_EQ(FindActivePanel(m_handle), m_window->ContactCard());

        InvalidateRect(m_handle, nullptr);
        Pump();
        TapControl(CardButton(c.tapped));
        Pump();
        EXPECT_EQ(VisiblePage(), c.page) << "the first tap after the dialog is not lost";
        dialed += static_cast<size_t>(c.calls);
        EXPECT_EQ(Dialed().size(), dialed);
    }
}

}
}
