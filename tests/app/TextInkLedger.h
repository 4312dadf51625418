#pragma once

#include "platform/drawing/Geometry.h"
#include "platform/drawing/Surface.h"
#include "platform/text/TextEngine.h"

#include <map>
#include <string>
#include <vector>

namespace nimbrel::test {

// A text whose ink is not where it belongs.
struct InkFinding {
    enum class Kind {
        // Glyphs reach out of the rectangle the text was drawn into.
        PastItsBox,
        // Glyphs lie in the ink of a text drawn before, still on screen.
        OverAnotherText,
    };
    Kind kind { Kind::PastItsBox };
    std::string screen;
    std::string text;
    // The text's ink, and the part of it that is wrong: past the box, or over the other text.
    Rect ink;
    Rect wrong;
    // PastItsBox: the rectangle; OverAnotherText: the other text's ink.
    Rect box;
    std::string other;
    // Whether what is wrong shows: drawn past the box rather than cut by the clip.
    bool shows { false };

    std::string Describe() const;
};

// Follows every run of text drawn (as the text engine's ink observer sees
// it) and finds the runs whose ink reaches out of their rectangle, and the
// runs drawn in the same frame over the ink of an earlier run that still
// shows: one whose pixels still hold what that run drew, so its ground was
// not painted again in between. A text drawn again where it stands, the
// same, is not over itself. Runs are followed per surface.
class TextInkLedger {
public:
    // `frame` tells the frames apart: what was drawn before the frame that
    // the sample is part of has been shown, and a frame may draw over it.
    void Take(const TextInkSample& sample, const std::string& screen, uint64_t frame);
    const std::vector<InkFinding>& Findings() const { return m_findings; }

private:
    struct Run {
        std::string text;
        Point origin;
        // The box of its ink, and row by row through that box, what the run
        // left there and whether its glyphs cover the pixel at least half.
        Rect inkBox;
        std::vector<Pixel565> drawn;
        std::vector<uint8_t> inked;
    };
    struct SurfaceRuns {
        Size size;
        std::vector<Run> runs;
    };

    void CheckBox(const TextInkSample& sample, const std::string& text, const std::string& screen);
    void CheckOverlaps(const TextInkSample& sample, const Run& run, SurfaceRuns& runs, const std::string& screen);
    uint64_t m_frame { 0 };
    std::map<const Surface*, SurfaceRuns> m_surfaces;
    std::vector<InkFinding> m_findings;
};

}
