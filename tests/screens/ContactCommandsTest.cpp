/*
 * Exercises the actions behind the card's menu and buttons, and the note and picture dialogs they
 * open. An action is run either directly or through RunMenuEntry, which builds the real menu and
 * executes the entry with a given key. Dialogs appear as children of the main window, so a test
 * finds them there, calls OnOk or OnCancel itself and pumps messages before looking at the
 * outcome. Results are read from the store, the row, the card and the records of started programs,
 * message boxes and host calls. NoteTest and PictureTest extend the shared fixture with helpers
 * for their dialogs.
 */
#include "CardFixture.h"

#include "graphics/Image.h"
#include "platform/files/Clock.h"
#include "platform/window/EditBox.h"
#include "platform/window/Shell.h"
#include "screens/ContactPictureActions.h"
#include "screens/NotePanel.h"
#include "support/PictureFixtures.h"
#include "toolkit/MenuNode.h"
#include "toolkit/PictureControl.h"
#include "toolkit/TextInputControl.h"
#include "toolkit/list/SimpleItem.h"

#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace nimbrel::test {
namespace {

// Lists the texts held by the menu nodes, which are keys such as "setpicture". The strings are
// copied out, because the nodes belong to the root and go with it on return.
std::vector<std::string> MenuEntries(ContactDetailPanel& card)
{
    std::vector<std::string> entries;
    std::unique_ptr<MenuNode> root = BuildContactMenu(card);
    for (MenuNode* entry : root->Children())
        entries.push_back(ToUtf8(entry->Text()));
    return entries;
}

// Runs the action of the menu entry with that key, as choosing it does.
void RunMenuEntry(ContactDetailPanel& card, std::u16string_view key)
{
    // The menu is built afresh so that its entries match the card's state at this moment, and the
    // root stays alive while the action runs. A key that is not on the menu, or an entry without
    // an action, does nothing, so callers check for the dialog or effect they expect.
    std::unique_ptr<MenuNode> root = BuildContactMenu(card);
    for (MenuNode* entry : root->Children())
        if (entry->Text() == key && entry->GetAction())
            entry->GetAction()->Execute(0, 0, 0);
}

TEST_F(CardTest, TheMenuOffersThePictureAndFavouriteEntriesThatApply)
{
    struct Case {
        bool favorite;
        bool picture;
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        { true, false, { "viewcontact", "editcontact", "setpicture", "removefavorite", "removecontact", "cancel" } },
        { false, true, { "viewcontact", "editcontact", "removepicture", "setfavorite", "removecontact", "cancel" } },
        { false, false, { "viewcontact", "editcontact", "setpicture", "setfavorite", "removecontact", "cancel" } },
        { true, true, { "viewcontact", "editcontact", "removepicture", "removefavorite", "removecontact", "cancel" } },
    };
    for (const Case& c : cases) {
        ContactListItem* row = AddContactRow({ Mobile(u"1") }, u"", u"", c.favorite);
        if (c.picture)
            StorePictureBytes(row->oid, MakePng(8, 8, GradientPixels(8, 8, false), false));
        ShowCard(row);
        EXPECT_EQ(MenuEntries(Card()), c.entries);
    }
}

TEST_F(CardTest, RemovingAsksFirstAndReturnsToTheListEvenForAContactGoneMeanwhile)
{
    ContactListItem* row = AddContactRow({ Mobile(u"1") });
    ShowCard(row);
    RunMenuEntry(Card(), u"removecontact");
    ConfirmDialog* sheet = FindWindowChild<ConfirmDialog>();
    ASSERT_NE(sheet, nullptr);
    sheet->OnCancel();
    Pump();
    EXPECT_NE(m_store->GetItem(row->oid), nullptr);
    EXPECT_TRUE(m_window->calls.empty());

    RunMenuEntry(Card(), u"removecontact");
    FindWindowChild<ConfirmDialog>()->OnOk();
    Pump();
    // The row itself is still held by m_rows, so its oid can be read after the stored contact is
    // gone.
    EXPECT_EQ(m_store->GetItem(row->oid), nullptr);
    EXPECT_EQ(m_window->calls, (std::vector<std::string> { "list animated" }));

    // Gone already: only the way back.
    RemoveContactAction(Card()).Execute(0, 0, 0);
    // No dialog was answered this time, so a second recorded call shows that the action went back
    // at once without asking.
    EXPECT_EQ(m_window->calls.size(), 2u);
    EXPECT_EQ(m_window->calls.back(), "list animated");
}

TEST_F(CardTest, EditOpensTheEditorHookThenShowsTheCardAgain)
{
    GetUserSettings().Set(u"developer", u"1");
    ContactListItem* row = AddContactRow({ Mobile(u"1") });
    ShowCard(row);
    // Without an editor: one log line, and the card is shown again.
    const IListItem* before = Card().CallButtons()->GetItemAt(0);
    EditContactAction(Card()).Execute(0, 0, 0);
    EXPECT_NE(Card().CallButtons()->GetItemAt(0), before);
    ResetLogForTests();
    // The log was reset just before this read, and the reset has to leave the text of log.txt in
    // place.
    EXPECT_NE(m_folder.Read("log.txt").find("The contact editor is not available yet."), std::string::npos);

    // With one: it gets the shown row and the card's window; what it changed shows at once.
    ContactListItem* edited = nullptr;
    WindowHandle window {};
    ContactCardHooks hooks;
    hooks.openEditor = [&](ContactListItem& contact, SmartListControl*, WindowHandle owner) {
        edited = &contact;
        window = owner;
        SmartListControl::RowLock lock(*m_rows);
        // The row changes while the card still shows it, and the card reads it again after the
        // hook returns. Home, added last, comes out above mobile.
        contact.phones.push_back(Home(u"2"));
    };
    SetContactCardHooks(std::move(hooks));
    RunMenuEntry(Card(), u"editcontact");
    EXPECT_EQ(edited, row);
    EXPECT_EQ(window, m_handle);
    EXPECT_EQ(RowNames(), (std::vector<std::string> { "call.home1", "call.mobile", "sms" }));
}

TEST_F(CardTest, TogglingTheFavouriteTwiceRestoresStripAndStore)
{
    ContactListItem* row = AddContactRow({ Mobile(u"1") });
    ShowCard(row);
    FavoriteToggleAction toggle(Card());
    toggle.Execute(0, 0, 0);
    EXPECT_TRUE(StoredFavorite(row->oid));
    EXPECT_TRUE(row->favorite);
    EXPECT_TRUE(Card().FavoriteStrip()->ShowsPictureBackground());
    // The same action object runs twice, so it must look at the present state each time and not at
    // the one it was made with.
    toggle.Execute(0, 0, 0);
    EXPECT_FALSE(StoredFavorite(row->oid));
    EXPECT_FALSE(Card().FavoriteStrip()->ShowsPictureBackground());
}

TEST_F(CardTest, ClassicSmsHandsTheNumberOverAsOneArgument)
{
    // The command is split at the space, so the program and its option become two arguments, and
    // the service and the number follow.
    setenv(ClassicSmsVariable, "smsapp --classic", 1);
    GetUserSettings().Set(u"use_classic_sms", u"1");
    // The second number has quotes, spaces and a word that looks like an option; it must still
    // arrive as one argument. The empty one must arrive as an empty argument after -to and not be
    // left out.
    const std::u16string numbers[] = { u"0612345678", u"06\" -evil \"12", u"" };
    for (const std::u16string& number : numbers) {
        ClearRecordedLaunches();
        ContactListItem* row = AddContactRow(number.empty() ? std::vector<PhoneEntry> {} : std::vector { Mobile(number) });
        ShowCard(row);
        SMSAction(m_handle, row, row->GetSmsNumber()).Execute(0, 0, 0);
        const std::vector<std::string> expected = { "smsapp", "--classic", "-service", "SMS", "-to", ToUtf8(number) };
        ASSERT_EQ(RecordedLaunches().size(), 1u);
        EXPECT_EQ(RecordedLaunches().front(), expected);
        EXPECT_TRUE(m_window->calls.empty());
    }
    // Off: the SMS screen for the button's number.
    GetUserSettings().Set(u"use_classic_sms", u"0");
    // The last contact shown has no phone, so the 42 can come only from the entry given to the
    // action.
    SMSAction(m_handle, Card().Contact(), Mobile(u"42")).Execute(0, 0, 0);
    EXPECT_EQ(m_window->calls, (std::vector<std::string> { "sms 42" }));
}

TEST_F(CardTest, TheMailRecipientQuotesANameThatWouldSplitIt)
{
    // Plain names go in front of the address unquoted, even with an apostrophe or hyphen. A comma
    // would end the recipient early, so such a name is quoted, and inside the quotes each quote
    // and backslash gets a backslash in front. The fourth name's own address and semicolon thus
    // stay plain text within the name.
    const std::pair<std::u16string, std::u16string> cases[] = {
        { u"John", u"John<a@b.c>" },
        { u"", u"<a@b.c>" },
        { u"Doe, John", u"\"Doe, John\"<a@b.c>" },
        { u"Evil\" <x@y.z>; \\", u"\"Evil\\\" <x@y.z>; \\\\\"<a@b.c>" },
        { u"Anna-Lena O'Neil", u"Anna-Lena O'Neil<a@b.c>" },
    };
    for (const auto& [name, recipient] : cases)
        EXPECT_EQ(MailRecipient(name, u"a@b.c"), recipient) << ToUtf8(name);
}

TEST_F(CardTest, MailStartsTheComposerPausesTwoSecondsAndReturnsToTheList)
{
    setenv(MailComposerVariable, "mailer -c", 1);
    ShowCard(AddContactRow({}, u"a@b.c"));
    const uint32_t before = GetTickCount();
    MailAction(m_handle, u"a@b.c", u"Doe, John").Execute(0, 0, 0);
    // The pause happens inside Execute. The unsigned difference stays right even if the tick
    // counter wraps between the two reads.
    EXPECT_GE(GetTickCount() - before, 2000u);
    ASSERT_EQ(RecordedLaunches().size(), 1u);
    EXPECT_EQ(RecordedLaunches().front(), (std::vector<std::string> { "mailer", "-c", "\"Doe, John\"<a@b.c>" }));
    EXPECT_EQ(m_window->calls, (std::vector<std::string> { "list animated" }));
}

// The mail button, and the SMS button with the classic SMS program chosen,
// while no such program is configured: a box says so, nothing starts, and
// the card stays as it was, neither faded nor paused nor left.
TEST_F(CardTest, WithoutItsProgramAButtonSaysSoInABoxAndTheCardStays)
{
    struct Case {
        const char* what;
        std::function<void(ContactListItem& row)> press;
        std::u16string text;
    };
    // SetUp removed the environment variables that name these programs, so neither is configured.
    // The second case switches classic SMS on just before pressing its button.
    const Case cases[] = {
        { "mail", [this](ContactListItem&) { MailAction(m_handle, u"a@b.c", u"Doe, John").Execute(0, 0, 0); },
            u"No mail program is set up on this phone." },
        { "classic SMS",
            [this](ContactListItem& row) {
                GetUserSettings().Set(u"use_classic_sms", u"1");
                SMSAction(m_handle, &row, row.GetSmsNumber()).Execute(0, 0, 0);
            },
            u"No SMS program is set up on this phone." },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        ContactListItem* row = AddContactRow({ Mobile(u"0612345678") }, u"a@b.c");
        ShowCard(row);
        Pump();
        // A point in the picture's box; if the card were faded, its colour would differ.
        const Pixel565 shown = ScreenPixel(40, 100);
        ClearRecordedMessageBoxes();
        m_window->calls.clear();
        const uint32_t before = GetTickCount();
        test.press(*row);
        Pump();
        // Less than the mail action's two-second pause, which must not happen when nothing was
        // started.
        EXPECT_LT(GetTickCount() - before, 2000u);
        ASSERT_EQ(RecordedMessageBoxes().size(), 1u);
        EXPECT_EQ(RecordedMessageBoxes().front().text, test.text);
        EXPECT_EQ(RecordedMessageBoxes().front().caption, u"Not available");
        EXPECT_TRUE(RecordedLaunches().empty());
        EXPECT_TRUE(m_window->calls.empty());
        EXPECT_EQ(ScreenPixel(40, 100), shown);
    }
}

TEST_F(CardTest, ViewingWithoutAViewerLeavesTheCardShownNotFaded)
{
    ContactListItem* row = AddContactRow({ Mobile(u"1") });
    ShowCard(row);
    const Pixel565 shown = ScreenPixel(40, 100);
    ViewContactAction(Card()).Execute(0, 0, 0);
    Pump();
    EXPECT_EQ(ScreenPixel(40, 100), shown);
    EXPECT_TRUE(RecordedLaunches().empty());

    // Set only now, so the action has to read the variable when it runs. The contact's oid follows
    // the configured words as a decimal number.
    setenv(ContactViewerVariable, "viewer --show", 1);
    ViewContactAction(Card()).Execute(0, 0, 0);
    ASSERT_EQ(RecordedLaunches().size(), 1u);
    EXPECT_EQ(RecordedLaunches().front(), (std::vector<std::string> { "viewer", "--show", std::to_string(row->oid) }));
}

TEST_F(CardTest, SmsToATypedNumberHandsAFreeRowToTheScreenThatShowsIt)
{
    // No card or contact is involved: the action supplies a row for the number, and the window's
    // smsRow keeps it.
    SmsNumberAction(m_handle, u"0612").Execute(0, 0, 0);
    EXPECT_EQ(m_window->calls, (std::vector<std::string> { "sms 0612" }));
    ASSERT_TRUE(m_window->smsRow);
    // Only the screen holds it; letting go frees it (the leak checker watches).
    EXPECT_EQ(m_window->smsRow->RefCount(), 1);
    m_window->smsRow.Reset();
}

// --- The note dialog --------------------------------------------------------

class NoteTest : public CardTest {
protected:
    NotePanel* OpenNoteFor(ContactListItem* row)
    {
        ShowCard(row);
        Card().OpenNote();
        Pump();
        return FindWindowChild<NotePanel>();
    }
    // Writes past the card and any open note, as a change made elsewhere would.
    void SetStoredNotes(ContactOid oid, const std::u16string& text)
    {
        auto item = m_store->GetItem(oid);
        const PropertyValue value = PropertyValue::Text(ContactProperty::Notes, text);
        ASSERT_TRUE(item->SetProps({ &value, 1 }) && item->Save());
    }
    static void Type(NotePanel& note, std::u16string_view text)
    {
        note.NoteInput()->BeginEdit();
        ReplaceEditSelection(note.NoteInput()->EditWindow(), text);
    }
};

TEST_F(NoteTest, OkOnAnUntouchedNoteWritesNothing)
{
    ContactListItem* row = AddContactRow({});
    SetStoredNotes(row->oid, u"first");
    NotePanel* note = OpenNoteFor(row);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->NoteInput()->GetText(), u"first");
    // Changed elsewhere meanwhile: an untouched OK must not write its old copy back.
    SetStoredNotes(row->oid, u"from elsewhere");
    note->OnOk(0, 0, 0);
    Pump();
    EXPECT_EQ(StoredNotes(row->oid), u"from elsewhere");
    EXPECT_EQ(FindWindowChild<NotePanel>(), nullptr);
    EXPECT_TRUE(Card().IsVisible());
}

TEST_F(NoteTest, ClearingTheNoteStoresAnEmptyOneAndCancelKeepsTheStoredOne)
{
    ContactListItem* row = AddContactRow({});
    SetStoredNotes(row->oid, u"first");
    NotePanel* note = OpenNoteFor(row);
    note->NoteInput()->BeginEdit();
    // 100 is beyond the five characters of "first", so the range covers all of them.
    SetEditSelection(note->NoteInput()->EditWindow(), 0, 100);
    ReplaceEditSelection(note->NoteInput()->EditWindow(), u"");
    note->OnCancel(0, 0, 0);
    Pump();
    EXPECT_EQ(StoredNotes(row->oid), u"first");

    note = OpenNoteFor(row);
    // Start 5 is the end of "first": the reopened note has the stored text again, with the caret
    // behind it.
    EXPECT_EQ(GetEditSelection(note->NoteInput()->EditWindow()).start, 5u);
    note->NoteInput()->BeginEdit();
    SetEditSelection(note->NoteInput()->EditWindow(), 0, 100);
    ReplaceEditSelection(note->NoteInput()->EditWindow(), u"");
    note->OnOk(0, 0, 0);
    Pump();
    EXPECT_EQ(StoredNotes(row->oid), u"");
}

TEST_F(NoteTest, ALongNoteWithLineBreaksAndSurrogatePairsSurvivesEditing)
{
    ContactListItem* row = AddContactRow({});
    std::u16string notes;
    // Each line is 14 UTF-16 units, two of them the surrogate pair and two the line break, so the
    // loop ends at 3572 lines and 50008 units.
    while (notes.size() < 50000)
        notes += u"Line \U0001F600 caf\u00E9\r\n";
    SetStoredNotes(row->oid, notes);
    NotePanel* note = OpenNoteFor(row);
    note->OnOk(0, 0, 0);
    Pump();
    // Compared as a whole, not printed: the text is long.
    EXPECT_TRUE(StoredNotes(row->oid) == notes);

    // The input holds what fits; an edit at the start keeps the rest behind it.
    note = OpenNoteFor(row);
    note->NoteInput()->BeginEdit();
    // Replaces the first four units, "Line", with a word of the same length, so the total stays at
    // 50008 and a lost or doubled tail shows in the size.
    SetEditSelection(note->NoteInput()->EditWindow(), 0, 4);
    ReplaceEditSelection(note->NoteInput()->EditWindow(), u"Note");
    note->OnOk(0, 0, 0);
    Pump();
    const std::u16string stored = StoredNotes(row->oid);
    EXPECT_EQ(stored.size(), notes.size());
    EXPECT_TRUE(stored == u"Note" + notes.substr(4));
}

TEST_F(NoteTest, ClosingAfterTypingGivesTheFocusBackToTheWindow)
{
    ContactListItem* row = AddContactRow({});
    for (bool ok : { true, false }) {
        NotePanel* note = OpenNoteFor(row);
        Type(*note, u"x");
        // Makes sure the focus really was in the edit box, as otherwise the last check would prove
        // nothing.
        ASSERT_EQ(GetFocus(), note->NoteInput()->EditWindow());
        if (ok)
            note->OnOk(0, 0, 0);
        else
            note->OnCancel(0, 0, 0);
        Pump();
        // Left nowhere, the next tap on a list would only take the focus back.
        EXPECT_EQ(GetFocus(), m_handle) << ok;
    }
}

TEST_F(NoteTest, ACutNeverSplitsASurrogatePair)
{
    // The pair fills the units at limit - 1 and limit, so a cut at the limit would fall between
    // its halves; the cut moves back by one. A text shorter than the limit is cut at its own end,
    // 5 for "short".
    std::u16string notes(EditBoxTextLimit - 1, u'a');
    notes += u"\U0001F600tail";
    EXPECT_EQ(NoteCutPosition(notes), EditBoxTextLimit - 1);
    EXPECT_EQ(NoteCutPosition(u"short"), 5u);
}

TEST_F(NoteTest, AFailedSaveIsLogged)
{
    GetUserSettings().Set(u"developer", u"1");
    ContactListItem* row = AddContactRow({});
    NotePanel* note = OpenNoteFor(row);
    note->NoteInput()->BeginEdit();
    // Something has to be typed, because OK on an untouched note writes nothing and so could not
    // fail.
    ReplaceEditSelection(note->NoteInput()->EditWindow(), u"lost");
    // Deletes the contact under the open note, which leaves the save with nothing to write to.
    m_store->GetItem(row->oid)->Delete();
    note->OnOk(0, 0, 0);
    Pump();
    ResetLogForTests();
    EXPECT_NE(m_folder.Read("log.txt").find("The notes could not be saved."), std::string::npos);
}

// --- Pictures ---------------------------------------------------------------

class PictureTest : public CardTest {
protected:
    void SetUp() override
    {
        // Comes first, because it resets the user settings and would wipe out the picture folder
        // set at the end.
        CardTest::SetUp();
        m_pictures.Write("a.jpg", MakeJpeg(64, 48, GradientPixels(64, 48, false)));
        m_pictures.Write("B.PNG", "not a picture at all");
        m_pictures.Write("notes.txt", "text");
        m_pictures.Write("folder.jpg/inner.jpg", MakeJpeg(8, 8, GradientPixels(8, 8, false)));
        std::string big = MakeJpeg(16, 16, GradientPixels(16, 16, false));
        // 9 MiB: a good small JPEG padded with zeros, so it starts as a valid picture and is set
        // apart by its size.
        big.resize(9u << 20, '\0');
        m_pictures.Write("big.jpg", big);
        // A named pipe with a picture's extension. It is not a regular file, and opening one for
        // reading normally blocks until something opens it for writing.
        ASSERT_EQ(mkfifo((m_pictures.Path() + "/fifo.jpg").c_str(), 0600), 0);
        GetUserSettings().Set(u"picture_folder", FromUtf8(m_pictures.Path()));
    }

    // Opens the picker from the menu and chooses the file (empty: Cancel).
    void Choose(const std::u16string& name)
    {
        // The menu has this entry only while the contact has no picture, so Choose cannot be used
        // to replace one.
        RunMenuEntry(Card(), u"setpicture");
        auto* picker = FindWindowChild<PicturePickerDialog>();
        ASSERT_NE(picker, nullptr);
        if (name.empty()) {
            picker->OnCancel(0, 0, 0);
        } else {
            // The lock ends with this block, after OnOk but before Pump, so the picker and its
            // list must outlast the OnOk call.
            SmartListControl::RowLock lock(*picker->List());
            bool found = false;
            for (IListItem* row : picker->List()->AllItems()) {
                if (static_cast<SimpleItem*>(row)->Label() == name) {
                    row->SetSelected(true);
                    found = true;
                }
            }
            ASSERT_TRUE(found) << ToUtf8(name);
            picker->OnOk(0, 0, 0);
        }
        Pump();
        EXPECT_EQ(FindWindowChild<PicturePickerDialog>(), nullptr);
    }

    TempFolder m_pictures;
};

TEST_F(PictureTest, ThePickerListsTheRegularPictureFilesByName)
{
    ShowCard(AddContactRow({}));
    RunMenuEntry(Card(), u"setpicture");
    auto* picker = FindWindowChild<PicturePickerDialog>();
    ASSERT_NE(picker, nullptr);
    std::vector<std::string> labels;
    {
        SmartListControl::RowLock lock(*picker->List());
        for (IListItem* row : picker->List()->AllItems())
            labels.push_back(ToUtf8(static_cast<SimpleItem*>(row)->Label()));
    }
    // Capitals sort before small letters, which puts B.PNG ahead of a.jpg. It is listed although
    // its content is no picture, since the list goes by name and kind of file; the text file, the
    // folder and the pipe are left out.
    EXPECT_EQ(labels, (std::vector<std::string> { "B.PNG", "a.jpg", "big.jpg" }));
    picker->OnCancel(0, 0, 0);
    Pump();
}

TEST_F(PictureTest, OnlyAGoodPictureReplacesTheOldOne)
{
    ContactListItem* row = AddContactRow({});
    ShowCard(row);
    Choose(u"");
    EXPECT_EQ(StoredPictureBytes(row->oid), 0u);
    EXPECT_TRUE(Card().IsVisible());

    Choose(u"a.jpg");
    // The size serves as the mark of the old picture: each refused file must leave it unchanged,
    // so a file has to be checked before the stored picture is emptied.
    const uint64_t stored = StoredPictureBytes(row->oid);
    EXPECT_GT(stored, 0u);
    EXPECT_NE(Card().Picture()->GetImage(), nullptr);
    EXPECT_NE(row->picture, nullptr);

    // With a picture shown the entry asks to remove it; here the new one is stored directly.
    for (const char* name : { "B.PNG", "big.jpg" }) {
        SetCardPictureFromFile(Card(), m_pictures.SystemPath() + u"\\" + FromUtf8(name));
        EXPECT_EQ(StoredPictureBytes(row->oid), stored) << name;
        EXPECT_NE(Card().Picture()->GetImage(), nullptr) << name;
    }
    // A pipe is refused at once instead of waiting for a writer.
    SetCardPictureFromFile(Card(), m_pictures.SystemPath() + u"\\fifo.jpg");
    EXPECT_EQ(StoredPictureBytes(row->oid), stored);
}

TEST_F(PictureTest, RemovingThePictureAsksAndOnYesEmptiesStoreCardAndRow)
{
    ContactListItem* row = AddContactRow({});
    StorePictureBytes(row->oid, MakeJpeg(64, 48, GradientPixels(64, 48, false)));
    // Loads the picture into the row too, so that the null at the end shows it was cleared and not
    // merely never loaded.
    row->LoadPicture(m_store.get());
    ShowCard(row);
    ASSERT_NE(Card().Picture()->GetImage(), nullptr);

    RunMenuEntry(Card(), u"removepicture");
    ConfirmDialog* sheet = FindWindowChild<ConfirmDialog>();
    ASSERT_NE(sheet, nullptr);
    sheet->OnCancel();
    Pump();
    EXPECT_GT(StoredPictureBytes(row->oid), 0u);
    EXPECT_NE(Card().Picture()->GetImage(), nullptr);

    RunMenuEntry(Card(), u"removepicture");
    FindWindowChild<ConfirmDialog>()->OnOk();
    Pump();
    EXPECT_EQ(StoredPictureBytes(row->oid), 0u);
    EXPECT_EQ(Card().Picture()->GetImage(), nullptr);
    EXPECT_EQ(row->picture, nullptr);
}

TEST_F(PictureTest, AMissingFolderGivesAnEmptyPicker)
{
    // This folder is never created; the listing must take that as having no files.
    GetUserSettings().Set(u"picture_folder", FromUtf8(m_pictures.Path() + "/missing"));
    EXPECT_TRUE(ListPictureFiles(PictureFolder(), PictureExtensions()).empty());
}

}
}
