#pragma once

#include "platform/drawing/Geometry.h"
#include "theme/SettingValue.h"

#include <cstdint>
#include <string_view>

namespace nimbrel {

// What an "auto" box asks of the container it is placed in: the union of its
// children's bounds. The container panel of the toolkit implements it.
class IChildrenBounds {
public:
    virtual Rect GetChildrenBounds() const = 0;

protected:
    ~IChildrenBounds() = default;
};

// A rectangle relative to a reference rectangle: "x1,y1,x2,y2" where each
// piece may carry the "p" unit, be a percentage ("50%") or count back from
// the far edge when negative; or "auto(left|right|top|bottom,...)", a box the
// size of a container's content aligned in the reference. A malformed text is
// the screen's size at the reference's top-left corner.
class Box : public SettingValue {
public:
    explicit Box(std::u16string_view text);

    // Places the box in the reference rectangle; writes and returns `out`.
    const Rect& Resolve(Rect& out, const Rect& reference, const IChildrenBounds* container = nullptr) const;
    Rect Resolve(const Rect& reference, const IChildrenBounds* container = nullptr) const;

    int32_t X1() const { return m_x1; }
    int32_t Y1() const { return m_y1; }
    int32_t X2() const { return m_x2; }
    int32_t Y2() const { return m_y2; }
    bool IsAuto() const { return m_auto; }

private:
    int32_t m_x1 { 0 };
    int32_t m_y1 { 0 };
    int32_t m_x2 { 0 };
    int32_t m_y2 { 0 };
    // In an auto box these mean align-left, align-right, align-top and align-bottom.
    bool m_percentX1 { false };
    bool m_percentX2 { false };
    bool m_percentY1 { false };
    bool m_percentY2 { false };
    bool m_auto { false };
};

}
