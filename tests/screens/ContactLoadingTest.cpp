/*
 * Runs the contact loading against a real store and a cache file and checks what the list holds
 * during and after it. Params describes a load, Load runs it on the test's own thread, and Restart
 * empties the list while store and cache file stay, so loading again acts like a second program
 * start. Such a start shows the cached rows first, then brings them in line with the store and
 * writes the cache if the list differs from it. Tests look into the middle of a load through the
 * recountSmsAndCalls and batchHanded callbacks. The last test uses the real loading thread.
 */
#include "ContactListFixture.h"

#include "contacts/ContactGenerator.h"
#include "contacts/ContactLoader.h"
#include "contacts/PhoneRules.h"
#include "screens/ContactItemOrder.h"
#include "graphics/Image.h"
#include "screens/ContactLoadingThread.h"
#include "support/PictureFixtures.h"

#include <algorithm>
#include <functional>
#include <atomic>
#include <iterator>
#include <set>
#include <utility>

namespace nimbrel::test {
namespace {

using Names = std::vector<std::string>;

// Adds the loading to the list fixture, whose store, window and folder it shares. A start is
// Restart, then Params, then Load; changes made to the store in between are what the cache does
// not know yet.
class ContactLoadingTest : public ContactListTest {
protected:
    LoadContactsParams Params(bool withStore = true)
    {
        // The parameters have no list of their own to fill in: the load gets it by way of the
        // link, so this has to be set before Load.
        m_link->list = &List();
        LoadContactsParams params;
        params.link = m_link;
        params.store = withStore ? Store().shared_from_this() : nullptr;
        params.loader = List().Loader();
        params.window = m_handle;
        params.indexLetters = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        params.showSeparators = true;
        params.pictureSize = { 32, 32 };
        return params;
    }
    // Does the whole load before returning, with a stop flag that nobody sets, so list, report and
    // cache file are final when the caller looks. A test that wants to stop calls LoadContacts
    // itself.
    ContactLoadingReport Load(const LoadContactsParams& params)
    {
        std::atomic<bool> stop { false };
        return LoadContacts(params, stop);
    }
    // The program starts again: an empty list.
    void Restart() { List().RemoveAllItems(); }
    // The tests compare these bytes before and after a load to see whether the file's contents
    // changed.
    std::string CacheBytes() const { return m_folder.Read("contact.cache.txt"); }

    std::shared_ptr<ContactListLink> m_link { std::make_shared<ContactListLink>() };
};

TEST_F(ContactLoadingTest, AFirstStartFillsFromTheStoreAndASecondStartShowsTheCacheUntilTheStoreConfirmsIt)
{
    AddContact(u"Anna", { { ContactProperty::MobilePhone, u"0170 1" } });
    const ContactOid bert = AddContact(u"Bert", { { ContactProperty::HomePhone, u"030 2" } });
    AddContact(u"Carl");
    EXPECT_FALSE(m_folder.Exists("contact.cache.txt"));

    ContactLoadingReport first = Load(Params());
    EXPECT_FALSE(first.cacheRead);
    EXPECT_TRUE(first.storeRead);
    EXPECT_TRUE(first.cacheWritten);
    EXPECT_EQ(first.contactRows, 2) << "Carl has no number";
    EXPECT_EQ(All(), (Names { "<New Contact>", "[A]", "Anna", "[B]", "Bert" }));
    EXPECT_TRUE(CacheBytes().starts_with("v0.15\r"));

    // Deleted in the store alone: the cache file written by the first start still lists Bert,
    // which is what the second start has to find out.
    ASSERT_TRUE(Store().GetItem(bert)->Delete());
    Restart();
    LoadContactsParams params = Params();
    Names afterCache;
    // The counting runs after the cache pass and again at the end.
    params.recountSmsAndCalls = [&](ContactSmartListControl&) {
        // Keeps the first call only; the one at the end of the load would replace the cached state
        // with the final one.
        if (afterCache.empty())
            afterCache = All();
    };
    ContactLoadingReport second = Load(params);
    EXPECT_EQ(afterCache, (Names { "<New Contact>", "[A]", "Anna", "[B]", "Bert" })) << "the cached rows show at once";
    EXPECT_TRUE(second.cacheRead);
    EXPECT_EQ(second.cachedRows, 2);
    EXPECT_EQ(second.purgedRows, 1);
    // Bert's row is purged but his letter stays: separators are not taken out when their last
    // contact goes.
    EXPECT_EQ(All(), (Names { "<New Contact>", "[A]", "Anna", "[B]" }));
    EXPECT_EQ(CacheBytes().find("Bert"), std::string::npos);
    EXPECT_NE(CacheBytes().find("Anna"), std::string::npos);
}

TEST_F(ContactLoadingTest, TypingFindsACachedRowByWhatTheStoreHoldsOnceTheStoreConfirmedIt)
{
    const ContactOid anna = AddContact(u"Anna", { { ContactProperty::MobilePhone, u"0170 11" } });
    AddContact(u"Bert", { { ContactProperty::HomePhone, u"030 22" } });
    Load(Params());
    auto item = Store().GetItem(anna);
    ASSERT_TRUE(item);
    // Name and number both change behind the cache's back. The next load first shows the row as
    // Anna with 0170 11 and then has to refresh what typing searches, not just what the row
    // displays.
    const std::vector<PropertyValue> renamed = { PropertyValue::Text(ContactProperty::FileAs, u"Dora"),
        PropertyValue::Text(ContactProperty::MobilePhone, u"0171 99") };
    ASSERT_TRUE(item->SetProps(renamed));
    ASSERT_TRUE(item->Save());
    Restart();
    Load(Params());
    DisplayClock()->Advance(10000);

    struct Case {
        const char16_t* typed;
        Names shown;
    };
    // "17199" lies inside the new number 017199, and "3672" spells Dora on a phone keypad: D is 3,
    // O is 6, R is 7, A is 2. The old name and the old number must find nothing, which shows as
    // the three fallback rows.
    const Case cases[] = {
        { u"dor", { "Dora" } },
        { u"17199", { "Dora" } },
        { u"3672", { "Dora" } },
        { u"ann", { "(Add ann)", "(Call ann)", "(SMS ann)" } },
        { u"17011", { "(Add 17011)", "(Call 17011)", "(SMS 17011)" } },
        { u"030", { "Bert" } },
    };
    for (const Case& c : cases) {
        Type(c.typed);
        EXPECT_EQ(Shown(), c.shown) << ToUtf8(c.typed);
        // Typing soon after the last key would go on with the same text; letting the clock run
        // makes the next case start afresh.
        DisplayClock()->Advance(5000);
    }
}

TEST_F(ContactLoadingTest, WhatTheUserTypesWhileTheListLoadsSurvivesEveryPass)
{
    for (const char16_t* name : { u"Dora", u"Jeff", u"Kevin", u"Lars" })
        AddContact(name, { { ContactProperty::MobilePhone, u"0170 1" } });
    // A first run writes the cache, so a start goes through every pass.
    Load(Params());
    struct Case {
        const char16_t* before; // typed while the list is still empty
        const char16_t* after; // typed once every pass has run
        std::u16string text;
        Names shown;
    };
    // On a keypad Jeff and Kevin both begin with 53, Lars with 52 and Dora with 36. Text typed
    // into the empty list finds nothing and brings up the fallback rows. If typing goes on after
    // the load, as with "5" then "3", they go once something matches; if it does not, as with "53"
    // alone, they stay behind the matches the load brought.
    const Case cases[] = {
        { u"5", u"3", u"53", { "Jeff", "Kevin" } },
        { u"53", u"", u"53", { "Jeff", "Kevin", "(Add 53)", "(Call 53)", "(SMS 53)" } },
        { u"98989", u"", u"98989", { "(Add 98989)", "(Call 98989)", "(SMS 98989)" } },
        { u"9898", u"9", u"98989", { "(Add 98989)", "(Call 98989)", "(SMS 98989)" } },
    };
    for (const Case& c : cases) {
        Restart();
        // Each case has to begin without the text of the one before, so the filter is cleared and
        // the clock moved on before anything is typed.
        List().ClearFilter();
        DisplayClock()->Advance(5000);
        LoadContactsParams params = Params();
        // The counters filter the rows again after the cache pass and at the end.
        params.recountSmsAndCalls = [](ContactSmartListControl& list) { list.ReapplyFilter(); };
        Type(c.before);
        const ContactLoadingReport report = Load(params);
        ASSERT_TRUE(report.cacheRead);
        Type(c.after);
        ASSERT_NE(List().TypedFilter(), nullptr) << ToUtf8(c.before);
        EXPECT_EQ(List().TypedFilter()->Text(), c.text) << ToUtf8(c.before);
        EXPECT_EQ(Shown(), c.shown) << ToUtf8(c.before);
    }
}

// Without a store nothing can say that a cached contact is gone, so no row is purged. The cache
// file must not be written either, since the list was never confirmed.
TEST_F(ContactLoadingTest, WithoutAStoreTheCachedRowsStayAndTheCacheFileIsLeftAsItWas)
{
    AddContact(u"Anna", { { ContactProperty::MobilePhone, u"0170 1" } });
    AddContact(u"Bert", { { ContactProperty::MobilePhone, u"0170 2" } });
    Load(Params());
    const std::string cache = CacheBytes();
    ASSERT_FALSE(cache.empty());

    Restart();
    ContactLoadingReport report = Load(Params(false));
    EXPECT_TRUE(report.cacheRead);
    EXPECT_FALSE(report.storeRead);
    EXPECT_FALSE(report.cacheWritten);
    EXPECT_EQ(report.purgedRows, 0);
    EXPECT_EQ(All(), (Names { "<New Contact>", "[A]", "Anna", "[B]", "Bert" }));
    EXPECT_EQ(CacheBytes(), cache);

    // A stop asked for after the cache pass leaves the cache alone too.
    Restart();
    LoadContactsParams params = Params();
    // A flag of the test's own, because Load keeps its flag to itself. The callback raises it
    // after the cache pass, before the load has got as far as writing the file.
    std::atomic<bool> stop { false };
    params.recountSmsAndCalls = [&](ContactSmartListControl&) { stop = true; };
    report = LoadContacts(params, stop);
    EXPECT_TRUE(report.stopped);
    EXPECT_EQ(CacheBytes(), cache);
}

TEST_F(ContactLoadingTest, ACacheFileThatHoldsTheListAsTheStoreGivesItStaysAndAnyChangeWritesItAnew)
{
    ContactGenerator generator(9);
    for (int i = 0; i < 60; ++i) {
        ImportedContact contact = generator.Next();
        auto item = Store().CreateItem();
        ASSERT_TRUE(item->SetProps(contact.values));
        ASSERT_TRUE(item->Save());
    }
    const ContactOid anna = AddContact(u"Anna", { { ContactProperty::MobilePhone, u"0170 1" } });
    const ContactOid bert = AddContact(u"Bert", { { ContactProperty::MobilePhone, u"0170 2" } });
    ContactLoadingReport report = Load(Params());
    ASSERT_TRUE(report.cacheWritten);

    auto change = [this](ContactOid oid, std::vector<PropertyValue> values) {
        auto item = Store().GetItem(oid);
        ASSERT_TRUE(item);
        ASSERT_TRUE(item->SetProps(values));
        ASSERT_TRUE(item->Save());
    };
    struct Case {
        const char* change;
        std::function<void()> apply;
    };
    // The changes build on each other: the store keeps what earlier cases did, so Anna has her new
    // number when she becomes Zora. "nothing" comes first, while the cache still matches the
    // store.
    const Case cases[] = {
        { "nothing", [] { } },
        { "a number", [&] { change(anna, { PropertyValue::Text(ContactProperty::MobilePhone, u"0170 11") }); } },
        { "a name that moves the row", [&] { change(anna, { PropertyValue::Text(ContactProperty::FileAs, u"Zora") }); } },
        { "a new contact", [&] { AddContact(u"Carl", { { ContactProperty::MobilePhone, u"0170 3" } }); } },
        { "a contact deleted", [&] { ASSERT_TRUE(Store().GetItem(bert)->Delete()); } },
    };
    for (const Case& c : cases) {
        c.apply();
        // Taken after the change on purpose: the change reaches only the store, so these are still
        // the bytes of the previous start, and any difference later comes from the load.
        const std::string before = CacheBytes();
        Restart();
        report = Load(Params());
        const bool changed = std::string(c.change) != "nothing";
        EXPECT_EQ(report.cacheWritten, changed) << c.change;
        EXPECT_EQ(report.cacheCurrent, !changed) << c.change;
        EXPECT_EQ(CacheBytes() != before, changed) << c.change;
        // Either way the file holds the list as it now is: the next start
        // keeps it, and shows the same contacts (a letter a renamed contact
        // left stays until a start whose cache no longer has it).
        auto contacts = [this] {
            Names names = All();
            std::erase_if(names, [](const std::string& row) { return row.starts_with("["); });
            return names;
        };
        // What the list shows after the changed start is the measure for the next one, which must
        // find the cache current and show the same contacts.
        const Names listed = contacts();
        const std::string now = CacheBytes();
        Restart();
        report = Load(Params());
        EXPECT_TRUE(report.cacheCurrent) << c.change;
        EXPECT_EQ(CacheBytes(), now) << c.change;
        EXPECT_EQ(contacts(), listed) << c.change;
    }
    const Names all = All();
    EXPECT_NE(std::find(all.begin(), all.end(), "Zora"), all.end());
    EXPECT_EQ(std::find(all.begin(), all.end(), "Bert"), all.end());
}

TEST_F(ContactLoadingTest, SeparatorsComeOncePerIndexLetterOfTheText)
{
    // Two names begin with digits, one with an accented letter and one with a bracket. Bob and bea
    // begin with the same letter in different case and must share one separator.
    for (const char16_t* name : { u"1ABC", u"2xy", u"Émile", u"Bob", u"bea", u"(Pat)" })
        AddContact(name, { { ContactProperty::MobilePhone, u"1" } });
    auto separators = [&] {
        Names found;
        for (const std::string& row : All())
            if (row.starts_with("["))
                found.push_back(row);
        return found;
    };
    struct Case {
        const char* what;
        std::u16string letters;
        bool show;
        Names expected;
    };
    // With the letters A to Z only "[B]" appears: Émile does not count as E, and digits need the
    // hash. With "#É(" the B names get no separator, because B is not listed. The expected names
    // are in list order, which puts the bracket before the hash and both before É.
    const Case cases[] = {
        { "the built-in letters", u"ABCDEFGHIJKLMNOPQRSTUVWXYZ", true, { "[B]" } },
        { "with a hash for digits", u"#ABCDEFGHIJKLMNOPQRSTUVWXYZ", true, { "[#]", "[B]" } },
        { "accents and punctuation when listed", u"#É(", true, { "[(]", "[#]", "[É]" } },
        { "switched off", u"#ABCDEFGHIJKLMNOPQRSTUVWXYZ", false, {} },
    };
    // Nothing deletes the cache file between cases, so a later case begins with the file the one
    // before left. The separators must follow the letters set now, not those in use when the file
    // was written.
    for (const Case& c : cases) {
        Restart();
        LoadContactsParams params = Params();
        params.indexLetters = c.letters;
        params.showSeparators = c.show;
        Load(params);
        EXPECT_EQ(separators(), c.expected) << c.what << ", first start";
        // The second start reads the cache: the same separators, once.
        Restart();
        Load(params);
        EXPECT_EQ(separators(), c.expected) << c.what << ", from the cache";
    }
}

TEST_F(ContactLoadingTest, ASavedSendersRowGivesWayToItsContactAndSpecialRowsNeverReachTheCache)
{
    const ContactOid anna = AddContact(u"Anna", { { ContactProperty::MobilePhone, u"0170 1" } });
    Load(Params());
    Restart();
    LoadContactsParams params = Params();
    bool counted = false;
    params.recountSmsAndCalls = [&](ContactSmartListControl& list) {
        // The callback runs again at the end of the load. Without this guard it would take out the
        // very row the store pass is expected to bring back.
        if (std::exchange(counted, true))
            return;
        SmartListControl::RowLock lock(list);
        ContactListItem* cached = list.FindByOid(anna);
        if (!cached || !list.RemoveItem(cached))
            return;
        cached->Dispose();
        // In its place the counting found a sender who was saved as this contact, and a stranger.
        auto* saved = new SmsContactListItem(&list, u"Anna saved", u"01701", false);
        // The sender's row now carries Anna's store id, so the id alone looks as if she were
        // already listed. The store pass must still bring a proper contact row and drop this one.
        // The stranger gets no id from the test and has to stay.
        saved->oid = anna;
        list.AddItem(saved);
        list.AddItem(new SmsContactListItem(&list, u"Stranger", u"555", false));
    };
    Load(params);
    const Names all = All();
    EXPECT_NE(std::find(all.begin(), all.end(), "Anna"), all.end());
    EXPECT_EQ(std::find(all.begin(), all.end(), "<Anna saved>"), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), "<Stranger>"), all.end()) << "SMS rows survive the purge";
    EXPECT_EQ(CacheBytes().find("Stranger"), std::string::npos);
    EXPECT_EQ(CacheBytes().find("New Contact"), std::string::npos);
}

TEST_F(ContactLoadingTest, PicturesAreDecodedAtTheRowsSize)
{
    const ContactOid anna = AddContact(u"Anna", { { ContactProperty::MobilePhone, u"0170 1" } });
    AddContact(u"Bert", { { ContactProperty::MobilePhone, u"0170 2" } });
    {
        auto item = Store().GetItem(anna);
        auto stream = item->OpenProperty(ContactProperty::Picture, ContactItem::StreamAccess::ReadWrite);
        const std::string png = MakePng(100, 50, GradientPixels(100, 50, false), false);
        // The conditions run from left to right and stop at the first failure: the picture is
        // written, then the stream committed, then the item saved.
        ASSERT_TRUE(stream->Write(png.data(), png.size()) && stream->Commit() && item->Save());
    }
    ContactLoadingReport report = Load(Params());
    EXPECT_EQ(report.pictures, 1);
    ContactListItem* row = List().FindByOid(anna);
    ASSERT_TRUE(row && row->picture);
    // The picture is 100 by 50 and the room 32 by 32. The width decides: 32 / 100 is 0.32, and 50
    // times 0.32 gives a height of 16, so the proportions are kept.
    EXPECT_EQ(row->picture->Width(), 32);
    EXPECT_EQ(row->picture->Height(), 16);
}

// Rows reach the list in batches: from the cache a small first one, which is
// the top of the list and is painted before the rest is read, then growing
// ones; from the store batches of new or refreshed rows. Every batch leaves
// the list sorted, and each start ends with every stored contact that has a
// number once, namesakes in store-id order and one separator per letter.
TEST_F(ContactLoadingTest, RowsArriveInSortedBatchesAndEachStartEndsWithTheSameList)
{
    ContactGenerator generator(5);
    std::set<ContactOid> expected;
    for (int i = 0; i < 600; ++i) {
        ImportedContact contact = generator.Next();
        auto item = Store().CreateItem();
        ASSERT_TRUE(item->SetProps(contact.values));
        ASSERT_TRUE(item->Save());
        // Works out independently of the loader which contacts should get a row: those with a text
        // that is not empty in one of the phone properties. The text is read only after
        // IsPresentText, since std::get throws if the value holds another type.
        const bool hasNumber = std::any_of(contact.values.begin(), contact.values.end(), [](const PropertyValue& value) {
            return value.IsPresentText() && !std::get<std::u16string>(value.value).empty()
                && std::any_of(PhoneKinds.begin(), PhoneKinds.end(), [&](const PhoneKind& kind) { return kind.propertyId == value.id; });
        });
        if (hasNumber)
            expected.insert(item->Oid());
    }
    // The numbers end in 3, 2, 1 while the contacts are created one after the other, so rows
    // ordered by number instead of by store id would come out the wrong way round.
    std::vector<ContactOid> namesakes;
    for (char16_t digit : std::u16string(u"321"))
        namesakes.push_back(AddContact(u"Zander, Ann", { { ContactProperty::MobilePhone, std::u16string(u"0170 9") + digit } }));
    expected.insert(namesakes.begin(), namesakes.end());

    auto sorted = [](ContactSmartListControl& list) {
        SmartListControl::RowLock lock(list);
        const auto& rows = list.AllItems();
        return std::is_sorted(rows.begin(), rows.end(), [](IListItem* a, IListItem* b) { return ContactItemLess(a, b); });
    };
    auto contacts = [this] {
        std::vector<ContactOid> oids;
        SmartListControl::RowLock lock(List());
        for (IListItem* row : List().AllItems())
            if (auto* contact = dynamic_cast<ContactListItem*>(row); contact && contact->oid != NoContactOid)
                oids.push_back(contact->oid);
        return oids;
    };

    struct Start {
        const char* what;
        bool withStore;
    };
    const Start starts[] = { { "first start, from the store", true }, { "second start, cache then store", true },
        { "no store, the cache alone", false } };
    std::vector<std::string> firstAll;
    for (const Start& start : starts) {
        Restart();
        LoadContactsParams params = Params(start.withStore);
        std::vector<int> batches;
        std::vector<std::string> firstBatch;
        params.batchHanded = [&](ContactSmartListControl& list) {
            EXPECT_TRUE(sorted(list)) << start.what << ", batch " << batches.size();
            // Only the first batch is copied in full; of the later ones the contact count is
            // enough to show that the list does not shrink.
            if (batches.empty())
                firstBatch = All();
            batches.push_back(list.ContactCount());
        };
        ContactLoadingReport report = Load(params);
        SCOPED_TRACE(start.what);
        EXPECT_GT(batches.size(), 2U);
        EXPECT_TRUE(std::is_sorted(batches.begin(), batches.end()));
        EXPECT_EQ(report.contactRows, static_cast<int>(expected.size()));
        std::vector<ContactOid> listed = contacts();
        EXPECT_EQ(std::set<ContactOid>(listed.begin(), listed.end()), expected);
        // The set above cannot see repeats. With the same ids and the same number of rows, no
        // contact can be listed twice.
        EXPECT_EQ(listed.size(), expected.size()) << "each contact once";
        EXPECT_NE(std::search(listed.begin(), listed.end(), namesakes.begin(), namesakes.end()), listed.end())
            << "namesakes side by side, in store-id order";
        const std::vector<std::string> all = All();
        std::vector<std::string> separators;
        std::copy_if(all.begin(), all.end(), std::back_inserter(separators), [](const std::string& row) { return row.starts_with("["); });
        EXPECT_EQ(std::set<std::string>(separators.begin(), separators.end()).size(), separators.size()) << "one separator per letter";
        EXPECT_FALSE(separators.empty());
        // The first start, which had no cache, sets the list that the two later starts must
        // reproduce row by row.
        if (firstAll.empty()) {
            firstAll = all;
        } else {
            EXPECT_EQ(all, firstAll);
            // The cache is in list order: its first batch is the top of the final list, a page and more, not the whole.
            ASSERT_GT(firstBatch.size(), 20U);
            EXPECT_LT(firstBatch.size(), all.size() / 4);
            EXPECT_TRUE(std::equal(firstBatch.begin(), firstBatch.end(), all.begin()));
        }
    }
}

// The loading thread fills the list while the user interface paints, types,
// filters and looks numbers up; run under ThreadSanitizer too.
TEST_F(ContactLoadingTest, TheThreadLoadsWhileTheUserInterfaceWorksTheList)
{
    ContactGenerator generator(11);
    for (int i = 0; i < 1000; ++i) {
        ImportedContact contact = generator.Next();
        auto item = Store().CreateItem();
        ASSERT_TRUE(item->SetProps(contact.values));
        ASSERT_TRUE(item->Save());
    }
    // A first run writes the cache, so the second goes through every stage.
    ASSERT_TRUE(List().StartLoadingFrom(u"contact.cache.txt"));
    ASSERT_TRUE(List().WaitForLoading(60000));
    // Taken from a finished load without any filter. The later count is compared with it after
    // filters came and went, so it has to cover the hidden contacts too.
    const int expected = List().ContactCount();
    ASSERT_GT(expected, 100);

    Restart();
    ContactSmartListControl& list = List();
    ASSERT_TRUE(list.StartLoadingFrom(u"contact.cache.txt"));
    const char16_t keys[] = { u'a', u'n', 0x08, u'5', u'6' };
    int step = 0;
    // The step limit ends the loop if loading never does; the wait below then fails with a timeout
    // instead of the test hanging.
    while (list.IsLoading() && step < 100000) {
        InvalidateRect(m_handle, nullptr);
        Pump();
        const char16_t key = keys[step % 5];
        // Backspace goes in as a key code without a character, the other keys as a character
        // without a key code.
        list.OnKey(key == 0x08 ? 0x08 : 0, key == 0x08 ? 0 : key);
        // The result does not matter here: the look-up is made so that it runs while the loading
        // thread adds and changes rows.
        list.FindByPhoneNumber(u"0170", nullptr);
        if (step % 7 == 0)
            list.SetFilter(new FavoriteFilterItem);
        if (step % 11 == 0)
            list.ClearFilter();
        ++step;
    }
    ASSERT_TRUE(list.WaitForLoading(60000));
    EXPECT_EQ(list.ContactCount(), expected);

    // A list that goes while its thread still runs is never touched again.
    delete m_window;
    // A window of its own with a fresh list, which needs the store set before it can load. Past
    // this point the reference named list belongs to the window already deleted.
    auto* window = new ContactListWindow();
    ASSERT_TRUE(window->Create(u""));
    window->list->SetStore(Store().shared_from_this());
    ASSERT_TRUE(window->list->StartLoadingFrom(u"contact.cache.txt"));
    // Deleted right after the start, with no wait in between, so the thread may be in any stage
    // when the list goes.
    delete window;
    // Handles the messages still queued, so that any the load left behind are dealt with now that
    // the list no longer exists.
    Pump();
}

}
}
