#pragma once

#include "toolkit/Action.h"
#include "toolkit/LightControl.h"

#include <memory>

namespace nimbrel {

class Image;

// One picture (a contact's photo, the favourite star) centred in the
// control, optionally with a mirrored reflection below it ("ismirror"), over
// "picture.background"; without a picture, "nopicture.background". With a
// click action it takes taps; without one it lets presses through.
class PictureControl : public LightControl {
public:
    PictureControl(WindowHandle ownerWindow, std::u16string_view name);
    ~PictureControl() override;

    int Paint(PaintContext& context, const Rect& clip) override;
    Rect OnPointerDown(int x, int y) override;
    Rect OnPointerUp(int x, int y) override;

    // Holds the picture (or none) in place of the previous one; with
    // "ismirror" it holds a reflected copy and the given one goes at once.
    // The picture already held, given again, changes nothing. With `animate`
    // the window cross-fades to its new look before this returns.
    void SetImage(std::unique_ptr<Image> image, intptr_t ignored = 0, bool animate = false);
    const Image* GetImage() const { return m_image.get(); }
    // The height of the picture part: the bounds' height, or 0.625 of it
    // with "ismirror" (a reflected picture is 1.6 times as tall).
    int GetImageHeight() const;

    void SetClickAction(std::unique_ptr<Action> action) { m_clickAction = std::move(action); }
    Action* ClickAction() const { return m_clickAction.get(); }
    bool IsPressed() const { return m_pressed; }
    // Paints "picture.background" even without a picture (the card's favourite flag).
    bool ShowsPictureBackground() const { return m_showPictureBackground; }
    void SetShowPictureBackground(bool show) { m_showPictureBackground = show; }

private:
    std::unique_ptr<Image> m_image;
    std::unique_ptr<Action> m_clickAction;
    bool m_pressed { false };
    bool m_showPictureBackground { false };
};

}
