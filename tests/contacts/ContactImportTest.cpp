/*
 * Runs the contact readers on complete sample files and checks the result field by field. One
 * vCard file mixes versions 2.1, 3.0 and 4.0, another mixes good and broken cards, and CSV text
 * covers headers, quoting and rejected rows. The last test covers the field names and the
 * FIELD=VALUE assignments that fill an ImportedContact directly. Texts and Date split a contact's
 * values by type, so a date is never seen as text or the other way round.
 */
#include "contacts/ContactImport.h"
#include "platform/files/FileTime.h"

#include <gtest/gtest.h>

#include <map>

namespace nimbrel {
namespace {

namespace P = ContactProperty;

// The tests index the returned map with [], which yields an empty text for an id the contact
// lacks. A missing field therefore shows up as a failed comparison, not as a crash.
std::map<uint32_t, std::u16string> Texts(const ImportedContact& contact)
{
    std::map<uint32_t, std::u16string> texts;
    for (const PropertyValue& value : contact.values)
        if (value.IsPresentText())
            texts[value.id] = value.TextOrEmpty();
    return texts;
}

// Returns the first value with this id that holds a FileTime. A value stored under the id in
// another type is passed over, and nullopt means no date was stored.
std::optional<SystemTime> Date(const ImportedContact& contact, uint32_t id)
{
    for (const PropertyValue& value : contact.values)
        if (value.id == id && std::holds_alternative<FileTime>(value.value))
            return FileTimeToSystemTime(std::get<FileTime>(value.value));
    return std::nullopt;
}

// Cards as phones and address books write them, CR LF line ends.
std::string Crlf(std::string text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

TEST(VCardImport, CardsOfEveryVersionAsPhonesAndAddressBooksWriteThem)
{
    // Literals are split where a hex escape is followed by a letter that is itself a hex digit, as
    // in "R\xC3\xA9" "daction"; joined up, the 'd' would be read as part of the escape.
    std::string file = Crlf(
        "BEGIN:VCARD\n"
        "VERSION:2.1\n"
        "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen;;Dr.;\n"
        "TEL;CELL;PREF:+49 171 1234567\n"
        "TEL;WORK;VOICE:030 1234\n"
        "TEL;WORK:030 4321\n"
        "TEL;HOME:030 5678\n"
        "TEL;WORK;FAX:030 9999\n"
        "TEL;VOICE:040 1\n"
        "EMAIL;INTERNET:j@example.de\n"
        "ADR;HOME;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:;;Hauptstra=DFe 1;M=FCnchen;;80331;Deutschland\n"
        "NOTE;ENCODING=QUOTED-PRINTABLE:Line one=0D=0A=\n"
        "Line two\n"
        "BDAY:19800412\n"
        "END:VCARD\n"
        "BEGIN:VCARD\n"
        "VERSION:3.0\n"
        "N:Zola;\xC3\x89mile;;;\n"
        "FN:\xC3\x89mile Zola\n"
        "ORG:L'Aurore;R\xC3\xA9" "daction\n"
        "TITLE:\xC3\x89" "crivain\n"
        "item1.EMAIL;type=INTERNET;type=pref:emile@example.fr\n"
        "item1.X-ABLabel:_$!<Other>!$_\n"
        "TEL;TYPE=CELL,VOICE:+33 6 12 34 56 78\n"
        "TEL;type=HOME;type=VOICE:01 23 45 67 89\n"
        "ADR;TYPE=WORK:;;12 rue de la Paix;Paris;;75002;France\n"
        "CATEGORIES:Writers,Friends\n"
        "NOTE:A letter\\, \"J'accuse\"\\nin 1898\n"
        "BDAY:1840-04-02\n"
        "URL:https://example.fr/tres-long-\n"
        " chemin\n"
        "PHOTO;ENCODING=b;TYPE=JPEG:/9j/4AAQSkZJRgABAQ\n"
        "  AAAQABAAD\n"
        "END:VCARD\n"
        "BEGIN:VCARD\n"
        "VERSION:4.0\n"
        "FN:\xE7\x8E\x8B\xE4\xBC\x9F\n"
        "TEL;VALUE=uri;TYPE=\"voice,cell\":tel:+86-10-1234-5678\n"
        "EMAIL:wang@example.cn\n"
        "ANNIVERSARY:20100605T120000Z\n"
        "BDAY:--0412\n"
        "END:VCARD\n");
    ImportResult result = ReadVCards(file);
    // The yearless birthday in the third card counts as a warning, not a problem, because the card
    // itself is kept.
    EXPECT_TRUE(result.problems.empty());
    ASSERT_EQ(result.contacts.size(), 3u);
    EXPECT_EQ(result.contacts[1].record, 2);
    EXPECT_EQ(result.contacts[1].line, 16);
    EXPECT_EQ(result.contacts[1].label, "Zola, \xC3\x89mile") << "named as the list files it";

    auto muller = Texts(result.contacts[0]);
    EXPECT_EQ(muller[P::LastName], u"Müller") << "quoted-printable UTF-8";
    EXPECT_EQ(muller[P::FirstName], u"Jürgen");
    EXPECT_EQ(muller[P::Title], u"Dr.");
    EXPECT_EQ(muller[P::MobilePhone], u"+49 171 1234567");
    EXPECT_EQ(muller[P::BusinessPhone], u"030 1234");
    // Numbers fill the places in file order: the first work number takes BusinessPhone and the
    // next one Business2Phone.
    EXPECT_EQ(muller[P::Business2Phone], u"030 4321") << "a second work number";
    EXPECT_EQ(muller[P::HomePhone], u"030 5678");
    // A number with neither WORK nor HOME is treated as a home number. HomePhone was already taken
    // by 030 5678, so this one moves on to Home2Phone.
    EXPECT_EQ(muller[P::Home2Phone], u"040 1") << "a number without place";
    EXPECT_EQ(muller[P::BusinessFax], u"030 9999");
    EXPECT_EQ(muller[P::Email1], u"j@example.de");
    EXPECT_EQ(muller[P::HomeStreet], u"Hauptstraße 1") << "Latin-1 charset";
    EXPECT_EQ(muller[P::HomeCity], u"München");
    EXPECT_EQ(muller[P::HomePostalCode], u"80331");
    EXPECT_EQ(muller[P::HomeCountry], u"Deutschland");
    // The CR LF inside the note comes from the encoded =0D=0A. The '=' at the end of that line is
    // the soft break, which disappears along with the real line end.
    EXPECT_EQ(muller[P::Notes], u"Line one\r\nLine two") << "a soft line break joins the lines";
    auto birthday = Date(result.contacts[0], P::Birthday);
    // Asserted first because the lines below dereference the optional.
    ASSERT_TRUE(birthday);
    EXPECT_EQ(birthday->year, 1980);
    EXPECT_EQ(birthday->month, 4);
    EXPECT_EQ(birthday->day, 12);

    auto zola = Texts(result.contacts[1]);
    EXPECT_EQ(zola[P::LastName], u"Zola");
    EXPECT_EQ(zola[P::FirstName], u"Émile");
    EXPECT_EQ(zola[P::CompanyName], u"L'Aurore");
    EXPECT_EQ(zola[P::Department], u"Rédaction");
    EXPECT_EQ(zola[P::JobTitle], u"Écrivain");
    EXPECT_EQ(zola[P::Email1], u"emile@example.fr") << "a grouped property";
    EXPECT_EQ(zola[P::MobilePhone], u"+33 6 12 34 56 78");
    EXPECT_EQ(zola[P::HomePhone], u"01 23 45 67 89");
    EXPECT_EQ(zola[P::BusinessStreet], u"12 rue de la Paix");
    EXPECT_EQ(zola[P::BusinessCity], u"Paris");
    EXPECT_EQ(zola[P::BusinessCountry], u"France");
    EXPECT_EQ(zola[P::Categories], u"Writers, Friends");
    // The escaped \n of a 3.0 card becomes a bare LF, unlike the CR LF that the 2.1 card spelled
    // out in its encoding.
    EXPECT_EQ(zola[P::Notes], u"A letter, \"J'accuse\"\nin 1898");
    // Unfolding removes the line break and one space, so "tres-long-" and "chemin" meet without a
    // gap.
    EXPECT_EQ(zola[P::WebPage], u"https://example.fr/tres-long-chemin") << "a folded line";
    EXPECT_EQ(Date(result.contacts[1], P::Birthday)->year, 1840);
    // The second PHOTO line starts with two spaces: one belongs to the fold, the other has to be
    // skipped as base64. The 27 digits left carry no '=' padding and still give 20 bytes. The
    // length is passed explicitly because the bytes include zeros.
    EXPECT_EQ(result.contacts[1].picture, std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20))
        << "the photo's bytes, its folds undone (whether they make a picture is the writer's check)";

    auto wang = Texts(result.contacts[2]);
    // The formatted name is not split into parts; all of it goes into FirstName.
    EXPECT_EQ(wang[P::FirstName], u"王伟") << "the formatted name when there is no N";
    EXPECT_EQ(wang[P::MobilePhone], u"+86-10-1234-5678");
    EXPECT_EQ(Date(result.contacts[2], P::Anniversary)->year, 2010);
    EXPECT_FALSE(Date(result.contacts[2], P::Birthday)) << "a birthday without a year is left out";
    ASSERT_EQ(result.warnings.size(), 1u) << "and said so";
    EXPECT_EQ(result.warnings[0].record, 3);
    EXPECT_EQ(result.warnings[0].label, "王伟");
}

TEST(VCardImport, ABadCardIsReportedAndTheOthersAreRead)
{
    std::string file = Crlf(
        "junk before the first card\n"
        "BEGIN:VCARD\n"
        "VERSION:3.0\n"
        "N:Unfinished;Ann;;;\n"
        "BEGIN:VCARD\n"
        "VERSION:5.0\n"
        "N:Future;Fay;;;\n"
        "END:VCARD\n"
        "BEGIN:VCARD\n"
        "VERSION:3.0\n"
        "X-CUSTOM:nothing we keep\n"
        "a line without a colon\n"
        "END:VCARD\n"
        "begin:vcard\n"
        "version:3.0\n"
        "n:Good;Gil;;;\n"
        "tel:555\n"
        "end:vcard\n"
        "BEGIN:VCARD\n"
        "N:Cut;Cy;;;\n");
    ImportResult result = ReadVCards(file);
    ASSERT_EQ(result.contacts.size(), 1u);
    EXPECT_EQ(Texts(result.contacts[0])[P::LastName], u"Good") << "names are not case-sensitive";
    // Records 1, 2, 3 and 5 fail and record 4 is the good one. Good cards are numbered too, so the
    // last problem carries record 5. The line without a colon adds no problem of its own.
    ASSERT_EQ(result.problems.size(), 4u);
    EXPECT_EQ(result.problems[0].record, 1);
    EXPECT_EQ(result.problems[0].line, 2);
    EXPECT_EQ(result.problems[0].reason, "no END:VCARD");
    EXPECT_EQ(result.problems[0].label, "Unfinished, Ann") << "a card left out is named as far as it was read";
    EXPECT_EQ(result.problems[1].reason, "unsupported version 5.0");
    EXPECT_EQ(result.problems[2].reason, "no name, company, number or address");
    EXPECT_EQ(result.problems[3].record, 5);
    EXPECT_EQ(result.problems[3].reason, "no END:VCARD");

    EXPECT_EQ(ReadVCards("").problems.size(), 1u);
    // The length is given because the text starts with a zero byte, where a view made from the
    // bare pointer would end. The 12 bytes are the 11 written ones and the terminating zero.
    EXPECT_EQ(ReadVCards(std::string_view("\x00\xFF\xFE garbage", 12)).contacts.size(), 0u);
    // 70000 folds of 16 characters and the leading 'x' make 1120001 characters, more than the
    // 1048576 a text may keep. The name follows the note, so it also shows that reading goes on
    // after the cut.
    std::string folded = "BEGIN:VCARD\r\nNOTE:x";
    for (int i = 0; i < 70000; ++i)
        folded += "\r\n 0123456789012345";
    folded += "\r\nN:Long;Lou;;;\r\nEND:VCARD\r\n";
    ImportResult tooLong = ReadVCards(folded);
    EXPECT_TRUE(tooLong.problems.empty()) << "a value longer than the store holds is cut, not the card dropped";
    ASSERT_EQ(tooLong.contacts.size(), 1u);
    EXPECT_EQ(Texts(tooLong.contacts[0])[P::Notes].size(), MaxContactTextLength);
    EXPECT_EQ(Texts(tooLong.contacts[0])[P::LastName], u"Long");
    ASSERT_EQ(tooLong.warnings.size(), 1u);
    EXPECT_EQ(tooLong.warnings[0].reason, "NOTE cut to 1048576 characters, the most the store holds");
}

TEST(CsvImport, AHeaderOfFieldNamesThenOneContactARow)
{
    // Starts with a UTF-8 byte-order mark, which must not become part of the first field name, and
    // mixes CR LF with bare LF row ends.
    std::string file =
        "\xEF\xBB\xBF" "firstname,lastname,mobilephone,notes,birthday,favorite\r\n"
        "Ann,Lee,555,\"two\nlines, with \"\"quotes\"\"\",1990-01-02,1\r\n"
        "\r\n"
        "Bob,,,,,\n"
        "Cy,Cut,1,2,3,4,5,6\n"
        "Dee,Date,,,31/31/2000,\n"
        "Émile,Zola,\"01 23\",,,0\n";
    ImportResult result = ReadContactCsv(file);
    // Ann, Bob and Émile remain. Cy has eight cells under six header names and Dee has an
    // impossible date; either fault drops the whole row.
    ASSERT_EQ(result.contacts.size(), 3u);
    auto ann = Texts(result.contacts[0]);
    EXPECT_EQ(ann[P::FirstName], u"Ann");
    EXPECT_EQ(ann[P::MobilePhone], u"555");
    EXPECT_EQ(ann[P::Notes], u"two\nlines, with \"quotes\"");
    EXPECT_TRUE(result.contacts[0].favorite);
    EXPECT_EQ(Date(result.contacts[0], P::Birthday)->day, 2);
    EXPECT_EQ(Texts(result.contacts[1])[P::FirstName], u"Bob");
    EXPECT_EQ(Texts(result.contacts[2])[P::LastName], u"Zola");
    ASSERT_EQ(result.problems.size(), 2u);
    EXPECT_EQ(result.problems[0].reason, "more cells than the header names");
    EXPECT_EQ(result.problems[0].line, 6);
    EXPECT_NE(result.problems[1].reason.find("no date"), std::string::npos);

    struct Case {
        std::string file;
        std::string reason;
    };
    // Faults in the header or a missing header reject the file as a whole: no contacts and a
    // single problem. An empty file and one with just a line end give different reasons.
    const std::vector<Case> unreadable = {
        { "firstname,shoesize\nAnn,42\n", "unknown field 'shoesize' in the header" },
        { "firstname,picture\nAnn,/etc/passwd\n", "pictures are not read from CSV files" },
        { "", "the file is empty" },
        { "\r\n", "no header row" },
    };
    for (const Case& c : unreadable) {
        ImportResult bad = ReadContactCsv(c.file);
        EXPECT_TRUE(bad.contacts.empty());
        ASSERT_EQ(bad.problems.size(), 1u);
        EXPECT_EQ(bad.problems[0].reason, c.reason);
    }
}

TEST(ContactFieldNames, AreTheFormatTokensThatNameAProperty)
{
    EXPECT_EQ(FindContactField(u"mobilephone"), P::MobilePhone);
    // The bare "name" stands for the last name, not for a full name.
    EXPECT_EQ(FindContactField(u"name"), P::LastName);
    EXPECT_EQ(FindContactField(u"business_address_city"), P::BusinessCity);
    EXPECT_EQ(FindContactField(u"homeaddresscity"), P::HomeCity);
    EXPECT_EQ(FindContactField(u"notes"), P::Notes);
    EXPECT_FALSE(FindContactField(u"addresscity")) << "a generic token names no property";
    EXPECT_FALSE(FindContactField(u"phone"));
    EXPECT_FALSE(FindContactField(u"%fileas"));

    ImportedContact contact;
    bool picture = false;
    std::string error;
    // The first assignment is valid and the second is not; the call must leave `contact`
    // untouched, which also lets the next call start from an empty one.
    EXPECT_FALSE(ParseContactAssignments({ "firstname=Ann", "nonsense" }, contact, picture, error));
    EXPECT_EQ(error, "'nonsense' is not FIELD=VALUE");
    EXPECT_TRUE(contact.values.empty()) << "nothing half taken";
    EXPECT_TRUE(ParseContactAssignments({ "firstname=Ann", "lastname=", "firstname=Anna" }, contact, picture, error));
    // Three assignments leave two values. The second firstname replaces the first and comes after
    // lastname, so the order is the empty last name, then "Anna". The empty value stays in the
    // list as an entry, which is how a removal is expressed.
    ASSERT_EQ(contact.values.size(), 2u);
    EXPECT_EQ(contact.values[0].TextOrEmpty(), u"") << "an empty value removes";
    EXPECT_EQ(contact.values[1].TextOrEmpty(), u"Anna") << "the later assignment wins";
}

}
}
