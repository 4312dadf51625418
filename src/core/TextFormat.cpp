/*
 * Fills placeholders in a format text with typed arguments. FormatText walks the format once and
 * lets each matched argument append itself through AppendTo, which goes by the type stored in the
 * argument.
 */
#include "core/TextFormat.h"

namespace nimbrel {

void FormatArgument::AppendTo(std::u16string& out) const
{
    if (!m_isNumber) {
        out.append(m_text);
        return;
    }
    char16_t digits[24];
    size_t count = 0;
    // Negating in unsigned arithmetic covers the smallest int64_t, whose magnitude does not fit
    // the signed type.
    uint64_t magnitude = m_number < 0 ? 0 - static_cast<uint64_t>(m_number) : static_cast<uint64_t>(m_number);
    // Runs at least once, so zero gives "0". Digits come lowest first and are appended in reverse.
    do {
        digits[count++] = static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (m_number < 0)
        out.push_back(u'-');
    while (count)
        out.push_back(digits[--count]);
}

std::u16string FormatText(std::u16string_view format, std::initializer_list<FormatArgument> arguments)
{
    std::u16string out;
    out.reserve(format.size() + 16 * arguments.size());
    auto next = arguments.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        char16_t c = format[i];
        if (c != u'%' || i + 1 == format.size()) {
            out.push_back(c);
            continue;
        }
        char16_t kind = format[i + 1];
        if (kind == u'%') {
            out.push_back(u'%');
            ++i;
        } else if (next != arguments.end() && (kind == u's' || ((kind == u'd' || kind == u'i') && next->IsNumber()))) {
            (next++)->AppendTo(out);
            ++i;
        } else {
            // Only the percent sign is copied and no argument is used up; the next character then
            // passes through as ordinary text.
            out.push_back(c);
        }
    }
    return out;
}

}
