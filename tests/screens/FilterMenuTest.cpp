/*
 * Runs the filter menu over a filled contact list, from its top level into the company, city and
 * category folders and back. Opening the menu hides the list; choosing a value sets the list's
 * filter, closes the menu and shows the list again, so tests compare the menu's labels first and
 * the remaining contacts afterwards. Choosing a folder replaces the menu's entries, which is why
 * the entry being clicked has to be kept alive until its click has finished.
 */
#include "ContactListFixture.h"

#include "screens/FilterMenuEntries.h"
#include "screens/FilterMenuPanel.h"

namespace nimbrel::test {
namespace {

using Names = std::vector<std::string>;

class FilterMenuTest : public ContactListTest {
protected:
    FilterMenuPanel& Menu()
    {
        if (!m_menu) {
            // Created on first use and owned by the window; later calls return the same panel. The
            // layout pass gives the new panel its place before a test works with it.
            m_menu = m_window->Add<FilterMenuPanel>(m_handle, u"filters", &List());
            m_window->RelayoutChildren();
        }
        return *m_menu;
    }
    FilterSmartListControl& Entries() { return *Menu().FilterList(); }
    Names Labels()
    {
        Names labels;
        SmartListControl::RowLock lock(Entries());
        for (IListItem* row : Entries().VisibleItems()) {
            if (auto* entry = dynamic_cast<FilterBase*>(row))
                labels.push_back(ToUtf8(entry->Label()));
            else
                labels.push_back(Describe(row));
        }
        return labels;
    }
    FilterBase* Entry(std::string_view label)
    {
        SmartListControl::RowLock lock(Entries());
        for (IListItem* row : Entries().VisibleItems()) {
            if (auto* entry = dynamic_cast<FilterBase*>(row); entry && ToUtf8(entry->Label()) == label)
                return entry;
        }
        return nullptr;
    }
    // A tap on an entry, as the list's own tap path runs it.
    void Choose(std::string_view label)
    {
        FilterBase* entry = Entry(label);
        ASSERT_NE(entry, nullptr) << label;
        // Opening a folder takes this entry out of the list while its OnClick is still running;
        // the reference keeps it from being freed too early.
        const ListItemRef keep(entry);
        entry->OnClick(&Entries(), 50, 5);
        Pump();
    }

    FilterMenuPanel* m_menu { nullptr };
};

TEST_F(FilterMenuTest, TheTopLevelIsFixedAndItsFirstEntryMarksIt)
{
    EXPECT_EQ(Labels(), (Names { "Favorite Contacts", "All Contacts", "Contacts with SMS", "By Company...", "By City...",
                            "By Category...", "(Go to Options...)" }));
    EXPECT_TRUE(Menu().IsTopLevelShown());
}

TEST_F(FilterMenuTest, AFolderOffersEachValueOnceInLabelOrderAndItsChoiceSetsTheFilter)
{
    Add({ u"Anna", { u"1" }, u"B" });
    Add({ u"Bert", { u"2" }, u"a" });
    Add({ u"Carl", { u"3" }, u"B" });
    Add({ u"Dora", { u"4" } });
    List().AddItem(new NewContactListItem(nullptr));
    List().AddItem(new SmsContactListItem(nullptr, u"Sender", u"555", false));
    List().OnItemsChanged();

    Menu().Open(m_window->GetClientBounds());
    EXPECT_FALSE(List().IsVisible());
    Choose("By Company...");
    // Four contacts give three entries: B is offered once, and Dora's missing company becomes "<No
    // Category>". Labels sort without regard to case, or "B" would come before "a".
    EXPECT_EQ(Labels(), (Names { "<No Category>", "a", "B" }));
    EXPECT_FALSE(Menu().IsTopLevelShown());
    Choose("<No Category>");
    EXPECT_FALSE(Menu().IsVisible());
    EXPECT_TRUE(List().IsVisible());
    // Dora is the one contact without a company. The new-contact row and the sender's row stay in
    // view under this filter as well.
    EXPECT_EQ(Shown(), (Names { "<New Contact>", "Dora", "<Sender>" }));
    EXPECT_EQ(List().GetFilter()->GetCaption(), u"Working for ");
}

TEST_F(FilterMenuTest, TheCategoryFolderSplitsTheCategoriesAndAlwaysOffersTheEmptyOne)
{
    Add({ u"Anna", { u"1" }, {}, {}, u"Work, Home" });
    Add({ u"Bert", { u"2" }, {}, {}, u"Network,Friends" });
    Menu().Open(m_window->GetClientBounds());
    Choose("By Category...");
    // Both contacts have categories, yet the empty entry is offered; the city folder in the next
    // test has no such entry when each contact has a city.
    EXPECT_EQ(Labels(), (Names { "<No Category>", "Friends", "Home", "Network", "Work" }));
    Choose("Work");
    // Whole pieces are matched, so Bert's "Network" doesn't count as "Work".
    EXPECT_EQ(Shown(), (Names { "Anna" }));
    EXPECT_EQ(List().GetFilter()->GetCaption(), u"Categorized as Work");
}

TEST_F(FilterMenuTest, BackFromAFolderGivesTheTopLevelAndFromTheTopLevelClosesTheMenu)
{
    Add({ u"Anna", { u"1" }, {}, u"Paris" });
    Menu().Open(m_window->GetClientBounds());
    Choose("By City...");
    EXPECT_EQ(Labels(), (Names { "Paris" }));
    Menu().GoBack();
    EXPECT_TRUE(Menu().IsTopLevelShown());
    EXPECT_TRUE(Menu().IsVisible());
    Menu().GoBack();
    EXPECT_FALSE(Menu().IsVisible());
    EXPECT_TRUE(List().IsVisible());
    // The target of the closing: the filter button's place on the list's bottom edge.
    EXPECT_EQ(Menu().FilterButtonTarget(), (Rect { 120, List().Bounds().bottom, 180, List().Bounds().bottom }));
}

TEST_F(FilterMenuTest, AStripLetterAfterEveryLabelScrollsToTheEnd)
{
    Menu().Open(m_window->GetClientBounds());
    Entries().OnKey(-2, u'Z');
    // The end of the content, where the spring back settles, a tick at a time.
    for (int tick = 0; tick < 100; ++tick) {
        Advance(25);
        Pump();
    }
    // The largest offset may be negative when the entries are shorter than the view; the position
    // at rest is then 0.
    EXPECT_EQ(Entries().ScrollOffset(), std::max(Entries().MaxScrollOffset(), 0));
    Entries().OnKey(-2, u'A');
    Pump();
    EXPECT_EQ(Entries().ScrollOffset(), 0) << "All Contacts is the first label at or after A";
}

TEST_F(FilterMenuTest, AFolderTappedThroughTheWindowIsFreedOnlyAfterItsClick)
{
    for (int i = 0; i < 30; ++i)
        Add({ u"Name " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)), { u"1" }, u"Company " + std::u16string(1, static_cast<char16_t>(u'A' + i % 5)) });
    Menu().Open(m_window->GetClientBounds());
    FilterBase* company = Entry("By Company...");
    ASSERT_NE(company, nullptr);
    int top = 0;
    {
        // The block releases the lock once the position is known, before the tap is injected.
        SmartListControl::RowLock lock(Entries());
        // Turns the entry's position in the content into a window coordinate: less what is
        // scrolled away, plus the top of the list.
        top = Entries().GetItemPosition(Entries().GetVisibleIndexOf(company)) - Entries().ScrollOffset() + Entries().Bounds().top;
    }
    const Point at = ClientToScreen(m_handle, { 120, top + company->Height() / 2 });
    InjectPointer(PointerAction::Press, at);
    InjectPointer(PointerAction::Release, at);
    Pump();
    EXPECT_EQ(Labels(), (Names { "Company A", "Company B", "Company C", "Company D", "Company E" }));
    // After the pump no control may still be waiting to be deleted.
    EXPECT_EQ(m_window->PendingDeleteCount(), 0u);
}

}
}
