#include "contacts/ContactImport.h"

#include "contacts/TextCharsets.h"
#include "contacts/VCardLines.h"
#include "core/TextRoutines.h"
#include "platform/files/FileTime.h"
#include "platform/files/TextEncoding.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <optional>
#include <set>

namespace nimbrel {

namespace {

namespace P = ContactProperty;
using namespace vcard;

// The raw bytes of a text value kept before it is decoded: enough for the
// longest text the store holds in any encoding a card uses (quoted-printable
// spends up to nine bytes on a unit).
constexpr size_t MaxRawTextBytes = 4 * MaxContactTextLength;
constexpr size_t MaxRawQuotedPrintableBytes = 9 * MaxContactTextLength;
// A property's name and parameters; a line that goes on longer without its colon carries nothing.
constexpr size_t MaxHeadBytes = 64 * 1024;
// A card of a thousand bad lines says so a few times, not a thousand.
constexpr size_t MaxCardWarnings = 16;
// A structured value has a few pieces (an address seven); a list of categories more, but not thousands.
constexpr size_t MaxPieces = 1000;
// Texts of the file quoted in messages are cut to this many bytes.
constexpr size_t MaxQuotedBytes = 40;

std::string Quoted(std::string_view text)
{
    if (text.size() <= MaxQuotedBytes)
        return std::string(text);
    size_t end = MaxQuotedBytes;
    // Never in the middle of a UTF-8 sequence.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end)) + "...";
}

std::string Quoted(std::u16string_view text)
{
    return Quoted(ToUtf8(text.substr(0, MaxQuotedBytes + 1)));
}

// Cuts a text to the most the store holds, never between the halves of a pair.
bool CutToStoreLimit(std::u16string& text)
{
    if (text.size() <= MaxContactTextLength)
        return false;
    size_t length = MaxContactTextLength;
    if (text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF)
        --length;
    text.resize(length);
    return true;
}

// The value's pieces at unescaped separators, each with its escapes resolved;
// what follows the first `most` pieces is left out.
std::vector<std::u16string> SplitValue(std::u16string_view value, char16_t separator, size_t most = MaxPieces)
{
    std::vector<std::u16string> pieces(1);
    for (size_t i = 0; i < value.size(); ++i) {
        char16_t c = value[i];
        if (c == u'\\' && i + 1 < value.size()) {
            char16_t next = value[++i];
            pieces.back().push_back(next == u'n' || next == u'N' ? u'\n' : next);
        } else if (c == separator) {
            if (pieces.size() == most)
                break;
            pieces.emplace_back();
        } else {
            pieces.back().push_back(c);
        }
    }
    for (std::u16string& piece : pieces)
        piece = std::u16string(TrimWhiteSpace(piece));
    return pieces;
}

std::u16string Unescape(std::u16string_view value)
{
    return SplitValue(value, 0).front();
}

std::u16string Piece(const std::vector<std::u16string>& pieces, size_t index)
{
    return index < pieces.size() ? pieces[index] : std::u16string();
}

bool StartsWithLower(std::u16string_view text, std::u16string_view lower)
{
    if (text.size() < lower.size())
        return false;
    for (size_t i = 0; i < lower.size(); ++i) {
        char16_t c = text[i] >= u'A' && text[i] <= u'Z' ? static_cast<char16_t>(text[i] - u'A' + u'a') : text[i];
        if (c != lower[i])
            return false;
    }
    return true;
}

int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

std::u16string PercentDecoded(std::u16string_view text)
{
    std::u16string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            decoded.push_back(static_cast<char16_t>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else {
            decoded.push_back(text[i]);
        }
    }
    return decoded;
}

// The number of a "tel:" URI (RFC 3966) as a dialler takes it: the scheme and
// the parameters go; the extension, which the dialler cannot dial, comes back apart.
std::u16string NumberOfTelUri(std::u16string_view uri, std::u16string& extension)
{
    uri.remove_prefix(4);
    size_t separator = uri.find(u';');
    std::u16string number = PercentDecoded(uri.substr(0, separator));
    while (separator != std::u16string_view::npos) {
        size_t next = uri.find(u';', separator + 1);
        std::u16string_view parameter = uri.substr(separator + 1, next == std::u16string_view::npos ? next : next - separator - 1);
        if (StartsWithLower(parameter, u"ext="))
            extension = PercentDecoded(parameter.substr(4));
        separator = next;
    }
    return std::u16string(TrimWhiteSpace(number));
}

enum class DateRead { Whole, NoYear, NotADate };

// "1985-04-12" or "19850412", either with a time after "T". A date without a
// year ("--0415", "--04-15") or with a placeholder for it (`omitYear`) is no
// date the store can hold.
DateRead ParseVCardDate(std::u16string_view text, std::string_view omitYear, FileTime& result)
{
    text = TrimWhiteSpace(text);
    if (text.starts_with(u"--"))
        return DateRead::NoYear;
    if (size_t t = text.find_first_of(u"Tt"); t != std::u16string_view::npos)
        text = text.substr(0, t);
    std::u16string digits;
    for (char16_t c : text) {
        if (c >= u'0' && c <= u'9')
            digits.push_back(c);
        else if (c != u'-')
            return DateRead::NotADate;
    }
    if (digits.size() != 8)
        return DateRead::NotADate;
    auto number = [&](size_t from, size_t count) {
        int value = 0;
        for (size_t i = from; i < from + count; ++i)
            value = value * 10 + (digits[i] - u'0');
        return value;
    };
    SystemTime date;
    date.year = number(0, 4);
    date.month = number(4, 2);
    date.day = number(6, 2);
    int placeholder = 0;
    if (!omitYear.empty() && std::from_chars(omitYear.data(), omitYear.data() + omitYear.size(), placeholder).ec == std::errc()
        && placeholder == date.year)
        return DateRead::NoYear;
    std::optional<FileTime> time = SystemTimeToFileTime(date);
    if (!time)
        return DateRead::NotADate;
    result = *time;
    return DateRead::Whole;
}

// Fills a contact's properties from a card's lines.
class CardBuilder {
public:
    // A property's decoded value; `cut` when its bytes were more than the reader keeps.
    void Add(const ContentHead& head, std::u16string_view value, bool cut);
    bool HasPicture() const { return !m_picture.empty(); }
    void SetPicture(std::string bytes) { m_picture = std::move(bytes); }
    void Warn(std::string warning);
    bool HasContent() const { return m_hasContent; }
    ImportedContact Finish();
    std::vector<std::string> TakeWarnings() { return std::move(m_warnings); }

private:
    // False when the property already has a value (the first one stays) or the text is empty.
    bool SetText(uint32_t id, std::u16string text);
    bool IsFree(uint32_t id) const { return !m_texts.count(id); }
    uint32_t FirstFree(std::initializer_list<uint32_t> ids) const
    {
        for (uint32_t id : ids)
            if (IsFree(id))
                return id;
        return 0;
    }
    void AddPhone(const std::set<std::string>& types, std::u16string number);
    void AddAddress(const std::set<std::string>& types, const std::vector<std::u16string>& parts);
    void AddDate(const ContentHead& head, std::u16string_view value);

    std::map<uint32_t, std::u16string> m_texts;
    std::vector<PropertyValue> m_dates;
    std::u16string m_formattedName;
    std::vector<std::u16string> m_categories;
    std::string m_picture;
    std::vector<std::string> m_warnings;
    bool m_hasContent { false };
    // The property being added and whether its bytes were cut, for SetText's warning.
    std::string m_property;
    bool m_cut { false };
};

void CardBuilder::Warn(std::string warning)
{
    if (m_warnings.size() < MaxCardWarnings && std::find(m_warnings.begin(), m_warnings.end(), warning) == m_warnings.end())
        m_warnings.push_back(std::move(warning));
}

bool CardBuilder::SetText(uint32_t id, std::u16string text)
{
    if (text.empty() || m_texts.count(id))
        return false;
    if (CutToStoreLimit(text) || m_cut)
        Warn(m_property + " cut to " + std::to_string(MaxContactTextLength) + " characters, the most the store holds");
    m_texts[id] = std::move(text);
    return true;
}

void CardBuilder::AddPhone(const std::set<std::string>& types, std::u16string number)
{
    auto has = [&types](const char* type) { return types.count(type) > 0; };
    uint32_t id = 0;
    if (has("FAX"))
        id = FirstFree(has("WORK") ? std::initializer_list<uint32_t> { P::BusinessFax, P::HomeFax }
                                   : std::initializer_list<uint32_t> { P::HomeFax, P::BusinessFax });
    else if (has("CELL") || has("MOBILE") || has("IPHONE"))
        id = FirstFree({ P::MobilePhone, P::Home2Phone, P::Business2Phone, P::RadioPhone });
    else if (has("PAGER"))
        id = FirstFree({ P::Pager, P::RadioPhone });
    else if (has("CAR"))
        id = FirstFree({ P::CarPhone, P::RadioPhone });
    else if (has("WORK"))
        id = FirstFree({ P::BusinessPhone, P::Business2Phone, P::CompanyPhone, P::RadioPhone });
    else if (has("MAIN"))
        id = FirstFree({ P::CompanyPhone, P::BusinessPhone, P::RadioPhone });
    else
        id = FirstFree({ P::HomePhone, P::Home2Phone, P::MobilePhone, P::RadioPhone });
    if (id)
        SetText(id, std::move(number));
}

void CardBuilder::AddAddress(const std::set<std::string>& types, const std::vector<std::u16string>& parts)
{
    static constexpr std::array<std::array<uint32_t, 5>, 3> Families = { {
        { P::BusinessStreet, P::BusinessCity, P::BusinessState, P::BusinessPostalCode, P::BusinessCountry },
        { P::HomeStreet, P::HomeCity, P::HomeState, P::HomePostalCode, P::HomeCountry },
        { P::OtherStreet, P::OtherCity, P::OtherState, P::OtherPostalCode, P::OtherCountry },
    } };
    auto isFree = [this](const std::array<uint32_t, 5>& family) {
        return std::all_of(family.begin(), family.end(), [this](uint32_t id) { return IsFree(id); });
    };
    const std::array<uint32_t, 5>* family = nullptr;
    if (types.count("WORK") && isFree(Families[0]))
        family = &Families[0];
    else if (!types.count("WORK") && isFree(Families[1]))
        family = &Families[1];
    else if (isFree(Families[2]))
        family = &Families[2];
    if (!family)
        return;
    // Post-office box; extended address; street; locality; region; postal code; country.
    std::u16string street;
    for (size_t i : { 0u, 1u, 2u }) {
        std::u16string part = Piece(parts, i);
        if (part.empty())
            continue;
        if (!street.empty())
            street += u", ";
        street += part;
    }
    SetText((*family)[0], street);
    SetText((*family)[1], Piece(parts, 3));
    SetText((*family)[2], Piece(parts, 4));
    SetText((*family)[3], Piece(parts, 5));
    SetText((*family)[4], Piece(parts, 6));
}

void CardBuilder::AddDate(const ContentHead& head, std::u16string_view value)
{
    uint32_t id = head.name == "BDAY" ? P::Birthday : P::Anniversary;
    if (std::any_of(m_dates.begin(), m_dates.end(), [id](const PropertyValue& v) { return v.id == id; }))
        return;
    FileTime date;
    switch (ParseVCardDate(value, head.omitYear, date)) {
    case DateRead::Whole:
        m_dates.push_back(PropertyValue::Time(id, date));
        break;
    case DateRead::NoYear:
        Warn(head.name + " " + Quoted(TrimWhiteSpace(value)) + " left out: it has no year, and the store keeps only whole dates");
        break;
    case DateRead::NotADate:
        Warn(head.name + " " + Quoted(TrimWhiteSpace(value)) + " left out: not a whole date");
        break;
    }
}

void CardBuilder::Add(const ContentHead& head, std::u16string_view value, bool cut)
{
    const std::string& name = head.name;
    m_property = name;
    m_cut = cut;
    if (name == "N") {
        auto parts = SplitValue(value, u';');
        SetText(P::LastName, Piece(parts, 0));
        SetText(P::FirstName, Piece(parts, 1));
        SetText(P::MiddleName, Piece(parts, 2));
        SetText(P::Title, Piece(parts, 3));
        SetText(P::Suffix, Piece(parts, 4));
    } else if (name == "FN") {
        if (m_formattedName.empty())
            m_formattedName = Unescape(value);
    } else if (name == "NICKNAME") {
        SetText(P::Nickname, Piece(SplitValue(value, u','), 0));
    } else if (name == "ORG") {
        auto parts = SplitValue(value, u';');
        SetText(P::CompanyName, Piece(parts, 0));
        SetText(P::Department, Piece(parts, 1));
    } else if (name == "TITLE") {
        SetText(P::JobTitle, Unescape(value));
    } else if (name == "TEL") {
        std::u16string number = Unescape(value);
        std::u16string extension;
        if (StartsWithLower(number, u"tel:"))
            number = NumberOfTelUri(number, extension);
        if (!number.empty()) {
            if (!extension.empty())
                Warn("TEL " + Quoted(number) + " stored without its extension " + Quoted(extension) + ", which cannot be dialled");
            AddPhone(head.types, std::move(number));
        }
    } else if (name == "EMAIL") {
        if (uint32_t id = FirstFree({ P::Email1, P::Email2, P::Email3 }))
            SetText(id, Unescape(value));
    } else if (name == "ADR") {
        AddAddress(head.types, SplitValue(value, u';'));
    } else if (name == "CATEGORIES") {
        for (std::u16string& category : SplitValue(value, u',')) {
            if (category.empty())
                continue;
            if (m_categories.size() == MaxPieces) {
                Warn("CATEGORIES beyond the first " + std::to_string(MaxPieces) + " left out");
                break;
            }
            m_categories.push_back(std::move(category));
        }
    } else if (name == "BDAY" || name == "ANNIVERSARY" || name == "X-ANNIVERSARY") {
        AddDate(head, value);
    } else if (name == "NOTE") {
        SetText(P::Notes, Unescape(value));
    } else if (name == "URL") {
        SetText(P::WebPage, Unescape(value));
    } else if (name == "IMPP") {
        if (uint32_t id = FirstFree({ P::Im1, P::Im2, P::Im3 }))
            SetText(id, Unescape(value));
    } else {
        return;
    }
    m_hasContent = true;
}

ImportedContact CardBuilder::Finish()
{
    // A card with a formatted name alone still gets a name to be filed under.
    m_property = "FN";
    m_cut = false;
    if (IsFree(P::LastName) && IsFree(P::FirstName) && !m_formattedName.empty())
        SetText(P::FirstName, m_formattedName);
    if (!m_categories.empty()) {
        std::u16string joined;
        for (const std::u16string& category : m_categories) {
            joined += (joined.empty() ? u"" : u", ") + category;
            if (joined.size() > MaxContactTextLength)
                break;
        }
        m_property = "CATEGORIES";
        SetText(P::Categories, joined);
    }
    ImportedContact contact;
    for (auto& [id, text] : m_texts)
        contact.values.push_back(PropertyValue::Text(id, std::move(text)));
    for (PropertyValue& date : m_dates)
        contact.values.push_back(std::move(date));
    contact.picture = std::move(m_picture);
    return contact;
}

// A value's text: quoted-printable undone, then its bytes read in the charset
// it names. In a UTF-16 file the other values are Unicode already.
std::u16string DecodeValue(const ContentHead& head, std::string_view raw, bool unicodeFile, CardBuilder& builder)
{
    std::string unquoted;
    if (head.quotedPrintable) {
        unquoted = DecodeQuotedPrintable(raw);
        raw = unquoted;
    } else if (unicodeFile) {
        return FromUtf8(raw);
    }
    if (head.charset.empty())
        return FromEightBit(raw);
    if (std::optional<std::u16string> text = DecodeCharset(raw, head.charset))
        return std::move(*text);
    builder.Warn("unknown charset " + Quoted(head.charset) + ", read as UTF-8");
    return FromEightBit(raw);
}

struct CardRules {
    // vCard 2.1 folds at white space and keeps it; later versions drop the first blank of a continuation.
    bool keepFoldBlank { false };
    // vCard 2.1 ends base64 at a blank line, and some writers leave its lines unindented.
    bool bareBase64 { false };
    bool unicodeFile { false };
};

bool IsFolded(std::string_view line)
{
    return !line.empty() && (line[0] == ' ' || line[0] == '\t');
}

// The data of a PHOTO value: base64, or a "data:" URI of base64; nothing (and
// a warning) for anything else, such as a link, which is never fetched.
std::optional<std::string_view> PhotoData(const ContentHead& head, std::string_view value, CardBuilder& builder)
{
    if (head.base64)
        return value;
    std::string_view trimmed = TrimBlanks(value);
    if (trimmed.empty())
        return std::nullopt;
    if (StartsIgnoringCase(trimmed, "DATA:")) {
        size_t comma = trimmed.find(',');
        std::string media(trimmed.substr(0, comma == std::string_view::npos ? trimmed.size() : comma));
        for (char& c : media)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        if (comma != std::string_view::npos && media.find(";BASE64") != std::string::npos)
            return trimmed.substr(comma + 1);
    }
    builder.Warn(head.valueType == "URI" || head.valueType == "URL" || trimmed.find("://") != std::string_view::npos
            ? "PHOTO left out: a link to a picture is not fetched"
            : "PHOTO left out: not base64 data");
    return std::nullopt;
}

// Reads one property: its first line, and the lines folded onto it, which the cursor passes.
void ReadProperty(LineCursor& cursor, const PhysicalLine& first, const CardRules& rules, CardBuilder& builder)
{
    auto unfolded = [&rules](std::string_view line) { return line.substr(rules.keepFoldBlank ? 0 : 1); };
    PhysicalLine next;

    // The name and parameters, which a long list of them may fold too.
    std::string longHead;
    std::string_view line = first.text;
    bool quoted = false;
    size_t valueStart = ValueStart(line, 0, quoted);
    if (valueStart == std::string_view::npos && line.size() <= MaxHeadBytes) {
        longHead = line;
        while (valueStart == std::string_view::npos && longHead.size() <= MaxHeadBytes && cursor.Peek(next) && IsFolded(next.text)) {
            cursor.Next(next);
            const size_t searched = longHead.size();
            longHead += unfolded(next.text);
            valueStart = ValueStart(longHead, searched, quoted);
        }
        if (valueStart != std::string_view::npos)
            line = longHead;
    }
    if (valueStart == std::string_view::npos) {
        // A stray line without a colon carries nothing, nor does what folds onto it.
        while (cursor.Peek(next) && IsFolded(next.text))
            cursor.Next(next);
        return;
    }
    const ContentHead head = ParseContentHead(line.substr(0, valueStart - 1));
    std::string_view firstValue = line.substr(valueStart);

    // A photo's base64 is decoded as its lines come, so it never stands whole in memory twice.
    std::optional<Base64Decoder> photo;
    bool binary = head.base64 || head.name == "PHOTO";
    if (head.name == "PHOTO" && !builder.HasPicture()) {
        if (std::optional<std::string_view> data = PhotoData(head, firstValue, builder)) {
            photo.emplace(MaxContactPictureBytes);
            binary = true;
            firstValue = *data;
        }
    }

    std::string text;
    bool cut = false;
    bool softBreak = false;
    const size_t keep = head.quotedPrintable ? MaxRawQuotedPrintableBytes : MaxRawTextBytes;
    auto add = [&](std::string_view piece) {
        if (photo) {
            photo->Add(piece);
            return;
        }
        if (binary)
            return; // other binary values are not imported
        // A quoted-printable value ending in "=" goes on in the next line (a soft line break).
        softBreak = head.quotedPrintable && !piece.empty() && piece.back() == '=';
        if (softBreak)
            piece.remove_suffix(1);
        if (cut)
            return;
        if (piece.size() > keep - text.size()) {
            piece = piece.substr(0, keep - text.size());
            cut = true;
        }
        text += piece;
    };
    add(firstValue);
    while (cursor.Peek(next)) {
        if (softBreak)
            add(next.text);
        else if (IsFolded(next.text))
            add(unfolded(next.text));
        else if (binary && rules.bareBase64 && IsBase64Text(next.text))
            add(next.text);
        else
            break;
        cursor.Next(next);
    }

    if (photo) {
        std::string bytes = photo->Finish();
        if (photo->TooLarge())
            builder.Warn("PHOTO left out: larger than " + std::to_string(MaxContactPictureBytes >> 20) + " MiB, the most the store holds");
        else if (photo->Invalid())
            builder.Warn("PHOTO left out: not valid base64");
        else if (!bytes.empty())
            builder.SetPicture(std::move(bytes));
        return;
    }
    if (binary || head.name.empty())
        return;
    builder.Add(head, DecodeValue(head, text, rules.unicodeFile, builder), cut);
}

std::string VersionOf(std::string_view body)
{
    LineCursor cursor(body);
    PhysicalLine line;
    while (cursor.Next(line)) {
        if (StartsIgnoringCase(line.text, "VERSION:")) {
            std::string version(TrimBlanks(line.text.substr(8)));
            for (char& c : version)
                c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
            return version;
        }
    }
    return "2.1";
}

struct CardRead {
    ImportedContact contact;
    // Empty when the card was read.
    std::string reason;
    std::vector<std::string> warnings;
};

// Reads the lines of one card, those between its BEGIN and END lines.
CardRead ReadCard(std::string_view body, int firstLine, bool unicodeFile)
{
    CardRead read;
    const std::string version = VersionOf(body);
    if (version != "2.1" && version != "3.0" && version != "4.0")
        read.reason = "unsupported version " + Quoted(version);
    CardRules rules;
    rules.keepFoldBlank = rules.bareBase64 = version == "2.1";
    rules.unicodeFile = unicodeFile;

    // A card that cannot be imported is still read, for its name.
    CardBuilder builder;
    LineCursor cursor(body, firstLine);
    PhysicalLine line;
    while (cursor.Next(line))
        if (!TrimBlanks(line.text).empty())
            ReadProperty(cursor, line, rules, builder);
    const bool hasContent = builder.HasContent();
    read.contact = builder.Finish();
    read.warnings = builder.TakeWarnings();
    read.contact.label = ImportLabel(read.contact.values);
    if (read.reason.empty() && (!hasContent || read.contact.values.empty()))
        read.reason = "no name, company, number or address";
    return read;
}

bool IsEmptyText(std::string_view text)
{
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}

void ReadVCards(std::string_view bytes, const ImportSink& sink)
{
    const std::optional<std::string> utf8 = Utf16FileAsUtf8(bytes);
    std::string_view text = utf8 ? std::string_view(*utf8) : bytes;
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    if (IsEmptyText(text)) {
        sink.skipped({ 0, 1, "the file is empty", {} });
        return;
    }
    LineCursor cursor(text);
    PhysicalLine line;
    int record = 0;
    while (cursor.Next(line)) {
        if (!IsMarker(line.text, "BEGIN:VCARD"))
            continue;
        ++record;
        const int beginLine = line.number;
        const size_t bodyStart = cursor.Offset();
        size_t bodyEnd = text.size();
        bool ended = false;
        // A card goes on to its END line; a BEGIN line before it starts the next card.
        while (cursor.Peek(line)) {
            if (IsMarker(line.text, "BEGIN:VCARD")) {
                bodyEnd = line.start;
                break;
            }
            cursor.Next(line);
            if (IsMarker(line.text, "END:VCARD")) {
                bodyEnd = line.start;
                ended = true;
                break;
            }
        }
        CardRead read = ReadCard(text.substr(bodyStart, bodyEnd - bodyStart), beginLine + 1, utf8.has_value());
        if (!ended)
            read.reason = "no END:VCARD";
        if (!read.reason.empty()) {
            sink.skipped({ record, beginLine, std::move(read.reason), read.contact.label });
            continue;
        }
        for (std::string& warning : read.warnings)
            sink.warning({ record, beginLine, std::move(warning), read.contact.label });
        read.contact.record = record;
        read.contact.line = beginLine;
        sink.contact(std::move(read.contact));
    }
    if (record == 0)
        sink.skipped({ 0, 1, "no BEGIN:VCARD", {} });
}

}
