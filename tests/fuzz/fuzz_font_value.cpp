// Parses arbitrary text as a font value, then measures, wraps and draws a text with it.
#include "platform/drawing/DrawTarget.h"
#include "platform/files/TextEncoding.h"
#include "theme/Font.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace nimbrel;
    // The value runs to the first line end; what follows is the text drawn.
    std::string bytes(reinterpret_cast<const char*>(data), size);
    size_t end = bytes.find('\n');
    std::u16string value = FromEightBit(bytes.substr(0, end));
    std::u16string text = end == std::string::npos ? u"Sample text" : FromEightBit(bytes.substr(end + 1));
    uint32_t flags = size > 0 ? data[0] : 0;

    Font font(value);
    Surface surface(17, 11);
    DrawTarget target(surface);
    Rect rect { -3, 2, 15, 9 };
    font.DrawText(target, text, rect, flags | (static_cast<uint32_t>(flags & 0x3) << 8));
    Rect measured { 0, 0, 12, 0 };
    font.MeasureText(text, measured);
    font.WrapText(text, size > 1 ? static_cast<int8_t>(data[1]) : 10);
    return 0;
}
