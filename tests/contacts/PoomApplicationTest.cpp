/*
 * Checks that starting opens one contact store in the program folder, that a second start keeps
 * it, and that a saved item is announced to the window given at the start. If the store cannot be
 * opened, starting fails and no store is handed out.
 */
#include "contacts/PoomApplication.h"
#include "platform/WindowTestSupport.h"
#include "platform/contacts/ContactStore.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace nimbrel {
namespace {

// The application and the store outlive a single test, so both are reset before and after each
// one.
class PoomApplicationTest : public testing::HeadlessTest {
protected:
    PoomApplicationTest() : m_home(m_folder.Path())
    {
        ResetPoomApplicationForTests();
        ResetContactStoreForTests();
    }
    ~PoomApplicationTest() override
    {
        ResetPoomApplicationForTests();
        ResetContactStoreForTests();
    }

    // Must stay ahead of m_home, which is built from its path.
    test::TempFolder m_folder;
    test::ScopedProgramFolder m_home;
};

TEST_F(PoomApplicationTest, StartingOpensTheProgramStoreOnceAndTellsTheMainWindowOfChanges)
{
    testing::Recorder recorder;
    WindowHandle window = testing::MakeWindow(recorder, { 0, 0, 100, 100 });
    testing::PumpUntilIdle();
    EXPECT_EQ(GetPoomApplication(), nullptr);
    ASSERT_TRUE(StartPoom(window));
    auto store = GetPoomApplication();
    ASSERT_TRUE(store);
    EXPECT_TRUE(StartPoom(window));
    EXPECT_EQ(GetPoomApplication(), store);
    EXPECT_TRUE(m_folder.Exists("contacts.db"));

    auto item = store->CreateItem();
    ASSERT_TRUE(item->Save());
    // The notice arrives through the message queue, so the recorder sees it only after pumping.
    testing::PumpUntilIdle();
    const Message* created = recorder.Last(ContactItemCreatedMessage);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->wParam, item->Oid());
    store->StopWatching();
}

TEST_F(PoomApplicationTest, WithoutAStoreTheProgramRunsWithoutContacts)
{
    // Writing a file beneath it turns contacts.db into a folder, which cannot be opened as a
    // database.
    m_folder.Write("contacts.db/not-a-file", "");
    EXPECT_FALSE(StartPoom(WindowHandle {}));
    EXPECT_EQ(GetPoomApplication(), nullptr);
}

}
}
