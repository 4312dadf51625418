/*
 * Drives the window's navigator from known start pages and checks which page, list view,
 * transition and repaint area result. The fixture opens the window for each test, and the tests
 * set pages directly, then either call the navigator or post the window messages a second start
 * uses and pump them. Outcomes are read from the page visibility, the container's current view and
 * the recorder `m_transitions`, which keeps its calls until a test clears them. The last test
 * replaces the fixed cases with a long seeded random sequence and checks that the visibility rules
 * hold after every step.
 */
#include "ProgramFixture.h"

#include "app/AppMessages.h"
#include "contacts/ContactListItem.h"
#include "toolkit/SimpleDialog.h"

#include <memory>
#include <random>
#include <string>
#include <utility>

namespace nimbrel::test {
namespace {

// A contact row of no list, held for the whole run.
IListItem* Row()
{
    // The static reference keeps the item alive until the process ends, so the raw pointer handed
    // out stays valid across tests and every call gives the same row.
    static ListItemRef row(new ContactListItem(nullptr));
    return row.Get();
}

class NavigationTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        Open();
        // Drops whatever opening the window recorded, so a test sees only the transitions it
        // causes itself.
        m_transitions.calls.clear();
    }

    ViewNavigator& Nav() { return m_window->Navigator(); }

    // Sets the three pages' visibility directly, without the navigator, to force a start state. A
    // name that matches no page, such as "none", hides all three.
    void ShowPage(const std::string& page)
    {
        Container().SetVisible(page == "list");
        m_window->ContactCard()->SetVisible(page == "card");
        m_window->SmsScreen()->SetVisible(page == "sms");
    }
};

struct NavigationCase {
    const char* start;
    const char* operation;
    const char* page;
    // The last transition recorded, as its kind and number; empty when the operation must run
    // none.
    const char* transition;
};

TEST_F(NavigationTest, EachOperationFromEachPageEndsOnOnePageWithItsTransition)
{
    // The transition depends on both ends: card to sms is "flip 0" and sms back to card "flip 1",
    // while the same operations from the list, or from the page already shown, give "switch 0". A
    // plain return to the list runs none, and a null row leaves the start page as it is.
    const NavigationCase cases[] = {
        { "list", "list animated", "list", "slide 0" },
        { "list", "list plain", "list", "" },
        { "card", "list animated", "list", "switch 1" },
        { "card", "list plain", "list", "" },
        { "sms", "list animated", "list", "switch 1" },
        { "sms", "list plain", "list", "" },
        { "card", "sms panel", "sms", "flip 0" },
        { "list", "sms panel", "sms", "switch 0" },
        { "sms", "sms panel", "sms", "switch 0" },
        { "sms", "card", "card", "flip 1" },
        { "list", "card", "card", "switch 0" },
        { "card", "card", "card", "switch 0" },
        { "list", "no row card", "list", "" },
        { "card", "no row sms panel", "card", "" },
    };
    for (const NavigationCase& c : cases) {
        ShowPage(c.start);
        m_transitions.calls.clear();
        const std::string operation = c.operation;
        // A new operation name needs its own branch here. An unmatched name runs nothing, and a
        // case expecting its start page and no transition would still pass.
        if (operation == "list animated")
            Nav().ShowContactList(true);
        else if (operation == "list plain")
            Nav().ShowContactList(false);
        else if (operation == "sms panel")
            Nav().OpenSmsPanel(Row(), u"+491511234567", 0);
        else if (operation == "card")
            Nav().OpenContactDetail(Row());
        else if (operation == "no row card")
            Nav().OpenContactDetail(nullptr);
        else if (operation == "no row sms panel")
            Nav().OpenSmsPanel(nullptr, u"", 0);
        const std::string where = std::string(c.start) + " / " + c.operation;
        EXPECT_EQ(VisiblePage(), c.page) << where;
        const std::string transition = m_transitions.calls.empty() ? "" : m_transitions.calls.back();
        EXPECT_EQ(transition, c.transition) << where;
        // Only the last call was compared above; this also rules out an extra transition before
        // it.
        EXPECT_LE(m_transitions.calls.size(), 1u) << where;
    }
}

TEST_F(NavigationTest, TransitionAreasFollowTheirPages)
{
    Nav().ShowContactList(true);
    EXPECT_EQ(m_transitions.lastArea, Container().ContactList()->Bounds());
    ShowPage("card");
    // Going back to the list from the card animates the area of the card, the page being left, not
    // that of the list.
    Nav().ShowContactList(true);
    EXPECT_EQ(m_transitions.lastArea, m_window->ContactCard()->Bounds());
    ShowPage("list");
    // Each opening leaves the list page, so the list is put back before the next one to keep the
    // start the same.
    Nav().OpenSmsPanel(Row(), u"1", 0);
    EXPECT_FALSE(m_transitions.lastHadArea);
    ShowPage("list");
    Nav().OpenContactDetail(Row());
    EXPECT_EQ(m_transitions.lastArea, GetClientRect(m_handle));
}

TEST_F(NavigationTest, NoPageVisibleStaysSo)
{
    ShowPage("none");
    Nav().ShowContactList(true);
    Nav().ShowContactList(false);
    // `VisiblePage` gives a count instead of a name when no single page is visible.
    EXPECT_EQ(VisiblePage(), "0 pages");
    EXPECT_TRUE(m_transitions.calls.empty());
}

// A second start's switch, or an SMS that raises the window, while a dialog
// covers the list page shows no page over or under the dialog, also when the
// page's filter menu was open underneath; the page comes back as the dialog closes.
TEST_F(NavigationTest, ASwitchWhileADialogCoversTheListPageLeavesTheDialogOnTop)
{
    const std::pair<const char*, MessageId> switches[] = { { "contacts", GoToContactsMessageId() }, { "sms", GoToSmsMessageId() },
        { "favorites", GoToFavoriteMessageId() }, { "dialpad", GoToDialpadMessageId() } };
    for (bool filterMenuOpen : { false, true }) {
        for (const auto& [name, message] : switches) {
            const std::string where = std::string(name) + (filterMenuOpen ? " over the filter menu" : " over the list");
            ShowPage("list");
            // Inside the list page, the filter menu and the contact list take each other's place,
            // so exactly one of them is set visible.
            Container().FilterMenu()->SetVisible(filterMenuOpen);
            Container().ContactList()->SetVisible(!filterMenuOpen);
            SimpleDialog* dialog = SimpleDialog::Show(std::make_unique<SimpleDialog>(m_handle, u"options"));
            ASSERT_NE(dialog, nullptr) << where;
            // The message is only queued here; the switch happens in `Pump`, with the dialog
            // already open.
            PostMessage(m_handle, message, 0, 0);
            Pump();
            EXPECT_EQ(VisiblePage(), "0 pages") << where;
            EXPECT_TRUE(dialog->IsVisible()) << where;
            // `Show` was given ownership of the dialog, so this pointer is not used again after
            // closing.
            dialog->Close();
            Pump();
            EXPECT_EQ(VisiblePage(), "list") << where;
        }
    }
}

TEST_F(NavigationTest, ASwitchWithoutAnimationRepaintsTheWholeWindow)
{
    for (const char* start : { "card", "sms", "list" }) {
        ShowPage(start);
        Pump();
        // Clears the update region left by showing the page, so the rectangle read below can come
        // only from the navigator's call.
        ValidateRect(m_handle, nullptr);
        Nav().ShowContactList(false);
        Rect dirty;
        ASSERT_TRUE(GetUpdateRect(m_handle, dirty)) << start;
        EXPECT_EQ(dirty, GetClientRect(m_handle)) << start;
    }
}

TEST_F(NavigationTest, TheViewTogglesUnlessForcedAndOnlyOnTheListPage)
{
    // Unforced calls toggle: All to Sms, then Sms back to All. Forced calls are repeatable, so two
    // in a row stay on Sms.
    Nav().ShowSmsContacts(false);
    EXPECT_EQ(Container().CurrentView(), ContactListView::Sms);
    Nav().ShowSmsContacts(false);
    EXPECT_EQ(Container().CurrentView(), ContactListView::All);
    Nav().ShowSmsContacts(true);
    Nav().ShowSmsContacts(true);
    EXPECT_EQ(Container().CurrentView(), ContactListView::Sms);

    // Starts from Sms, which shows that an unforced call from another filtered view goes straight
    // to Favorites and not through All.
    Nav().ShowFavoriteContacts(false);
    EXPECT_EQ(Container().CurrentView(), ContactListView::Favorites);
    Nav().ShowFavoriteContacts(false);
    EXPECT_EQ(Container().CurrentView(), ContactListView::All);
    Nav().ShowFavoriteContacts(true);
    Nav().ShowFavoriteContacts(true);
    EXPECT_EQ(Container().CurrentView(), ContactListView::Favorites);

    // From the card a forced switch only returns to the list.
    ShowPage("card");
    Nav().ShowSmsContacts(true);
    EXPECT_EQ(VisiblePage(), "list");
    EXPECT_EQ(Container().CurrentView(), ContactListView::Favorites);
    ShowPage("sms");
    // The first call only brings the list page back, still on Favorites; the second, made on the
    // list page, changes the view to All.
    Nav().ShowAllContacts();
    EXPECT_EQ(VisiblePage(), "list");
    EXPECT_EQ(Container().CurrentView(), ContactListView::Favorites);
    Nav().ShowAllContacts();
    EXPECT_EQ(Container().CurrentView(), ContactListView::All);
}

TEST_F(NavigationTest, ForwardedSwitchesChangeTheView)
{
    PostMessage(m_handle, GoToFavoriteMessageId(), 0, 0);
    Pump();
    EXPECT_EQ(Container().CurrentView(), ContactListView::Favorites);
    EXPECT_EQ(GetWindowText(m_handle), u"Favorite");
    PostMessage(m_handle, GoToSmsMessageId(), 0, 0);
    Pump();
    EXPECT_EQ(Container().CurrentView(), ContactListView::Sms);
    PostMessage(m_handle, GoToContactsMessageId(), 0, 0);
    Pump();
    EXPECT_EQ(Container().CurrentView(), ContactListView::All);
    ShowPage("card");
    PostMessage(m_handle, GoToDialpadMessageId(), 0, 0);
    Pump();
    EXPECT_EQ(VisiblePage(), "list");
}

TEST_F(NavigationTest, AnyRandomSequenceLeavesExactlyOnePageVisible)
{
    // The fixed seed makes each run take the same steps, so a reported step number can be
    // reproduced. Some cases draw a second number, so adding or changing a case alters the whole
    // sequence after it.
    std::mt19937 random(20240517);
    for (int step = 0; step < 2000; ++step) {
        switch (random() % 8) {
        case 0: Nav().ShowContactList(true); break;
        case 1: Nav().ShowContactList(false); break;
        case 2: Nav().ShowSmsContacts(random() % 2 == 0); break;
        case 3: Nav().ShowFavoriteContacts(random() % 2 == 0); break;
        case 4: Nav().ShowAllContacts(); break;
        // A null row is passed when the draw is divisible by 4, about one time in four, mixing
        // refused openings into the sequence.
        case 5: Nav().OpenSmsPanel(random() % 4 ? Row() : nullptr, u"1", 0); break;
        case 6: Nav().OpenContactDetail(random() % 4 ? Row() : nullptr); break;
        case 7: Nav().ToggleFilterMenu(); break;
        }
        // No page name contains "pages", so finding it means a count such as "0 pages" came back.
        ASSERT_EQ(VisiblePage().find("pages"), std::string::npos) << "step " << step << ": " << VisiblePage();
        LightControl* menu = Container().FilterMenu();
        ASSERT_FALSE(menu && menu->IsVisible() && Container().ContactList()->IsVisible()) << "step " << step;
    }
}

}
}
