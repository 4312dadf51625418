/*
 * Feeds vCard and CSV text held in memory to ReadVCards and ReadContactCsv and checks what comes
 * back: contacts, their texts and picture, and the messages about anything left out or changed.
 * Small builders produce the awkward input, such as UTF-16 files, folded base64 and photos of a
 * chosen size. Other helpers flatten an ImportResult into maps and strings that compare easily and
 * print briefly. The first test runs a table of cases through one loop; the second builds inputs
 * with extreme folding, control characters or broken encodings and checks each by hand.
 */
#include "contacts/ContactImport.h"
#include "platform/files/TextEncoding.h"
#include "support/PictureFixtures.h"

#include <gtest/gtest.h>

#include <map>

namespace nimbrel {
namespace {

namespace P = ContactProperty;

// Cards as phones and address books write them, CR LF line ends.
std::string CrlfLines(std::string_view text)
{
    // A CR goes in before each LF without looking at what precedes it, so text that already has CR
    // LF would end up with CR CR LF. That is why the cases append Folded output after this call
    // instead of passing it through.
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// UTF-8 text as a UTF-16 file, with its byte-order mark or without.
std::string Utf16File(std::string_view utf8, bool bigEndian, bool mark = true)
{
    // Neither mark holds a zero byte, so both survive the trip through a plain C string.
    std::string bytes = mark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
    for (char16_t unit : FromUtf8(utf8)) {
        char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        // The braces make a string of exactly these two chars, zero bytes included. 'B' (0x0042)
        // becomes 42 00 in little-endian order and 00 42 in big-endian.
        bytes += bigEndian ? std::string { high, low } : std::string { low, high };
    }
    return bytes;
}

// Packs three bytes into a 24-bit group and writes it as four 6-bit digits, with '=' for digits
// that have no input byte behind them. FF D8 FF gives the digits 63, 61, 35, 63, which is "/9j/".
// Empty input gives empty text.
std::string Base64(std::string_view bytes)
{
    static const char* const Digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The cast to uint8_t matters where char is signed: a byte above 0x7F would otherwise
        // widen to a negative number and push the table index out of range. With it, group stays
        // below 2^24 and group >> 18 is at most 63.
        uint32_t group = static_cast<uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            group |= static_cast<uint8_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            group |= static_cast<uint8_t>(bytes[i + 2]);
        text += Digits[group >> 18];
        text += Digits[(group >> 12) & 63];
        text += i + 1 < bytes.size() ? Digits[(group >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? Digits[group & 63] : '=';
    }
    return text;
}

// A long value in lines of `width`, each after the first led by `indent`, as exporters fold them.
std::string Folded(std::string_view value, size_t width, std::string_view indent)
{
    std::string text;
    // The indent is not counted in `width`, so 74 with a one-space indent makes continuation lines
    // of 75 characters. No line break follows the last piece, so callers add their own. A width of
    // 0 would loop forever.
    for (size_t at = 0; at < value.size(); at += width)
        text += (at ? "\r\n" + std::string(indent) : "") + std::string(value.substr(at, width));
    return text;
}

// A picture the program decodes, padded after its end to `size` bytes as
// phones' photos of that size would be.
std::string PhotoOfSize(size_t size)
{
    std::string jpeg = test::MakeJpeg(64, 48, test::GradientPixels(64, 48, false));
    // resize also shortens, so `size` has to be at least the length of the encoded picture or its
    // end is lost.
    jpeg.resize(size, '\0');
    return jpeg;
}

// Keeps text values only, so a stored date does not show up here; HasValue covers those. If an id
// occurs twice the later value wins, and the map makes comparisons independent of the order in
// which the reader stored the values.
std::map<uint32_t, std::u16string> TextsOf(const ImportedContact& contact)
{
    std::map<uint32_t, std::u16string> texts;
    for (const PropertyValue& value : contact.values)
        if (value.IsPresentText())
            texts[value.id] = value.TextOrEmpty();
    return texts;
}

// The texts as one line each, a long one by its length and first units, so a failure stays readable.
std::vector<std::string> Shown(const std::map<uint32_t, std::u16string>& texts)
{
    std::vector<std::string> shown;
    // A text over 60 UTF-16 units is reduced to its first 20 units and its length, and the
    // comparison in the table test sees no more than that. The cut note, for instance, appears as
    // twenty n's followed by "... (1048576)".
    for (const auto& [id, text] : texts)
        shown.push_back(std::to_string(id) + "=" + (text.size() > 60 ? ToUtf8(text.substr(0, 20)) + "... (" + std::to_string(text.size()) + ")" : ToUtf8(text)));
    return shown;
}

// Matches on the id alone, whatever type the value has, so it also finds dates.
bool HasValue(const ImportedContact& contact, uint32_t id)
{
    return std::any_of(contact.values.begin(), contact.values.end(), [id](const PropertyValue& v) { return v.id == id; });
}

// "skipped 2:11 Lee, Ann: reason" for a card or row left out, "2:11 Lee, Ann: reason" for a warning.
std::vector<std::string> Messages(const ImportResult& result)
{
    // Problems come before warnings whatever their place in the file, so expected lists must be
    // written in that order. An empty label leaves a space before the colon, as in "skipped 0:1 :
    // the file is empty".
    std::vector<std::string> messages;
    auto add = [&](const ImportProblem& p, const char* prefix) {
        messages.push_back(prefix + std::to_string(p.record) + ":" + std::to_string(p.line) + " " + p.label + ": " + p.reason);
    };
    for (const ImportProblem& problem : result.problems)
        add(problem, "skipped ");
    for (const ImportProblem& warning : result.warnings)
        add(warning, "");
    return messages;
}

// 819200 bytes leave a remainder of 2 when divided by 3, so the base64 of this photo ends in a
// single '='.
const std::string Photo = PhotoOfSize(800 * 1024);
// 3145728 characters, three times the 1048576 that a text may keep.
const std::string Note(3u << 20, 'n');
const std::u16string CutNote(MaxContactTextLength, u'n');
// Starts with a space because the cases put the property name in front: "NOTE" for a card, "notes"
// for a CSV column. The number is spelled out, so a change to MaxContactTextLength has to be
// repeated here.
const std::string CutWarning = " cut to 1048576 characters, the most the store holds";

TEST(ContactImportCases, EncodingsAndValuesTheStoreCannotHoldAsTheyStand)
{
    struct Case {
        const char* what;
        std::string file;
        bool csv;
        // With 0 here the loop stops after the messages and the count, and the texts and picture
        // are not looked at.
        size_t contacts;
        // Of the first contact read.
        std::map<uint32_t, std::u16string> texts;
        // In the order Messages gives: skipped records first, then warnings.
        std::vector<std::string> messages;
        std::string picture;
    };
    const std::string lee = "BEGIN:VCARD\nVERSION:3.0\nN:Zo\xC3\xAB;Ann;;;\nTEL;TYPE=CELL:+1 555 0100\nEND:VCARD\n";
    const std::map<uint32_t, std::u16string> zoe = { { P::LastName, u"Zoë" }, { P::FirstName, u"Ann" }, { P::MobilePhone, u"+1 555 0100" } };
    // Left without END:VCARD so that a case can append a PHOTO or NOTE line before closing the
    // card itself.
    const std::string pia = "BEGIN:VCARD\nVERSION:3.0\nN:Pic;Pia;;;\nTEL;TYPE=CELL:+1 555 0199\n";
    const std::map<uint32_t, std::u16string> piaTexts = { { P::LastName, u"Pic" }, { P::FirstName, u"Pia" }, { P::MobilePhone, u"+1 555 0199" } };
    const std::vector<Case> cases = {
        { "an 8-bit card in Windows-1251",
            CrlfLines("BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=WINDOWS-1251:\xCF\xE5\xF2\xF0\xEE\xE2;\xC8\xE2\xE0\xED\nEND:VCARD\n"), false, 1,
            { { P::LastName, u"Петров" }, { P::FirstName, u"Иван" } }, {}, {} },
        { "an 8-bit card in ISO-8859-2",
            CrlfLines("BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=ISO-8859-2:Dvo\xF8\xE1k;\xA3ukasz\nEND:VCARD\n"), false, 1,
            { { P::LastName, u"Dvořák" }, { P::FirstName, u"Łukasz" } }, {}, {} },
        { "quoted-printable in a charset, with a soft line break",
            CrlfLines("BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=windows-1251;ENCODING=QUOTED-PRINTABLE:=CF=E5=F2=F0=EE=E2;=C8=E2=E0=ED\n"
                 "ADR;WORK;ENCODING=QUOTED-PRINTABLE;CHARSET=ISO-8859-2:;;Wi=B6niowa 1=\n2;Krak=F3w;;;Polska\nEND:VCARD\n"),
            false, 1,
            { { P::LastName, u"Петров" }, { P::FirstName, u"Иван" }, { P::BusinessStreet, u"Wiśniowa 12" }, { P::BusinessCity, u"Kraków" },
                { P::BusinessCountry, u"Polska" } },
            {}, {} },
        { "a charset no converter knows is read as UTF-8",
            CrlfLines("BEGIN:VCARD\nVERSION:2.1\nN;CHARSET=X-MARTIAN:Zo\xC3\xAB;Ann\nTEL;CHARSET=UTF-8,swaplfnl:555\nEND:VCARD\n"), false, 1,
            { { P::LastName, u"Zoë" }, { P::FirstName, u"Ann" }, { P::HomePhone, u"555" } },
            { "1:1 Zoë, Ann: unknown charset X-MARTIAN, read as UTF-8", "1:1 Zoë, Ann: unknown charset UTF-8,swaplfnl, read as UTF-8" },
            {} },
        { "UTF-16 little-endian with its mark", Utf16File(CrlfLines(lee), false), false, 1, zoe, {}, {} },
        { "UTF-16 big-endian with its mark", Utf16File(CrlfLines(lee), true), false, 1, zoe, {}, {} },
        { "UTF-16 without a mark", Utf16File(CrlfLines(lee), false, false), false, 1, zoe, {}, {} },
        { "a tel: URI with an extension",
            CrlfLines("BEGIN:VCARD\nVERSION:4.0\nFN:Ed Ext\nTEL;VALUE=uri;TYPE=work:tel:+1-555-555-0100;ext=42\n"
                 "TEL;VALUE=uri;TYPE=cell:TEL:7042;phone-context=example.com\nEND:VCARD\n"),
            false, 1, { { P::FirstName, u"Ed Ext" }, { P::BusinessPhone, u"+1-555-555-0100" }, { P::MobilePhone, u"7042" } },
            { "1:1 Ed Ext: TEL +1-555-555-0100 stored without its extension 42, which cannot be dialled" }, {} },
        { "a birthday without a year",
            CrlfLines("BEGIN:VCARD\nVERSION:4.0\nFN:Bea Day\nBDAY:--0415\nANNIVERSARY:2010-13-45\nEND:VCARD\n"), false, 1,
            { { P::FirstName, u"Bea Day" } },
            { "1:1 Bea Day: BDAY --0415 left out: it has no year, and the store keeps only whole dates",
                "1:1 Bea Day: ANNIVERSARY 2010-13-45 left out: not a whole date" },
            {} },
        { "a birthday whose year is a placeholder",
            CrlfLines("BEGIN:VCARD\nVERSION:3.0\nN:Day;Bea;;;\nBDAY;X-APPLE-OMIT-YEAR=1604:1604-04-15\nEND:VCARD\n"), false, 1,
            { { P::LastName, u"Day" }, { P::FirstName, u"Bea" } }, { "1:1 Day, Bea: BDAY 1604-04-15 left out: it has no year, and the store keeps only whole dates" },
            {} },
        { "an empty file", "", false, 0, {}, { "skipped 0:1 : the file is empty" }, {} },
        { "a 3.0 photo of 800 KiB folded over many lines",
            CrlfLines(pia) + "PHOTO;ENCODING=b;TYPE=JPEG:" + Folded(Base64(Photo), 74, " ") + "\r\nEND:VCARD\r\n", false, 1, piaTexts, {},
            Photo },
        { "a 2.1 photo in unindented lines ended by a blank line",
            CrlfLines("BEGIN:VCARD\nVERSION:2.1\nN:Pic;Pia\nTEL;CELL:+1 555 0199\n") + "PHOTO;ENCODING=BASE64;JPEG:"
                + Folded(Base64(Photo), 76, "") + "\r\n\r\nEND:VCARD\r\n",
            false, 1, piaTexts, {}, Photo },
        { "a 4.0 photo as a data URI",
            CrlfLines(pia) + "PHOTO:data:image/jpeg;base64," + Folded(Base64(Photo), 74, " ") + "\r\nEND:VCARD\r\n", false, 1, piaTexts, {},
            Photo },
        { "a photo larger than the store holds",
            CrlfLines(pia) + "PHOTO;ENCODING=b;TYPE=JPEG:" + Folded(Base64(PhotoOfSize((8u << 20) + 1)), 74, " ") + "\r\nEND:VCARD\r\n", false,
            1, piaTexts, { "1:1 Pic, Pia: PHOTO left out: larger than 8 MiB, the most the store holds" }, {} },
        { "a link to a photo",
            CrlfLines(pia + "PHOTO;VALUE=uri:https://example.com/pia.jpg\nEND:VCARD\n"), false, 1, piaTexts,
            { "1:1 Pic, Pia: PHOTO left out: a link to a picture is not fetched" }, {} },
        { "a 3 MB note", CrlfLines(pia) + "NOTE:" + Note + "\r\nEND:VCARD\r\n", false, 1,
            { { P::LastName, u"Pic" }, { P::FirstName, u"Pia" }, { P::MobilePhone, u"+1 555 0199" }, { P::Notes, CutNote } }, { "1:1 Pic, Pia: NOTE" + CutWarning },
            {} },
        { "a CSV row with a stray quote",
            "firstname,notes,mobilephone\r\n\"Bob\",\"Open quote,\"unterminated,+49123\r\nAnn,fine,555\r\n", true, 1,
            { { P::FirstName, u"Ann" }, { P::Notes, u"fine" }, { P::MobilePhone, u"555" } },
            { "skipped 1:2 Bob: cell 2 goes on after its closing quote" }, {} },
        { "a CSV cell that never ends",
            "firstname,notes\r\nAnn,\"fine\" \r\nCy,\"open\r\nDee,x\r\n\r\nEd,\"\"y\"\"\rFay,z", true, 1, { { P::FirstName, u"Ann" }, { P::Notes, u"fine" } },
            { "skipped 2:3 Cy: a quoted cell never ends; nothing after it was read",
                "skipped 3:4 : inside the quoted cell of row 2 that never ends",
                "skipped 4:6 : inside the quoted cell of row 2 that never ends",
                "skipped 5:7 : inside the quoted cell of row 2 that never ends" },
            {} },
        { "a CSV row with a 3 MB note", "lastname,notes\r\nLee," + Note + "\r\n", true, 1, { { P::LastName, u"Lee" }, { P::Notes, CutNote } },
            { "1:2 Lee: notes" + CutWarning }, {} },
        { "a UTF-16 CSV file", Utf16File("firstname,lastname\r\nAnn,Zo\xC3\xAB\r\n", false), true, 1,
            { { P::FirstName, u"Ann" }, { P::LastName, u"Zoë" } }, {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both readers return the same ImportResult, so the checks below serve cards and rows
        // alike.
        ImportResult result = c.csv ? ReadContactCsv(c.file) : ReadVCards(c.file);
        EXPECT_EQ(Messages(result), c.messages);
        // An assertion because contacts[0] is read below; a failure here ends the whole test, and
        // the remaining cases do not run.
        ASSERT_EQ(result.contacts.size(), c.contacts);
        if (!c.contacts)
            continue;
        EXPECT_EQ(Shown(TextsOf(result.contacts[0])), Shown(c.texts));
        // Compared inside EXPECT_TRUE so that a mismatch prints a size and not hundreds of
        // kilobytes of picture bytes.
        EXPECT_TRUE(result.contacts[0].picture == c.picture) << result.contacts[0].picture.size() << " bytes of picture";
        // Applies to every case that yields a contact, so a case with a complete, valid birthday
        // or anniversary would fail here and belongs in another test.
        EXPECT_FALSE(HasValue(result.contacts[0], P::Birthday) || HasValue(result.contacts[0], P::Anniversary));
    }
}

// Whatever a hostile file holds, what is read stays within what the store takes.
TEST(ContactImportCases, HostileFilesGiveBoundedValuesOrClearReasons)
{
    // The NOTE value starts empty, and each of the 400000 folds adds "ab" once its line break and
    // leading space are removed. That makes 800000 characters, below the 1048576 limit, so the
    // note must arrive uncut.
    std::string deepFold = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Deep;Dee;;;\r\nNOTE:";
    for (int i = 0; i < 400000; ++i)
        deepFold += "\r\n ab";
    // This header and its 10000 continuation lines contain no colon, so they form one long line
    // without a value. It must neither leak into the note before it nor cost the card.
    deepFold += "\r\nX-HEAD-WITHOUT-COLON";
    for (int i = 0; i < 10000; ++i)
        deepFold += "\r\n ;TYPE=AAAAAAAAAAAAAAAAAA";
    deepFold += "\r\nEND:VCARD\r\n";
    ImportResult deep = ReadVCards(deepFold);
    ASSERT_EQ(deep.contacts.size(), 1u);
    EXPECT_EQ(TextsOf(deep.contacts[0])[P::Notes].size(), 800000u) << "every fold of a value, none of the header that never ends";

    // The literal is split after \x9B because a hex escape takes in all hex digits that follow,
    // and "31" would become part of it.
    std::string control = CrlfLines("BEGIN:VCARD\nVERSION:3.0\nN:\x1B[2J;\xC2\x9B" "31m\nTEL:1\nVERSION:9\nEND:VCARD\n");
    ImportResult escapes = ReadVCards(control);
    ASSERT_EQ(escapes.contacts.size(), 1u) << "the first VERSION line counts";
    EXPECT_EQ(escapes.contacts[0].label, "\x1B[2J, \xC2\x9B" "31m") << "the reader keeps the name; the tool escapes it";

    // The text ends right after a soft line break, so the reader looks for a continuation that
    // does not come and for an END:VCARD that is missing too. One problem is expected, still
    // labelled with the name read earlier.
    std::string qpNeverEnding = CrlfLines("BEGIN:VCARD\nVERSION:2.1\nN:Soft;Sam\nNOTE;ENCODING=QUOTED-PRINTABLE:a=\n");
    ImportResult soft = ReadVCards(qpNeverEnding);
    ASSERT_EQ(soft.problems.size(), 1u);
    EXPECT_EQ(soft.problems[0].reason, "no END:VCARD");
    EXPECT_EQ(soft.problems[0].label, "Soft, Sam");

    // The '*' is no base64 character. The picture is dropped as a whole, with a warning, while the
    // card itself is kept.
    std::string badBase64 = CrlfLines("BEGIN:VCARD\nVERSION:3.0\nN:Bad;Bo;;;\nPHOTO;ENCODING=b:AAAA*AAA\nEND:VCARD\n");
    ImportResult bad = ReadVCards(badBase64);
    ASSERT_EQ(bad.contacts.size(), 1u);
    EXPECT_TRUE(bad.contacts[0].picture.empty());
    EXPECT_EQ(Messages(bad), std::vector<std::string> { "1:1 Bad, Bo: PHOTO left out: not valid base64" });
}

}
}
