// The shared value grammars: numbers, floats, colours, keyword arguments, boxes and typed dates.
#include "core/TextRoutines.h"
#include "platform/files/Screen.h"
#include "theme/Box.h"
#include "theme/ValueGrammar.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Reports one fixed rectangle as its children's bounds, so Resolve can be given extreme extents
// without a layout behind them.
class Children : public nimbrel::IChildrenBounds {
public:
    explicit Children(nimbrel::Rect r) : m_r(r) {}
    nimbrel::Rect GetChildrenBounds() const override { return m_r; }

private:
    nimbrel::Rect m_r;
};

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace nimbrel;
    // data[0] is read next, so an input of no bytes has to leave here.
    if (size == 0)
        return 0;
    // The first byte picks the screen; the rest is the text, two bytes a character.
    SetScreenSize(data[0] & 1 ? Size { 480, 640 } : Size { 240, 320 });
    ResetVgaScreenForTests();
    std::u16string text;
    for (size_t i = 1; i + 1 < size; i += 2)
        text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));

    volatile int32_t sink = ReadLeadingInteger(text) ^ ReadUnitInteger(text);
    float f = ReadLeadingFloat(text);
    // NaN is the one float value that differs from itself.
    if (f != f)
        std::abort(); // never NaN
    sink = static_cast<int32_t>(ParseColor(text));
    // The argument ends before its closing parenthesis; finding one inside would mean the
    // extraction ran too far.
    std::u16string argument;
    if (ExtractKeywordArgument(text, u"auto", argument) && argument.find(u')') != std::u16string::npos)
        std::abort();
    // An empty piece may stand alone but not among others, so "a,,b" must not yield one between a
    // and b.
    std::vector<std::u16string> pieces;
    SplitString(text, u",", pieces);
    for (const auto& piece : pieces)
        if (piece.empty() && pieces.size() > 1)
            std::abort();

    FileTime date { 7 };
    if (ParseDate(text, date) && FormatDate(date).empty())
        std::abort(); // a parsed date can always be written back
    // Widening before the multiplication keeps the product in range: at most about 2^31 * 10^9, or
    // 2.1e18, below the int64 limit of 9.2e18.
    sink = static_cast<int32_t>(FormatTime(FileTime { static_cast<int64_t>(sink) * 1'000'000'007 }).size());

    Box box(text);
    Children children({ INT_MIN, -5, INT_MAX, 70 });
    // An ordinary screen, a rectangle whose width no int can hold, and an inverted one.
    for (Rect reference : { Rect { 0, 0, 480, 640 }, Rect { INT_MIN, INT_MIN, INT_MAX, INT_MAX }, Rect { 50, 60, -70, -80 } }) {
        Rect r = box.Resolve(reference);
        Rect automatic = box.Resolve(reference, &children);
        sink = r.left ^ r.right ^ automatic.top ^ automatic.bottom;
    }
    (void)sink;
    return 0;
}
