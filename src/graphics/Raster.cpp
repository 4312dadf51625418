#include "graphics/Raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace nimbrel {

const double DefaultEasingCurve[26] = { 0.0, 0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.35, 0.4, 0.45, 0.5, 0.55, 0.6,
                                        0.65, 0.7, 0.75, 0.8, 0.83, 0.86, 0.895, 0.925, 0.955, 0.98, 0.99, 0.995, 1.0 };

namespace {

const double LinearCurve[2] = { 0.0, 1.0 };

int ClampToInt(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Copies `count` pixels up a column, each a row further up both pictures.
[[gnu::always_inline]] inline void CopyColumn(Pixel565* to, ptrdiff_t toStep, const Pixel565* from, ptrdiff_t fromStep, int64_t count)
{
    if (toStep != fromStep) {
        for (; count > 0; --count) {
            *to = *from;
            to += toStep;
            from += fromStep;
        }
        return;
    }
    // Pictures of one width: one offset for both, eight pixels a turn after the odd ones.
    const ptrdiff_t step = toStep;
    ptrdiff_t at = 0;
    switch (count & 7) {
    case 7: to[at] = from[at]; at += step; [[fallthrough]];
    case 6: to[at] = from[at]; at += step; [[fallthrough]];
    case 5: to[at] = from[at]; at += step; [[fallthrough]];
    case 4: to[at] = from[at]; at += step; [[fallthrough]];
    case 3: to[at] = from[at]; at += step; [[fallthrough]];
    case 2: to[at] = from[at]; at += step; [[fallthrough]];
    case 1: to[at] = from[at]; at += step; [[fallthrough]];
    default: break;
    }
    to += at;
    from += at;
    for (int64_t turns = count >> 3; turns > 0; --turns) {
        to[0] = from[0];
        to[step] = from[step];
        to[2 * step] = from[2 * step];
        to[3 * step] = from[3 * step];
        to[4 * step] = from[4 * step];
        to[5 * step] = from[5 * step];
        to[6 * step] = from[6 * step];
        to[7 * step] = from[7 * step];
        to += 8 * step;
        from += 8 * step;
    }
}

// Copies one run of `Length` rows into each column from kFirst to kEnd - 1: column
// k takes source column columns[k], lifted by magnitude >> 17 rows of liftStep
// (the magnitude grows by change each column). Both pictures share one stride.
template <int Length>
void CopyRunAcross(Pixel565* to, int64_t toOffset, const Pixel565* from, int64_t fromOffset, const int* columns, int kFirst,
    int kEnd, int64_t magnitude, int64_t change, ptrdiff_t liftStep, ptrdiff_t step, int length)
{
    for (int k = kFirst; k < kEnd; ++k, magnitude += change) {
        Pixel565* d = to + (toOffset + k + (magnitude >> 17) * liftStep);
        const Pixel565* s = from + (fromOffset + columns[k]);
        if constexpr (Length > 0) {
            // Four rows a turn at offsets the addressing scales itself, then the rest.
            ptrdiff_t at = 0;
            const auto turn = [&]() __attribute__((always_inline)) {
                d[at] = s[at];
                d[at + step] = s[at + step];
                d[at + 2 * step] = s[at + 2 * step];
                d[at + 3 * step] = s[at + 3 * step];
                at += 4 * step;
            };
            [&]<int... Turns>(std::integer_sequence<int, Turns...>) __attribute__((always_inline)) {
                ((turn(), void(Turns)), ...);
            }(std::make_integer_sequence<int, Length / 4> {});
            if constexpr (Length % 4 >= 1)
                d[at] = s[at];
            if constexpr (Length % 4 >= 2)
                d[at + step] = s[at + step];
            if constexpr (Length % 4 >= 3)
                d[at + 2 * step] = s[at + 2 * step];
        } else {
            CopyColumn(d, step, s, step, length);
        }
    }
}

template <int... Lengths>
void CopyRunAcrossDispatch(std::integer_sequence<int, Lengths...>, Pixel565* to, int64_t toOffset, const Pixel565* from,
    int64_t fromOffset, const int* columns, int kFirst, int kEnd, int64_t magnitude, int64_t change, ptrdiff_t liftStep,
    ptrdiff_t step, int length)
{
    using Copy = void (*)(Pixel565*, int64_t, const Pixel565*, int64_t, const int*, int, int, int64_t, int64_t, ptrdiff_t,
        ptrdiff_t, int);
    static constexpr Copy copies[] = { &CopyRunAcross<Lengths>... };
    const Copy copy = length < static_cast<int>(sizeof...(Lengths)) ? copies[length] : &CopyRunAcross<0>;
    copy(to, toOffset, from, fromOffset, columns, kFirst, kEnd, magnitude, change, liftStep, step, length);
}

// Copies rows first to last of a source column (offset `sourceColumn` of its row
// 0) to the screen rows they land on, `lift` rows above their own (offset
// `screenColumn` of screen row 0 counted the same way); nothing when last is below first.
[[gnu::always_inline]] inline void CopySegment(Surface& screen, int64_t screenColumn, const Surface& source, int64_t sourceColumn,
    int64_t first, int64_t last, int64_t lift)
{
    if (last < first)
        return;
    const ptrdiff_t screenStep = screen.StridePixels();
    const ptrdiff_t sourceStep = source.StridePixels();
    CopyColumn(screen.Pixels() + (screenColumn + (first + lift) * screenStep), screenStep,
        source.Pixels() + (sourceColumn + first * sourceStep), sourceStep, last - first + 1);
}

}

std::vector<int> BuildEasingTable(int from, int to, int count, const double* curve, int curveLength)
{
    if (count < 1)
        count = 1;
    if (!curve || curveLength < 2) {
        curve = DefaultEasingCurve;
        curveLength = 25;
    }
    std::vector<int> table(static_cast<size_t>(count));
    const float step = static_cast<float>(curveLength - 1) / static_cast<float>(count);
    const double span = static_cast<double>(to) - static_cast<double>(from);
    for (int j = 0; j + 1 < count; ++j) {
        float position = static_cast<float>(j) * step;
        int k = std::min(static_cast<int>(position), curveLength - 2);
        double sample = curve[k] + (static_cast<double>(position) - k) * (curve[k + 1] - curve[k]);
        table[j] = ClampToInt(static_cast<int64_t>(std::trunc(sample * span + from)));
    }
    table[count - 1] = to;
    return table;
}

void RasterBlitScaled(DrawTarget& target, const Surface& source, const Rect& destination, const Rect& sourceRect,
                      const Rect& clip, bool keepAspect, int alpha)
{
    if (alpha <= 0 || destination.IsEmpty() || !target.IsValid() || !source.IsValid())
        return;
    Rect from = sourceRect.Intersect(source.Bounds());
    if (from.IsEmpty())
        return;
    Rect to = destination;
    if (keepAspect) {
        int64_t width = int64_t(destination.right) - destination.left;
        int64_t height = int64_t(destination.bottom) - destination.top;
        int64_t stepX = (int64_t(from.Width()) << 18) / width;
        int64_t stepY = (int64_t(from.Height()) << 18) / height;
        int64_t step = std::max<int64_t>({ stepX, stepY, 1 });
        int64_t drawnWidth = std::min<int64_t>((int64_t(from.Width()) << 18) / step, width);
        int64_t drawnHeight = std::min<int64_t>((int64_t(from.Height()) << 18) / step, height);
        if (drawnWidth <= 0 || drawnHeight <= 0)
            return;
        to.left = ClampToInt(destination.left + (width - drawnWidth) / 2);
        to.top = ClampToInt(destination.top + std::max<int64_t>(0, (height - drawnHeight) / 2));
        to.right = ClampToInt(to.left + drawnWidth);
        to.bottom = ClampToInt(to.top + drawnHeight);
    }
    DrawTarget clipped = target;
    clipped.IntersectClip(clip);
    clipped.StretchBlit(to, source, from, std::min(alpha, 255));
}

void RasterBlendMask(DrawTarget& target, const Surface& source, Point destination, const Rect& sourceRect, int globalAlpha)
{
    target.BlendAlpha(destination, source, sourceRect, globalAlpha);
}

void RasterFillAlpha(DrawTarget& target, const Rect& rect, ColorRef color, int alpha)
{
    if (alpha <= 0)
        return;
    target.FillRectAlpha(rect, ToPixel565(color), std::min(alpha, 255));
}

void DimSurfaceRect(DrawTarget& target, int x1, int y1, int x2, int y2, ColorRef color)
{
    Rect rect { std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2) };
    target.FillRectAlpha(rect, ToPixel565(color), 127);
}

void FillSolidRect(DrawTarget& target, const Rect& rect, ColorRef color)
{
    target.FillRect(rect, ToPixel565(color));
}

void RasterBlitPerspective(DrawTarget& target, const Surface& source, const PerspectiveBlit& blit)
{
    const int e = blit.visibleWidth;
    const int f = blit.visibleRows;
    if (e <= 0 || f <= 0 || !target.IsValid() || !source.IsValid() || target.IsClipEmpty())
        return;
    Surface& surface = *target.GetSurface();
    const Point origin = target.Origin();
    // The viewer stands 500 units away: the projected width shrinks to nothing at |depth| 500.
    const int64_t depth = std::clamp(blit.depth, -1000000, 1000000);
    const int64_t projected = std::max<int64_t>(5, std::abs(500 - std::abs(depth)) * e / 500);
    if (projected > 1 << 24)
        return;
    const int i = static_cast<int>(projected);
    int64_t x = blit.destinationX;
    if (blit.anchor == 1)
        x += (int64_t(e) - i) / 2;
    else if (blit.anchor == 2)
        x += int64_t(e) - i;
    x += origin.x;
    const int64_t bottom = int64_t(blit.destinationBottom) + origin.y; // surface row below the strip

    // Only the strip's own rows, inside the clip, are ever written.
    Rect clip = target.SurfaceClip();
    int64_t rowTop = std::max<int64_t>(clip.top, bottom - f);
    int64_t rowBottom = std::min<int64_t>(clip.bottom, bottom);
    if (rowTop >= rowBottom || x >= clip.right || x + i <= clip.left)
        return;

    const std::vector<int> columns = BuildEasingTable(0, e, i + 1, LinearCurve, 2);
    // Only the projected columns that fall inside the clip are walked.
    const int kFirst = static_cast<int>(std::max<int64_t>(0, clip.left - x));
    const int kEnd = static_cast<int>(std::min<int64_t>(i, clip.right - x));
    const int s = static_cast<int>(int64_t(f) * depth / 1800);
    const std::vector<int> slant = BuildEasingTable(-s, s, f + 2, LinearCurve, 2);

    // Source columns per projected column (-1 outside the picture).
    std::vector<int> sourceColumns(static_cast<size_t>(i), -1);
    for (int k = kFirst; k < kEnd; ++k) {
        int64_t column = int64_t(blit.sourceX) + columns[k];
        if (column >= 0 && column < source.Width())
            sourceColumns[k] = static_cast<int>(column);
    }
    // Source row r counts from the picture's bottom; only rows inside the picture are drawn.
    const int64_t lowestRow = std::max<int64_t>(0, -int64_t(blit.sourceBottom));
    const int64_t highestRow = std::min<int64_t>(f - 1, int64_t(source.Height()) - 1 - blit.sourceBottom);
    if (lowestRow > highestRow)
        return;
    auto sourceRow = [&](int64_t r) { return source.Row(static_cast<int>(int64_t(source.Height()) - 1 - blit.sourceBottom - r)); };
    // Every row further up the picture lies a row further up the screen.
    const ptrdiff_t sourceStep = source.StridePixels();
    const ptrdiff_t targetStep = surface.StridePixels();

    // Where projected column k of source row r lands: row bottom - 1 - r - position / One, with
    // position = start + (k + 1) * step in 17-bit fixed point, both set by the row's slant.
    constexpr int64_t One = int64_t(1) << 17;
    struct Ramp {
        int64_t start;
        int64_t step;
    };
    auto ramp = [&](int v) {
        int64_t step = (-int64_t(v) * One) / i;
        return Ramp { depth < 0 ? int64_t(v) * One : int64_t(blit.sourceX) * step, step };
    };
    struct Landing {
        int64_t row;
        int f8; // the fraction of a row past it, 0..254
    };
    auto landing = [&](const Ramp& line, int64_t r, int k) {
        const int64_t position = line.start + (int64_t(k) + 1) * line.step;
        return Landing { bottom - 1 - r - position / One, static_cast<int>((std::abs(position) % One) * 255 >> 17) };
    };
    auto inside = [&](int64_t row) { return row >= rowTop && row < rowBottom; };

    // Between its edges each column is the source column scaled: the rows of one
    // slant move together, so they are copied as a run, and runs that go on
    // where the one before stopped are copied as one. A row that lands between
    // two screen rows shows its own source pixel rather than a blend with the
    // one below.
    struct Run {
        int64_t first;
        int64_t last;
        Ramp line;
    };
    std::vector<Run> runs;
    for (int64_t r = std::max<int64_t>(1, lowestRow); r <= std::min<int64_t>(f - 2, highestRow); ++r) {
        const int v = slant[r];
        if (!runs.empty() && slant[runs.back().last] == v && runs.back().last == r - 1) {
            runs.back().last = r;
            continue;
        }
        runs.push_back({ r, r, ramp(v) });
    }
    // A run's lift moves steadily from one column to the next, so its lifts at the
    // first and last column bound it: when no run can land outside the strip's
    // rows, the columns need not be cut to them.
    bool runsInside = true;
    for (const Run& run : runs) {
        for (int k : { kFirst, kEnd - 1 }) {
            const int64_t lift = (run.line.start + (int64_t(k) + 1) * run.line.step) / One;
            runsInside = runsInside && bottom - 1 - run.first - lift < rowBottom && bottom - 1 - run.last - lift >= rowTop;
        }
    }
    const Ramp bottomRamp = ramp(slant[0]);
    const Ramp topRamp = ramp(slant[f - 1]);
    // The top edge of column k, blended over what the rows below left there.
    auto blendTopEdge = [&](int k, int64_t columnX, int column) {
        if (f < 2 || f - 1 > highestRow || f - 1 < lowestRow)
            return;
        const Landing top = landing(topRamp, f - 1, k);
        if (!inside(top.row))
            return;
        Pixel565& d = surface.Row(static_cast<int>(top.row))[columnX];
        const Pixel565 pixel = sourceRow(f - 1)[column];
        d = topRamp.step == 0 ? pixel : BlendPixel565(d, pixel, 255 - top.f8);
    };

    // Rows are stored bottom-up: source row r lies sourceBottom + r rows above the
    // picture's first stored row, screen row bottom - 1 - n lies height - bottom + n above the screen's.
    const int64_t sourceBase = int64_t(blit.sourceBottom);
    const int64_t screenBase = int64_t(surface.Height()) - bottom;

    // The usual case goes run by run across all columns, each run with its own
    // fixed length: the columns never touch one another, and within a column
    // the writes keep their order (beneath read first, runs upwards, then the
    // two edges), so the picture is the same as column by column.
    int kValidFirst = kFirst;
    while (kValidFirst < kEnd && sourceColumns[kValidFirst] < 0)
        ++kValidFirst;
    int kValidEnd = kValidFirst;
    while (kValidEnd < kEnd && sourceColumns[kValidEnd] >= 0)
        ++kValidEnd;
    bool acrossColumns = runsInside && sourceStep == targetStep && kValidFirst < kValidEnd;
    for (int k = kValidEnd; acrossColumns && k < kEnd; ++k)
        acrossColumns = sourceColumns[k] < 0;
    // A run's lift is its position rounded towards zero; when the position keeps
    // its sign over all columns that is a shift of its magnitude.
    for (const Run& run : runs) {
        if (!acrossColumns)
            break;
        const int64_t firstPosition = run.line.start + (int64_t(kValidFirst) + 1) * run.line.step;
        const int64_t lastPosition = run.line.start + int64_t(kValidEnd) * run.line.step;
        acrossColumns = (firstPosition >= 0 && lastPosition >= 0) || (firstPosition <= 0 && lastPosition <= 0);
    }
    if (acrossColumns) {
        const size_t columnCount = static_cast<size_t>(kValidEnd - kValidFirst);
        std::vector<Pixel565> beneath(columnCount);
        const bool hasBase = lowestRow == 0;
        if (hasBase) {
            for (int k = kValidFirst; k < kValidEnd; ++k) {
                const Landing base = landing(bottomRamp, 0, k);
                if (inside(base.row))
                    beneath[static_cast<size_t>(k - kValidFirst)] = surface.Row(static_cast<int>(base.row))[x + k];
            }
        }
        for (const Run& run : runs) {
            const int64_t firstPosition = run.line.start + (int64_t(kValidFirst) + 1) * run.line.step;
            const bool negative = firstPosition < 0 || (firstPosition == 0 && run.line.start + int64_t(kValidEnd) * run.line.step < 0);
            const int64_t sign = negative ? -1 : 1;
            CopyRunAcrossDispatch(std::make_integer_sequence<int, 25> {}, surface.Pixels(),
                (screenBase + run.first) * targetStep + x, source.Pixels(), (sourceBase + run.first) * sourceStep, sourceColumns.data(), kValidFirst, kValidEnd, sign * firstPosition,
                sign * run.line.step, sign * targetStep, targetStep, static_cast<int>(run.last - run.first + 1));
        }
        for (int k = kValidFirst; k < kValidEnd; ++k) {
            const int column = sourceColumns[k];
            const int64_t columnX = x + k;
            blendTopEdge(k, columnX, column);
            if (hasBase) {
                const Landing base = landing(bottomRamp, 0, k);
                if (inside(base.row))
                    surface.Row(static_cast<int>(base.row))[columnX]
                        = BlendPixel565(beneath[static_cast<size_t>(k - kValidFirst)], sourceRow(0)[column], 255 - base.f8);
            }
        }
        return;
    }
    for (int k = kFirst; k < kEnd; ++k) {
        const int column = sourceColumns[k];
        if (column < 0)
            continue;
        const int64_t columnX = x + k;
        // The bottom edge is blended over what lay beneath it, so keep that first.
        const Landing base = landing(bottomRamp, 0, k);
        const bool hasBase = lowestRow == 0 && inside(base.row);
        const Pixel565 beneath = hasBase ? surface.Row(static_cast<int>(base.row))[columnX] : 0;

        const int64_t kk = int64_t(k) + 1;
        // Offsets into the pictures' pixels: screen row bottom - 1 - n, source row r.
        const int64_t screenColumn = screenBase * targetStep + columnX;
        const int64_t sourceColumn = sourceBase * sourceStep + column;
        // A run's rows land `lift` rows above their own height: row r on
        // bottom - 1 - r - lift (the division rounds towards zero). Runs of one
        // lift follow on from one another and are copied together.
        int64_t segmentFirst = 0;
        int64_t segmentLast = -1;
        int64_t segmentLift = INT64_MIN;
        const auto copySegment = [&]() __attribute__((always_inline)) {
            CopySegment(surface, screenColumn, source, sourceColumn, segmentFirst, segmentLast, segmentLift);
        };
        if (runsInside) {
            for (const Run& run : runs) {
                const int64_t lift = (run.line.start + kk * run.line.step) / One;
                if (lift == segmentLift) {
                    segmentLast = run.last;
                    continue;
                }
                copySegment();
                segmentFirst = run.first;
                segmentLast = run.last;
                segmentLift = lift;
            }
        } else {
            for (const Run& run : runs) {
                const int64_t lift = (run.line.start + kk * run.line.step) / One;
                const int64_t edge = bottom - 1 - lift;
                const int64_t first = std::max(run.first, edge - (rowBottom - 1));
                const int64_t last = std::min(run.last, edge - rowTop);
                if (first > last)
                    continue;
                if (lift == segmentLift && first == segmentLast + 1) {
                    segmentLast = last;
                    continue;
                }
                copySegment();
                segmentFirst = first;
                segmentLast = last;
                segmentLift = lift;
            }
        }
        copySegment();
        blendTopEdge(k, columnX, column);
        if (hasBase)
            surface.Row(static_cast<int>(base.row))[columnX] = BlendPixel565(beneath, sourceRow(0)[column], 255 - base.f8);
    }
}

}
