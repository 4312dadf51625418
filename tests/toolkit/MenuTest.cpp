// Pop-up menus: paging, layout, modal input, leaves and sub-menus, the header menu.

#include "ToolkitFixture.h"

#include "platform/window/InputPanel.h"
#include "platform/window/Trace.h"
#include "toolkit/BorderPanel.h"
#include "toolkit/HeaderLabel.h"
#include "toolkit/MenuNode.h"
#include "toolkit/Panel.h"
#include "toolkit/RelativeButton.h"
#include "toolkit/animation/ScreenTransitions.h"

namespace nimbrel::test {
namespace {

// Counts its runs and its destruction.
class MenuItemAction : public Action {
public:
    // The counters are borrowed and have to outlive the action, because the destructor writes to
    // one of them. The optional check runs inside Execute, where a test can look at the state at
    // that moment.
    MenuItemAction(int* runs, int* destroyed, std::function<void()> check = {})
        : m_runs(runs)
        , m_destroyed(destroyed)
        , m_check(std::move(check))
    {
    }
    ~MenuItemAction() override { ++*m_destroyed; }
    void Execute(intptr_t, intptr_t, intptr_t) override
    {
        ++*m_runs;
        if (m_check)
            m_check();
    }

private:
    int* m_runs;
    int* m_destroyed;
    std::function<void()> m_check;
};

// Builds a root with entries "Entry 1", "Entry 2" and so on. Passing runs gives each entry a
// counting action, and destroyed must then be passed too, since the action's destructor writes
// through it.
std::unique_ptr<MenuNode> Numbered(int count, int* runs = nullptr, int* destroyed = nullptr)
{
    auto root = std::make_unique<MenuNode>(u"root");
    for (int i = 1; i <= count; ++i) {
        std::unique_ptr<Action> action;
        if (runs)
            action = std::make_unique<MenuItemAction>(runs, destroyed);
        // The tens digit is a string of length one or zero: 12 gives "1" and "2", 5 gives nothing
        // and "5". This holds up to 99.
        root->AddLiteral(u"Entry " + std::u16string(i >= 10 ? 1 : 0, u'0' + i / 10) + std::u16string(1, u'0' + i % 10),
            std::move(action));
    }
    return root;
}

// The page sizes of a chain of pages: entries per page, "more" not counted.
std::vector<size_t> PageSizes(std::vector<MenuNode*> page)
{
    std::vector<size_t> sizes;
    for (;;) {
        MenuNode* more = nullptr;
        size_t entries = 0;
        for (MenuNode* node : page) {
            // A "more" node is told apart by being a key as well as by its text, so a literal
            // entry labelled "more" still counts as an ordinary one.
            if (node->LabelIsKey() && node->Text() == u"more")
                more = node;
            else
                ++entries;
        }
        // Recorded even when it is zero, so a page with nothing but "more" shows up in the result.
        sizes.push_back(entries);
        if (!more)
            return sizes;
        page = more->Children();
    }
}

struct PagingCase {
    int entries;
    int rows;
    std::vector<size_t> pages;
};

TEST(MenuPaging, PagesHoldTwoRowsLessThanTheMenuAndEndWithMore)
{
    // In 7 rows, 6 entries still fit on one page, but 7 need a "more" and split into 5 and 2. With
    // 2 rows a page has no room beside "more", so the first stays empty and the second takes the
    // remaining three. With 1 or 0 rows nothing is split.
    const PagingCase cases[] = {
        { 6, 7, { 6 } },
        { 7, 7, { 5, 2 } },
        { 12, 7, { 5, 5, 2 } },
        { 30, 7, { 5, 5, 5, 5, 5, 5 } },
        { 10, 7, { 5, 5 } },
        { 3, 2, { 0, 3 } },
        { 9, 1, { 9 } },
        { 9, 0, { 9 } },
        { 0, 7, { 0 } },
    };
    for (const PagingCase& c : cases) {
        auto root = Numbered(c.entries);
        // Receives ownership of the "more" nodes made while paging. The pages are plain pointers,
        // so this vector and the root both have to live until PageSizes has walked them.
        std::vector<std::unique_ptr<MenuNode>> more;
        EXPECT_EQ(PageSizes(PaginateMenuEntries(root->Children(), c.rows, more)), c.pages) << c.entries << " in " << c.rows;
    }
}

// Fixture with one window, one screen and a control beneath the menu that accepts presses and
// releases over the whole area. Anything the menu lets through would therefore end up in m_log.
class MenuTest : public ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        // Set before the window exists, so that it comes up at the full 480x640 the expected
        // positions are based on.
        GetUserSettings().Set(u"fullscreen", u"1");
        m_window = MakeWindow([&](TestWindow& w) {
            m_screen = w.Add<Panel>(w.Handle(), u"screen");
            m_under = m_screen->Add<FakeControl>(w.Handle(), "under", &m_log);
            m_under->SetFixedBounds({ 0, 0, 480, 640 });
            m_under->down = m_under->up = { 0, 0, 480, 640 };
        });
        ASSERT_NE(m_window, nullptr);
        Pump();
        // Drops what creation and the first paint logged.
        m_log.clear();
    }
    void TearDown() override
    {
        // A test's observer captures that test's locals, which are gone by now, so it is removed
        // before the window is torn down.
        SetScreenAnimationObserver({});
        delete m_window;
        ToolkitTest::TearDown();
    }
    WindowHandle Handle() const { return m_window->Handle(); }
    // Injected input takes screen coordinates. The first Pump lets the press be handled before the
    // release arrives; the second also runs what the release left for later, such as freeing a
    // closed menu.
    void Tap(int x, int y)
    {
        const Point screen = ClientToScreen(Handle(), { x, y });
        InjectPointer(PointerAction::Press, screen);
        Pump();
        InjectPointer(PointerAction::Release, screen);
        Pump();
    }
    // An open menu is the screen's first child; otherwise the cast gives null, which the tests
    // read as "no menu".
    BorderPanel* Menu() const { return dynamic_cast<BorderPanel*>(m_screen->ChildAt(0)); }
    // The middle of a menu button's row (margin 4, rows 64 high on this screen).
    static int ButtonY(int row) { return 4 + row * 64 + 32; }
    // Relies on a menu having nothing but buttons as children, as the cast is unchecked. Gives an
    // empty list when no menu is open.
    std::vector<std::u16string> ButtonTexts() const
    {
        std::vector<std::u16string> texts;
        if (BorderPanel* menu = Menu())
            for (size_t i = 0; i < menu->ChildCount(); ++i)
                texts.push_back(static_cast<Button*>(menu->ChildAt(i))->Text());
        return texts;
    }

    // Owned by the fixture and deleted in TearDown; the screen and the control under the menu
    // belong to the window.
    TestWindow* m_window { nullptr };
    Panel* m_screen { nullptr };
    FakeControl* m_under { nullptr };
    EventLog m_log;
};

TEST_F(MenuTest, ATracedRunPrintsTheMenuItsFirstPageShows)
{
    setenv("NIMBREL_TRACE", "1", 1);
    // Makes the trace look at the variable again; it is repeated after unsetenv so that later
    // tests run untraced.
    ResetTraceForTests();
    auto root = Numbered(2);
    root->Add(u"editcontact");
    ::testing::internal::CaptureStdout();
    BorderPanel::ShowMenu(*m_screen, std::move(root));
    const std::string out = ::testing::internal::GetCapturedStdout();
    unsetenv("NIMBREL_TRACE");
    ResetTraceForTests();
    // The first line is the menu's; the caption the menu shows may follow.
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), "menu root: Entry 1|Entry 2|editcontact\n");
}

TEST_F(MenuTest, AButtonHeightOfZeroKeepsEveryEntryOnOnePageOfOneColumn)
{
    Settings({ u"menupanel.*.buttonheight=0", u"menupanel.*.buttoncolumn=0" });
    EXPECT_EQ(MenuPageRows(), 0);
    BorderPanel* menu = BorderPanel::ShowMenu(*m_screen, Numbered(12));
    ASSERT_NE(menu, nullptr);
    // Zero rows means no paging, so the twelve entries stay together without a "more".
    EXPECT_EQ(menu->ChildCount(), 12u);
    EXPECT_EQ(menu->Bounds().Width(), 320 + 2 * 4) << "one column";
}

TEST_F(MenuTest, TheGridFillsEachColumnBeforeTheNext)
{
    Settings({ u"menupanel.*.buttoncolumn=2" });
    BorderPanel* menu = BorderPanel::ShowMenu(*m_screen, Numbered(5));
    ASSERT_NE(menu, nullptr);
    std::vector<Rect> cells;
    for (size_t i = 0; i < menu->ChildCount(); ++i)
        cells.push_back(static_cast<RelativeButton*>(menu->ChildAt(i))->RelativeRect());
    // Five entries in two columns need three rows. Cells are 320x64 and start after a margin of 4,
    // so the second column begins at 4 + 320 = 324 and holds the last two.
    EXPECT_EQ(cells, (std::vector<Rect> { { 4, 4, 324, 68 }, { 4, 68, 324, 132 }, { 4, 132, 324, 196 }, { 324, 4, 644, 68 },
                         { 324, 68, 644, 132 } }));
    // The menu is 2 * 320 + 8 = 648 wide, more than the screen, and is still centred: it runs from
    // -84 to 564.
    EXPECT_EQ(menu->Bounds(), (Rect { (480 - 648) / 2, 0, (480 - 648) / 2 + 648, 200 }));
}

TEST_F(MenuTest, EveryEntryIsFreedOnceWithTheMenuAndTheMoreEntriesToo)
{
    int runs = 0, destroyed = 0;
    BorderPanel::ShowMenu(*m_screen, Numbered(30, &runs, &destroyed));
    ASSERT_NE(Menu(), nullptr);
    // Thirty entries make six pages of five, and the last needs no "more".
    EXPECT_EQ(Menu()->MoreEntries().size(), 5u);
    // Through two "more" pages, then a tap beside the buttons.
    Tap(240, ButtonY(5));
    // Row 5, the sixth, is the "more" button below five entries. After two taps the third page
    // begins with entry 11.
    Tap(240, ButtonY(5));
    EXPECT_EQ(ButtonTexts().front(), u"Entry 11");
    Tap(460, 600);
    EXPECT_EQ(Menu(), nullptr);
    EXPECT_EQ(runs, 0);
    // Entries on pages never shown and on pages already left are counted too: each action goes
    // once, and none has run.
    EXPECT_EQ(destroyed, 30);
}

TEST_F(MenuTest, TheMenuIsModalAndATapBesideItsButtonsCancelsIt)
{
    int cancels = 0, destroyed = 0;
    BorderPanel::ShowMenu(*m_screen, Numbered(3), std::make_unique<MenuItemAction>(&cancels, &destroyed));
    BorderPanel* menu = Menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->Bounds().top, 0) << "slid in";
    // The release of the tap that opened a menu (no press on it yet) leaves it open.
    EXPECT_EQ(menu->OnPointerUp(460, 600), (Rect { 0, 0, 1, 1 }));
    EXPECT_EQ(Menu(), menu);
    EXPECT_EQ(cancels, 0);

    // This tap brings its own press. The menu is 328 wide and centred, so it ends at x 404, and
    // 460 lies beside it.
    Tap(460, 600);
    EXPECT_EQ(Menu(), nullptr);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(destroyed, 1) << "freed with the menu after the message";
    for (const std::string& line : m_log)
        EXPECT_TRUE(line.rfind("down", 0) != 0 && line.rfind("up", 0) != 0) << "the screen under the menu got " << line;
}

TEST_F(MenuTest, ALeafRunsItsActionWithTheMenuAlreadyGone)
{
    int runs = 0, destroyed = 0;
    bool menuGone = false;
    auto root = std::make_unique<MenuNode>(u"root");
    // The check looks for the menu while the action runs, which is the moment that matters: an
    // action may open a screen or another menu of its own.
    root->Add(u"first", std::make_unique<MenuItemAction>(&runs, &destroyed, [&] { menuGone = Menu() == nullptr; }));
    // An entry with an action and children acts as a leaf.
    MenuNode* both = root->Add(u"second", std::make_unique<MenuItemAction>(&runs, &destroyed));
    both->Add(u"child");
    BorderPanel::ShowMenu(*m_screen, std::move(root));
    Tap(240, ButtonY(0));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(menuGone);
    EXPECT_EQ(destroyed, 2) << "both entries' actions went with the menu";
    // Nothing is left waiting to be freed, so the menu has really gone and is not merely detached.
    EXPECT_EQ(m_window->PendingDeleteCount(), 0u);

    // The first root was moved into its menu, so a new one is built, this time with the two-sided
    // entry in row 0.
    root = std::make_unique<MenuNode>(u"root");
    both = root->Add(u"second", std::make_unique<MenuItemAction>(&runs, &destroyed));
    both->Add(u"child");
    BorderPanel::ShowMenu(*m_screen, std::move(root));
    Tap(240, ButtonY(0));
    // The tap ran the action instead of opening the child page.
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(Menu(), nullptr);
}

TEST_F(MenuTest, AnEntryWithChildrenSlidesThemInAndKeepsTheOldPageUntilTheMenuGoes)
{
    int runs = 0, destroyed = 0;
    auto root = std::make_unique<MenuNode>(u"root");
    root->AddLiteral(u"Plain");
    MenuNode* sub = root->AddLiteral(u"Sub");
    sub->AddLiteral(u"Sub 1", std::make_unique<MenuItemAction>(&runs, &destroyed));
    sub->AddLiteral(u"Sub 2", std::make_unique<MenuItemAction>(&runs, &destroyed));
    sub->AddLiteral(u"Sub 3", std::make_unique<MenuItemAction>(&runs, &destroyed));
    BorderPanel::ShowMenu(*m_screen, std::move(root));
    std::vector<Rect> areas;
    // Installed after the first menu has slid in, so the frames recorded belong to the sub-menu
    // alone.
    SetScreenAnimationObserver([&](const ScreenAnimationFrame& frame) { areas.push_back(frame.area); });
    Tap(240, ButtonY(1));
    ASSERT_NE(Menu(), nullptr);
    EXPECT_EQ(ButtonTexts(), (std::vector<std::u16string> { u"Sub 1", u"Sub 2", u"Sub 3" }));
    EXPECT_EQ(Menu()->RemovedChildCount(), 2u) << "the first page, parked";
    // The menu takes the size of the new page: three rows instead of two, 3 * 64 + 8 = 200.
    EXPECT_EQ(Menu()->Bounds().Height(), 3 * 64 + 2 * 4);
    ASSERT_FALSE(areas.empty()) << "the new page slid in";
    EXPECT_EQ(areas.front(), Menu()->Bounds());
    Tap(240, ButtonY(2));
    EXPECT_EQ(runs, 1);
    // Choosing one entry frees the actions of its two siblings as well.
    EXPECT_EQ(destroyed, 3);
}

TEST_F(MenuTest, KeyEntriesShowTheirTextsAndLiteralOnesShowTheirLabelAsItIs)
{
    auto root = std::make_unique<MenuNode>(u"root");
    root->Add(u"cancel");
    // The percent signs would be damaged if a literal label were ever used as a format string.
    root->AddLiteral(u"50%off %d %s %n.zip");
    root->AddLiteral(u"");
    BorderPanel::ShowMenu(*m_screen, std::move(root));
    // Without the application's texts a key shows its own name.
    EXPECT_EQ(ButtonTexts(), (std::vector<std::u16string> { u"menubutton.cancel.text", u"50%off %d %s %n.zip", u"" }));
    Settings({ u"menubutton.cancel.text=Cancel" });
    // A layout reads texts again; the literal label must not be replaced by a look-up.
    Menu()->Layout(m_screen->Bounds());
    EXPECT_EQ(ButtonTexts()[1], u"50%off %d %s %n.zip") << "after a layout too";
}

class SipScreen : public Panel {
public:
    using Panel::Panel;
    // The header menu calls this to let a screen put its own entries first.
    void AddMenuEntries(MenuNode* root) override { root->Add(u"own"); }
};

TEST_F(MenuTest, TheHeaderMenuListsTheScreensEntriesThenTheInputPanelChoices)
{
    SipScreen screen(Handle(), u"sip");
    // The count runs for the whole process, so the difference is compared, not the total.
    const int waits = WaitCursorShowCount();
    auto root = BuildHeaderMenu(&screen, Handle());
    std::vector<std::u16string> texts;
    for (MenuNode* node : root->Children())
        texts.push_back(node->Text());
    EXPECT_EQ(texts, (std::vector<std::u16string> { u"own", u"choosesip", u"showsip", u"cancel" }));
    MenuNode* sip = root->Children()[1];
    // One entry per input method, plus the leading choice of no panel.
    ASSERT_EQ(sip->Children().size(), 1 + InputMethods().size());
    EXPECT_EQ(sip->Children()[0]->Text(), u"nosip");
    EXPECT_TRUE(sip->Children()[0]->LabelIsKey());
    EXPECT_EQ(sip->Children()[1]->Text(), InputMethods()[0].name);
    // Method names come from the platform, so they are literal labels and not keys into the
    // settings.
    EXPECT_FALSE(sip->Children()[1]->LabelIsKey());
    // The methods are asked for once per process, under the wait cursor.
    BuildHeaderMenu(nullptr, Handle());
    // At most one rather than exactly one, because an earlier test in the same process may already
    // have asked for the methods.
    EXPECT_LE(WaitCursorShowCount() - waits, 1);
}

}
}
