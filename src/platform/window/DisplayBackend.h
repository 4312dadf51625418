#pragma once

// The two ways of showing the virtual screen, for the window layer's own sources.

#include "platform/drawing/Surface.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace nimbrel::detail {

class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;
    // Takes a copy of the frame (display thread, under the layer's lock, so keep it short).
    virtual void Upload(const Surface& frame) = 0;
    // Shows what was uploaded last (display thread, without the lock).
    virtual void Show() = 0;
    // Turns pending events into injected input; true when there was any.
    virtual bool PumpEvents() = 0;
    virtual void ScreenResized(Size size) = 0;
    // The answer of a shown box, or nothing when this back end shows none.
    virtual std::optional<int> ShowMessageBox(std::u16string_view text, std::u16string_view caption, uint32_t flags) = 0;
    virtual void SetWaitCursor(bool waiting) = 0;
    // The caption of the screen's window (display thread).
    virtual void SetTitle(std::u16string_view title) = 0;
    virtual std::u16string Title() const = 0;
    // Waits until an event is pending (left for PumpEvents), Wake is called
    // or the time passed; UINT32_MAX waits without a limit (display thread).
    virtual void WaitForEvent(uint32_t milliseconds) = 0;
    // Ends a WaitForEvent under way, or the next one (any thread).
    virtual void Wake() = 0;
    // The screen's window follows the program's: minimised, or restored and
    // raised (display thread).
    virtual void Minimize() = 0;
    virtual void BringToFront() = 0;
};

// Null when SDL cannot open a window.
std::unique_ptr<DisplayBackend> CreateSdlBackend(Size screen, int scale);

}
