/*
 * Shows one picture over a themed background and turns a press and release inside its bounds into
 * a click. SetImage decides what is held, either the given picture or a reflection made from it,
 * and Paint draws whatever that left. The pressed flag links the two pointer handlers, so a
 * release counts only after a press that began here.
 */
#include "toolkit/PictureControl.h"

#include "graphics/Image.h"
#include "theme/Background.h"
#include "toolkit/PaintContext.h"
#include "toolkit/animation/ScreenTransitions.h"

namespace nimbrel {

namespace {

constexpr int MirrorIntSlot = 2;

}

PictureControl::PictureControl(WindowHandle ownerWindow, std::u16string_view name)
    : LightControl(ownerWindow, u"image", name)
{
}

PictureControl::~PictureControl() = default;

void PictureControl::SetImage(std::unique_ptr<Image> image, intptr_t, bool animate)
{
    if (image && image.get() == m_image.get()) {
        // Already held: the caller's pointer is the one this control owns.
        (void)image.release();
        return;
    }
    m_image.reset();
    if (image) {
        if (GetBool(u"ismirror")) {
            m_image = image->MakeReflection();
            image.reset();
        } else {
            m_image = std::move(image);
        }
    }
    if (animate)
        RunFadeTransition(OwnerWindow());
}

int PictureControl::GetImageHeight() const
{
    const int height = Bounds().Height();
    // Bounds 160 high give 100 for the picture itself, as 160 * 0.625 = 100; the fraction is cut
    // off.
    if (GetInt(u"ismirror", MirrorIntSlot) != 0)
        return static_cast<int>(height * 0.625);
    return height;
}

int PictureControl::Paint(PaintContext& context, const Rect& clip)
{
    if (Bounds().Intersect(clip).IsEmpty())
        return 0;
    if (m_image || m_showPictureBackground) {
        GetBackground(u"picture.background", -1)->Paint(context.target, Bounds(), clip);
        if (m_image)
            m_image->DrawCentered(context.target, Bounds(), clip);
        return 1;
    }
    GetBackground(u"nopicture.background", -1)->Paint(context.target, Bounds(), clip);
    return 1;
}

Rect PictureControl::OnPointerDown(int x, int y)
{
    m_pressed = false;
    if (!m_clickAction || !Bounds().Contains({ x, y }))
        return EmptyRect;
    m_pressed = true;
    return Bounds();
}

Rect PictureControl::OnPointerUp(int x, int y)
{
    if (!m_clickAction || !m_pressed || !Bounds().Contains({ x, y })) {
        m_pressed = false;
        return EmptyRect;
    }
    // The flag is cleared and the bounds copied before the action runs, so no member is needed
    // after it.
    m_pressed = false;
    const Rect result = Bounds();
    // The action may replace the screen and this control with it.
    m_clickAction->Execute(0, 0, 0);
    return result;
}

}
