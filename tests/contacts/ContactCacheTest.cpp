/*
 * Writes contact rows to the cache file and reads them back, and feeds the reader damaged files to
 * see which records survive. Rows go through ContactCacheWriter, which changes the file only on
 * Commit, and come back through ContactCacheReader and FromCacheRecord. The fixture makes a
 * temporary folder the program's folder, so the fixed file name resolves there. Other tests look
 * at the exact lines, the escaping, the phone format and what is left on disk when a write fails.
 */
#include "contacts/ContactCache.h"
#include "contacts/ContactListItem.h"
#include "platform/contacts/ContactProperties.h"
#include "platform/files/FileSystem.h"
#include "platform/files/TextEncoding.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace nimbrel {
namespace {

namespace P = ContactProperty;

class ContactCacheTest : public ::testing::Test {
protected:
    // m_home takes its path from m_folder, so m_folder must stay declared first: members are built
    // in the order of their declaration and destroyed in reverse.
    ContactCacheTest() : m_home(m_folder.Path()) { }

    static std::unique_ptr<ContactListItem> Row(ContactOid oid, std::u16string name, std::vector<PhoneEntry> phones = {})
    {
        auto row = std::make_unique<ContactListItem>(nullptr);
        row->oid = oid;
        // The name is copied into the sort key before it is moved into the first line; the other
        // way round the key would be taken from a moved-from string.
        row->SetSortKey(name);
        row->firstLine = std::move(name);
        row->phones = std::move(phones);
        return row;
    }

    // Writes the rows as the program does and reads every record back.
    std::vector<std::unique_ptr<ContactListItem>> RoundTrip(const std::vector<const ContactListItem*>& rows)
    {
        ContactCacheWriter writer;
        for (const ContactListItem* row : rows)
            EXPECT_TRUE(row->WriteCacheRecord(writer));
        // Reading before the commit would give the old file, or none.
        EXPECT_TRUE(writer.Commit());
        return ReadAll();
    }

    static std::vector<std::unique_ptr<ContactListItem>> ReadAll()
    {
        std::vector<std::unique_ptr<ContactListItem>> read;
        ContactCacheReader reader;
        // A file with another version line counts as an empty cache, and none of its records is
        // tried.
        if (!reader.IsCurrentVersion())
            return read;
        while (reader.HasMore()) {
            auto row = ContactListItem::FromCacheRecord(nullptr, reader);
            // A record that cannot be used comes back unconfirmed and is left out. Reading goes on
            // after it, so a bad id costs one row and not the rest of the file.
            if (row->confirmed)
                read.push_back(std::move(row));
        }
        return read;
    }

    // The cache file's lines as the program's line reader gives them back.
    std::vector<std::u16string> FileLines() const
    {
        std::vector<std::u16string> lines;
        FileReader reader(u"contact.cache.txt");
        while (reader.HasMore())
            lines.push_back(reader.ReadLine());
        return lines;
    }

    // Goes around the writer, so a test can store bytes that the writer would never produce.
    void WriteRaw(const std::string& bytes) const { m_folder.Write("contact.cache.txt", bytes); }

    test::TempFolder m_folder;
    test::ScopedProgramFolder m_home;
};

TEST_F(ContactCacheTest, LinesComeBackThroughTheLineReaderExactlyAsWritten)
{
    auto row = Row(0xFFFFFFFE, u"ZOLA, ÉMILE", { { u"01 23", P::HomePhone }, { u"+33 6", P::MobilePhone } });
    row->favorite = true;
    // Differs from the sort key, so a mix-up of the two lines shows. The last character lies
    // outside the basic plane and takes two UTF-16 units.
    row->firstLine = u"Zola, Émile \u4e2d\u6587 \u0639\u0631\u0628\u064a \U0001F600";
    // Holds the three kinds of line break. LF and CR LF are both written as a backslash and an n,
    // which is why they can't be told apart when read back.
    row->detailLines = u"Writers\nRue Pissaro\r\nMédan\rx";
    ContactCacheWriter writer;
    ASSERT_TRUE(row->WriteCacheRecord(writer));
    ASSERT_TRUE(writer.Commit());

    std::vector<std::u16string> lines = FileLines();
    // One version line, then a fixed number of lines for the single record.
    ASSERT_EQ(lines.size(), 1 + CacheRecordLines);
    EXPECT_EQ(lines[0], u"v0.15\r\n") << "the version line keeps its CR LF";
    EXPECT_EQ(lines[1], u"#-2\r\n") << "ids above 0x7FFFFFFF are written signed";
    EXPECT_EQ(lines[2], u"#1\r\n");
    EXPECT_EQ(lines[4], u"#" + row->firstLine + u"\r\n");
    EXPECT_EQ(lines[10], u"#Writers\\nRue Pissaro\\nMédan\rx\r\n") << "a lone CR is written as it is";
    EXPECT_EQ(lines[11], u"#\r\n") << "an empty value";
    // A micro sign follows each id and each number, the last one included. HomePhone appears as
    // 10027039 and MobilePhone as 9830431.
    EXPECT_EQ(lines[14], u"#10027039\u00b501 23\u00b59830431\u00b5+33 6\u00b5\r\n");

    auto read = ReadAll();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]->oid, 0xFFFFFFFEu);
    EXPECT_TRUE(read[0]->favorite);
    EXPECT_EQ(read[0]->SortKey(), u"ZOLA, ÉMILE");
    EXPECT_EQ(read[0]->firstLine, row->firstLine);
    EXPECT_EQ(read[0]->detailLines, u"Writers\r\nRue Pissaro\r\nMédan\rx") << "line breaks come back as CR LF";
    EXPECT_EQ(read[0]->phones, row->phones) << "in vector order";
    EXPECT_EQ(read[0]->company, u"");
}

TEST_F(ContactCacheTest, TheRecordWriterWritesWhatTheLineEscapingSays)
{
    const std::vector<std::u16string> values = { u"", u"plain", u"a\r\nb", u"\n", u"\r", u"\r\r\n", u"\n\r\n\n", u"x\\ny",
        u"\u00b5\u00e9\u4e2d", u"\U0001F600", std::u16string(1, u'\xD800') + u"x", std::u16string(1, u'\xDC00'),
        std::u16string(MaxCacheLineLength - 3, u'y') };
    std::string expected;
    // The expected bytes are put together with the public line functions, so the test ties the
    // record writer to them and would notice if the two drifted apart.
    AppendCacheFileLine(expected, ContactCacheVersionLine);
    // These views point into the strings of values, which must stay unchanged while the record is
    // in use.
    std::vector<std::u16string_view> record(values.begin(), values.end());
    for (std::u16string_view value : record)
        AppendCacheFileLine(expected, EscapeCacheLine(value) + u"\r\n");
    ContactCacheWriter writer;
    // The longest value has the cap less 3 units. The leading "#" and the closing CR LF add those
    // 3, so the line just fits.
    ASSERT_TRUE(writer.AddRecord(record)) << "a line of exactly the cap";
    std::u16string tooLong(MaxCacheLineLength - 3, u'y');
    tooLong += u"\n";
    // The first value would fit by itself. As the file is compared whole below, this also shows
    // that a refused record leaves no part of itself behind.
    std::vector<std::u16string_view> refused = { u"fine", tooLong };
    EXPECT_FALSE(writer.AddRecord(refused)) << "its escape makes the line one unit too long";
    ASSERT_TRUE(writer.Commit());
    EXPECT_EQ(m_folder.Read("contact.cache.txt"), expected);
    ContactCacheReader reader;
    ASSERT_TRUE(reader.IsCurrentVersion());
    // Lone surrogates, which no file encoding holds, come back as U+FFFD.
    for (std::u16string_view value : record)
        EXPECT_EQ(reader.ReadLine(), FromUtf8(ToUtf8(EscapeCacheLine(value) + u"\r\n")));
    EXPECT_FALSE(reader.HasMore());
    EXPECT_FALSE(reader.IsDamaged());
}

TEST_F(ContactCacheTest, RecordsRoundTripAsFarAsTheFormatAllows)
{
    struct Case {
        const char* what;
        std::vector<PhoneEntry> phones;
        std::vector<PhoneEntry> readBack;
    };
    // The micro sign case is written as id, 5, 5: the first two pieces form a pair and the last 5
    // has no partner and is dropped. With an empty number, two signs stand side by side; the
    // second is taken as the start of the number, which then runs on over the next id, and the
    // final 1 is left without a partner.
    const std::vector<Case> cases = {
        { "no phones", {}, {} },
        { "one number", { { u"555", P::MobilePhone } }, { { u"555", P::MobilePhone } } },
        { "an id of 0", { { u"555", 0 } }, { { u"555", 0 } } },
        // Kept as the format has it: the pieces between the signs no longer pair up.
        { "a micro sign in a number", { { u"5\u00b55", P::HomePhone } }, { { u"5", P::HomePhone } } },
        { "an empty number", { { u"", P::HomePhone }, { u"1", P::MobilePhone } }, { { u"\u00b59830431", P::HomePhone } } },
    };
    for (const Case& c : cases) {
        auto row = Row(7, u"A", c.phones);
        auto read = RoundTrip({ row.get() });
        ASSERT_EQ(read.size(), 1u) << c.what;
        EXPECT_EQ(read[0]->phones, c.readBack) << c.what;
    }
    auto row = Row(7, u"A");
    row->company = u"back\\nslash";
    auto read = RoundTrip({ row.get() });
    EXPECT_EQ(read[0]->company, u"back\r\nslash") << "a written backslash-n reads back as a line break";
}

TEST_F(ContactCacheTest, APhoneLineHoldsEachIdAsASignedDecimalThenItsNumber)
{
    struct Case {
        std::vector<PhoneEntry> phones;
        std::u16string line;
    };
    // Ids are printed as signed 32-bit numbers: 0x8001001F is 2147549215, less 4294967296 gives
    // -2147418081, and 0xFFFFFFFF gives -1.
    const std::vector<Case> cases = {
        { {}, u"" },
        { { { u"555", P::MobilePhone } }, u"9830431\u00b5555\u00b5" },
        { { { u"1", 0 }, { u"2", 7 } }, u"0\u00b51\u00b57\u00b52\u00b5" },
        // An id with the top bit set reads back as the same bits.
        { { { u"+1", 0x8001001Fu }, { u"2", 0xFFFFFFFFu } }, u"-2147418081\u00b5+1\u00b5-1\u00b52\u00b5" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatCachePhones(c.phones), c.line);
        EXPECT_EQ(ParseCachePhones(c.line), c.phones);
    }
}

TEST_F(ContactCacheTest, DamagedOrForeignCachesAreIgnoredOrCutShort)
{
    auto bytesOf = [this](const std::vector<const ContactListItem*>& rows) {
        ContactCacheWriter writer;
        for (const ContactListItem* row : rows)
            row->WriteCacheRecord(writer);
        EXPECT_TRUE(writer.Commit());
        return m_folder.Read("contact.cache.txt");
    };
    auto ann = Row(1, u"ANN");
    auto bob = Row(2, u"BOB", { { u"555", P::MobilePhone } });
    // On disk a line ends in CR CR LF, because its own CR LF has the LF written as CR LF once
    // more. The line reader gives it back as CR LF.
    const std::string good = bytesOf({ ann.get(), bob.get() });
    // Where Bob's record begins, and where its phone line does.
    size_t bobStart = good.find("#2\r\r\n");
    size_t bobPhoneLine = good.rfind("#9830431");
    // Searches backwards from just before the phone line, which finds the last empty text line of
    // Bob's record.
    size_t bobLastTextLine = good.rfind("#\r\r\n", bobPhoneLine - 1);
    ASSERT_NE(bobStart, std::string::npos);
    ASSERT_NE(bobLastTextLine, std::string::npos);

    std::string longLine = good;
    // "#ANN" is 4 bytes, so the filler goes in right after the name and pushes that line over the
    // cap.
    longLine.insert(good.find("#ANN") + 4, std::string(MaxCacheLineLength, 'x'));
    // The length is given because the text contains zero bytes: 7 characters of 2 bytes each. The
    // literal is split so that a digit after \0 is not read as part of the escape.
    std::string utf16 = "\xFF\xFE" + std::string("v\0" "0\0" ".\0" "1\0" "5\0" "\r\0" "\n\0", 14);
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<ContactOid> read;
    };
    // The version line with its ending is 8 bytes, hence substr(8). A record counts once its text
    // lines are complete, so Bob survives a cut in or before his phone line but not one inside the
    // line above it. An overlong line ends the reading: in the first record nothing is left, in
    // the second Ann remains.
    const std::vector<Case> cases = {
        { "intact", good, { 1, 2 } },
        { "another version", "v0.16\r\r\n" + good.substr(8), {} },
        { "a version line without CR", "v0.15\n" + good.substr(8), {} },
        { "a version line as plain CR LF", "v0.15\r\n" + good.substr(8), {} },
        { "a UTF-16 file", utf16, {} },
        { "empty", "", {} },
        { "cut before the phone line", good.substr(0, bobPhoneLine), { 1, 2 } },
        { "cut inside the last line before the phone line", good.substr(0, bobLastTextLine + 1), { 1 } },
        { "cut before the last two lines", good.substr(0, bobLastTextLine), { 1 } },
        { "cut inside the phone line", good.substr(0, bobPhoneLine + 4), { 1, 2 } },
        { "a line over the cap", longLine, {} },
        { "a line over the cap in the second record", good.substr(0, bobStart + 5) + std::string(MaxCacheLineLength, 'x') + good.substr(bobStart + 5), { 1 } },
        { "object id 0", "v0.15\r\r\n" + good.substr(good.find("#1\r")).replace(1, 1, "0"), { 2 } },
        { "object id -1", "v0.15\r\r\n" + good.substr(good.find("#1\r")).replace(1, 1, "-1"), { 2 } },
        { "garbage bytes", "v0.15\r\r\n#\xFF\xFE\x80\r\r\n\x01\x02", {} },
    };
    for (const Case& c : cases) {
        WriteRaw(c.bytes);
        std::vector<ContactOid> read;
        for (const auto& row : ReadAll())
            read.push_back(row->oid);
        EXPECT_EQ(read, c.read) << c.what;
    }
    // The record cut before its phone line keeps its texts and has no phones until the store pass.
    WriteRaw(good.substr(0, bobPhoneLine));
    auto cut = ReadAll();
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[1]->firstLine, u"BOB");
    EXPECT_TRUE(cut[1]->phones.empty());

    m_folder.Write("unused", "");
    ::unlink((m_folder.Path() + "/contact.cache.txt").c_str());
    EXPECT_TRUE(ReadAll().empty()) << "no file";
}

TEST_F(ContactCacheTest, WritingReplacesTheFileWholeOrNotAtAll)
{
    auto ann = Row(1, u"ANN");
    ASSERT_EQ(RoundTrip({ ann.get() }).size(), 1u);
    struct stat info {};
    ASSERT_EQ(::stat((m_folder.Path() + "/contact.cache.txt").c_str(), &info), 0);
    // The mask keeps the permission bits: the owner may read and write, nobody else may do either.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "personal data";
    std::string before = m_folder.Read("contact.cache.txt");

    // A record too long for a reader is left out rather than breaking the file.
    auto huge = Row(2, u"HUGE");
    // The text alone fills the cap, so the "#" and the line ending make it too long.
    huge->detailLines = std::u16string(MaxCacheLineLength, u'x');
    {
        ContactCacheWriter writer;
        EXPECT_FALSE(huge->WriteCacheRecord(writer));
        EXPECT_TRUE(ann->WriteCacheRecord(writer));
        // The refused record is not counted and does not stop the writer from taking the next one.
        EXPECT_EQ(writer.RecordCount(), 1u);
        EXPECT_EQ(m_folder.Read("contact.cache.txt"), before) << "nothing changes before the commit";
        // Dropped uncommitted: the old cache stays and no temporary file is left.
    }
    EXPECT_EQ(m_folder.Read("contact.cache.txt"), before);
    EXPECT_EQ(ListFiles(m_folder.SystemPath()), std::vector<std::u16string> { u"contact.cache.txt" });

    // A folder that cannot be written to keeps the old cache.
    ASSERT_EQ(::chmod(m_folder.Path().c_str(), 0500), 0);
    // Mode 0500 lets the owner list and enter the folder but not create files in it. The inner
    // block ends the writer while that still holds, and the result is kept outside for the check
    // after the permissions are restored.
    bool written = false;
    {
        ContactCacheWriter writer;
        ann->WriteCacheRecord(writer);
        written = writer.Commit();
    }
    ::chmod(m_folder.Path().c_str(), 0700);
    // The superuser is not bound by permission bits, so the write may succeed there and the check
    // is skipped.
    if (::geteuid() != 0) {
        EXPECT_FALSE(written);
        EXPECT_EQ(m_folder.Read("contact.cache.txt"), before);
    }

    // A rename that fails (the name is taken by a folder) leaves no temporary file behind.
    test::TempFolder other;
    test::ScopedProgramFolder home(other.Path());
    // Writing a file below contact.cache.txt turns that name into a folder with something in it,
    // which a file cannot be renamed onto.
    other.Write("contact.cache.txt/keep", "x");
    ContactCacheWriter writer;
    // The writer can still open its temporary file in this folder, so the failure comes only at
    // the commit.
    EXPECT_TRUE(writer.IsGood());
    EXPECT_TRUE(ann->WriteCacheRecord(writer));
    EXPECT_FALSE(writer.Commit());
    // The folder named contact.cache.txt is still there, but the list holds files only, so it must
    // be empty.
    EXPECT_EQ(ListFiles(other.SystemPath()), std::vector<std::u16string> {});
    EXPECT_EQ(other.Read("contact.cache.txt/keep"), "x");
}

}
}
