#pragma once

#include "toolkit/LightControl.h"

#include <cstdint>
#include <string>

namespace nimbrel {

// A themed text: "text" re-read at every layout, drawn word-wrapped with
// "font" in "text.box" over "background". With an "auto" box the label takes
// the size of its text, widened and heightened by the "text.box" insets.
class Label : public LightControl {
public:
    Label(WindowHandle ownerWindow, std::u16string_view name);
    ~Label() override;

    // Replaces the text with the "text" setting, so a text set by code lasts
    // only until the next layout; then places the label.
    void Layout(const Rect& reference) override;
    int Paint(PaintContext& context, const Rect& clip) override;

    const std::u16string& Text() const { return m_text; }
    void SetText(std::u16string_view text) { m_text = text; }
    // How the text is laid out in its box: by default broken between words
    // into the whole lines that fit, the last one cut with "..." when there is more.
    uint32_t LayoutFlags() const { return m_layoutFlags; }
    void SetLayoutFlags(uint32_t flags) { m_layoutFlags = flags; }

protected:
    Label(WindowHandle ownerWindow, std::u16string_view type, std::u16string_view name);

private:
    std::u16string m_text;
    uint32_t m_layoutFlags;
};

// The group heading of option and property lists: a label under its own type word.
class SeparatorLabel : public Label {
public:
    SeparatorLabel(WindowHandle ownerWindow, std::u16string_view name);
};

}
