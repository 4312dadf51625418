#include "ProgramFixture.h"
#include "ProgramRunSupport.h"

#include "contacts/ContactListItem.h"
#include "contacts/PoomApplication.h"
#include "platform/contacts/ContactStore.h"
#include "toolkit/HeaderLabel.h"
#include "toolkit/list/ButtonSmartListControl.h"

#include "support/PictureFixtures.h"
#include "support/PngReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace nimbrel::test {
namespace {

size_t LineIndex(const ProgramRun& run, const std::string& line)
{
    return static_cast<size_t>(std::find(run.lines.begin(), run.lines.end(), line) - run.lines.begin());
}

std::string Joined(const ProgramRun& run)
{
    std::string all;
    for (const std::string& line : run.lines)
        all += line + "\n";
    return all;
}

// Places on the 240x320 screen: the first contact row of the list, the card's
// picture, its Note button, its button rows, the menu's entries, the
// confirmation's Yes and the dialogs' OK (above the input panel while a text is edited).
constexpr const char* OpenFirstCard = "tap 100 110\nwait 600\n";
constexpr const char* OpenMenu = "tap 40 90\nwait 600\n";

// A user's tour of the card: a call, the SMS screen, a mail through the
// configured program, the favourite, a note, a picture set and removed, and
// the contact removed, each checked in the store afterwards.
TEST(CardRun, ACardCallsWritesMailsAndChangesTheStoredContact)
{
    TempFolder home;
    ASSERT_EQ(Contacts(home, "add firstname=John lastname=Doe mobilephone=+15551234 homephone=5550000 email=john@example.com notes=old"),
        "1\n");
    ASSERT_EQ(Contacts(home, "add firstname=Ann lastname=Smith mobilephone=777"), "2\n");
    home.Write("pics/face.jpg", MakeJpeg(64, 80, GradientPixels(64, 80, false)));
    home.Write("pics/a-note.jpg", "no picture here");
    home.Write("usersetting.ini", "picture_folder=" + home.Path() + "/pics\r\n");

    std::string script = "wait 1500\n";
    script += OpenFirstCard;
    script += "shot card.png\n";
    script += "tap 120 193\nwait 600\n";                      // the preferred number's call
    script += OpenFirstCard;                                  // the call went back to the list
    script += std::string(OpenMenu) + "tap 120 113\nwait 600\n"; // "Add to fav."
    script += "shot favorite.png\n";
    script += "tap 150 157\nwait 600\ntap 120 150\ntext \" and new\"\nwait 100\ntap 60 225\nwait 1000\n"; // a note
    script += std::string(OpenMenu) + "tap 120 81\nwait 1000\n"; // "Set Picture..."
    script += "tap 60 100\nwait 1000\n"; // face.jpg, below a-note.jpg
    script += "shot picture.png\n";
    // Last: the held button's release goes to the call dialog it opens.
    script += "press 120 235\nwait 1500\nrelease 120 235\nwait 300\n"; // the home number, held
    script += "tap 180 298\nwait 600\n";                      // the call dialog's Cancel
    script += "quit\n";
    ProgramRun run = RunProgramProcess(home, "", script, "NIMBREL_MAIL_APP='mailer --to'");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::string all = Joined(run);
    EXPECT_LT(LineIndex(run, "panel contactdetail"), run.lines.size()) << all;
    EXPECT_LT(LineIndex(run, "call +15551234"), run.lines.size()) << all;
    EXPECT_LT(LineIndex(run, "calledit 5550000"), run.lines.size()) << all;
    EXPECT_LT(LineIndex(run, "menu contact.menu: viewcontact|editcontact|setpicture|setfavorite|removecontact|cancel"), run.lines.size())
        << all;
    EXPECT_LT(LineIndex(run, "panel note"), run.lines.size()) << all;
    EXPECT_LT(LineIndex(run, "panel selectdialog"), run.lines.size()) << all;
    EXPECT_EQ(Contacts(home, "get 1 favorite notes"), "favorite=1\nnotes=old and new\n");
    EXPECT_EQ(Contacts(home, "get 1 picture"), "picture=" + std::to_string(home.Read("pics/face.jpg").size()) + " 64x80\n") << all;

    // The picture box shows no picture, then the chosen one; the favourite
    // strip at the card's left edge takes its colour.
    const Surface card = LoadPng(home.Path() + "/card.png");
    const Surface favorite = LoadPng(home.Path() + "/favorite.png");
    const Surface picture = LoadPng(home.Path() + "/picture.png");
    ASSERT_TRUE(card.IsValid() && favorite.IsValid() && picture.IsValid());
    EXPECT_NE(card.PixelAt(2, 90), favorite.PixelAt(2, 90));
    EXPECT_EQ(card.PixelAt(40, 90), favorite.PixelAt(40, 90));
    EXPECT_NE(picture.PixelAt(40, 90), favorite.PixelAt(40, 90));

    // Second run: the picture removed, a mail (and back to the list), the SMS screen.
    script = "wait 1500\n";
    script += std::string(OpenFirstCard) + OpenMenu + "tap 120 81\nwait 600\ntap 64 299\nwait 600\n"; // "Remove Picture", Yes
    script += "tap 120 310\nwait 2600\n";                                                      // mail
    script += std::string(OpenFirstCard) + "tap 120 277\nwait 600\nquit\n";                   // "SMS & History"
    run = RunProgramProcess(home, "", script, "NIMBREL_MAIL_APP='mailer --to'");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::string second = Joined(run);
    EXPECT_LT(LineIndex(run, "menu contact.menu: viewcontact|editcontact|removepicture|removefavorite|removecontact|cancel"),
        run.lines.size())
        << second;
    EXPECT_LT(LineIndex(run, "panel confirm"), run.lines.size()) << second;
    // The name holds a comma: quoted, so the composer sees one recipient.
    const size_t mail = LineIndex(run, "launch mailer --to \"Doe, John\"<john@example.com>");
    EXPECT_LT(mail, run.lines.size()) << second;
    EXPECT_LT(LineIndex(run, "sms +15551234"), run.lines.size()) << second;
    EXPECT_EQ(Contacts(home, "get 1 picture favorite"), "picture=none\nfavorite=1\n");

    // Third run: the contact removed after the confirmation; the list follows the store.
    script = "wait 1500\n";
    script += std::string(OpenFirstCard) + OpenMenu + "tap 120 145\nwait 600\ntap 64 299\nwait 1500\nquit\n"; // "Remove", Yes
    run = RunProgramProcess(home, "", script);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::string third = Joined(run);
    const auto confirm = std::find(run.lines.begin(), run.lines.end(), "panel confirm");
    EXPECT_NE(std::find(confirm, run.lines.end(), "panel contactcontainer"), run.lines.end()) << third;
    EXPECT_LT(LineIndex(run, "contacts 1"), run.lines.size()) << third;
    EXPECT_EQ(Contacts(home, "get 2 firstname"), "firstname=Ann\n");
    EXPECT_NE(Contacts(home, "get 1 firstname").find("no contact"), std::string::npos);
}

// The tool changes the contact while the script pauses on its card: the
// card shows the change before the pause ends.
TEST(CardRun, AChangeFromTheToolDuringAPauseShowsOnTheCard)
{
    TempFolder home;
    ASSERT_EQ(Contacts(home, "add firstname=John lastname=Doe mobilephone=1"), "1\n");
    std::thread tool([&home] {
        for (int i = 0; i < 400 && !home.Exists("before.png"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Contacts(home, "set 1 firstname=Jane lastname=Roe homephone=2");
    });
    const std::string script = std::string("wait 1500\n") + OpenFirstCard + "shot before.png\npause 4000\nshot after.png\nquit\n";
    const ProgramRun run = RunProgramProcess(home, "", script);
    tool.join();
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_LT(LineIndex(run, "contacts 1"), run.lines.size()) << Joined(run);
    const Surface before = LoadPng(home.Path() + "/before.png");
    const Surface after = LoadPng(home.Path() + "/after.png");
    ASSERT_TRUE(before.IsValid() && after.IsValid());
    // The title in the header.
    int changedTitle = 0;
    for (int y = 18; y < 42; ++y)
        for (int x = 0; x < 240; ++x)
            changedTitle += before.PixelAt(x, y) != after.PixelAt(x, y);
    EXPECT_GT(changedTitle, 20);
    // The rows sit at the bottom: a third one now above the call and SMS rows.
    int changedRows = 0;
    for (int y = 194; y < 236; ++y)
        for (int x = 0; x < 230; ++x)
            changedRows += before.PixelAt(x, y) != after.PixelAt(x, y);
    EXPECT_GT(changedRows, 4000);
}

// The store's notifications while the card shows a contact: a change shows
// at once, a removal leaves the card on the row it holds.
TEST_F(ProgramTest, AChangedContactShowsAgainOnTheVisibleCard)
{
    ContactWindow& window = Open();
    std::shared_ptr<ContactStore> store = GetPoomApplication();
    ASSERT_NE(store, nullptr);
    std::unique_ptr<ContactItem> item = store->CreateItem();
    std::vector<PropertyValue> values = { PropertyValue::Text(ContactProperty::FileAs, u"Doe, John"),
        PropertyValue::Text(ContactProperty::MobilePhone, u"1") };
    ASSERT_TRUE(item->SetProps(values) && item->Save());
    const ContactOid oid = item->Oid();
    SendMessage(m_handle, ContactItemCreatedMessage, oid, 0);
    Pump();
    ContactSmartListControl& list = *Container().ContactList();
    ContactListItem* row = nullptr;
    {
        SmartListControl::RowLock lock(list);
        row = list.FindByOid(oid);
    }
    ASSERT_NE(row, nullptr);
    window.Navigator().OpenContactDetail(row);
    Pump();
    ContactDetailPanel& card = *window.ContactCard();
    ASSERT_TRUE(card.IsVisible());
    EXPECT_EQ(card.Header()->Title(), u"Doe, John");

    values = { PropertyValue::Text(ContactProperty::FileAs, u"Roe, Jane"), PropertyValue::Text(ContactProperty::HomePhone, u"2") };
    ASSERT_TRUE(item->SetProps(values) && item->Save());
    SendMessage(m_handle, ContactItemChangedMessage, oid, 0);
    Pump();
    EXPECT_EQ(card.Header()->Title(), u"Roe, Jane");
    EXPECT_EQ(card.CallButtons()->GetItemCount(), 3);

    ASSERT_TRUE(item->Delete());
    SendMessage(m_handle, ContactItemDeletedMessage, oid, 0);
    Pump();
    EXPECT_EQ(list.ContactCount(), 0);
    // The list let the row go; the card still holds it.
    EXPECT_EQ(card.Contact(), row);
    EXPECT_EQ(card.Header()->Title(), u"Roe, Jane");
}

}
}
