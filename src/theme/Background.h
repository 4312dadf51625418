#pragma once

#include "platform/drawing/DrawTarget.h"
#include "platform/drawing/Geometry.h"
#include "platform/drawing/Surface.h"
#include "theme/ImageHolder.h"
#include "theme/SettingValue.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

// The parsed value of a "background" setting and the routine that paints every
// control's surface: a comma list of keyword items such as
// "fill(#333333),margin(3)" or "fillalpha(#FFFFFF,180),solidborder(#333333,1)",
// giving a solid or translucent fill, a two-colour gradient, a main picture
// (plain, tiled, stretched, zoomed or mapped to the window), nine-patch edge
// and corner pictures, an over picture, borders, margins and paddings; or "none".
class Background : public SettingValue {
public:
    explicit Background(std::u16string_view text);
    ~Background() override;

    // Paints within the rectangle: pictures, the gradient and the fill stay
    // inside the clip; the borders and the red rectangle of a missing main
    // picture are drawn on their rectangles, limited only by the target.
    void Paint(DrawTarget& target, const Rect& rect, const Rect& clip);

    // Loads every picture now, so that the first paint does not decode.
    void Preload();

    // A pattern showing the part of the background, painted over bounds, that
    // lies under area; for a brush anchored at area's top-left corner. Kept
    // until asked for another area. Null for an empty or inverted area.
    const Surface* GetPatternBrush(const Rect& area, const Rect& bounds);

    bool IsNone() const { return m_none; }
    // Fill colour (NoColor for none) and its alpha.
    ColorRef FillColor() const { return m_fillColor; }
    int FillAlpha() const { return m_fillAlpha; }
    int Alpha() const { return m_alpha; }
    bool HasVerticalGradient() const { return m_verticalGradient; }
    bool HasHorizontalGradient() const { return m_horizontalGradient; }
    const std::vector<ColorRef>& GradientColors() const { return m_gradientColors; }
    ImageHolder* MainPicture() const { return m_main.get(); }
    bool IsTiled() const { return m_tile; }
    bool IsStretched() const { return m_stretch; }
    bool IsZoomed() const { return m_zoom; }
    bool IsMapped() const { return m_map; }
    // Margins and paddings as left, top, right, bottom.
    Rect Margins() const { return { m_marginLeft, m_marginTop, m_marginRight, m_marginBottom }; }
    Rect Paddings() const { return { m_paddingLeft, m_paddingTop, m_paddingRight, m_paddingBottom }; }
    struct Border {
        ColorRef color { 0xFFFFFFFFu };
        int32_t width { 0 };
    };
    Border SolidBorder() const { return m_solidBorder; }
    Border OuterBorder() const { return m_outerBorder; }
    Border TopBorder() const { return m_topBorder; }
    Border BottomBorder() const { return m_bottomBorder; }

private:
    enum class EdgeMode : uint8_t { Plain, Stretch, Tile };
    struct Edge {
        std::unique_ptr<ImageHolder> picture;
        EdgeMode mode { EdgeMode::Plain };
    };

    void PaintMainLayer(DrawTarget& target, const Rect& area, const Rect& clip);
    void PaintBorders(DrawTarget& target, const Rect& marginArea, const Rect& paddingArea);
    void PaintEdges(DrawTarget& target, const Rect& paddingArea, const Rect& clip);

    // Pattern brush: the area it was made for and its pixels.
    Rect m_brushArea {};
    std::unique_ptr<Surface> m_brush;

    bool m_stretch { false };
    bool m_zoom { false };
    bool m_map { false };
    int m_alpha { 255 };
    int m_fillAlpha { 255 };
    std::unique_ptr<ImageHolder> m_main;
    std::unique_ptr<ImageHolder> m_over;
    Edge m_left, m_right, m_top, m_bottom;
    bool m_tile { false };
    bool m_none { false };
    std::unique_ptr<ImageHolder> m_leftTop, m_rightTop, m_leftBottom, m_rightBottom;
    ColorRef m_fillColor { 0xFFFFFFFFu };
    bool m_verticalGradient { false };
    bool m_horizontalGradient { false };
    std::vector<ColorRef> m_gradientColors;
    Border m_solidBorder, m_outerBorder, m_bottomBorder, m_topBorder;
    int32_t m_marginTop { 0 }, m_marginLeft { 0 }, m_marginRight { 0 }, m_marginBottom { 0 };
    int32_t m_paddingTop { 0 }, m_paddingLeft { 0 }, m_paddingRight { 0 }, m_paddingBottom { 0 };
};

// A background whose pictures are loaded at once: what the settings store
// makes for a value marked ",preload" while a theme loads.
std::unique_ptr<SettingValue> MakePreloadedBackground(const std::u16string& text);

}
