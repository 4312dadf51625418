/*
 * Draws text on a small white surface through the text engine and checks which misplaced ink a
 * ledger reports. A scene installs its own ledger as the engine's ink observer, so drawn text
 * arrives in the ledger together with the current frame number, and the tests then read the
 * findings back. One test runs a table of short drawings and compares the kinds of findings in
 * order, the other checks how findings are worded. A scene sets the observer when it is built and
 * clears it when it ends, so scenes must follow one another and not overlap.
 */
#include "TextInkLedger.h"

#include "platform/drawing/DrawTarget.h"
#include "platform/text/TextEngine.h"
#include "platform/text/TextFlags.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nimbrel::test {
namespace {

constexpr Pixel565 Paper = 0xFFFF;
constexpr Pixel565 Ink = 0x0000;
// In the 5-6-5 pixel format the low five bits are blue, so 0x001F is full blue without red or
// green.
constexpr Pixel565 Blue = 0x001F;

// Draws on a white surface with the ledger watching; `frame` tells the frames apart.
class LedgerScene {
public:
    LedgerScene()
        : m_face(OpenFontFace({ u"Arial", 16 }))
        , m_surface(240, 80)
    {
        DrawTarget(m_surface).FillRect(m_surface.Bounds(), Paper);
        // The lambda reads m_frame when a sample arrives, not when it is installed, so a
        // NextFrame() between two texts puts them in different frames.
        SetTextInkObserverForTests([this](const TextInkSample& sample) { m_ledger.Take(sample, "screen", m_frame); });
    }
    // The observer holds a pointer to this scene. Left installed, it would be called on a
    // destroyed ledger by the next text drawn.
    ~LedgerScene() { SetTextInkObserverForTests({}); }

    void Text(std::u16string_view text, Rect rect, uint32_t flags = TextFlags::NoClip, Rect clip = { 0, 0, 240, 80 }, Pixel565 color = Ink)
    {
        // The draw target lasts for one call, so the clip set here does not carry over to later
        // texts or to Fill().
        DrawTarget target(m_surface);
        target.SetClip(clip);
        m_face->DrawText(&target, text, rect, flags, color);
    }
    // DrawLine gets a position and no rectangle, so the clip is the only bound a case can give. A
    // line starting at x -40, left of a clip that begins at 20, is expected to give no finding,
    // while one at y -2, above a clip top of 5, gives "cut".
    void Line(std::u16string_view text, int x, int y, Rect clip)
    {
        DrawTarget target(m_surface);
        target.SetClip(clip);
        m_face->DrawLine(target, x, y, text, Ink);
    }
    void Fill(const Rect& rect, Pixel565 color) { DrawTarget(m_surface).FillRect(rect, color); }
    void NextFrame() { ++m_frame; }
    const std::vector<InkFinding>& Findings() const { return m_ledger.Findings(); }

private:
    std::shared_ptr<TextFace> m_face;
    // The ledger tells surfaces apart by address, so the surface and its ledger belong to one
    // scene and end together.
    Surface m_surface;
    TextInkLedger m_ledger;
    // Starts at 1 because the ledger's own frame number starts at 0.
    uint64_t m_frame { 1 };
};

struct LedgerCase {
    const char* what;
    std::function<void(LedgerScene&)> draw;
    // What the ledger finds, in order: "past", "cut" (past the box, hidden by the clip) or "over".
    std::vector<std::string> found;
};

TEST(TextInkLedger, FindsTextsPastTheirBoxesAndOverOtherTextsStillShowingButNothingElse)
{
    const LedgerCase cases[] = {
        { "a text inside its rectangle", [](LedgerScene& s) { s.Text(u"Inside", { 10, 10, 200, 40 }); }, {} },
        { "a text wider than its rectangle", [](LedgerScene& s) { s.Text(u"Much too wide", { 10, 10, 60, 40 }); }, { "past" } },
        { "a line below its rectangle", [](LedgerScene& s) { s.Text(u"one\ntwo", { 10, 10, 200, 30 }); }, { "past" } },
        { "a row scrolled half out of view keeps its text in its rectangle",
            [](LedgerScene& s) { s.Text(u"Scrolled", { 10, -10, 200, 20 }, TextFlags::NoClip, { 0, 0, 240, 80 }); }, {} },
        { "the clip cuts a text running past its rectangle",
            [](LedgerScene& s) { s.Text(u"Much too wide", { 10, 10, 60, 40 }, TextFlags::NoClip, { 10, 10, 60, 40 }); }, { "cut" } },
        { "a text drawn over another in the same frame",
            [](LedgerScene& s) {
                s.Text(u"First", { 10, 10, 200, 40 });
                // The second text starts 4 pixels right of and 2 below the first, close enough for
                // their glyphs to meet.
                s.Text(u"Second", { 14, 12, 200, 40 });
            },
            { "over" } },
        { "a text drawn where another was, its ground painted again",
            [](LedgerScene& s) {
                s.Text(u"First", { 10, 10, 200, 40 });
                s.Fill({ 0, 0, 240, 50 }, Paper);
                s.Text(u"Second", { 14, 12, 200, 40 });
            },
            {} },
        { "a ground painted again in the colour of the glyphs (a pressed key)",
            [](LedgerScene& s) {
                // After the black fill, the solid glyph pixels of "First" still have the colour
                // they were drawn in; only the pixels around them changed. The case fails if the
                // glyph pixels alone decide whether a run still shows.
                s.Text(u"First", { 10, 10, 200, 40 });
                s.Fill({ 0, 0, 240, 50 }, Ink);
                s.Text(u"Second", { 14, 12, 200, 40 }, TextFlags::NoClip, { 0, 0, 240, 80 }, Paper);
            },
            {} },
        { "the same text drawn again where it stands",
            [](LedgerScene& s) {
                s.Text(u"Again", { 10, 10, 200, 40 });
                s.Text(u"Again", { 10, 10, 200, 40 });
            },
            {} },
        { "a text drawn over one of a frame shown before",
            [](LedgerScene& s) {
                s.Text(u"First", { 10, 10, 200, 40 });
                s.NextFrame();
                s.Text(u"Second", { 14, 12, 200, 40 });
            },
            {} },
        { "a badge's count on its picture where the picture covers a text",
            [](LedgerScene& s) {
                s.Text(u"SMS", { 10, 10, 200, 40 });
                // The picture begins at x 20 and the text at x 10, so part of the text may stay
                // visible. The count is centred in the picture's own rectangle, on newly painted
                // ground.
                s.Fill({ 20, 8, 44, 34 }, Blue);
                s.Text(u"5", { 20, 8, 44, 34 }, TextFlags::Center | TextFlags::VCenter, { 0, 0, 240, 80 }, Paper);
            },
            {} },
        { "an edit box's line scrolled sideways", [](LedgerScene& s) { s.Line(u"A long line of an edit box", -40, 10, { 20, 5, 120, 40 }); },
            {} },
        { "an edit box's line half above its top", [](LedgerScene& s) { s.Line(u"Half a line", 20, -2, { 20, 5, 200, 40 }); }, { "cut" } },
    };
    for (const LedgerCase& c : cases) {
        SCOPED_TRACE(c.what);
        LedgerScene scene;
        c.draw(scene);
        std::vector<std::string> found;
        for (const InkFinding& finding : scene.Findings()) {
            if (finding.kind == InkFinding::Kind::OverAnotherText)
                found.push_back("over");
            else
                found.push_back(finding.shows ? "past" : "cut");
            EXPECT_EQ(finding.screen, "screen");
            EXPECT_FALSE(finding.Describe().empty());
        }
        // Comparing the whole list also catches extra findings and a wrong order; an empty list
        // means that nothing may be reported.
        EXPECT_EQ(found, c.found);
    }
}

TEST(TextInkLedger, AFindingSaysTheTextItsInkAndTheBox)
{
    LedgerScene scene;
    scene.Text(u"Much too wide", { 10, 10, 60, 40 });
    scene.Text(u"Over", { 12, 12, 200, 40 });
    // The second text has a rectangle wide enough for it, so it adds only the overlap. The
    // assertion stops the test before the indexing below if a finding is absent.
    ASSERT_EQ(scene.Findings().size(), 2u);
    const std::string past = scene.Findings()[0].Describe();
    EXPECT_NE(past.find("screen: \"Much too wide\" ink "), std::string::npos) << past;
    // The rectangle's numbers appear in the order they were given. The distance after "right by"
    // is left open, as it depends on the font's widths.
    EXPECT_NE(past.find(" runs past its box 10,10-60,40 (right by "), std::string::npos) << past;
    const std::string over = scene.Findings()[1].Describe();
    EXPECT_NE(over.find("screen: \"Over\" ink "), std::string::npos) << over;
    EXPECT_NE(over.find(" is drawn over \"Much too wide\" (ink "), std::string::npos) << over;
}

}
}
