/*
 * Turns settings text into entries of the key table. Member bytes enter at LoadSettingsBytes,
 * which decodes UTF-16 itself and hands 8-bit text to ParseEightBitLines; there plain lines go in
 * batches to StoreAscii, while the rest go through ParseLine to Store. AddLines stores lines that
 * were split and hashed beforehand. These paths meet in SettingFor, where a later line replaces an
 * earlier one, so lines must be stored in their order. An option line leads back to the start, as
 * DeclareOption loads a further member in the middle of the current one.
 */
#include "theme/SettingsStore.h"

#include "core/DiagnosticLog.h"
#include "core/TextRoutines.h"
#include "platform/files/TextEncoding.h"
#include "theme/ThemeOption.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nimbrel {

namespace {

constexpr std::u16string_view LandscapePrefix = u"landscape.";
constexpr std::u16string_view PortraitPrefix = u"portrait.";
constexpr std::u16string_view OptionPrefix = u"custom.settings";
constexpr std::u16string_view PreloadMark = u",preload";
constexpr std::string_view AsciiLandscapePrefix = "landscape.";
constexpr std::string_view AsciiPortraitPrefix = "portrait.";
constexpr std::string_view AsciiOptionPrefix = "custom.settings";
constexpr std::string_view AsciiPreloadMark = ",preload";
constexpr std::string_view Utf8ByteOrderMark = "\xEF\xBB\xBF";

// Cuts the orientation prefix off `key` in place, so the key is left as it is stored:
// "landscape.title.text" becomes "title.text". One prefix is taken at most. Both prefixes must be
// non-empty, as their first characters are read unchecked.
template<typename Char>
SettingsStore::Orientation TakeOrientation(std::basic_string_view<Char>& key, std::basic_string_view<Char> landscape,
    std::basic_string_view<Char> portrait)
{
    // Most keys begin with neither prefix; their first character says so.
    if (key.empty() || (key[0] != landscape[0] && key[0] != portrait[0]))
        return SettingsStore::Orientation::Common;
    if (key.starts_with(landscape)) {
        key.remove_prefix(landscape.size());
        return SettingsStore::Orientation::Landscape;
    }
    if (key.starts_with(portrait)) {
        key.remove_prefix(portrait.size());
        return SettingsStore::Orientation::Portrait;
    }
    return SettingsStore::Orientation::Common;
}

// A line of 8-bit member text, as one scan finds it.
struct ScannedLine {
    size_t end;    // the CR or LF that ends it, or the end of the text
    size_t equals; // the first "=", or npos
    bool plain;    // only ASCII and no "$": it can be stored straight from the bytes
};

// Finds the end of the line that starts at `from`, its first "=" and whether
// it is plain, in one pass over its bytes.
ScannedLine ScanLine(const char* data, size_t from, size_t size)
{
    size_t equals = std::string_view::npos;
    bool plain = true;
    size_t i = from;
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i equalsSign = _mm_set1_epi8('=');
    const __m128i dollar = _mm_set1_epi8('$');
    unsigned unusual = 0;
    // Whole blocks only, so no load reads past `size`; the byte loop below finishes the rest.
    for (; i + 16 <= size; i += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        unsigned breaks = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf))));
        // A mask of the bytes before the first line break: breaks 0b10100 has the lowest bit
        // 0b00100, and one less is 0b00011. Without it, bytes of the next line would count for
        // this one.
        unsigned before = breaks ? (breaks & (0u - breaks)) - 1 : 0xFFFFu;
        // The top bit of a byte marks it as not ASCII, so the byte mask itself finds those
        // characters.
        unusual |= (static_cast<unsigned>(_mm_movemask_epi8(bytes)) | static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, dollar))))
            & before;
        unsigned equalsBits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, equalsSign))) & before;
        // The lowest set bit is the earliest place in the block; later blocks must not replace an
        // "=" already found.
        if (equals == std::string_view::npos && equalsBits)
            equals = i + static_cast<size_t>(__builtin_ctz(equalsBits));
        if (breaks)
            return { i + static_cast<size_t>(__builtin_ctz(breaks)), equals, unusual == 0 };
    }
    plain = unusual == 0;
#endif
    for (; i < size; ++i) {
        auto c = static_cast<unsigned char>(data[i]);
        if (c == '\r' || c == '\n')
            break;
        if (c == '=' && equals == std::string_view::npos)
            equals = i;
        if (c >= 0x80 || c == '$')
            plain = false;
    }
    return { i, equals, plain };
}

// Where the first ",preload" stands, npos when nowhere. Every value of a theme
// is searched, so the search looks at sixteen places at a time.
size_t FindPreloadMark(std::string_view value)
{
    const char* data = value.data();
    const size_t size = value.size();
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i p = _mm_set1_epi8('p');
    // 17 bytes are needed because the second load starts one byte later and reads up to data[i +
    // 16].
    for (; i + 17 <= size; i += 16) {
        __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 1));
        // A bit is set where a comma is directly followed by "p"; only those few places get the
        // full comparison.
        auto starts = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, comma), _mm_cmpeq_epi8(next, p))));
        for (; starts; starts &= starts - 1) {
            size_t at = i + static_cast<size_t>(__builtin_ctz(starts));
            // The comparison reads from the whole value, so a mark that runs over the end of the
            // block is still found.
            if (value.substr(at, AsciiPreloadMark.size()) == AsciiPreloadMark)
                return at;
        }
    }
#endif
    for (; i + AsciiPreloadMark.size() <= size; ++i) {
        if (data[i] == ',' && value.substr(i, AsciiPreloadMark.size()) == AsciiPreloadMark)
            return i;
    }
    return std::string_view::npos;
}

bool IsAsciiWhiteSpace(char c)
{
    // The range from tab to CR also takes in LF, vertical tab and form feed.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}

// Hands out the next setting for a landscape or portrait value and returns its number counted from
// 1, because 0 in an entry means that the orientation has no value. Chunks are never moved, so
// pointers to their settings stay valid.
uint32_t SettingsStore::AddOrientedSetting()
{
    size_t chunk = m_orientedCount / SettingChunkSize;
    if (chunk == m_settingChunks.size())
        m_settingChunks.emplace_back(new StoredSetting[SettingChunkSize]);
    StoredSetting& setting = m_settingChunks[chunk][m_orientedCount % SettingChunkSize];
    ++m_orientedCount;
    // The setting may be left from before a clear, with its text pointing into an arena that is
    // being filled again. A capacity of 0 keeps SettingFor from writing there.
    setting.m_text = nullptr;
    setting.m_length = 0;
    setting.m_capacity = 0;
    return static_cast<uint32_t>(m_orientedCount);
}

// Finds or makes the place for one orientation's value within a key's entry and puts the text
// there. `text` must come from the table's Allocate with the same `length`, and is null for an
// empty value. The returned setting has no parsed objects of the replaced value.
inline StoredSetting& SettingsStore::SettingFor(Table::Entry& entry, Orientation orientation, size_t length, char16_t* text)
{
    OrientedValues& values = entry.value;
    StoredSetting* slot;
    bool made;
    if (orientation == Orientation::Common) {
        slot = &values.common;
        made = !values.hasCommon;
        values.hasCommon = true;
    } else {
        uint32_t& oriented = orientation == Orientation::Landscape ? values.landscape : values.portrait;
        made = oriented == 0;
        if (made)
            oriented = AddOrientedSetting();
        slot = &OrientedSetting(oriented);
    }
    if (made)
        ++m_settingCount;
    else
        slot->DropParsed(); // the replaced value's objects go now
    // A later value for the key is written over the earlier one when it fits,
    // so repeated lines for the same keys (a member that options load again)
    // make no new text; the room of the new text is then given back.
    if (length <= slot->m_capacity && slot->m_text != text) {
        // Release takes the latest Allocate. That is the value's text here, because FindOrAdd
        // keeps no key text when the key is already present.
        std::copy(text, text + length, slot->m_text);
        m_table.Release(text, length);
    } else {
        slot->m_text = text;
        // The capacity stays at the size of the room while the length follows the value: after
        // values of 5 and then 3 characters, another of 5 still fits, but one of 6 takes new text.
        slot->m_capacity = static_cast<uint32_t>(length);
    }
    slot->m_length = static_cast<uint32_t>(length);
    return *slot;
}

// Reads one line and stores it; false means that the line was blank, a comment or without a key.
// Callers here already hold the write lock, so WriteLock must allow the same thread to take it
// again.
bool SettingsStore::ParseLine(std::u16string_view line)
{
    WriteLock lock(*this);
    line = TrimWhiteSpace(line);
    if (line.empty() || line.front() == u'#')
        return false;
    // Only the ends of the line are trimmed, so "a = b" has the key "a " and the value " b". An
    // empty value is accepted, an empty key is not.
    size_t equals = line.find(u'=');
    if (equals == std::u16string_view::npos || equals == 0)
        return false;
    std::u16string_view key = line.substr(0, equals);
    std::u16string_view value = line.substr(equals + 1);

    if (key.front() == u'$') {
        // The value goes on unexpanded, since Define substitutes in it itself.
        DefineVariable(key, value);
        return true;
    }

    // Declared outside the block because `value` may view it until Store has copied the text.
    std::u16string expanded;
    if (value.find(u'$') != std::u16string_view::npos) {
        expanded.assign(value);
        bool complete = m_variables.Expand(expanded);
        if (complete)
            value = expanded;
        // Logged but still stored: after a failed substitution the value is kept as written, and
        // after a complete one any "$" that belongs to no variable stays in it.
        if (!complete || value.find(u'$') != std::u16string_view::npos)
            LogMessage(u"Can't replace setting for: %s=%s\n", key, value);
    }

    if (key.starts_with(OptionPrefix))
        DeclareOption(key, value);
    Store(key, value);
    return true;
}

// Does the splitting and hashing ahead of time, without touching the store or taking its lock.
// Whatever depends on the state of the store is left to AddLines.
SettingsStore::PreparedLines::PreparedLines(std::span<const std::u16string_view> lines)
{
    m_lines.reserve(lines.size());
    for (std::u16string_view whole : lines) {
        // The same reading as ParseLine's; the lines it would not use are left out.
        std::u16string_view line = TrimWhiteSpace(whole);
        size_t equals = line.find(u'=');
        if (line.empty() || line.front() == u'#' || equals == std::u16string_view::npos || equals == 0)
            continue;
        Line& prepared = m_lines.emplace_back();
        std::u16string_view key = line.substr(0, equals);
        std::u16string_view value = line.substr(equals + 1);
        // Variables and options take effect in line order, so these lines are kept whole and go
        // through ParseLine when their turn comes.
        if (key.front() == u'$' || value.find(u'$') != std::u16string_view::npos || key.starts_with(OptionPrefix)) {
            prepared.key = line;
            prepared.parse = true;
            continue;
        }
        prepared.orientation = TakeOrientation(key, LandscapePrefix, PortraitPrefix);
        prepared.key = key;
        prepared.value = value;
        // Hashed after the prefix is gone, because the values of all orientations share the entry
        // of the bare key.
        prepared.hash = HashedText::Of(key).Scrambled();
        size_t mark = value.find(PreloadMark);
        // A mark at place 0 has no value before it and does not count.
        prepared.preloadMarked = mark != std::u16string_view::npos && mark >= 1;
    }
}

void SettingsStore::AddLines(const PreparedLines& prepared)
{
    WriteLock lock(*this);
    // Room for the case that every key is new: with 100 entries and 60 lines, Reserve asks for at
    // least 320 slots and makes 512. Members loaded by option lines may still make the table grow.
    m_table.Reserve(m_table.Size() + prepared.m_lines.size());
    for (const PreparedLines::Line& line : prepared.m_lines) {
        if (line.parse) {
            ParseLine(line.key);
            continue;
        }
        // As Store does, from the split and hashed line.
        char16_t* text = m_table.Allocate(line.value.size());
        std::copy(line.value.begin(), line.value.end(), text);
        StoredSetting& setting = SettingFor(m_table.FindOrAdd(line.key, line.hash), line.orientation, line.value.size(), text);
        // Whether a theme is open and a factory is set is known only now, not when the lines were
        // prepared.
        PreloadIfMarked(setting, line.preloadMarked && m_preloadFactory && m_archive);
    }
}

void SettingsStore::Store(std::u16string_view key, std::u16string_view value)
{
    Orientation orientation = TakeOrientation(key, LandscapePrefix, PortraitPrefix);
    char16_t* text = m_table.Allocate(value.size());
    std::copy(value.begin(), value.end(), text);
    StoredSetting& setting = SettingFor(m_table.FindOrAdd(key), orientation, value.size(), text);
    // Without a factory or an open theme there is nothing to preload from, so the search is
    // skipped.
    size_t mark = m_preloadFactory && m_archive ? value.find(PreloadMark) : std::u16string_view::npos;
    bool marked = mark != std::u16string_view::npos && mark >= 1;
    PreloadIfMarked(setting, marked);
}

// The counterpart of Store for a line whose prefix is already cut off and whose key is hashed. It
// must hold only ASCII, as each byte is widened to one character.
void SettingsStore::StoreAscii(const AsciiLine& line)
{
    char16_t* text = m_table.Allocate(line.value.size());
    WidenAscii(line.value.data(), line.value.size(), text);
    // An ASCII key hashes like the same key in UTF-16, so a plain line and one that went through
    // ParseLine reach the same entry.
    StoredSetting& setting = SettingFor(m_table.FindOrAdd(line.key, line.hash), line.orientation, line.value.size(), text);
    size_t mark = m_preloadFactory && m_archive ? FindPreloadMark(line.value) : std::string_view::npos;
    PreloadIfMarked(setting, mark != std::string_view::npos && mark >= 1);
}

// Builds the background at load time instead of at first use. The setting must hold no parsed
// background, since the pointer stored here replaces the old one without freeing it; SettingFor
// has dropped any earlier objects by then.
void SettingsStore::PreloadIfMarked(StoredSetting& setting, bool marked)
{
    if (!marked)
        return;
    std::unique_ptr<SettingValue> background = m_preloadFactory(*this, setting.Text());
    // The release order lets a thread that reads the pointer with acquire see the finished object.
    setting.ParsedSlots().values[StoredSetting::Index(ValueKind::Background)].store(background.release(), std::memory_order_release);
    // A setting preloaded twice is listed twice, so DropParsed must cope with a second call.
    m_parsedSettings.push_back(&setting);
}

// Clear calls this after emptying the table. The listed pointers still hold then, because the
// table keeps its entry chunks.
void SettingsStore::ClearSettings()
{
    // The parsed objects go; the chunks are filled again by the next load.
    for (StoredSetting* setting : m_parsedSettings)
        setting->DropParsed();
    m_parsedSettings.clear();
    m_orientedCount = 0;
    m_settingCount = 0;
}

void SettingsStore::DefineVariable(std::u16string_view name, std::u16string_view value)
{
    // Too long, or the load's budget is spent: the variable keeps its earlier value.
    if (!m_variables.Define(name, std::u16string(value)))
        LogMessage(u"Can't replace setting for: %s=%s\n", name, value);
}

// Registers an option or gives a known one new choices, then loads the member its current value
// names. That load happens inside the line being parsed, so its settings come before those of the
// lines that follow.
void SettingsStore::DeclareOption(std::u16string_view key, std::u16string_view value)
{
    std::u16string optionKey = ThemeOption::OptionKeyOf(key);
    if (optionKey.empty())
        return;
    ThemeOption* option = nullptr;
    for (const auto& existing : m_options) {
        if (existing->Key() == optionKey) {
            option = existing.get();
            option->SetChoices(value);
            break;
        }
    }
    if (!option) {
        m_options.push_back(std::make_unique<ThemeOption>(key, value));
        option = m_options.back().get();
    }
    // Held as a copy, since the load below may declare further options or change this one's
    // choices.
    std::u16string member = option->GetCurrentValue();
    // Bounds how deep options may nest: at a depth equal to MaxOptionDepth the member still loads,
    // one deeper it does not.
    if (member.empty() || m_memberDepth > static_cast<size_t>(MaxOptionDepth))
        return;
    LoadThemeFile(member);
}

void SettingsStore::LoadSettingsBytes(std::string_view bytes)
{
    WriteLock lock(*this);
    // The first byte alone decides: 0xFF cannot occur in UTF-8, and it begins the little-endian
    // UTF-16 mark.
    if (bytes.empty() || static_cast<unsigned char>(bytes[0]) != 0xFF) {
        if (bytes.starts_with(Utf8ByteOrderMark))
            bytes.remove_prefix(Utf8ByteOrderMark.size());
        ParseEightBitLines(bytes);
        return;
    }
    // UTF-16 little-endian after the two-byte prefix; a trailing odd byte is dropped.
    size_t units = bytes.size() < 2 ? 0 : (bytes.size() - 2) / 2;
    std::u16string text(units, u'\0');
    for (size_t i = 0; i < units; ++i) {
        auto low = static_cast<unsigned char>(bytes[2 + 2 * i]);
        auto high = static_cast<unsigned char>(bytes[3 + 2 * i]);
        // The low byte comes first: 0xAC followed by 0x20 gives 0x20AC.
        text[i] = static_cast<char16_t>(low | high << 8);
    }
    size_t start = 0;
    // Runs one step past the text, so a last line without a line break is parsed too.
    for (size_t i = 0; i <= units; ++i) {
        if (i < units && text[i] != u'\r' && text[i] != u'\n')
            continue;
        if (i > start)
            ParseLine(std::u16string_view(text).substr(start, i - start));
        // CR LF counts as one break.
        if (i + 1 < units && text[i] == u'\r' && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
}

// Splits 8-bit text into lines and sends each by the quickest path that reads it correctly. The
// batched lines are views into `bytes`, which must stay in place until the last batch is stored.
void SettingsStore::ParseEightBitLines(std::string_view bytes)
{
    // Plain lines wait in a small batch: the place of each key in the table is
    // fetched from memory while the lines after it are scanned, and the batch
    // is stored in order before any other line is parsed.
    constexpr size_t BatchSize = 8;
    AsciiLine batch[BatchSize];
    size_t pending = 0;
    auto storeBatch = [&] {
        for (size_t i = 0; i < pending; ++i)
            StoreAscii(batch[i]);
        pending = 0;
    };

    const char* data = bytes.data();
    const size_t size = bytes.size();
    size_t start = 0;
    while (start < size) {
        ScannedLine line = ScanLine(data, start, size);
        size_t first = start;
        size_t last = line.end;
        while (first < last && IsAsciiWhiteSpace(data[first]))
            ++first;
        while (last > first && IsAsciiWhiteSpace(data[last - 1]))
            --last;
        std::string_view text(data + first, last - first);
        // `equals` is a place in the whole text, so comparing it with `first` rules out a line
        // that begins with "=".
        bool usable = !text.empty() && text[0] != '#' && line.equals != std::string_view::npos && line.equals > first;
        bool option = usable && text[0] == AsciiOptionPrefix[0] && text.starts_with(AsciiOptionPrefix);
        if (usable && line.plain && !option) {
            AsciiLine& stored = batch[pending++];
            // With the line's first character at 102 and "=" at 104, "bg=red" gives the key from 0
            // to 2 and the value from 3 on.
            stored.key = text.substr(0, line.equals - first);
            stored.value = text.substr(line.equals - first + 1);
            stored.orientation = TakeOrientation(stored.key, AsciiLandscapePrefix, AsciiPortraitPrefix);
            stored.hash = HashedText::Of(stored.key).Scrambled();
            // Only a hint: if the table grows before the batch is stored, the search still works
            // on the new slots.
            m_table.Prefetch(stored.hash);
            if (pending == BatchSize)
                storeBatch();
        } else if (usable || !line.plain) {
            // The waiting lines come first in the text, so they must be stored before this one can
            // replace their values or load a member.
            storeBatch();
            // Each line is read as UTF-8 when it is valid UTF-8 and as Windows-1252
            // otherwise, so one stray byte changes only its own line.
            ParseLine(FromEightBit(std::string_view(data + start, line.end - start)));
        }
        start = line.end + 1;
        // Skips the LF of a CR LF pair, which would otherwise be scanned as an empty line.
        if (line.end + 1 < size && data[line.end] == '\r' && data[line.end + 1] == '\n')
            ++start;
    }
    // The last batch is rarely full and would be lost without this.
    storeBatch();
}

}
