#pragma once

#include "platform/drawing/DrawTarget.h"
#include "platform/drawing/Geometry.h"
#include "platform/text/TextEngine.h"
#include "theme/SettingValue.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace nimbrel {

// The parsed value of a "font" setting: "size[p],style,face,colour,alignment,indent"
// (every piece after the size optional) or "none". The face is opened once, at
// parse time; drawing and measuring only use it. A theme may bring its own face
// as the file face + ".ttf" in the program folder.
class Font : public SettingValue {
public:
    explicit Font(std::u16string_view text);
    ~Font() override;

    // The face drawn with: null for "none"; the face asked for, or the system's
    // default face when it could not be opened.
    TextFace* GetHandle() const;
    // The same face, shared: for a holder that may outlive this font (an edit box).
    std::shared_ptr<const TextFace> SharedHandle() const;

    // Draws the text in the rectangle. The indent moves the caller's rectangle
    // itself (its right edge for right-aligned text, else its left edge). With
    // any of the alignment, word-break, whole-line or ellipsis bits the text is
    // laid out unclipped; otherwise it is drawn as one line at the rectangle's
    // top-left corner.
    // textColor is the context's current text colour: a font without colour
    // draws with it, a font with colour sets it (it stays set afterwards).
    void DrawText(DrawTarget& target, std::u16string_view text, Rect& rect, uint32_t extraFlags,
                  ColorRef* textColor = nullptr) const;

    // On entry the rectangle gives left, top and the width available; on return
    // right and bottom enclose the text as drawn with word breaking.
    void MeasureText(std::u16string_view text, Rect& rect) const;

    // The lines the text takes when drawn with word breaking into a rectangle
    // `width` pixels wide, less the indent, joined by "\r\n": broken between
    // words, and inside a word only where the word is longer than a line.
    // Drawn or measured again at any width from its widest line up, it keeps
    // these lines.
    std::u16string WrapText(std::u16string_view text, int width) const;

    bool IsNone() const { return m_none; }
    // The face name as written (at most 31 characters), the em height in pixels, weight and italic.
    const std::u16string& FaceName() const { return m_request.face; }
    int PixelSize() const { return m_request.pixelSize; }
    int Weight() const { return m_request.weight; }
    bool Italic() const { return m_request.italic; }
    uint32_t Alignment() const { return m_alignment; }
    int32_t Indent() const { return m_indent; }
    // 0x00BBGGRR, or NoColor to keep the context's text colour.
    ColorRef Color() const { return m_color; }

private:
    std::shared_ptr<TextFace> m_face;
    FontRequest m_request { u"Tahoma", 12, 400, false };
    bool m_none { false };
    uint32_t m_alignment { 0 };
    int32_t m_indent { 0 };
    ColorRef m_color { 0 };
};

}
