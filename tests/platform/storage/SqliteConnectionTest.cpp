/*
 * Exercises a SQLite wrapper against database files that live in a new temporary folder for each
 * test or loop pass. Most tests open a connection through one helper, which also makes the table
 * t, then bind values, step a statement and read its columns back. The last two tests work on bare
 * paths instead, because they check when a file comes into being and what it may be. Statements
 * and transactions are declared after their connection, and the connection after its folder, so
 * they are torn down in the order they depend on each other.
 */
#include "platform/storage/SqliteConnection.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace nimbrel::storage {
namespace {

using test::TempFolder;

std::unique_ptr<SqliteConnection> OpenNew(const TempFolder& folder, TextEncoding text, bool joinOuter = false)
{
    SqliteSettings settings;
    settings.create = true;
    settings.text = text;
    settings.joinOuterTransaction = joinOuter;
    auto connection = SqliteConnection::Open(folder.Path() + "/test.db", settings);
    // The null test comes first, so a failed open is recorded as a failed expectation and Execute
    // is not called on a null pointer.
    EXPECT_TRUE(connection && connection->Execute("CREATE TABLE IF NOT EXISTS t(v)"));
    return connection;
}

// The text a connection stores for a UTF-16 text, and reads back.
std::u16string RoundTrip(SqliteConnection& connection, std::u16string_view text)
{
    // The text travels as a bound parameter and returns as column 0, so no table or column type
    // has a part in the result. The marker for a missing row differs from the tested texts, so a
    // failed bind cannot pass for the empty text.
    SqliteStatement select(connection, "SELECT ?1");
    return select.Bind(1, text).Step() ? select.Text(0) : u"<no row>";
}

TEST(SqliteConnection, TextsComeBackAsTheyWentInInEitherEncoding)
{
    // The explicit length 3 keeps the zero unit inside the last text; without it the literal would
    // end after "a". U+1F4DE needs the surrogate pair D83D DCDE in UTF-16 but four bytes in UTF-8,
    // so it tests both directions of the conversion.
    const std::u16string texts[] = { u"", u"Doe, John", u"\u738b\u5c0f\u660e", u"\u00c9mile \U0001F4DE", std::u16string(u"a\0b", 3) };
    for (TextEncoding encoding : { TextEncoding::Utf16, TextEncoding::Utf8 }) {
        TempFolder folder;
        auto connection = OpenNew(folder, encoding);
        for (const std::u16string& text : texts)
            EXPECT_EQ(RoundTrip(*connection, text), text) << static_cast<int>(encoding);
    }
}

TEST(SqliteConnection, OurOwnConversionKeepsALeadingByteOrderMarkAndReplacesABrokenSurrogate)
{
    TempFolder folder;
    auto connection = OpenNew(folder, TextEncoding::Utf8);
    EXPECT_EQ(RoundTrip(*connection, u"\uFEFFname"), u"\uFEFFname");
    EXPECT_EQ(RoundTrip(*connection, std::u16string(u"a") + char16_t(0xD800) + u"b"), u"a\uFFFDb");
    EXPECT_EQ(RoundTrip(*connection, std::u16string(u"a") + char16_t(0xDC00)), u"a\uFFFD");
}

TEST(SqliteConnection, AnEmptyBlobIsStoredAsABlobNeverAsNull)
{
    TempFolder folder;
    auto connection = OpenNew(folder, TextEncoding::Utf8);
    SqliteStatement fromSpan(*connection, "SELECT typeof(?1), length(?1)");
    // A default span has a null data pointer, and SQLite binds NULL when sqlite3_bind_blob gets a
    // null pointer. The type would then read "null", so the wrapper has to treat empty input
    // separately.
    ASSERT_TRUE(fromSpan.BindBlob(1, std::span<const uint8_t>()).Step());
    EXPECT_EQ(fromSpan.Utf8Text(0), "blob");
    EXPECT_EQ(fromSpan.Integer(1), 0);
    SqliteStatement fromView(*connection, "SELECT typeof(?1), ?2");
    ASSERT_TRUE(fromView.BindBlob(1, std::string_view()).BindBlob(2, std::string_view("\0\x01\xFF", 3)).Step());
    EXPECT_EQ(fromView.Utf8Text(0), "blob");
    EXPECT_EQ(fromView.BlobString(1), std::string("\0\x01\xFF", 3));
    EXPECT_EQ(fromView.Blob(1), (std::vector<uint8_t> { 0, 1, 0xFF }));
}

TEST(SqliteConnection, ACachedStatementStartsEachUseWithNoRowAndNoBoundValue)
{
    TempFolder folder;
    auto connection = OpenNew(folder, TextEncoding::Utf8);
    ASSERT_TRUE(SqliteStatement(*connection, "INSERT INTO t(v) VALUES (1), (2)").Run());
    {
        // The block ends this statement while it still stands on its row, before the same SQL text
        // is asked for again. A leftover 7 or a leftover position would show in the second use.
        SqliteStatement first(*connection, "SELECT ?1, (SELECT count(*) FROM t)");
        ASSERT_TRUE(first.Bind(1, int64_t { 7 }).Step());
        EXPECT_EQ(first.Integer(0), 7);
    }
    SqliteStatement again(*connection, "SELECT ?1, (SELECT count(*) FROM t)");
    ASSERT_TRUE(again.Step());
    // SQLite reads a parameter that was not bound as NULL, so this proves that the 7 is gone.
    EXPECT_TRUE(again.IsNull(0));
    EXPECT_EQ(again.Integer(1), 2);
    EXPECT_FALSE(again.Step());
    EXPECT_TRUE(again.Finished());
}

TEST(SqliteConnection, BadSqlGivesAnInvalidStatementThatNeverClaimsSuccess)
{
    TempFolder folder;
    auto connection = OpenNew(folder, TextEncoding::Utf8);
    SqliteStatement broken(*connection, "SELEKT 1");
    EXPECT_FALSE(broken.IsValid());
    EXPECT_FALSE(broken.Bind(1, int64_t { 1 }).BindNull(2).Step());
    EXPECT_FALSE(broken.Run());
    // Step returns false both at the end of the rows and on an error. Finished tells the two
    // apart: it is true after the last row, and false here, where nothing ran.
    EXPECT_FALSE(broken.Finished());
    EXPECT_FALSE(connection->Execute("SELEKT 1"));
}

int64_t Rows(SqliteConnection& connection)
{
    // A count cannot be -1, so a failed query is not mistaken for an empty table.
    SqliteStatement count(connection, "SELECT count(*) FROM t");
    return count.Step() ? count.Integer(0) : -1;
}

// A transaction begun inside another either joins it (the outer one decides)
// or, where the connection does not allow that, fails to begin.
TEST(SqliteConnection, AnInnerTransactionJoinsTheOuterOneOnlyWhereTheConnectionSaysSo)
{
    for (bool join : { false, true }) {
        TempFolder folder;
        auto connection = OpenNew(folder, TextEncoding::Utf8, join);
        {
            // The inner transaction is destroyed first, then the outer one, which was not
            // committed here. Its row must vanish whether or not the inner Commit returned true.
            SqliteTransaction outer(*connection);
            ASSERT_TRUE(outer.IsActive());
            ASSERT_TRUE(SqliteStatement(*connection, "INSERT INTO t(v) VALUES (1)").Run());
            SqliteTransaction inner(*connection);
            EXPECT_EQ(inner.IsActive(), join);
            EXPECT_EQ(inner.Commit(), join);
            // The inner commit ended nothing: the outer one still rolls back.
        }
        EXPECT_EQ(Rows(*connection), 0) << join;
        {
            SqliteTransaction outer(*connection);
            ASSERT_TRUE(SqliteStatement(*connection, "INSERT INTO t(v) VALUES (1)").Run());
            EXPECT_TRUE(outer.Commit());
            // The first Commit ended the transaction, so a second has nothing left to commit and
            // reports false.
            EXPECT_FALSE(outer.Commit());
        }
        EXPECT_EQ(Rows(*connection), 1) << join;
    }
}

TEST(SqliteConnection, AMissingFileIsCreatedOnlyWhenAskedFor)
{
    TempFolder folder;
    const std::string path = folder.Path() + "/missing.db";
    SqliteSettings settings;
    EXPECT_EQ(SqliteConnection::Open(path, settings), nullptr);
    // A refused open must not leave an empty file behind, or the next open would find one.
    EXPECT_FALSE(std::filesystem::exists(path));
    settings.create = true;
    EXPECT_NE(SqliteConnection::Open(path, settings), nullptr);
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(SqliteConnection, ADatabaseFileIsMadePrivateAndNothingButARegularFileIsAccepted)
{
    TempFolder folder;
    const std::string file = folder.Path() + "/new.db";
    ASSERT_TRUE(EnsureDatabaseFile(file));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask 0777 drops the file type bits from st_mode and leaves the permissions: read and
    // write for the owner, nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(EnsureDatabaseFile(file)); // an existing file is kept as it is

    std::filesystem::create_directory(folder.Path() + "/folder.db");
    EXPECT_FALSE(EnsureDatabaseFile(folder.Path() + "/folder.db"));
    // The link's target is a regular file that was accepted above, so the refusal can only come
    // from looking at the link itself.
    std::filesystem::create_symlink(file, folder.Path() + "/link.db");
    EXPECT_FALSE(EnsureDatabaseFile(folder.Path() + "/link.db"));
    std::filesystem::create_symlink(folder.Path() + "/nowhere.db", folder.Path() + "/dangling.db");
    EXPECT_FALSE(EnsureDatabaseFile(folder.Path() + "/dangling.db"));
    // Creating a file through the dangling link would have made its target, so the target's
    // absence is checked as well as the return value.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/nowhere.db"));
}

}
}
