#include "ScreenHostFixture.h"

#include "graphics/Raster.h"
#include "screens/IconButton.h"
#include "screens/IconPanel.h"
#include "screens/SymbolPadContainer.h"
#include "toolkit/HeaderLabel.h"

#include <algorithm>
#include <map>
#include <functional>
#include <regex>

namespace nimbrel::test {
namespace {

Pixel565 Rgb565(int rgb)
{
    return ToPixel565(static_cast<ColorRef>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16)));
}

class MainScreenTest : public ScreenTest {
protected:
    IconPanel& Bar() { return *m_window->screen->Icons(); }
    Point Centre(LightControl* control)
    {
        const Rect& r = control->Bounds();
        return { (r.left + r.right) / 2, (r.top + r.bottom) / 2 };
    }
    SymbolPadContainer* Pad()
    {
        LightControl* first = m_window->screen->ChildAt(0);
        return first && first->Name() == u"symbol" ? static_cast<SymbolPadContainer*>(first) : nullptr;
    }
    // Holds the phone button until its long press opens the pad.
    void OpenPad()
    {
        const Point phone = Centre(Bar().PhoneButton());
        Press(phone.x, phone.y);
        Wait(1000);
    }
};

TEST_F(MainScreenTest, TheBadgeShowsOnlyWhileSmsAreUnread)
{
    const Rect bar = Bar().Bounds();
    ASSERT_EQ(bar.Height(), 30);
    ASSERT_EQ(bar.right, 240);
    // The count's rectangle is the badge.
    Rect box;
    SetTextInkObserverForTests([&](const TextInkSample& sample) {
        if (sample.text == u"1" || sample.text == u"123")
            box = sample.box;
    });
    m_window->unread = 1;
    InvalidateRect(m_handle, nullptr);
    Pump();
    SetTextInkObserverForTests({});
    ASSERT_EQ(box.Height(), 16);
    ASSERT_EQ(box.bottom, bar.bottom - 3);
    const Point corner { box.right - 1, box.bottom - 1 };
    m_window->unread = 0;
    InvalidateRect(m_handle, nullptr);
    Pump();
    EXPECT_EQ(ScreenPixel(corner.x, corner.y), Rgb565(0xFFB73D));

    for (int unread : { 1, 123 }) {
        m_window->unread = unread;
        InvalidateRect(m_handle, nullptr);
        Pump();
        const Pixel565 badge = ScreenPixel(corner.x, corner.y);
        EXPECT_NE(badge, Rgb565(0xFFB73D)) << unread;
        // The count is drawn inside the badge: some pixel there is darker than its fill.
        bool text = false;
        for (int y = box.top; y < box.bottom && !text; ++y)
            for (int x = box.left; x < box.right && !text; ++x)
                text = ScreenPixel(x, y) != badge && ((ScreenPixel(x, y) >> 11) & 31) < ((badge >> 11) & 31);
        EXPECT_TRUE(text) << unread;
        // Nothing of it outside its box.
        EXPECT_EQ(ScreenPixel(box.right + 1, corner.y), Rgb565(0xFFB73D)) << unread;
    }
}

struct BadgeCase {
    int width;
    int height;
    const char16_t* box;
};

// The badge beside its label in either orientation, with the built-in box
// and with the demo theme's, whatever the width of the bar's buttons.
TEST_F(MainScreenTest, TheBadgeSitsBesideTheSmsLabelAndCoversNoLabelOfTheBar)
{
    const BadgeCase cases[] = {
        { 240, 320, nullptr },
        { 320, 240, nullptr },
        { 480, 640, nullptr },
        { 640, 480, nullptr },
        { 240, 320, u"iconpanel.*.smscounter.box=103p,-21p,119p,-5p" },
        { 320, 240, u"iconpanel.*.smscounter.box=103p,-21p,119p,-5p" },
        { 480, 640, u"iconpanel.*.smscounter.box=103p,-21p,119p,-5p" },
        { 640, 480, u"iconpanel.*.smscounter.box=103p,-21p,119p,-5p" },
    };
    for (const BadgeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (c.box ? " demo" : " built-in"));
        // The window made afresh on a screen of this size.
        delete m_window;
        StopDisplay();
        DisplayOptions options;
        options.backend = BackendKind::Headless;
        options.scriptPath = "";
        ASSERT_TRUE(StartDisplay(options));
        SetScreenSize({ c.width, c.height });
        ResetVgaScreenForTests();
        GetSettingsStore().Load(&m_provider, DefaultThemeFile);
        if (c.box)
            GetSettingsStore().ParseLine(c.box);
        m_window = new ScreenTestWindow();
        ASSERT_TRUE(m_window->Create(u""));
        m_handle = m_window->Handle();
        m_window->unread = 5;
        Pump();
        std::map<std::u16string, std::vector<Rect>> ink;
        Rect badge;
        SetTextInkObserverForTests([&](const TextInkSample& sample) {
            if (sample.text == u"5")
                badge = sample.box;
            else if (sample.box.top >= Bar().Bounds().top)
                ink[std::u16string(sample.text)] = sample.glyphInk;
        });
        InvalidateRect(m_handle, nullptr);
        Pump();
        SetTextInkObserverForTests({});
        ASSERT_FALSE(badge.IsEmpty());
        EXPECT_EQ(badge.Intersect(Bar().Bounds()), badge) << "inside the bar";
        ASSERT_EQ(ink.count(u"SMS"), 1u);
        for (const auto& [label, glyphs] : ink)
            for (const Rect& glyph : glyphs)
                EXPECT_TRUE(badge.Intersect(glyph).IsEmpty()) << "over \"" << std::string(label.begin(), label.end()) << "\"";
        // Beside "SMS": level with it, right of it.
        const Rect sms = ink[u"SMS"].back();
        EXPECT_GE(badge.left, sms.right);
        EXPECT_LT(badge.top, sms.bottom);
        EXPECT_GT(badge.bottom, ink[u"SMS"].front().top);
    }
}

TEST_F(MainScreenTest, ASlideAcrossTheBarPressesEachButtonInTurnAndClicksOnlyTheLast)
{
    const Point favorite = Centre(Bar().FavoriteButton());
    const Point sms = Centre(Bar().SmsButton());
    const Point filter = Centre(Bar().FilterButton());
    Press(favorite.x, favorite.y);
    EXPECT_TRUE(Bar().IsPressed());
    EXPECT_TRUE(Bar().FavoriteButton()->IsPressed());
    Move(sms.x, sms.y);
    EXPECT_FALSE(Bar().FavoriteButton()->IsPressed());
    EXPECT_TRUE(Bar().SmsButton()->IsPressed());
    Move(filter.x, filter.y);
    EXPECT_FALSE(Bar().SmsButton()->IsPressed());
    EXPECT_TRUE(Bar().FilterButton()->IsPressed());
    Release(filter.x, filter.y);
    EXPECT_EQ(m_window->calls, std::vector<std::string>({ "filter menu" }));

    // A press that none of the buttons took lets no move press them.
    m_window->calls.clear();
    Press(120, 150);
    EXPECT_FALSE(Bar().IsPressed());
    Move(sms.x, sms.y);
    EXPECT_FALSE(Bar().SmsButton()->IsPressed());
    Release(sms.x, sms.y);
    EXPECT_TRUE(m_window->calls.empty());
}

TEST_F(MainScreenTest, EachBarButtonRunsItsAction)
{
    Tap(Centre(Bar().FavoriteButton()).x, Centre(Bar().FavoriteButton()).y);
    Tap(Centre(Bar().SmsButton()).x, Centre(Bar().SmsButton()).y);
    Tap(Centre(Bar().PhoneButton()).x, Centre(Bar().PhoneButton()).y);
    EXPECT_EQ(m_window->calls, std::vector<std::string>({ "favorites", "sms", "phone pad" }));
}

TEST_F(MainScreenTest, HoldingThePhoneButtonOpensThePadWithTheButtonAboveTheFingerPressed)
{
    const Pixel565 header = ScreenPixel(120, 20);
    OpenPad();
    SymbolPadContainer* pad = Pad();
    ASSERT_NE(pad, nullptr);
    // The strip just above the icon bar.
    EXPECT_EQ(pad->Bounds(), Rect({ 0, Bar().Bounds().top - 30, 240, Bar().Bounds().top }));
    ASSERT_EQ(pad->ChildCount(), 4u);
    const char16_t* names[] = { u"classicontactbutton", u"optionbutton", u"minimizebutton", u"closebutton" };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(pad->ChildAt(i)->Name(), names[i]);
        EXPECT_EQ(pad->ChildAt(i)->Context(), u"symbol");
    }
    EXPECT_TRUE(static_cast<IconButton*>(pad->ChildAt(2))->IsPressed());
    EXPECT_FALSE(Bar().IsPressed());
    // The screen behind is dimmed half way to black.
    const Pixel565 dimmed = ScreenPixel(120, 20);
    EXPECT_NE(dimmed, header);
    EXPECT_LE((dimmed >> 5) & 63, ((header >> 5) & 63) / 2 + 1);
}

struct PadCase {
    const char* what;
    // Where the finger lets go: -1 releases where it rests.
    int x;
    int y;
    const char* call;
};

TEST_F(MainScreenTest, EachPadChoiceRunsItsActionThenThePadIsFreedAndTheDimmingGoes)
{
    const PadCase cases[] = {
        { "release without moving", -1, -1, "" },
        { "left quarter of the list area", 10, 100, "system contacts" },
        { "second quarter", 70, 100, "options" },
    };
    m_window->screen->ContactList()->SetVisible(true);
    InvalidateRect(m_handle, nullptr);
    Pump();
    const Pixel565 undimmed = ScreenPixel(120, 20);
    for (const PadCase& c : cases) {
        SCOPED_TRACE(c.what);
        ShowWindow(m_handle, ShowCommand::Show);
        Pump();
        m_window->calls.clear();
        const size_t children = m_window->screen->ChildCount();
        OpenPad();
        ASSERT_NE(Pad(), nullptr);
        if (c.x < 0) {
            const Point phone = Centre(Bar().PhoneButton());
            Release(phone.x, phone.y);
            // The pressed button was "minimize".
            EXPECT_TRUE(IsMinimized(m_handle));
        } else {
            Release(c.x, c.y);
            Tap(c.x, c.y);
            EXPECT_EQ(m_window->calls, std::vector<std::string>({ c.call }));
        }
        EXPECT_EQ(Pad(), nullptr);
        EXPECT_EQ(m_window->screen->ChildCount(), children);
        // Freed once its click was handled, not parked until the page goes.
        EXPECT_EQ(m_window->screen->RemovedChildCount(), 0u);
        EXPECT_EQ(m_window->PendingDeleteCount(), 0u);
        ShowWindow(m_handle, ShowCommand::Show);
        Pump();
        EXPECT_EQ(ScreenPixel(120, 20), undimmed);
    }
}

// Whatever path the finger takes across the pad, letting go clicks the
// button under it: each button hears every move, so the one it leaves lets go
// and the one it reaches presses at once.
TEST_F(MainScreenTest, ASlideAcrossThePadClicksTheButtonWhereTheFingerLifts)
{
    struct SlideCase {
        const char* what;
        std::vector<Point> path;
        const char* call;
    };
    const SlideCase cases[] = {
        { "over WM Contacts onto Options", { { 10, 100 }, { 70, 100 } }, "options" },
        { "straight onto Options", { { 70, 100 } }, "options" },
        { "over Options and Close back to WM Contacts", { { 70, 100 }, { 150, 100 }, { 10, 100 } }, "system contacts" },
        { "along the pad itself", { { 200, 270 }, { 150, 275 }, { 90, 280 }, { 30, 275 }, { 70, 275 } }, "options" },
    };
    for (const SlideCase& c : cases) {
        SCOPED_TRACE(c.what);
        ShowWindow(m_handle, ShowCommand::Show);
        Pump();
        m_window->calls.clear();
        OpenPad();
        ASSERT_NE(Pad(), nullptr);
        for (const Point& point : c.path)
            Move(point.x, point.y);
        Release(c.path.back().x, c.path.back().y);
        EXPECT_EQ(m_window->calls, std::vector<std::string>({ c.call }));
        EXPECT_EQ(Pad(), nullptr);
        EXPECT_FALSE(IsMinimized(m_handle));
    }
}

// Both ways of minimising fade the window to the fade colour over a second
// first, and say on standard error how many frames the fade drew.
TEST_F(MainScreenTest, BothWaysOfMinimizingFadeTheWindowFirst)
{
    m_folder.Write("settings.ini", "global.fadecolor=#00FF00\r\n");
    GetSettingsStore().Load(&m_provider, DefaultThemeFile);
    // The controls drop what they held of the settings the load replaced.
    ResetAllSettingCaches();
    struct MinimizeCase {
        const char* what;
        std::function<void()> minimize;
    };
    const MinimizeCase cases[] = {
        { "Minimize on the pad",
            [&] {
                OpenPad();
                const Point phone = Centre(Bar().PhoneButton());
                Release(phone.x, phone.y);
            } },
        { "a quick tap in the top right corner",
            [&] {
                m_window->gesture->OnPointerDown(230, 10);
                DisplayClock()->Advance(50);
                m_window->gesture->OnPointerUp(230, 10);
            } },
    };
    for (const MinimizeCase& c : cases) {
        SCOPED_TRACE(c.what);
        ShowWindow(m_handle, ShowCommand::Show);
        Pump();
        ASSERT_NE(ScreenPixel(120, 150), Rgb565(0x00FF00));
        const uint32_t start = GetTickCount();
        testing::internal::CaptureStderr();
        c.minimize();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(IsMinimized(m_handle));
        EXPECT_GE(GetTickCount() - start, 1000u);
        EXPECT_TRUE(std::regex_search(said, std::regex("(^|\n)[1-9][0-9]* frames\n"))) << said;
        // The last picture shown before the window went: all but the green itself.
        for (const Point at : { Point { 5, 5 }, Point { 120, 150 }, Point { 235, 315 } }) {
            const Pixel565 shown = ScreenPixel(at.x, at.y);
            EXPECT_EQ(shown >> 11, 0);
            EXPECT_GE((shown >> 5) & 0x3F, 62);
            EXPECT_EQ(shown & 0x1F, 0);
        }
    }
}

TEST_F(MainScreenTest, ClosingFromThePadEndsTheProgram)
{
    OpenPad();
    // The held finger slides to the third column, anywhere on the screen:
    // the button it leaves lets go, the next move presses the one it reached.
    Move(160, 100);
    Move(150, 100);
    Release(150, 100);
    EXPECT_FALSE(IsWindowVisible(m_handle));
    EXPECT_EQ(Pad(), nullptr);
}

TEST(Dimming, AnOddWidthIsDimmedToItsLastPixelAndNoFurther)
{
    for (int width : { 1, 3, 241 }) {
        Surface surface(width, 4);
        const Pixel565 marker = 0x1234;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < surface.StridePixels(); ++x)
                surface.Row(y)[x] = x < width ? 0xFFFF : marker;
        }
        DrawTarget target(surface);
        DimSurfaceRect(target, 0, 0, width + 5, 4, 0);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < width; ++x)
                ASSERT_NE(surface.PixelAt(x, y), 0xFFFF) << width << " " << x;
            for (int x = width; x < surface.StridePixels(); ++x)
                ASSERT_EQ(surface.Row(y)[x], marker) << width << " " << x;
        }
    }
}

}
}
