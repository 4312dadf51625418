/*
 * Builds program paths, splits and trims text, compares theme member names, escapes control
 * characters and converts dates to and from text. The functions keep no state between calls and
 * share small helpers: both split functions use one walker, and both member functions use one
 * character mapping. Parsing and formatting of dates go through SystemTime, and a failed
 * conversion comes back as false or as an empty text.
 */
#include "core/TextRoutines.h"

#include "platform/files/FileSystem.h"

#include <string>

namespace nimbrel {

std::u16string MakeAbsolutePath(std::u16string_view path)
{
    if (!path.empty() && path[0] == u'\\')
        return std::u16string(path);
    std::u16string result = ProgramFolder();
    result += u'\\';
    result += path;
    return result;
}

namespace {

// Walks the pieces of a text as SplitString defines them, calling `piece` for
// each one that is not empty; returns the number of separators found.
template<typename PieceFunction>
int ForEachPiece(std::u16string_view text, std::u16string_view separator, PieceFunction piece)
{
    // An empty separator is treated as not found, because find would match it at position 0.
    // Without a separator the text is passed on whole, even when it is empty.
    size_t first = separator.empty() ? std::u16string_view::npos : text.find(separator);
    if (first == std::u16string_view::npos) {
        piece(text);
        return 0;
    }
    int count = 0;
    size_t pieceStart = 0;
    size_t position = first;
    // For "a,b,,c" the separators found are at 1 and 3. The search then resumes at 5, past the
    // comma at 4, so the pieces are "a", "b" and ",c" and the count is 2.
    while (position != std::u16string_view::npos) {
        if (position > pieceStart)
            piece(text.substr(pieceStart, position - pieceStart));
        ++count;
        pieceStart = position + separator.size();
        // The next search starts one character past the end of this separator.
        size_t from = pieceStart + 1;
        position = from < text.size() ? text.find(separator, from) : std::u16string_view::npos;
    }
    // A text that ends in a separator leaves nothing here: "a," gives the one piece "a" and the
    // count 1.
    if (pieceStart < text.size())
        piece(text.substr(pieceStart));
    return count;
}

}

int SplitString(std::u16string_view text, std::u16string_view separator, std::vector<std::u16string>& pieces)
{
    pieces.clear();
    return ForEachPiece(text, separator, [&](std::u16string_view piece) { pieces.emplace_back(piece); });
}

size_t SplitStringViews(std::u16string_view text, std::u16string_view separator, std::u16string_view* pieces, size_t capacity)
{
    size_t count = 0;
    ForEachPiece(text, separator, [&](std::u16string_view piece) {
        // Counting goes on past the capacity, so a result above it tells the caller that pieces
        // were left out. Entries beyond the returned count are not touched, and the views stay
        // valid only as long as the text they point into.
        if (count < capacity)
            pieces[count] = piece;
        ++count;
    });
    return count;
}

namespace {

char16_t MemberKeyCharacter(char16_t c)
{
    // Capital and small letters lie 32 apart in both ranges, as 0x41 and 0x61 do. 0xD7 is the
    // multiplication sign, which has no small form.
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<char16_t>(c + 32);
    return c == u'/' ? u'\\' : c;
}

}

std::u16string ThemeMemberKey(std::u16string_view name)
{
    std::u16string key(name);
    for (char16_t& c : key)
        c = MemberKeyCharacter(c);
    return key;
}

bool SameThemeMember(std::u16string_view a, std::u16string_view b)
{
    // The mapping turns one character into one character, so different lengths mean different
    // keys. The result agrees with comparing two ThemeMemberKey texts, without allocating them; a
    // change to the rule belongs in MemberKeyCharacter so that both follow.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (MemberKeyCharacter(a[i]) != MemberKeyCharacter(b[i]))
            return false;
    }
    return true;
}

bool IsWhiteSpace(char16_t c)
{
    switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

std::u16string_view TrimWhiteSpace(std::u16string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsWhiteSpace(text[begin]))
        ++begin;
    // Stops at begin, so a text of nothing but white space gives an empty view. The result points
    // into the caller's text.
    while (end > begin && IsWhiteSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::u16string EscapeControlCharacters(std::u16string_view text)
{
    static const char16_t Digits[] = u"0123456789ABCDEF";
    std::u16string shown;
    shown.reserve(text.size());
    for (char16_t c : text) {
        switch (c) {
        case u'\t':
            shown += u"\\t";
            break;
        case u'\r':
            shown += u"\\r";
            break;
        case u'\n':
            shown += u"\\n";
            break;
        case u'\\':
            shown += u"\\\\";
            break;
        default:
            // Values here are at most 0x9F, so two hex digits are enough: 0x1B becomes "\x1B".
            if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
                shown += u"\\x";
                shown += Digits[(c >> 4) & 0xF];
                shown += Digits[c & 0xF];
            } else {
                shown += c;
            }
        }
    }
    return shown;
}

namespace {

// Reads 1 to maxDigits ASCII digits at text[i]; advances i.
bool ReadNumber(std::u16string_view text, size_t& i, size_t maxDigits, int& value, size_t& digits)
{
    value = 0;
    digits = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && digits < maxDigits) {
        value = value * 10 + (text[i] - u'0');
        ++i;
        ++digits;
    }
    // A digit left over after maxDigits is a failure, so "20261" read with a limit of 4 is refused
    // and not taken as 2026. The index has moved by then, so callers give up on failure.
    return digits > 0 && !(i < text.size() && text[i] >= u'0' && text[i] <= u'9');
}

std::u16string Ascii(const std::string& text)
{
    // Widens byte by byte, which is right only for ASCII; the callers pass digits and fixed
    // punctuation.
    return std::u16string(text.begin(), text.end());
}

}

bool ParseDate(std::u16string_view text, FileTime& time)
{
    text = TrimWhiteSpace(text);
    size_t i = 0;
    int a = 0, b = 0, c = 0;
    size_t digitsA = 0, digitsB = 0, digitsC = 0;
    SystemTime date;
    // Up to four digits are allowed because this may be a year or a month. The digit count and the
    // character that follows then choose the form.
    if (!ReadNumber(text, i, 4, a, digitsA) || i >= text.size())
        return false;
    if (text[i] == u'-' && digitsA == 4) {
        ++i;
        if (!ReadNumber(text, i, 2, b, digitsB) || i >= text.size() || text[i] != u'-')
            return false;
        ++i;
        if (!ReadNumber(text, i, 2, c, digitsC) || i != text.size())
            return false;
        date.year = a, date.month = b, date.day = c;
    } else if (text[i] == u'/' && digitsA <= 2) {
        ++i;
        if (!ReadNumber(text, i, 2, b, digitsB) || i >= text.size() || text[i] != u'/')
            return false;
        ++i;
        if (!ReadNumber(text, i, 4, c, digitsC) || i != text.size())
            return false;
        // The number of digits decides, not the value: "29" gives 2029 and "30" gives 1930, while
        // years of one or three digits are refused.
        if (digitsC == 2)
            c += c < 30 ? 2000 : 1900;
        else if (digitsC != 4)
            return false;
        date.month = a, date.day = b, date.year = c;
    } else {
        return false;
    }
    // Neither form checks the range of month or day above; that is left to this conversion, and an
    // empty result fails the parse.
    auto converted = SystemTimeToFileTime(date);
    if (!converted)
        return false;
    time = *converted;
    return true;
}

std::u16string FormatDate(FileTime time)
{
    // The first day is where an unset date (0) lands, and no one was born on it.
    constexpr int64_t FirstDayTicks = 24LL * 3600 * FileTimeTicksPerSecond;
    if (time.ticks < FirstDayTicks)
        return {};
    auto t = FileTimeToSystemTime(time);
    // Keeps the year within the four digits that ParseDate can read back.
    if (!t || t->year > 9999)
        return {};
    return Ascii(std::to_string(t->month) + "/" + std::to_string(t->day) + "/" + std::to_string(t->year));
}

std::u16string FormatTime(FileTime utc)
{
    auto local = UtcToLocalFileTime(utc);
    if (!local)
        return {};
    auto t = FileTimeToSystemTime(*local);
    if (!t || t->year > 9999)
        return {};
    // Hour 0 becomes 12 AM, 12 stays 12 PM and 15 becomes 3 PM. Only the minute gets a leading
    // zero.
    int hour = t->hour % 12 == 0 ? 12 : t->hour % 12;
    std::string minute = (t->minute < 10 ? "0" : "") + std::to_string(t->minute);
    return Ascii(std::to_string(hour) + ":" + minute + (t->hour < 12 ? " AM" : " PM"));
}

}
