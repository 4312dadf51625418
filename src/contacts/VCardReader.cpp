#include "contacts/ContactImport.h"

#include "core/TextRoutines.h"
#include "platform/files/FileTime.h"
#include "platform/files/TextEncoding.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <optional>
#include <set>

namespace nimbrel {

namespace {

namespace P = ContactProperty;

// Longest content line taken after unfolding.
constexpr size_t MaxLogicalLine = 1 << 20;

std::string Upper(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

struct PhysicalLine {
    std::string_view text;
    int number;
};

std::vector<PhysicalLine> SplitLines(std::string_view bytes)
{
    std::vector<PhysicalLine> lines;
    size_t start = 0;
    int number = 1;
    for (size_t i = 0; i <= bytes.size(); ++i) {
        if (i == bytes.size() || bytes[i] == '\r' || bytes[i] == '\n') {
            lines.push_back({ bytes.substr(start, i - start), number++ });
            if (i + 1 < bytes.size() && bytes[i] == '\r' && bytes[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    return lines;
}

struct ContentLine {
    std::string name;           // upper case, without group
    std::set<std::string> types; // upper case
    bool quotedPrintable { false };
    bool base64 { false };
    std::string charset;        // upper case
    std::string value;          // raw bytes
};

// Splits at a separator outside double quotes.
std::vector<std::string_view> SplitOutsideQuotes(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    bool quoted = false;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (text[i] == separator && !quoted) {
            pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

std::string Unquote(std::string_view text)
{
    text = TrimBlanks(text);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return std::string(text);
}

bool ParseContentLine(std::string_view line, ContentLine& parsed)
{
    // The name and parameters end at the first colon outside quotes.
    bool quoted = false;
    size_t colon = std::string_view::npos;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon == std::string_view::npos)
        return false;
    std::vector<std::string_view> parts = SplitOutsideQuotes(line.substr(0, colon), ';');
    std::string name = Upper(TrimBlanks(parts[0]));
    // A group ("item1.EMAIL") only ties properties together; the name follows its dot.
    if (size_t dot = name.rfind('.'); dot != std::string::npos)
        name.erase(0, dot + 1);
    parsed.name = name;
    for (size_t i = 1; i < parts.size(); ++i) {
        std::string_view parameter = TrimBlanks(parts[i]);
        size_t equals = parameter.find('=');
        std::string key = Upper(equals == std::string_view::npos ? parameter : parameter.substr(0, equals));
        if (equals == std::string_view::npos) {
            // vCard 2.1 names types and encodings as bare words.
            if (key == "QUOTED-PRINTABLE")
                parsed.quotedPrintable = true;
            else if (key == "BASE64" || key == "B")
                parsed.base64 = true;
            else
                parsed.types.insert(key);
            continue;
        }
        std::string value = Upper(Unquote(parameter.substr(equals + 1)));
        if (key == "ENCODING") {
            parsed.quotedPrintable = value == "QUOTED-PRINTABLE";
            parsed.base64 = value == "B" || value == "BASE64";
        } else if (key == "CHARSET") {
            parsed.charset = value;
        } else if (key == "TYPE") {
            for (std::string_view type : SplitOutsideQuotes(value, ','))
                parsed.types.insert(Unquote(type));
        }
    }
    parsed.value = std::string(line.substr(colon + 1));
    return true;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string DecodeQuotedPrintable(std::string_view text)
{
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '=' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
            bytes.push_back(static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2])));
            i += 2;
        } else {
            bytes.push_back(text[i]);
        }
    }
    return bytes;
}

std::u16string DecodeText(std::string_view bytes, const std::string& charset)
{
    if (charset == "ISO-8859-1" || charset == "WINDOWS-1252" || charset == "CP1252" || charset == "LATIN1")
        return FromCp1252(bytes);
    return FromEightBit(bytes);
}

// The value's pieces at unescaped separators, each with its escapes resolved.
std::vector<std::u16string> SplitValue(std::u16string_view value, char16_t separator)
{
    std::vector<std::u16string> pieces(1);
    for (size_t i = 0; i < value.size(); ++i) {
        char16_t c = value[i];
        if (c == u'\\' && i + 1 < value.size()) {
            char16_t next = value[++i];
            pieces.back().push_back(next == u'n' || next == u'N' ? u'\n' : next);
        } else if (c == separator) {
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

// "1985-04-12", "19850412", either with a time after "T"; nothing for dates without a year.
std::optional<FileTime> ParseVCardDate(std::u16string_view text)
{
    text = TrimWhiteSpace(text);
    if (size_t t = text.find(u'T'); t != std::u16string_view::npos)
        text = text.substr(0, t);
    std::u16string digits;
    for (char16_t c : text) {
        if (c >= u'0' && c <= u'9')
            digits.push_back(c);
        else if (c != u'-')
            return std::nullopt;
    }
    if (digits.size() != 8 || text.starts_with(u"--"))
        return std::nullopt;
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
    return SystemTimeToFileTime(date);
}

// Fills a contact's properties from a card's lines.
class CardBuilder {
public:
    void Add(const ContentLine& line, std::u16string_view value);
    bool HasContent() const { return m_hasContent; }
    ImportedContact Finish();

private:
    void SetText(uint32_t id, std::u16string text)
    {
        if (text.empty() || m_texts.count(id))
            return;
        m_texts[id] = std::move(text);
    }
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

    std::map<uint32_t, std::u16string> m_texts;
    std::vector<PropertyValue> m_dates;
    std::u16string m_formattedName;
    std::vector<std::u16string> m_categories;
    bool m_hasContent { false };
};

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

void CardBuilder::Add(const ContentLine& line, std::u16string_view value)
{
    const std::string& name = line.name;
    if (name == "N") {
        auto parts = SplitValue(value, u';');
        SetText(P::LastName, Piece(parts, 0));
        SetText(P::FirstName, Piece(parts, 1));
        SetText(P::MiddleName, Piece(parts, 2));
        SetText(P::Title, Piece(parts, 3));
        SetText(P::Suffix, Piece(parts, 4));
    } else if (name == "FN") {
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
        if (number.starts_with(u"tel:"))
            number.erase(0, 4);
        if (!number.empty())
            AddPhone(line.types, std::move(number));
    } else if (name == "EMAIL") {
        if (uint32_t id = FirstFree({ P::Email1, P::Email2, P::Email3 }))
            SetText(id, Unescape(value));
    } else if (name == "ADR") {
        AddAddress(line.types, SplitValue(value, u';'));
    } else if (name == "CATEGORIES") {
        for (std::u16string& category : SplitValue(value, u','))
            if (!category.empty())
                m_categories.push_back(std::move(category));
    } else if (name == "BDAY" || name == "ANNIVERSARY" || name == "X-ANNIVERSARY") {
        uint32_t id = name == "BDAY" ? P::Birthday : P::Anniversary;
        std::optional<FileTime> date = ParseVCardDate(value);
        bool taken = std::any_of(m_dates.begin(), m_dates.end(), [id](const PropertyValue& v) { return v.id == id; });
        if (date && !taken)
            m_dates.push_back(PropertyValue::Time(id, *date));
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
    if (IsFree(P::LastName) && IsFree(P::FirstName) && !m_formattedName.empty())
        SetText(P::FirstName, m_formattedName);
    if (!m_categories.empty()) {
        std::u16string joined;
        for (const std::u16string& category : m_categories)
            joined += (joined.empty() ? u"" : u", ") + category;
        SetText(P::Categories, joined);
    }
    ImportedContact contact;
    for (auto& [id, text] : m_texts)
        contact.values.push_back(PropertyValue::Text(id, std::move(text)));
    for (PropertyValue& date : m_dates)
        contact.values.push_back(std::move(date));
    return contact;
}

struct Card {
    std::vector<PhysicalLine> lines;
    int firstLine { 0 };
};

// Reads one card; an empty reason means it was read.
std::string ReadCard(const Card& card, ImportedContact& contact)
{
    std::string version;
    for (const PhysicalLine& line : card.lines) {
        std::string upper = Upper(line.text);
        if (upper.starts_with("VERSION:")) {
            version = std::string(TrimBlanks(std::string_view(upper).substr(8)));
            break;
        }
    }
    if (version.empty())
        version = "2.1";
    if (version != "2.1" && version != "3.0" && version != "4.0")
        return "unsupported version " + version;
    // vCard 2.1 folds at white space and keeps it; later versions drop the first blank of a continuation.
    bool keepFoldBlank = version == "2.1";

    CardBuilder builder;
    for (size_t i = 0; i < card.lines.size(); ++i) {
        std::string logical(card.lines[i].text);
        while (i + 1 < card.lines.size()) {
            std::string_view next = card.lines[i + 1].text;
            bool folded = !next.empty() && (next[0] == ' ' || next[0] == '\t');
            // A quoted-printable value ending in "=" goes on in the next line (a soft line break).
            bool softBreak = !logical.empty() && logical.back() == '=' && Upper(logical.substr(0, logical.find(':'))).find("QUOTED-PRINTABLE") != std::string::npos;
            if (softBreak) {
                logical.pop_back();
                logical += next;
            } else if (folded) {
                logical += next.substr(keepFoldBlank ? 0 : 1);
            } else {
                break;
            }
            ++i;
            if (logical.size() > MaxLogicalLine)
                return "a line longer than 1 MiB";
        }
        if (TrimBlanks(logical).empty())
            continue;
        ContentLine parsed;
        if (!ParseContentLine(logical, parsed))
            continue; // a stray line without a colon carries nothing
        if (parsed.base64)
            continue; // photos and other binary values are not imported
        std::string bytes = parsed.quotedPrintable ? DecodeQuotedPrintable(parsed.value) : parsed.value;
        builder.Add(parsed, DecodeText(bytes, parsed.charset));
    }
    if (!builder.HasContent())
        return "no name, company, number or address";
    contact = builder.Finish();
    if (contact.values.empty())
        return "no name, company, number or address";
    return {};
}

bool IsMarker(std::string_view line, std::string_view marker)
{
    return Upper(TrimBlanks(line)) == marker;
}

}

ImportResult ReadVCards(std::string_view bytes)
{
    ImportResult result;
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    std::vector<PhysicalLine> lines = SplitLines(bytes);
    std::optional<Card> open;
    int record = 0;
    auto finish = [&](Card& card) {
        ++record;
        ImportedContact contact;
        std::string reason = ReadCard(card, contact);
        if (reason.empty())
            result.contacts.push_back(std::move(contact));
        else
            result.problems.push_back({ record, card.firstLine, reason });
    };
    for (const PhysicalLine& line : lines) {
        if (IsMarker(line.text, "BEGIN:VCARD")) {
            if (open) {
                ++record;
                result.problems.push_back({ record, open->firstLine, "no END:VCARD" });
            }
            open = Card { {}, line.number };
        } else if (IsMarker(line.text, "END:VCARD")) {
            if (open)
                finish(*open);
            open.reset();
        } else if (open) {
            open->lines.push_back(line);
        }
    }
    if (open) {
        ++record;
        result.problems.push_back({ record, open->firstLine, "no END:VCARD" });
    }
    if (record == 0 && result.contacts.empty())
        result.problems.push_back({ 0, 1, "no BEGIN:VCARD" });
    return result;
}

}
