/*
 * Checks how a container hands input, painting, timers, cancels, cache resets and layout on to its
 * children, and who owns a child that leaves it. The children are FakeControls with preset answers
 * that write their calls to a shared log, so order can be compared as well as results. Presses,
 * moves, releases and keys are offered in child order and stop at the first answer that counts as
 * taken, while painting runs the other way. Visibility matters for painting and cancels but not
 * for timers.
 */
#include "ToolkitFixture.h"

namespace nimbrel::test {
namespace {

struct RouteCase {
    const char* name;
    const char* event;   // "down", "move", "up", "key"
    Rect first;          // the first child's answer
    Rect second;         // the second child's answer
    Rect expected;       // the container's answer
};

// Test output names the case rather than dumping its bytes.
void PrintTo(const RouteCase& c, std::ostream* out) { *out << c.name; }

class ContainerRouting : public ToolkitTest, public ::testing::WithParamInterface<RouteCase> { };

// A press counts as taken by the bottom edge of the answer, the other events by the right edge. An
// answer that fails the test is dropped and the next child is asked.
TEST_P(ContainerRouting, TakesAPressByItsBottomEdgeAndTheRestByItsRightEdge)
{
    const RouteCase& c = GetParam();
    EventLog log;
    ContainerPanel panel({}, u"panel", u"p");
    auto* first = panel.Add<FakeControl>(WindowHandle {}, "first", &log);
    auto* second = panel.Add<FakeControl>(WindowHandle {}, "second", &log);
    // The four answers are the same, so the event alone decides which rule applies.
    first->down = first->move = first->up = first->key = c.first;
    second->down = second->move = second->up = second->key = c.second;
    // As a std::string the name is compared by its text; comparing the bare pointers would not do
    // that.
    const std::string event = c.event;
    Rect result;
    if (event == "down")
        result = panel.OnPointerDown(1, 2);
    else if (event == "move")
        result = panel.OnPointerMove(1, 2);
    else if (event == "up")
        result = panel.OnPointerUp(1, 2);
    else
        result = panel.OnKey(0, u'k');
    EXPECT_EQ(result, c.expected);
}

// The same answer 10,-20,30,-5 is passed over as a press, for its bottom is -5, but taken as a
// move, for its right is 30. The case names become part of the test names, so GoogleTest needs
// them unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Container, ContainerRouting, ::testing::Values(
    RouteCase { "PressWithNegativeBottomGoesOn", "down", { 10, -20, 30, -5 }, { 1, 1, 2, 2 }, { 1, 1, 2, 2 } },
    RouteCase { "MoveWithPositiveRightIsTaken", "move", { 10, -20, 30, -5 }, { 1, 1, 2, 2 }, { 10, -20, 30, -5 } },
    RouteCase { "ReleaseWithPositiveRightIsTaken", "up", { 10, -20, 30, -5 }, { 1, 1, 2, 2 }, { 10, -20, 30, -5 } },
    RouteCase { "KeyWithNegativeRightGoesOn", "key", { -10, 0, -1, 5 }, { 1, 1, 2, 2 }, { 1, 1, 2, 2 } },
    RouteCase { "PressClaimOfAModalMenu", "down", { 0, 0, 1, 1 }, { 1, 1, 2, 2 }, { 0, 0, 1, 1 } },
    RouteCase { "NobodyTakesTheMove", "move", {}, {}, EmptyRect }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ToolkitTest, EmptyContainerTakesNothingAndPaintsNothing)
{
    ContainerPanel panel({}, u"panel", u"p");
    EXPECT_EQ(panel.OnPointerDown(1, 1), EmptyRect);
    EXPECT_EQ(panel.OnPointerMove(1, 1), EmptyRect);
    EXPECT_EQ(panel.OnPointerUp(1, 1), EmptyRect);
    EXPECT_EQ(panel.OnKey(1, 0), EmptyRect);
    EXPECT_EQ(panel.OnPointerCancel(1, 1), EmptyRect);
    EXPECT_EQ(panel.OnTimer(3), 0);
    EXPECT_EQ(panel.GetChildrenBounds(), EmptyRect);
}

TEST_F(ToolkitTest, ContainerCancelUnitesEveryVisibleAnswerAndSkipsHiddenChildren)
{
    EventLog log;
    ContainerPanel panel({}, u"panel", u"p");
    auto* a = panel.Add<FakeControl>(WindowHandle {}, "a", &log);
    auto* hidden = panel.Add<FakeControl>(WindowHandle {}, "h", &log);
    auto* b = panel.Add<FakeControl>(WindowHandle {}, "b", &log);
    a->cancel = { 0, 0, 5, 5 };
    // Larger than the other two answers together, so asking the hidden child by mistake would show
    // in the union.
    hidden->cancel = { 0, 0, 100, 100 };
    hidden->SetVisible(false);
    b->cancel = { 10, 10, 20, 20 };
    // The union is the smallest rectangle around both answers, so it also covers the gap between 5
    // and 10.
    EXPECT_EQ(panel.OnPointerCancel(3, 3), (Rect { 0, 0, 20, 20 }));
    EXPECT_EQ(log, (EventLog { "cancel a 3,3", "cancel b 3,3" }));
}

TEST_F(ToolkitTest, ContainerPaintsVisibleChildrenBottomMostFirstAndReachesHiddenOnesWithTicks)
{
    EventLog log;
    ContainerPanel panel({}, u"panel", u"p");
    panel.Add<FakeControl>(WindowHandle {}, "a", &log);
    panel.Add<FakeControl>(WindowHandle {}, "h", &log)->SetVisible(false);
    auto* c = panel.Add<FakeControl>(WindowHandle {}, "c", &log);
    // Just the last child reacts to this timer id, yet the log shows that a and the hidden h are
    // asked before it.
    c->timerId = 9;
    Surface surface(8, 8);
    PaintContext context(surface);
    // The 1 is not a count of children, as two of them paint here. The last child paints first, so
    // the first one ends up on top, matching the order in which input is offered.
    EXPECT_EQ(panel.Paint(context, { 0, 0, 8, 8 }), 1);
    EXPECT_EQ(panel.OnTimer(9), 1);
    EXPECT_EQ(log, (EventLog { "paint c 0,0", "paint a 0,0", "timer a 9,0", "timer h 9,0", "timer c 9,0" }));
}

TEST_F(ToolkitTest, AddedChildTakesTheContainersNameAsContextButAFrontInsertKeepsItsOwn)
{
    ContainerPanel panel({}, u"panel", u"dialog");
    auto* added = panel.Add<FakeControl>(WindowHandle {}, "a", nullptr);
    auto front = std::make_unique<FakeControl>(WindowHandle {}, "f", nullptr);
    front->SetContext(u"own");
    // The child's address does not change when its ownership moves, so the returned pointer can be
    // compared with the one at index 0.
    auto* inserted = panel.InsertChildFront(std::move(front));
    EXPECT_EQ(added->Context(), u"dialog");
    EXPECT_EQ(inserted->Context(), u"own");
    EXPECT_EQ(panel.ChildAt(0), inserted);
}

TEST_F(ToolkitTest, ChildrenBoundsStartFromTheFirstChildEvenWhenHidden)
{
    ContainerPanel panel({}, u"panel", u"p");
    auto* first = panel.Add<FakeControl>(WindowHandle {}, "a", nullptr);
    auto* second = panel.Add<FakeControl>(WindowHandle {}, "b", nullptr);
    auto* hidden = panel.Add<FakeControl>(WindowHandle {}, "c", nullptr);
    first->SetFixedBounds({ 0, 0, 10, 10 });
    first->SetVisible(false);
    second->SetFixedBounds({ 20, 20, 30, 40 });
    hidden->SetFixedBounds({ 100, 100, 200, 200 });
    hidden->SetVisible(false);
    // The first child starts the union although it is hidden, which is where the 0,0 corner comes
    // from. The hidden third child is left out, or the far corner would be 200,200.
    EXPECT_EQ(panel.GetChildrenBounds(), (Rect { 0, 0, 30, 40 }));
}

TEST_F(ToolkitTest, AutoBoxContainerTakesTheSizeOfItsChildren)
{
    Settings({ u"panel.p.box=auto(left,top)" });
    ContainerPanel panel({}, u"panel", u"p");
    panel.Add<FakeControl>(WindowHandle {}, "a", nullptr)->SetFixedBounds({ 10, 10, 60, 40 });
    panel.Layout({ 0, 0, 480, 640 });
    // The size follows the children's bounds: 60 less 10 is 50 and 40 less 10 is 30.
    EXPECT_EQ(panel.Bounds().Width(), 50);
    EXPECT_EQ(panel.Bounds().Height(), 30);
}

TEST_F(ToolkitTest, ChildThatClearsItsContainerFromItsActionStaysAliveButIsNoLongerAsked)
{
    EventLog log;
    bool destroyed = false;
    auto panel = std::make_unique<ContainerPanel>(WindowHandle {}, u"menupanel", u"menu");
    auto* entry = panel->Add<FakeControl>(WindowHandle {}, "entry", &log);
    entry->m_destroyed = &destroyed;
    entry->up = { 0, 0, 10, 10 };
    // Clears the list while the container is still in the middle of passing on the release, with
    // the child's own code running.
    entry->onUp = [&] { panel->ClearChildren(); };
    EXPECT_EQ(panel->OnPointerUp(1, 1), (Rect { 0, 0, 10, 10 }));
    // The panel sets a removed child aside instead of deleting it, since the child still has to
    // return its answer from the call that removed it.
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(panel->ChildCount(), 0u);
    EXPECT_EQ(panel->RemovedChildCount(), 1u);
    log.clear();
    Surface surface(4, 4);
    PaintContext context(surface);
    panel->Paint(context, { 0, 0, 4, 4 });
    panel->OnPointerDown(1, 1);
    EXPECT_TRUE(log.empty());
    // Children that were set aside go together with the panel.
    panel.reset();
    EXPECT_TRUE(destroyed);
}

TEST_F(ToolkitTest, RemovedChildBelongsToTheCaller)
{
    bool destroyed = false;
    ContainerPanel panel({}, u"panel", u"p");
    auto* child = panel.Add<FakeControl>(WindowHandle {}, "a", nullptr);
    child->m_destroyed = &destroyed;
    std::unique_ptr<LightControl> taken = panel.RemoveChild(child);
    EXPECT_EQ(taken.get(), child);
    // The child is no longer in the list, so a second removal finds nothing and gives null. The
    // pointer itself is still good because taken holds the object.
    EXPECT_EQ(panel.RemoveChild(child), nullptr);
    EXPECT_FALSE(destroyed);
    taken.reset();
    EXPECT_TRUE(destroyed);
}

TEST_F(ToolkitTest, CacheResetReachesEveryControlHoweverDeeplyNested)
{
    EventLog log;
    ContainerPanel screen({}, u"panel", u"screen");
    auto* row = screen.Add<ContainerPanel>(WindowHandle {}, u"editcontrol", u"row");
    row->Add<FakeControl>(WindowHandle {}, "leaf", &log);
    screen.Add<FakeControl>(WindowHandle {}, "top", &log);
    screen.ResetSettingCache();
    // The order is depth first: the nested row passes the reset to its leaf before the next child
    // of the screen has its turn.
    EXPECT_EQ(log, (EventLog { "reset leaf 0,0", "reset top 0,0" }));
}

TEST_F(ToolkitTest, ContainerLaysChildrenOutAgainstItsOwnReferenceNotItsBounds)
{
    // Laid out against the panel's bounds, the leaf would land at 101,101. Its place at 1,1 shows
    // that it gets the same 480 by 640 reference as the panel.
    Settings({ u"panel.p.box=100,100,200,200", u"fake.leaf.box=10,10,20,20", u"p.fake.leaf.box=1,1,5,5" });
    ContainerPanel panel({}, u"panel", u"p");
    auto* leaf = panel.Add<FakeControl>(WindowHandle {}, "leaf", nullptr, u"leaf");
    panel.Layout({ 0, 0, 480, 640 });
    EXPECT_EQ(panel.Bounds(), (Rect { 100, 100, 200, 200 }));
    // Context "p" makes the line under the container's name win.
    EXPECT_EQ(leaf->Bounds(), (Rect { 1, 1, 5, 5 }));
}

}
}
