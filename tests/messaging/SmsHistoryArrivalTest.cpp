#include "MessagingTestSupport.h"

#include "graphics/Image.h"
#include "messaging/SMSMessage.h"
#include "messaging/SMSPanel.h"
#include "messaging/SmsHistoryLoaderThread.h"
#include "messaging/SmsSmartListControl.h"
#include "platform/contacts/ContactStore.h"
#include "platform/files/TextEncoding.h"
#include "platform/text/TextEngine.h"
#include "screens/ContactSmartListControl.h"

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace nimbrel::test {
namespace {

constexpr char16_t Number[] = u"+49 151 1234 5678 9012";
// The conversation, oldest first: four SMS and a missed call.
const std::set<std::string> History = { "First", "Second", "Third", "Missed Call", "Fourth" };

// A contact with four SMS and a missed call in the program folder's stores
// before the program starts, and the texts each paint draws.
class SmsHistoryArrival : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        {
            std::shared_ptr<ContactStore> store = ContactStore::Open(m_folder.Path() + "/contacts.db");
            ASSERT_NE(store, nullptr);
            auto item = store->CreateItem();
            const std::vector<PropertyValue> values = { PropertyValue::Text(ContactProperty::FileAs, u"Lovelace, Ada"),
                PropertyValue::Text(ContactProperty::MobilePhone, Number) };
            ASSERT_TRUE(item->SetProps(values));
            ASSERT_TRUE(item->Save());
            m_oid = item->Oid();
        }
        Conversations::Received(Number, u"First", Minute(1), true);
        Conversations::Sent({ Number }, u"Second", Minute(2));
        Conversations::Received(Number, u"Third", Minute(3));
        Conversations::Call(Number, CallDirection::Missed, Minute(4), false);
        Conversations::Received(Number, u"Fourth", Minute(5));
        SetTextInkObserverForTests([this](const TextInkSample& sample) { m_drawn.insert(ToUtf8(sample.text)); });
    }

    void TearDown() override
    {
        SetTextInkObserverForTests({});
        ProgramTest::TearDown();
    }

    // The texts of the conversation a full paint of the window draws.
    std::set<std::string> PaintedHistory()
    {
        m_drawn.clear();
        InvalidateRect(m_handle, nullptr);
        UpdateWindow(m_handle);
        std::set<std::string> shown;
        for (const std::string& text : m_drawn)
            if (History.count(text) || text == "No Messages")
                shown.insert(text);
        return shown;
    }

    // The contact's row, as soon as the start's loading has put it into the list.
    ContactListItem* WaitForRow()
    {
        ContactSmartListControl& list = *Container().ContactList();
        for (int i = 0; i < 2000; ++i) {
            {
                SmartListControl::RowLock lock(list);
                for (IListItem* row : list.AllItems()) {
                    auto* contact = dynamic_cast<ContactListItem*>(row);
                    if (contact && contact->oid == m_oid)
                        return contact;
                }
            }
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return nullptr;
    }

    ContactOid m_oid {};
    std::set<std::string> m_drawn;
};

// The conversation is opened while the start's work still runs, and that
// work holds the contact list (a pass of the loading thread, the recount or
// the counters' refresh do, for as long as the machine makes them last), so
// the history's loader waits too: meanwhile the conversation shows nothing,
// not "No Messages" nor a part of it; then all of it at once.
TEST_F(SmsHistoryArrival, AConversationOpenedEarlyShowsNothingUntilItShowsItsWholeHistory)
{
    ContactWindow& window = Create();
    ContactListItem* row = WaitForRow();
    ASSERT_NE(row, nullptr);
    SmartListControl& contacts = *Container().ContactList();
    std::optional<SmartListControl::RowLock> held;
    held.emplace(contacts);
    window.OpenSmsPanel(m_handle, row, Number, ContactProperty::MobilePhone);
    ASSERT_EQ(VisiblePage(), "sms");
    // Time for the loader to go as far as the held list lets it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(PaintedHistory(), std::set<std::string> {});
    // A message that arrives meanwhile waits for the history too.
    SMSPanel& panel = *window.SmsPanel();
    auto* arrived = new SMSMessage(panel.ConversationList());
    arrived->SetText(u"Arrived");
    panel.AppendBubble(arrived);
    m_drawn.clear();
    InvalidateRect(m_handle, nullptr);
    UpdateWindow(m_handle);
    EXPECT_EQ(m_drawn.count("Arrived"), 0u);
    EXPECT_EQ(PaintedHistory(), std::set<std::string> {});

    held.reset();
    ASSERT_TRUE(panel.WaitForLoader(10000));
    Pump();
    EXPECT_EQ(PaintedHistory(), History);
}

// A loader's bubbles go into the conversation together, when its load has
// read its last row.
TEST_F(SmsHistoryArrival, ALoadersBubblesReachTheConversationTogetherWhenItsLoadEnds)
{
    Open();
    SmsSmartListControl list(nullptr, m_handle, u"sms");
    list.SetLoading(true);
    auto request = std::make_shared<SmsHistoryLoadRequest>();
    request->link = std::make_shared<SmsLoaderLink>();
    request->link->list = &list;
    request->link->shown = true;
    request->link->generation = request->generation = 1;
    {
        ScreenHistorySink sink(request);
        for (const char16_t* text : { u"Fourth", u"Third", u"Second" }) {
            auto bubble = std::make_unique<SMSMessage>(&list);
            bubble->SetText(text);
            EXPECT_TRUE(sink.AddAtTop(std::move(bubble)));
        }
        EXPECT_EQ(sink.RowCount(), 3);
        EXPECT_EQ(list.GetItemCount(), 0);
        sink.Flush();
        EXPECT_EQ(list.GetItemCount(), 3);
    }
}

}
}
