#include "TextInkLedger.h"

#include "platform/files/TextEncoding.h"

#include <algorithm>
#include <sstream>

namespace nimbrel::test {

namespace {

// A run still shows where at least this share of its pixels hold what it drew.
constexpr double ShowingShare = 0.5;
// Glyphs in another run's ink with fewer pixels than this only touch it.
constexpr size_t OverlapPixels = 2;

std::string Text(const Rect& rect)
{
    std::ostringstream out;
    out << rect.left << "," << rect.top << "-" << rect.right << "," << rect.bottom;
    return out.str();
}

Rect BoundsOf(const std::vector<Point>& points)
{
    Rect bounds;
    for (Point p : points)
        bounds = bounds.Union({ p.x, p.y, p.x + 1, p.y + 1 });
    return bounds;
}

bool Inside(const Rect& inner, const Rect& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

}

std::string InkFinding::Describe() const
{
    std::ostringstream out;
    out << screen << ": \"" << text << "\" ";
    if (kind == Kind::PastItsBox) {
        out << "ink " << Text(ink) << " " << (shows ? "runs past" : "is cut through its letters at the edge of") << " its box "
            << Text(box) << " (";
        const char* separator = "";
        auto edge = [&](const char* name, int by) {
            if (by > 0) {
                out << separator << name << " by " << by;
                separator = ", ";
            }
        };
        edge("left", box.left - wrong.left);
        edge("up", box.top - wrong.top);
        edge("right", wrong.right - box.right);
        edge("down", wrong.bottom - box.bottom);
        out << " px)";
    } else {
        out << "ink " << Text(ink) << " is drawn over \"" << other << "\" (ink " << Text(box) << ") at " << Text(wrong);
    }
    return out.str();
}

void TextInkLedger::Take(const TextInkSample& sample, const std::string& screen, uint64_t frame)
{
    if (!sample.surface)
        return;
    if (frame != m_frame) {
        m_surfaces.clear();
        m_frame = frame;
    }
    const std::string text = ToUtf8(sample.text);
    CheckBox(sample, text, screen);

    Run run;
    run.text = text;
    run.origin = sample.origin;
    run.inkBox = BoundsOf(sample.behindAt);
    if (run.inkBox.IsEmpty())
        return;
    // A surface of another size at the same place is another surface.
    const Surface& surface = *sample.surface;
    SurfaceRuns& runs = m_surfaces[sample.surface];
    if (runs.size != surface.Dimensions()) {
        runs.runs.clear();
        runs.size = surface.Dimensions();
    }
    CheckOverlaps(sample, run, runs, screen);
    // What the run left on the surface, to tell later whether it still shows.
    const Rect box = run.inkBox;
    const size_t width = static_cast<size_t>(box.Width());
    run.inked.assign(width * static_cast<size_t>(box.Height()), 0);
    for (Point p : sample.behindAt)
        run.inked[static_cast<size_t>(p.y - box.top) * width + static_cast<size_t>(p.x - box.left)] = 1;
    run.drawn.reserve(run.inked.size());
    for (int y = box.top; y < box.bottom; ++y) {
        const Pixel565* row = surface.Row(y) + box.left;
        run.drawn.insert(run.drawn.end(), row, row + box.Width());
    }
    runs.runs.push_back(std::move(run));
}

void TextInkLedger::CheckBox(const TextInkSample& sample, const std::string& text, const std::string& screen)
{
    // A line drawn at a place, as an edit box draws the line it has scrolled
    // sideways, belongs to the clip from top to bottom only.
    Rect box = sample.box;
    if (!sample.boxed) {
        box.left = INT32_MIN;
        box.right = INT32_MAX;
    }
    Rect ink;
    Rect wrong;
    for (const Rect& glyph : sample.glyphInk) {
        ink = ink.Union(glyph);
        if (!Inside(glyph, box))
            wrong = wrong.Union(glyph);
    }
    if (wrong.IsEmpty())
        return;
    InkFinding finding;
    finding.kind = InkFinding::Kind::PastItsBox;
    finding.screen = screen;
    finding.text = text;
    finding.ink = ink;
    finding.wrong = wrong;
    finding.box = sample.box;
    // Drawn where the clip lets it through: the part past the box shows.
    for (const Rect& glyph : sample.glyphInk) {
        if (Inside(glyph, box))
            continue;
        for (const Rect& outside : { Rect { glyph.left, glyph.top, std::min(glyph.right, box.left), glyph.bottom },
                 Rect { std::max(glyph.left, box.right), glyph.top, glyph.right, glyph.bottom },
                 Rect { glyph.left, glyph.top, glyph.right, std::min(glyph.bottom, box.top) },
                 Rect { glyph.left, std::max(glyph.top, box.bottom), glyph.right, glyph.bottom } }) {
            if (!outside.Intersect(sample.clip).IsEmpty())
                finding.shows = true;
        }
    }
    m_findings.push_back(std::move(finding));
}

void TextInkLedger::CheckOverlaps(const TextInkSample& sample, const Run& run, SurfaceRuns& runs, const std::string& screen)
{
    const Surface& surface = *sample.surface;
    // What the surface held before this run was drawn.
    auto before = [&](Point p) {
        if (sample.area.Contains(p))
            return sample.areaBefore[static_cast<size_t>(p.y - sample.area.top) * sample.area.Width() + (p.x - sample.area.left)];
        return surface.PixelAt(p.x, p.y);
    };
    // Whether at least a share of the earlier run's pixels in the zone hold
    // what it left there: its glyphs and its ground alike, so that neither a
    // ground painted again in the same colour nor a fill in the colour of its
    // glyphs passes for it. Counts the glyph pixels looked at: without any,
    // the ground alone tells nothing.
    auto holds = [&](const Run& earlier, const Rect& zone, size_t& glyphs) {
        const Rect part = zone.Intersect(earlier.inkBox);
        size_t glyphsKept = 0, ground = 0, groundKept = 0;
        glyphs = 0;
        for (int y = part.top; y < part.bottom; ++y) {
            const size_t row = static_cast<size_t>(y - earlier.inkBox.top) * static_cast<size_t>(earlier.inkBox.Width());
            for (int x = part.left; x < part.right; ++x) {
                const size_t at = row + static_cast<size_t>(x - earlier.inkBox.left);
                const bool kept = before({ x, y }) == earlier.drawn[at];
                if (earlier.inked[at]) {
                    ++glyphs;
                    glyphsKept += kept;
                } else {
                    ++ground;
                    groundKept += kept;
                }
            }
        }
        return glyphs > 0 && glyphsKept >= ShowingShare * static_cast<double>(glyphs)
            && groundKept >= ShowingShare * static_cast<double>(ground);
    };
    const Rect reach = sample.clip.Intersect(surface.Bounds());
    std::vector<uint8_t> gone(runs.runs.size(), 0);
    for (size_t r = 0; r < runs.runs.size(); ++r) {
        const Run& earlier = runs.runs[r];
        if (earlier.inkBox.Intersect(run.inkBox).IsEmpty())
            continue;
        // The same text drawn again where it stands takes its place.
        if (earlier.text == run.text && earlier.origin == run.origin) {
            gone[r] = 1;
            continue;
        }
        std::vector<Point> over;
        for (Point p : sample.behindAt)
            if (earlier.inkBox.Contains(p))
                over.push_back(p);
        if (over.size() < OverlapPixels)
            continue;
        // Whether the earlier run still shows around this one's ink, else
        // anywhere this one may paint: a ground painted again for this run
        // covers its clip.
        size_t glyphs = 0;
        bool shows = holds(earlier, run.inkBox.Inflate(2, 2).Intersect(reach), glyphs);
        if (glyphs == 0)
            shows = holds(earlier, reach, glyphs);
        if (!shows)
            continue;
        InkFinding finding;
        finding.kind = InkFinding::Kind::OverAnotherText;
        finding.screen = screen;
        finding.text = run.text;
        finding.ink = run.inkBox;
        finding.wrong = BoundsOf(over);
        finding.box = earlier.inkBox;
        finding.other = earlier.text;
        finding.shows = true;
        m_findings.push_back(std::move(finding));
    }
    size_t kept = 0;
    for (size_t r = 0; r < runs.runs.size(); ++r) {
        if (gone[r])
            continue;
        if (kept != r)
            runs.runs[kept] = std::move(runs.runs[r]);
        ++kept;
    }
    runs.runs.resize(kept);
}

}
