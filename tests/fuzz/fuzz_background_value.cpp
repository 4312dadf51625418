// Parses arbitrary text as a background value and paints it into a small surface.
#include "graphics/Image.h"
#include "platform/drawing/DrawTarget.h"
#include "platform/files/TextEncoding.h"
#include "theme/Background.h"
#include "theme/ImageHolder.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace nimbrel;

// Pictures every run can name: one plain, one with transparency, one empty.
void AddPictures()
{
    static bool added = false;
    if (added)
        return;
    added = true;
    Surface plain(3, 5);
    Surface glass(4, 2, true);
    auto first = std::make_unique<Image>();
    first->AdoptSurface(std::move(plain));
    auto second = std::make_unique<Image>();
    second->AdoptSurface(std::move(glass));
    ImageCache::Instance().Insert(u"a", std::move(first));
    ImageCache::Instance().Insert(u"b", std::move(second));
    ImageCache::Instance().Insert(u"z", std::make_unique<Image>());
}

int Coordinate(const uint8_t* data, size_t size, size_t index)
{
    return index < size ? static_cast<int8_t>(data[index]) : 0;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AddPictures();
    // The first bytes place the rectangle and the clip; the rest is the value.
    Rect rect { Coordinate(data, size, 0), Coordinate(data, size, 1), Coordinate(data, size, 2), Coordinate(data, size, 3) };
    Rect clip { Coordinate(data, size, 4), Coordinate(data, size, 5), Coordinate(data, size, 6), Coordinate(data, size, 7) };
    size_t skip = size < 8 ? size : 8;
    std::u16string value = FromEightBit(std::string(reinterpret_cast<const char*>(data) + skip, size - skip));

    Background background(value);
    Surface surface(13, 9);
    DrawTarget target(surface);
    background.Paint(target, rect, clip);
    background.Paint(target, surface.Bounds(), surface.Bounds());
    background.GetPatternBrush(clip, rect);
    return 0;
}
