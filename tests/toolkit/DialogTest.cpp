// Dialogs, confirmation sheets and pickers on a headless window.

#include "ToolkitFixture.h"

#include "platform/registry/Registry.h"
#include "platform/window/Trace.h"
#include "toolkit/AutocompleteAction.h"
#include "toolkit/Button.h"
#include "toolkit/ConfirmDialog.h"
#include "toolkit/EditControl.h"
#include "toolkit/Label.h"
#include "toolkit/Panel.h"
#include "toolkit/SelectDialog.h"
#include "toolkit/SimpleDialog.h"
#include "toolkit/SoftInputPanel.h"
#include "toolkit/TextInputControl.h"
#include "toolkit/list/SimpleItem.h"
#include "toolkit/list/SmartListControl.h"

namespace nimbrel::test {
namespace {

// Counts its runs and remembers what it saw of the window when it ran.
class RecordingAction : public Action {
public:
    // The action writes through runs and destroyed as late as its destructor, so both variables
    // must outlive whoever ends up owning the action. A null destroyed, the default, switches that
    // report off.
    explicit RecordingAction(int* runs, std::function<void()> check = {}, bool* destroyed = nullptr)
        : m_runs(runs)
        , m_check(std::move(check))
        , m_destroyed(destroyed)
    {
    }
    ~RecordingAction() override
    {
        if (m_destroyed)
            *m_destroyed = true;
    }
    void Execute(intptr_t, intptr_t, intptr_t) override
    {
        // Counted before the check runs, so a check that looks at the counter already sees this
        // run included.
        ++*m_runs;
        if (m_check)
            m_check();
    }

private:
    int* m_runs;
    std::function<void()> m_check;
    bool* m_destroyed;
};

// Reports its own end through a flag that belongs to the test. The tests can therefore tell a
// dialog that has merely left the window from one that has really been freed. The flag has to live
// longer than the dialog.
class CountedDialog : public SimpleDialog {
public:
    CountedDialog(WindowHandle owner, bool* destroyed, std::u16string_view name = u"counted")
        : SimpleDialog(owner, name)
        , m_destroyed(destroyed)
    {
    }
    ~CountedDialog() override { *m_destroyed = true; }

private:
    bool* m_destroyed;
};

class DialogTest : public ToolkitTest {
protected:
    // The order matters: the registry is emptied before the base set-up, and the setting is stored
    // before MakeWindow so that it is already there while the window is built. The final Pump
    // handles what the creation queued, so a test starts with that work done.
    void SetUp() override
    {
        ResetRegistryForTests();
        ToolkitTest::SetUp();
        GetUserSettings().Set(u"fullscreen", u"1");
        InitSip();
        m_window = MakeWindow([&](TestWindow& w) { m_screen = w.Add<Panel>(w.Handle(), u"screen"); });
        ASSERT_NE(m_window, nullptr);
        Pump();
    }
    // The window goes first, while the input panel and the registry are still set up. Deleting a
    // null pointer does nothing, so a test may delete the window itself as long as it sets
    // m_window to null afterwards.
    void TearDown() override
    {
        delete m_window;
        ResetSipForTests();
        ToolkitTest::TearDown();
        ResetRegistryForTests();
    }

    WindowHandle Handle() const { return m_window->Handle(); }
    // Compares addresses without reading through the argument, so it can also be asked about a
    // dialog that has already left the window.
    bool IsChild(const LightControl* control) const
    {
        for (size_t i = 0; i < m_window->ChildCount(); ++i)
            if (m_window->ChildAt(i) == control)
                return true;
        return false;
    }
    // A finger tap at client coordinates, through the message queue as the user's would come.
    void Tap(int x, int y)
    {
        // Pointer events are injected in screen coordinates, hence the conversion. Pumping after
        // each half lets the press be handled completely before the release is queued. It also
        // means that anything handed over for deletion during the tap is gone when Tap returns.
        const Point screen = ClientToScreen(Handle(), { x, y });
        InjectPointer(PointerAction::Press, screen);
        Pump();
        InjectPointer(PointerAction::Release, screen);
        Pump();
    }
    EditControl* AddRow(std::u16string_view name, std::unique_ptr<LightControl> input)
    {
        // The row is made without a property behind it, so what a picker writes can be read
        // straight from the row and its input. The screen takes ownership; the returned pointer is
        // just for looking at the row.
        auto row = EditControl::WithoutProperty(Handle(), name, std::move(input), nullptr);
        return static_cast<EditControl*>(m_screen->AddChild(std::move(row)));
    }
    EditControl* AddTextRow(std::u16string_view text)
    {
        auto input = std::make_unique<TextInputControl>(Handle(), u"field");
        input->SetText(text);
        return AddRow(u"row", std::move(input));
    }
    // The client y of a picker row's middle ("selectlist" starts at 84, rows are 84 high).
    static int RowY(int index) { return 84 + index * 84 + 42; }

    // Owned by the fixture and deleted in TearDown.
    TestWindow* m_window { nullptr };
    // Owned by m_window, so it dangles once the window is deleted.
    Panel* m_screen { nullptr };
};

TEST_F(DialogTest, ADialogCoversTheScreenUntilItClosesAndIsFreedAfterTheMessage)
{
    bool destroyed = false;
    // The input panel is brought up before the dialog, so that finding it gone after Close means
    // something.
    ShowSip(m_window);
    ASSERT_TRUE(IsSipShownByUs());
    auto* dialog = SimpleDialog::Show(std::make_unique<CountedDialog>(Handle(), &destroyed));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(m_window->ChildAt(m_window->ChildCount() - 1), dialog) << "the window's last child";
    EXPECT_EQ(dialog->PreviousPanel(), m_screen);
    EXPECT_FALSE(m_screen->IsVisible());
    EXPECT_EQ(FindActivePanel(Handle()), dialog);

    // Close takes the dialog out of the child list and shows the screen again at once, but hands
    // the object to the window for later deletion. That is why the pointer may still be compared
    // on the next line.
    dialog->Close();
    EXPECT_FALSE(IsChild(dialog));
    EXPECT_TRUE(m_screen->IsVisible());
    EXPECT_FALSE(IsSipShownByUs()) << "the input panel was put back";
    EXPECT_FALSE(destroyed) << "freed only once the current message is done";
    EXPECT_EQ(m_window->PendingDeleteCount(), 1u);
    // Close was called from the test and not from a message, so no message is running whose end
    // would free the dialog. An empty WM_NULL gives the pump one to finish.
    PostMessage(Handle(), WM_NULL, 0, 0);
    Pump();
    EXPECT_TRUE(destroyed);
}

TEST_F(DialogTest, TheOkAndCancelButtonsCloseTheDialogThroughTheQueue)
{
    // The two x values hit the two halves of the bottom strip. The flag is declared inside the
    // loop, so the second dialog cannot pass on the first one's result.
    for (int x : { 120, 360 }) {
        bool destroyed = false;
        SimpleDialog::Show(std::make_unique<CountedDialog>(Handle(), &destroyed));
        Pump();
        // The buttons share the bottom strip: ok on the left, cancel on the right.
        Tap(x, 620);
        // No WM_NULL is needed here: the release is itself a queued message, and the dialog is
        // freed when that message ends.
        EXPECT_TRUE(destroyed) << x;
        EXPECT_TRUE(m_screen->IsVisible());
    }
}

TEST_F(DialogTest, ShowingWithoutAScreenAndClosingTwiceDoNoHarm)
{
    // With its screen hidden the window has no visible panel for the dialog to cover, so
    // PreviousPanel stays null and closing has nothing to bring back.
    m_screen->SetVisible(false);
    bool destroyed = false;
    auto* dialog = SimpleDialog::Show(std::make_unique<CountedDialog>(Handle(), &destroyed));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->PreviousPanel(), nullptr);
    dialog->Close();
    // The second call must not queue the dialog again. A pending count of 2 would mean the same
    // object being deleted twice.
    dialog->Close();
    EXPECT_FALSE(m_screen->IsVisible());
    EXPECT_EQ(m_window->PendingDeleteCount(), 1u);

    bool orphanDestroyed = false;
    // Without a window nobody can adopt the dialog. Show returns null and the dialog dies with the
    // unique_ptr that carried it, so the flag is already set on the next line.
    EXPECT_EQ(SimpleDialog::Show(std::make_unique<CountedDialog>(WindowHandle {}, &orphanDestroyed)), nullptr);
    EXPECT_TRUE(orphanDestroyed);
    EXPECT_TRUE(RecordedMessageBoxes().empty()) << "no error box for a dialog that was never the window's";

    // The window frees the closed dialog it still holds: here, while the flag
    // the dialog sets on its way out still lives.
    delete m_window;
    // TearDown deletes m_window too; the null keeps it from deleting the window a second time.
    m_window = nullptr;
    EXPECT_TRUE(destroyed);
}

TEST_F(DialogTest, ADialogShownInPlaceOfAnotherCoversTheSameScreen)
{
    bool firstDestroyed = false, secondDestroyed = false;
    auto* first = SimpleDialog::Show(std::make_unique<CountedDialog>(Handle(), &firstDestroyed, u"first"));
    // The second dialog inherits the panel the first one covered. Had it remembered the first
    // dialog instead, closing it would lead back to an object that is already freed, and the
    // screen would stay hidden.
    auto* second = SimpleDialog::ShowInPlaceOf(std::make_unique<CountedDialog>(Handle(), &secondDestroyed, u"second"), *first);
    EXPECT_FALSE(IsChild(first));
    EXPECT_EQ(second->PreviousPanel(), m_screen);
    EXPECT_EQ(FindActivePanel(Handle()), second);
    // Frees the first dialog while the second is still open, which shows that the second does not
    // depend on it.
    PostMessage(Handle(), WM_NULL, 0, 0);
    Pump();
    EXPECT_TRUE(firstDestroyed);
    second->Close();
    EXPECT_TRUE(m_screen->IsVisible());
    PostMessage(Handle(), WM_NULL, 0, 0);
    Pump();
    EXPECT_TRUE(secondDestroyed);
}

// --- Confirmation sheets -------------------------------------------------------

TEST_F(DialogTest, AConfirmationAsksWithItsTextsAndRunsYesOnceAfterClosing)
{
    // The text is full of things a printf-style formatter would act on. With the parameter "Ann"
    // the first "%s" becomes "Ann", "%%" becomes "%", and "%d", "%n" and the second "%s" stay as
    // they are. No right button text is given, so that button falls back to "No".
    Settings({ u"confirm.remove.message.text=Remove %s? 100%% %d %n %s", u"confirm.remove.leftbutton.text=Sure" });
    int runs = 0;
    bool sheetGoneWhenRun = false;
    auto confirm = std::make_unique<ConfirmAction>(m_screen, u"remove",
        std::make_unique<RecordingAction>(&runs, [&] {
            // Evaluated while the yes action runs. The last child must no longer be a sheet and
            // the screen must be visible again, which proves that the sheet closes before it runs
            // the action.
            sheetGoneWhenRun = dynamic_cast<ConfirmDialog*>(m_window->ChildAt(m_window->ChildCount() - 1)) == nullptr
                && m_screen->IsVisible();
        }),
        u"Ann");
    // Execute moves the yes action into the sheet it opens, so one ConfirmAction can run its yes
    // action once at most.
    confirm->Execute(0, 0, 0);
    EXPECT_FALSE(confirm->HasYesAction()) << "the yes action went to the sheet";
    auto* sheet = dynamic_cast<ConfirmDialog*>(m_window->ChildAt(m_window->ChildCount() - 1));
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(m_screen->IsVisible());
    // The message is data: only "%s" takes the parameter, nothing else reads from it.
    EXPECT_EQ(sheet->Content()->Text(), u"Remove Ann? 100% %d %n %s");
    EXPECT_EQ(sheet->OkButton()->Text(), u"Sure");
    EXPECT_EQ(sheet->CancelButton()->Text(), u"No");
    // A relayout (rotation) keeps what the sheet was given.
    sheet->Layout(m_window->GetClientBounds());
    EXPECT_EQ(sheet->Content()->Text(), u"Remove Ann? 100% %d %n %s");
    EXPECT_EQ(sheet->OkButton()->Text(), u"Sure");

    // The middle is computed from the button's current bounds, so the tap still hits after the
    // relayout above.
    const Rect ok = sheet->OkButton()->Bounds();
    Tap((ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(sheetGoneWhenRun);
    EXPECT_TRUE(m_screen->IsVisible());
    EXPECT_EQ(m_window->PendingDeleteCount(), 0u);

    // Asked again, the same action has no yes action left to run.
    confirm->Execute(0, 0, 0);
    sheet = dynamic_cast<ConfirmDialog*>(m_window->ChildAt(m_window->ChildCount() - 1));
    ASSERT_NE(sheet, nullptr);
    // OnOk is called directly this time, without a tap. The sheet has no yes action, so it just
    // closes and the counter stays at 1.
    sheet->OnOk();
    EXPECT_EQ(runs, 1);
}

TEST_F(DialogTest, ATracedRunPrintsTheQuestionOfASheet)
{
    // Each change of the variable is followed by a trace reset, so that tracing starts for this
    // test and does not carry over into the ones after it.
    setenv("NIMBREL_TRACE", "1", 1);
    ResetTraceForTests();
    ::testing::internal::CaptureStdout();
    // Both actions may be null: the sheet opens all the same, and the question is printed on
    // opening, before any answer.
    ConfirmDialog::Open(m_screen, nullptr, nullptr, u"Yes", u"", u"Really?");
    const std::string out = ::testing::internal::GetCapturedStdout();
    unsetenv("NIMBREL_TRACE");
    ResetTraceForTests();
    EXPECT_EQ(out, "confirm Really?\n");
}

TEST_F(DialogTest, AnEmptyButtonTextHidesTheButtonAndCancellingRunsNothing)
{
    // An empty text is not the same as a missing one. The right button is set to nothing and is
    // hidden, while the left has no entry at all and keeps its built-in text.
    Settings({ u"confirm.quiet.message.text=Go on?", u"confirm.quiet.rightbutton.text=" });
    int runs = 0;
    // The ConfirmAction is a temporary and is gone after this statement. The sheet lives on
    // because the window owns it and it has taken over the yes action.
    ConfirmAction(m_screen, u"quiet", std::make_unique<RecordingAction>(&runs)).Execute(0, 0, 0);
    auto* sheet = dynamic_cast<ConfirmDialog*>(m_window->ChildAt(m_window->ChildCount() - 1));
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->OkButton()->IsVisible());
    EXPECT_FALSE(sheet->CancelButton()->IsVisible());
    sheet->OnCancel();
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(m_screen->IsVisible());

    // Both texts empty: a sheet with only its message.
    bool freed = false;
    // The null check becomes an empty std::function, which Execute skips. The destroyed flag is
    // what counts here: the ok action never runs, so its destructor is the one sign of who owned
    // it.
    auto* bare = ConfirmDialog::Open(m_screen, std::make_unique<RecordingAction>(&runs, nullptr, &freed), nullptr, u"", u"", u"?");
    ASSERT_NE(bare, nullptr);
    EXPECT_FALSE(bare->OkButton()->IsVisible());
    EXPECT_FALSE(bare->CancelButton()->IsVisible());
    // OnCancel works although the button for it is hidden, so a sheet without buttons can still be
    // closed.
    bare->OnCancel();
    PostMessage(Handle(), WM_NULL, 0, 0);
    Pump();
    EXPECT_TRUE(freed) << "the sheet owned its ok action and freed it";
}

TEST_F(DialogTest, MissingTextsShowTheirKeysAndNoCallerOpensNothing)
{
    // A message without an entry shows its key, built from the name: "unknown" gives
    // "confirm.unknown.message.text". The yes action is null as well, and OnOk below must cope
    // with that.
    ConfirmAction(m_screen, u"unknown", nullptr).Execute(0, 0, 0);
    auto* sheet = dynamic_cast<ConfirmDialog*>(m_window->ChildAt(m_window->ChildCount() - 1));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->Content()->Text(), u"confirm.unknown.message.text");
    EXPECT_EQ(sheet->OkButton()->Text(), u"Yes") << "the built-in answer";
    sheet->OnOk();

    bool freed = false;
    int runs = 0;
    // With no caller there is no window to open on. Open returns null and the action passed in is
    // destroyed without having run, so nothing leaks.
    EXPECT_EQ(ConfirmDialog::Open(nullptr, std::make_unique<RecordingAction>(&runs, nullptr, &freed), nullptr, u"a", u"b", u"c"), nullptr);
    EXPECT_TRUE(freed);
    ConfirmAction(nullptr, u"unknown", std::make_unique<RecordingAction>(&runs)).Execute(0, 0, 0);
    EXPECT_EQ(runs, 0);
}

// --- Pickers ---------------------------------------------------------------------

const std::vector<std::u16string> Cities { u"Berlin", u"Lisbon", u"Oslo", u"Paris", u"Rome" };

// Answers yes for every item, which makes the picker toggle rows on a tap and wait for ok before
// it writes.
class MultiCities : public StringArrayAutocompleteAction {
public:
    MultiCities() : StringArrayAutocompleteAction(Cities) { }
    bool IsMultiValue(IListItem*) override { return true; }
};

// Plays the choice instead of taking it, as the ringtone picker does.
class ListeningCities : public StringArrayAutocompleteAction {
public:
    ListeningCities() : StringArrayAutocompleteAction(Cities) { }
    // Returning false tells the picker that the choice was dealt with here, so it stays open and
    // writes nothing. The counter shows that the tap arrived.
    bool OnChoose(IListItem*) override { ++chosen; return false; }
    int chosen { 0 };
};

// A shown picker is the window's last child, so a null result means that none is open on top. The
// window needs at least one child, or the index would wrap around; in these tests the screen is
// always there.
SelectDialog* ShownPicker(Window& window)
{
    return dynamic_cast<SelectDialog*>(window.ChildAt(window.ChildCount() - 1));
}

TEST_F(DialogTest, ASingleChoicePickerClosesFromItsOwnListAndWritesTheValue)
{
    // The picker works through a pointer to the provider, so the provider is declared first and
    // stays alive for the whole test.
    StringArrayAutocompleteAction provider(Cities);
    EditControl* row = AddTextRow(u"Paris");
    ShowSelectAction(&provider, row).Execute(0, 0, 0);
    SelectDialog* picker = ShownPicker(*m_window);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->List()->GetItemCount(), 5);
    EXPECT_TRUE(picker->List()->GetItemAt(3)->IsSelected()) << "the row's value comes ticked";
    Pump();
    // The list frees nothing of itself while its click runs: the picker goes after the message.
    Tap(240, RowY(1));
    EXPECT_EQ(ShownPicker(*m_window), nullptr);
    auto* input = static_cast<TextInputControl*>(row->Input());
    EXPECT_EQ(input->GetText(), u"Lisbon");
    EXPECT_TRUE(input->IsChanged());
    EXPECT_TRUE(m_screen->IsVisible());
    EXPECT_EQ(m_window->PendingDeleteCount(), 0u);
}

TEST_F(DialogTest, AMultiValuePickerTicksTheRowsValuesAndWritesTheTickedOnesInListOrder)
{
    MultiCities provider;
    // The row splits into "Rome", "Berlin" and "Nowhere". The last has no item in the list, so it
    // ticks nothing and is lost when the picker writes its ticked values back.
    EditControl* row = AddTextRow(u"Rome,  Berlin,Nowhere");
    ShowSelectAction(&provider, row).Execute(0, 0, 0);
    SelectDialog* picker = ShownPicker(*m_window);
    ASSERT_NE(picker, nullptr);
    std::vector<bool> ticked;
    for (int i = 0; i < 5; ++i)
        ticked.push_back(picker->List()->GetItemAt(i)->IsSelected());
    EXPECT_EQ(ticked, (std::vector<bool> { true, false, false, false, true })) << "white space before a value is trimmed";
    Pump();
    // Row 2 is at y 84 + 168 + 42 = 294 and row 4 at 462. The first tap ticks Oslo and the second
    // unticks Rome, which leaves Berlin and Oslo. They are joined with ", " in list order,
    // although the row had named Rome first.
    Tap(240, RowY(2));
    Tap(240, RowY(4));
    ASSERT_EQ(ShownPicker(*m_window), picker) << "taps toggle, the picker stays";
    Tap(120, 620);
    EXPECT_EQ(row->GetText(), u"Berlin, Oslo");
}

TEST_F(DialogTest, AProviderThatListensKeepsThePickerOpenAndCancelWritesNothing)
{
    ListeningCities provider;
    EditControl* row = AddTextRow(u"Oslo");
    ShowSelectAction(&provider, row).Execute(0, 0, 0);
    Pump();
    // Row 0 is at y 126. The tap moves the tick from Oslo to Berlin and calls OnChoose once, but
    // the row keeps its text because the provider returned false.
    Tap(240, RowY(0));
    SelectDialog* picker = ShownPicker(*m_window);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(provider.chosen, 1);
    EXPECT_TRUE(picker->List()->GetItemAt(0)->IsSelected());
    EXPECT_FALSE(picker->List()->GetItemAt(2)->IsSelected()) << "single choice: the old value is unticked";
    // Cancel drops the moved tick, and the input is not even marked as changed.
    Tap(360, 620);
    EXPECT_EQ(row->GetText(), u"Oslo");
    EXPECT_FALSE(static_cast<TextInputControl*>(row->Input())->IsChanged());
}

TEST_F(DialogTest, WithoutProviderThePickerTakesOneRowAndCloses)
{
    EditControl* row = AddTextRow(u"");
    // Without a provider the list starts empty, and the test fills it itself once the picker is
    // open. A tap on row 1 then takes the second item added.
    SelectDialog* picker = SelectDialog::Open(nullptr, *row);
    ASSERT_NE(picker, nullptr);
    picker->List()->AddItem(new SimpleItem(picker->List(), u"one"));
    picker->List()->AddItem(new SimpleItem(picker->List(), u"two"));
    Pump();
    Tap(240, RowY(1));
    EXPECT_EQ(ShownPicker(*m_window), nullptr);
    EXPECT_EQ(row->GetText(), u"two");
}

TEST_F(DialogTest, ALabelRowTakesThePickedValueAsItsNameAndKeepsItsOwnWhenNothingIsPicked)
{
    // Rome gets a label that differs from its value, so the checks can tell what is shown from
    // what is stored.
    Settings({ u"select.settinglabel.Rome.text=Roma", u"settinglabel.Rome.text=Roma" });
    StringArrayAutocompleteAction provider(Cities);
    auto label = std::make_unique<Label>(Handle(), u"Paris");
    label->SetType(u"settinglabel");
    EditControl* row = AddRow(u"city", std::move(label));
    ShowSelectAction(&provider, row).Execute(0, 0, 0);
    SelectDialog* picker = ShownPicker(*m_window);
    ASSERT_NE(picker, nullptr);
    auto* rome = static_cast<SimpleItem*>(picker->List()->GetItemAt(4));
    EXPECT_EQ(rome->Label(), u"Roma") << "shown with its label";
    EXPECT_EQ(rome->Value(), u"Rome") << "written back as itself";
    Pump();
    Tap(240, RowY(4));
    // For a label the picked value becomes its name and not its text. The text then follows from
    // the name through the settings, which is how "Rome" is displayed as "Roma".
    EXPECT_EQ(row->Input()->Name(), u"Rome");
    EXPECT_EQ(static_cast<Label*>(row->Input())->Text(), u"Roma");

    // Nothing ticked: the label keeps its name.
    MultiCities multi;
    ShowSelectAction(&multi, row).Execute(0, 0, 0);
    Pump();
    Tap(120, 620);
    EXPECT_EQ(row->Input()->Name(), u"Rome");
}

TEST_F(DialogTest, SelectCurrentBringsTheRowOfTheCurrentValueIntoView)
{
    std::vector<std::u16string> many;
    // Builds 40 different values from a letter and a digit: 0 gives "vA0", 26 gives "vA1", and 30
    // gives "vE1", since 30 % 26 is 4 and 30 / 26 is 1. That many rows do not fit into view, so
    // number 30 can be reached just by scrolling.
    for (int i = 0; i < 40; ++i)
        many.push_back(u"v" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) + std::u16string(1, static_cast<char16_t>(u'0' + i / 26)));
    StringArrayAutocompleteAction provider(many);
    EditControl* row = AddTextRow(many[30]);
    SelectDialog* picker = SelectDialog::Open(&provider, *row);
    ASSERT_NE(picker, nullptr);
    // Opening the picker does not scroll by itself; SelectCurrent has to be called for that.
    EXPECT_EQ(picker->List()->ScrollOffset(), 0);
    provider.SelectCurrent(*picker->List(), *row);
    EXPECT_GT(picker->List()->ScrollOffset(), 0);
    // White space is trimmed in front of a value but kept behind it, hence "b ". Two commas in a
    // row do not give an empty value: the second one becomes the first character of the next
    // value, ",c".
    EXPECT_EQ(SplitPickedValues(u" a, b ,,c"), (std::vector<std::u16string> { u"a", u"b ", u",c" }));
}

}
}
