/*
 * Checks what the contact card shows and how it reacts: its button rows and texts, the clipping of
 * the detail lines, taps, keys, rotation, the picture and the lifetime of rows and buttons. Tests
 * put a contact on the card with ShowCard, act on it, run the message queue and then look at child
 * controls, screen pixels or the recorded calls. Many numbers assume the fixture's 240x320 screen,
 * with buttons 42 pixels high stacked up from the bottom edge. Comparing pointers before and after
 * an action tells whether the card rebuilt its rows or kept them.
 */
#include "CardFixture.h"

#include "graphics/Image.h"
#include "platform/files/Clock.h"
#include "screens/NotePanel.h"
#include "support/PictureFixtures.h"
#include "toolkit/Button.h"
#include "toolkit/HeaderLabel.h"
#include "toolkit/Label.h"
#include "toolkit/PictureControl.h"

namespace nimbrel::test {
namespace {

struct RowsCase {
    const char* name;
    std::vector<PhoneEntry> phones;
    std::u16string email1;
    std::u16string email2;
    std::vector<std::string> rows;
    std::vector<std::string> texts;
};

TEST_F(CardTest, RowsArePhonesPreferredFirstThenSmsThenTheSetAddresses)
{
    // The phone added last comes out on top: home then mobile gives call.mobile before call.home1,
    // and the editor test in ContactCommandsTest.cpp, which adds home after mobile, expects the
    // opposite. The sms row is there even without phones. A lone second address is still named
    // mail2. The percent case would break if the number were used as a format string, since %s and
    // %n would be acted on.
    const RowsCase cases[] = {
        { "home then mobile, one address", { Home(u"555 1234"), Mobile(u"0612 34") }, u"a@b.c", u"",
            { "call.mobile", "call.home1", "sms", "mail1" }, { "Mobile - 0612 34", "Home - 555 1234", "SMS & History", "Mail (a@b.c)" } },
        { "only the second address", { Mobile(u"1") }, u"", u"x@y.z", { "call.mobile", "sms", "mail2" },
            { "Mobile - 1", "SMS & History", "Mail (x@y.z)" } },
        { "no phones", {}, u"", u"", { "sms" }, { "SMS & History" } },
        { "a percent sign shows as it is", { Mobile(u"%s%n 5") }, u"", u"", { "call.mobile", "sms" }, { "Mobile - %s%n 5", "SMS & History" } },
    };
    for (const RowsCase& c : cases) {
        // One card serves the whole loop, so rows left over from the case before would show up as
        // extra names.
        ShowCard(AddContactRow(c.phones, c.email1, c.email2));
        EXPECT_EQ(RowNames(), c.rows) << c.name;
        SmartListControl::RowLock lock(*Card().CallButtons());
        std::vector<std::string> texts;
        for (IListItem* row : Card().CallButtons()->AllItems()) {
            auto* button = static_cast<Button*>(static_cast<ControlItem*>(row)->Control());
            texts.push_back(ToUtf8(button->Text()));
            // A row takes its button's own height, not the list's.
            EXPECT_EQ(row->Height(), 42) << c.name;
        }
        EXPECT_EQ(texts, c.texts) << c.name;
    }
}

TEST_F(CardTest, TheSmsRowOfAContactWithoutPhonesSendsToNoNumber)
{
    ShowCard(AddContactRow({}));
    SmartListControl::RowLock lock(*Card().CallButtons());
    auto* sms = static_cast<Button*>(static_cast<ControlItem*>(Card().CallButtons()->AllItems().front())->Control());
    auto* action = dynamic_cast<SMSAction*>(sms->ClickAction());
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->Phone(), PhoneEntry {});
}

TEST_F(CardTest, TitleLinesAndFavouriteStripFollowTheRecord)
{
    ContactListItem* row = AddContactRow({ Mobile(u"1") }, u"", u"", true);
    ShowCard(row);
    EXPECT_EQ(Card().Header()->Title(), u"Doe, John");
    EXPECT_EQ(Card().DetailLines()->Text(), u"Lines of Doe, John");
    EXPECT_TRUE(Card().FavoriteStrip()->ShowsPictureBackground());
    // The point 2,100 lies inside the picture's box, which spans 0,42 to 80,142, so the strip has
    // to be painted over the picture's left edge.
    EXPECT_EQ(ScreenPixel(2, 100), ColorRefTo565(ParseColor(u"#FFC956")));

    // The store changed the contact; its row is set again.
    {
        // The lock covers only the edit of the row and is released before the card reads it again.
        // The store is left unchanged, so the new texts below can come only from the row.
        SmartListControl::RowLock lock(*m_rows);
        row->detailHeader = u"Roe, Jane";
        row->detailLines = u"Elsewhere";
        row->favorite = false;
        row->phones = { Home(u"777") };
    }
    Card().SetContact(row);
    Pump();
    EXPECT_EQ(Card().Header()->Title(), u"Roe, Jane");
    EXPECT_EQ(Card().DetailLines()->Text(), u"Elsewhere");
    EXPECT_FALSE(Card().FavoriteStrip()->ShowsPictureBackground());
    EXPECT_EQ(RowNames(), (std::vector<std::string> { "call.home1", "sms" }));

    // Null changes nothing.
    Card().SetContact(nullptr);
    EXPECT_EQ(Card().Contact(), row);
}

// Long categories and cities, and more lines than the column is high: each
// line stays on one line inside the column, cut with "...", and the lines
// shown are whole, the last one with "..." for the lines left out.
TEST_F(CardTest, DetailLinesStayInsideTheirColumnEndingWithDotsWhereTheyAreCut)
{
    ContactListItem* row = AddContactRow({ Mobile(u"1") });
    {
        SmartListControl::RowLock lock(*m_rows);
        row->detailLines = u"Friends, Mathematicians, Business, Holiday Cards, Suppliers, Personal\n\n"
                           u"Garmisch-Partenkirchen an der Loisach\nLondon\nFive\nSix\nSeven\nEight\nNine\nTen";
    }
    struct Run {
        std::u16string text;
        Rect box;
        std::vector<Rect> ink;
    };
    std::vector<Run> runs;
    // Text is copied out of each sample so that it can be examined after painting. The observer
    // refers to a local vector, which is why it is removed right after the card is shown.
    SetTextInkObserverForTests([&](const TextInkSample& sample) {
        runs.push_back({ std::u16string(sample.text), sample.box, sample.glyphInk });
    });
    ShowCard(row);
    SetTextInkObserverForTests({});
    const Rect column = Card().DetailLines()->Bounds();
    std::vector<Run> lines;
    // Keeps the runs that start inside the column. Their right and bottom edges are not tested
    // here, so that a line running out of the column is caught by the glyph checks instead of
    // being dropped.
    for (const Run& run : runs)
        if (run.box.left >= column.left && run.box.top >= column.top && run.box.top < column.bottom)
            lines.push_back(run);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0].text.substr(0, 9), u"Friends, ");
    EXPECT_EQ(lines[0].text.substr(lines[0].text.size() - 3), u"...");
    EXPECT_EQ(lines.back().text.substr(lines.back().text.size() - 3), u"...") << "lines were left out";
    int bottom = column.top;
    for (const Run& run : lines) {
        for (const Rect& glyph : run.ink) {
            EXPECT_GE(glyph.left, column.left);
            EXPECT_LE(glyph.right, column.right) << std::string(run.text.begin(), run.text.end());
            EXPECT_GE(glyph.top, column.top);
            EXPECT_LE(glyph.bottom, column.bottom) << std::string(run.text.begin(), run.text.end());
            bottom = std::max(bottom, glyph.bottom);
        }
    }
    EXPECT_LE(bottom, column.bottom);
}

TEST_F(CardTest, ALayoutOfTheHiddenCardKeepsItsTextsAndRows)
{
    ShowCard(AddContactRow({ Mobile(u"1") }));
    IListItem* first = Card().CallButtons()->GetItemAt(0);
    Card().SetVisible(false);
    Card().Layout(m_window->GetClientBounds());
    EXPECT_EQ(Card().Header()->Title(), u"Doe, John");
    EXPECT_EQ(Card().DetailLines()->Text(), u"Lines of Doe, John");
    // The same address as before shows that the layout did not rebuild the rows.
    EXPECT_EQ(Card().CallButtons()->GetItemAt(0), first);
}

struct ReleaseCase {
    const char* name;
    std::vector<std::pair<PointerAction, Point>> steps;
    int notes;
    int menus;
};

TEST_F(CardTest, AReleaseAboveTheButtonsOpensTheNoteOnTheLinesAndTheMenuElsewhere)
{
    // 240x320: detail lines 82,42-240,132; picture 0,42-80,142; the bar 142-172; buttons from 172.
    const ReleaseCase cases[] = {
        { "tap on the detail lines", { { PointerAction::Press, { 150, 100 } }, { PointerAction::Release, { 150, 100 } } }, 1, 0 },
        { "tap between the lines and the bar", { { PointerAction::Press, { 90, 137 } }, { PointerAction::Release, { 90, 137 } } }, 0, 1 },
        { "tap on the picture: its own action, once", { { PointerAction::Press, { 40, 100 } }, { PointerAction::Release, { 40, 100 } } }, 0, 1 },
        { "the end of a drag onto the lines", { { PointerAction::Press, { 150, 60 } }, { PointerAction::Move, { 150, 90 } }, { PointerAction::Release, { 150, 100 } } }, 1, 0 },
        { "tap on the buttons' list", { { PointerAction::Press, { 120, 300 } }, { PointerAction::Release, { 120, 300 } } }, 0, 0 },
    };
    for (const ReleaseCase& c : cases) {
        ShowCard(AddContactRow({ Mobile(u"1") }));
        for (const auto& [action, point] : c.steps)
            Pointer(action, point.x, point.y);
        int notes = 0;
        int menus = 0;
        // Counts panels instead of looking for the first, so a tap handled twice, by the picture
        // and again by the card, would give 2 and fail.
        for (size_t i = 0; i < m_window->ChildCount(); ++i)
            notes += dynamic_cast<NotePanel*>(m_window->ChildAt(i)) != nullptr;
        for (size_t i = 0; i < Card().ChildCount(); ++i)
            menus += dynamic_cast<BorderPanel*>(Card().ChildAt(i)) != nullptr;
        EXPECT_EQ(notes, c.notes) << c.name;
        EXPECT_EQ(menus, c.menus) << c.name;
        // Back to the card alone for the next case.
        if (auto* note = FindWindowChild<NotePanel>())
            note->OnCancel(0, 0, 0);
        if (auto* menu = FindCardChild<BorderPanel>())
            DeleteControlLater(m_handle, Card().RemoveChild(menu));
        Card().SetVisible(true);
        Pump();
    }
}

TEST_F(CardTest, LeftArrowReturnsToTheListAndOtherKeysGoToTheChildren)
{
    ShowCard(AddContactRow({ Mobile(u"1") }));
    // 37 is the left arrow's key code and 38, further down, the up arrow's. The answer comes back
    // in a Rect, with right 1 and bottom 0 for the key that the card used itself.
    const Rect handled = Card().OnKey(37, 0);
    EXPECT_EQ(handled.right, 1);
    EXPECT_EQ(handled.bottom, 0);
    EXPECT_EQ(m_window->calls, (std::vector<std::string> { "list animated" }));
    Card().OnKey(38, 0);
    EXPECT_EQ(m_window->calls.size(), 1u);
}

TEST_F(CardTest, RotatingTheShownCardRebuildsTheRowsAndReadsThePictureAgain)
{
    ContactListItem* row = AddContactRow({ Mobile(u"1"), Home(u"2"), Mobile(u"3") }, u"a@b.c");
    StorePictureBytes(row->oid, MakeJpeg(64, 48, GradientPixels(64, 48, false)));
    ShowCard(row);
    const Image* picture = Card().Picture()->GetImage();
    ASSERT_NE(picture, nullptr);
    // Kept only to compare addresses; neither the image nor the row may be used after the
    // rotation, which replaces them.
    const IListItem* first = Card().CallButtons()->GetItemAt(0);
    RotateScreen();
    Pump();
    EXPECT_NE(Card().Picture()->GetImage(), nullptr);
    EXPECT_NE(Card().Picture()->GetImage(), picture);
    EXPECT_NE(Card().CallButtons()->GetItemAt(0), first);
    EXPECT_EQ(RowNames().size(), 5u);
    RotateScreen();
    Pump();
}

TEST_F(CardTest, BeforeTheFirstLayoutNoPictureIsRequested)
{
    ContactListItem* row = AddContactRow({ Mobile(u"1") });
    StorePictureBytes(row->oid, MakeJpeg(64, 48, GradientPixels(64, 48, false)));
    ContactDetailPanel unplaced(m_handle, u"contactdetail");
    unplaced.SetContact(row);
    EXPECT_EQ(unplaced.Picture()->GetImage(), nullptr);
    // The placed card does load the same bytes, so the null above is due to the missing layout and
    // not to a bad picture.
    ShowCard(row);
    EXPECT_NE(Card().Picture()->GetImage(), nullptr);
}

// Whether a screen pixel is within `tolerance` of a 0x00RRGGBB colour in every channel.
bool Near(Pixel565 pixel, uint32_t rgb, int tolerance)
{
    // Widens the 5, 6 and 5 bit channels to 8 bits by shifting, which leaves the low bits zero.
    // 0xCCCCCC, 204 per channel, can read back as 200, 204, 200, and white as 248, 252, 248, so
    // even an exact colour needs a tolerance of up to 7.
    const int red = (pixel >> 11) << 3, green = ((pixel >> 5) & 0x3F) << 2, blue = (pixel & 0x1F) << 3;
    return std::abs(red - int(rgb >> 16 & 0xFF)) <= tolerance && std::abs(green - int(rgb >> 8 & 0xFF)) <= tolerance
        && std::abs(blue - int(rgb & 0xFF)) <= tolerance;
}

TEST_F(CardTest, ThePictureFillsItsBoxOverTheGreyOfNoPictureAndTheBarsKeepTheirColours)
{
    ContactListItem* row = AddContactRow({ Mobile(u"1") }, u"a@b.c");
    ShowCard(row);
    const Rect box = Card().Picture()->Bounds();
    ASSERT_EQ(box, (Rect { 0, 42, 80, 142 }));
    const Point mid { (box.left + box.right) / 2, (box.top + box.bottom) / 2 };
    EXPECT_TRUE(Near(ScreenPixel(mid.x, mid.y), 0xCCCCCC, 8));
    // The bar behind the four buttons, between two of them, and the row list below it.
    EXPECT_TRUE(Near(ScreenPixel(1, 144), 0xFFB73D, 8));
    EXPECT_GE(Card().CallButtons()->Bounds().top, 172);

    // A picture twice the box's size, of four flat quadrants, shown whole.
    StorePictureBytes(row->oid, MakeQuadrantJpeg(160, 200, { 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF }));
    // The bytes went straight into the store, so the card has to be given its contact again to
    // read them.
    Card().SetContact(row);
    InvalidateRect(m_handle, nullptr);
    Pump();
    ASSERT_NE(Card().Picture()->GetImage(), nullptr);
    // The 160x200 picture shrinks to the 80x100 box, leaving 40x50 for each quadrant. The samples
    // sit 12 pixels in from the corners, the first at 12,54, well away from the seams where
    // colours mix. The wide tolerance allows for JPEG loss and scaling.
    EXPECT_TRUE(Near(ScreenPixel(box.left + 12, box.top + 12), 0xFF0000, 40));
    EXPECT_TRUE(Near(ScreenPixel(box.right - 12, box.top + 12), 0x00FF00, 40));
    EXPECT_TRUE(Near(ScreenPixel(box.left + 12, box.bottom - 12), 0x0000FF, 40));
    EXPECT_TRUE(Near(ScreenPixel(box.right - 12, box.bottom - 12), 0xFFFFFF, 40));
}

// A row that counts its destruction.
class CountedRow : public ContactListItem {
public:
    CountedRow(SmartListControl* owner, int& destroyed) : ContactListItem(owner), m_destroyed(destroyed) { }
    ~CountedRow() override { ++m_destroyed; }

private:
    int& m_destroyed;
};

TEST_F(CardTest, TheCardKeepsItsRowAfterTheListDropsIt)
{
    int destroyed = 0;
    auto* row = new CountedRow(m_rows.get(), destroyed);
    row->detailHeader = u"Kept";
    row->phones = { Mobile(u"1") };
    m_rows->AddItem(row);
    ShowCard(row);
    // The list lets it go, and what would free it does.
    ASSERT_TRUE(m_rows->RemoveItem(row));
    row->Dispose();
    EXPECT_EQ(destroyed, 0);
    // Everything the card does with it still works.
    Card().SetContact(Card().Contact());
    Card().ShowContactMenu();
    Pump();
    EXPECT_EQ(Card().Header()->Title(), u"Kept");
    // Another contact replaces the row and so releases it; a count of exactly 1 shows that it is
    // neither kept nor destroyed twice.
    Card().SetContact(AddContactRow({}));
    Pump();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(CardTest, AButtonWhoseClickShowsTheCardAgainIsFreedOnlyAfterTheClick)
{
    ShowCard(AddContactRow({ Mobile(u"0612") }));
    int calls = 0;
    ContactListHooks hooks;
    hooks.call = [&](WindowHandle, const std::u16string& number, const std::u16string&) {
        ++calls;
        // Rebuilds the rows while the click of one of them is still running, so the old button
        // must be set aside and not deleted on the spot.
        Card().SetContact(Card().Contact());
        // The click goes on using its own button and action after this.
        EXPECT_EQ(number, u"0612");
    };
    SetContactListHooks(std::move(hooks));
    // Two rows of 42 fill the last 84 pixels, so y is 246, ten pixels into the call row that
    // starts at 236.
    Tap(120, 320 - 42 * 2 + 10);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(m_window->PendingDeleteCount(), 0u);
    EXPECT_EQ(RowNames(), (std::vector<std::string> { "call.mobile", "sms" }));
}

TEST_F(CardTest, TheCallRowsCallAndTheirLongPressEditsTheNumber)
{
    ShowCard(AddContactRow({ Mobile(u"0612") }));
    std::vector<std::string> events;
    ContactListHooks hooks;
    hooks.call = [&](WindowHandle, const std::u16string& number, const std::u16string& name) {
        events.push_back("call " + ToUtf8(number) + " " + ToUtf8(name));
    };
    hooks.editCallNumber = [&](WindowHandle, ContactListItem&, const PhoneEntry& phone) { events.push_back("edit " + ToUtf8(phone.number)); };
    SetContactListHooks(std::move(hooks));
    const int callY = 320 - 42 * 2 + 10;
    Tap(120, callY);
    Press(120, callY);
    // Moving the clock by 600 while the button is held sets off the long press without a real
    // wait. The release that follows must not count as a click as well, which is why only one call
    // is expected.
    DisplayClock()->Advance(600);
    Pump();
    Release(120, callY);
    Tap(120, 320 - 10);
    EXPECT_EQ(events, (std::vector<std::string> { "call 0612 Doe, John", "edit 0612" }));
    EXPECT_EQ(m_window->calls, (std::vector<std::string> { "sms 0612" }));
}

}
}
