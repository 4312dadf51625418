/*
 * Checks the contact list's filters by running them: rows go into the list, a filter is installed,
 * and the names shown are compared with the expected ones, order included. Captions are read from
 * filter objects alone, with no list involved. Rows get their counts and times before the filter
 * that has to see them is installed.
 */
#include "ContactListFixture.h"

#include "screens/ContactItemOrder.h"

namespace nimbrel::test {
namespace {

using Names = std::vector<std::string>;

TEST_F(ContactListTest, EachFilterTakesItsRows)
{
    Add({ u"Anna", { u"1" }, u"Acme", u"Paris", u"Work, Home", true });
    // Bert is a near miss for Anna's values: a longer company name, the city in lower case, and
    // "Network", which contains "Net" without being that category.
    Add({ u"Bert", { u"2" }, u"Acme Ltd", u"paris", u"Network, Friends" });
    // Carl has no company, city or categories, so the filters for an empty value take him; his
    // calls alone bring him into the SMS view.
    ContactListItem* caller = Add({ u"Carl", { u"3" } });
    caller->callCount = 2;
    auto* unread = new SmsContactListItem(nullptr, u"Unread", u"555", false);
    auto* read = new SmsContactListItem(nullptr, u"Read", u"556", true);
    List().AddItem(unread);
    List().AddItem(read);
    List().AddItem(new NewContactListItem(nullptr));
    List().AddItem(new SeparatorItem(&List(), u'A'));
    List().OnItemsChanged();

    struct Case {
        const char* what;
        ISmartListFilter* filter;
        Names shown;
    };
    const Case cases[] = {
        { "all but read SMS rows", new AllContactsFilterItem, { "<New Contact>", "[A]", "Anna", "Bert", "Carl", "<Unread>" } },
        { "SMS or calls, unread first, then the busiest", new SmsFilterItem, { "<Unread>", "<Read>", "Carl" } },
        { "favourites", new FavoriteFilterItem, { "Anna" } },
        { "a city in its case", new CityFilterItem(u"Paris"), { "Anna" } },
        { "no city", new CityFilterItem(u""), { "<New Contact>", "Carl", "<Read>", "<Unread>" } },
        { "a company exactly", new CompanyFilterItem(u"Acme"), { "Anna" } },
        { "a whole category", new CategoryFilterItem(u"Work"), { "Anna" } },
        { "a category not inside a word", new CategoryFilterItem(u"Net"), {} },
        { "a trimmed piece", new CategoryFilterItem(u"Friends"), { "Bert" } },
        { "no category", new CategoryFilterItem(u""), { "<New Contact>", "Carl", "<Read>", "<Unread>" } },
    };
    // The cases share one list, so each filter must pick from all the rows, not from the last
    // result: "Net" shows nothing, yet "Friends" right after it finds Bert.
    for (const Case& c : cases) {
        List().SetFilter(c.filter);
        EXPECT_EQ(Shown(), c.shown) << c.what;
    }
}

TEST_F(ContactListTest, CaptionsFillTheTextsWithTheValueAndNeverReadTheValueAsAFormat)
{
    EXPECT_EQ(AllContactsFilterItem().GetCaption(), u"All Contacts");
    EXPECT_EQ(SmsFilterItem().GetCaption(), u"Contacts with SMS");
    EXPECT_EQ(FavoriteFilterItem().GetCaption(), u"Favorite");
    EXPECT_EQ(CityFilterItem(u"Köln").GetCaption(), u"Living in Köln");
    EXPECT_EQ(CompanyFilterItem(u"%s%n%d %%").GetCaption(), u"Working for %s%n%d %%");
    EXPECT_EQ(CategoryFilterItem(u"Work").GetCaption(), u"Categorized as Work");
    // Only the first %s takes the city. This changes the shared settings, so it must follow the
    // Köln check, which expects the built-in text.
    GetSettingsStore().ParseLine(u"global.filter.city.text=%s / %s / %d %n");
    EXPECT_EQ(CityFilterItem(u"Rome").GetCaption(), u"Rome / %s / %d %n");

    // The typed text is lower-cased as it is typed, before any row is tested.
    LettersFilterItem letters(std::make_shared<const PhonePadKeys>(BuiltInKeysMap), u"ÉMIle");
    EXPECT_EQ(letters.GetCaption(), u"> émile");
    letters.Clear();
    EXPECT_EQ(letters.GetCaption(), u"All Contacts");
}

TEST_F(ContactListTest, TheSmsViewPutsUnreadFirstThenTheNewestThenTheBusiestThenTheName)
{
    auto row = [&](const char16_t* name, int unread, uint64_t time, int sms) {
        ContactListItem* r = Add({ name, { u"1" } });
        r->SetUnreadCount(unread);
        r->SetLastEventTime(time);
        r->SetSmsCount(sms);
        return r;
    };
    // Time 200 beats 100 despite 1 message against 9, while the read row at 900 still comes after
    // both unread ones.
    row(u"Old busy unread", 1, 100, 9);
    row(u"New unread", 2, 200, 1);
    row(u"Read newest", 0, 900, 1);
    row(u"Read b", 0, 50, 3);
    row(u"Read a", 0, 50, 3);
    row(u"Read few", 0, 50, 1);
    List().SetFilter(new SmsFilterItem);
    EXPECT_EQ(Shown(), (Names { "New unread", "Old busy unread", "Read newest", "Read a", "Read b", "Read few" }));
}

TEST_F(ContactListTest, ATypedFilterInstalledAsAViewShowsAtMostItsLimitPlusOne)
{
    // All twenty names, "Jo a" to "Jo t", match "jo", so the 11 shown are the limit of 10 plus
    // one.
    for (int i = 0; i < 20; ++i)
        Add({ u"Jo " + std::u16string(1, static_cast<char16_t>(u'a' + i)) });
    List().SetFilter(new LettersFilterItem(std::make_shared<const PhonePadKeys>(BuiltInKeysMap), u"jo"));
    EXPECT_EQ(Shown().size(), 11u);
}

}
}
