/*
 * Takes picture lookup from the text of a setting through parsing, loading and decoding to the
 * shared picture map. The first test parses alone; the fixture tests put an archive or loose files
 * into a temporary folder, load a theme into the process-wide settings store and then ask holders
 * for pictures. A holder looks its key up in the map and loads on a miss, from the open archive
 * first and from a file if the member is absent. The theme has to be loaded before the first
 * request, because a load empties the map. Results are judged by pointer identity, by the number
 * and keys of the entries, and by the text left in the log or on standard error.
 */
#include "graphics/PictureTestSupport.h"
#include "graphics/ImageCacheFile.h"
#include "platform/files/FileSystem.h"
#include "platform/files/TextEncoding.h"

namespace nimbrel {
namespace {

TEST(ImageHolderGrammar, TheFirstPieceIsThePathAndOnlyALaterMirrorSetsTheFlag)
{
    // A leading comma gives no empty piece, so ",mirror" makes "mirror" the path and leaves the
    // flag off. The flag word is matched exactly: " mirror" with its blank and "Mirror" with its
    // capital are ignored, as "preload" is. Blanks in the path are kept, and the flag adds "_m" to
    // the key so that both forms can stay in the map together.
    struct Case {
        const char16_t* text;
        const char16_t* path;
        bool mirror;
        const char16_t* key;
    } cases[] = {
        { u"images\\back.png,mirror", u"images\\back.png", true, u"images\\back.png_m" },
        { u"images\\back.png", u"images\\back.png", false, u"images\\back.png" },
        { u"mirror,images\\x.png", u"mirror", false, u"mirror" },
        { u",mirror", u"mirror", false, u"mirror" },
        { u"a.png,preload,mirror", u"a.png", true, u"a.png_m" },
        { u"a.png,preload", u"a.png", false, u"a.png" },
        { u"a.png, mirror", u"a.png", false, u"a.png" },
        { u"a.png,Mirror", u"a.png", false, u"a.png" },
        { u" a.png ", u" a.png ", false, u" a.png " },
        { u"", u"", false, u"" },
    };
    for (const auto& c : cases) {
        ImageHolder holder(c.text);
        EXPECT_TRUE(holder.IsValid());
        EXPECT_EQ(holder.Path(), c.path) << ToUtf8(c.text);
        EXPECT_EQ(holder.IsMirror(), c.mirror) << ToUtf8(c.text);
        EXPECT_EQ(holder.CacheKey(), c.key) << ToUtf8(c.text);
    }
}

class ImageHolderLoading : public test::PictureFixture {
protected:
    // The ASSERT leaves only this helper, so a test goes on after a failed write. Calling it again
    // writes Dream.zip anew and reloads the theme, which also drops the pictures held so far.
    void OpenTheme(const std::vector<std::pair<std::string, std::string>>& members)
    {
        ASSERT_TRUE(test::WriteZip(m_folder.Path() + "/Dream.zip", members));
        GetSettingsStore().LoadTheme(u"Dream.zip");
    }
    // With no log file the result is empty, so Count gives 0 instead of failing on a missing file.
    std::string Log() const { return m_folder.Exists("log.txt") ? m_folder.Read("log.txt") : std::string(); }
    static int Count(const std::string& text, const std::string& what)
    {
        int count = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++count;
        return count;
    }
};

TEST_F(ImageHolderLoading, APictureAndItsMirrorAreTwoEntriesEachDecodedOnce)
{
    auto pixels = test::GradientPixels(8, 10, false);
    OpenTheme({ { "images/back.png", test::MakePng(8, 10, pixels, false) } });
    ImageHolder plain(u"images\\back.png");
    ImageHolder mirrored(u"images\\back.png,mirror");
    ImageHolder other(u"images\\back.png");

    Image* a = plain.GetImage();
    Image* b = mirrored.GetImage();
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_NE(a, b);
    EXPECT_EQ(ImageCache::Instance().Count(), 2u);
    EXPECT_EQ(a->Height(), 10);
    // The mirrored picture has 16 rows where its source has 10, and it has alpha although the
    // source is opaque. It is a picture of its own, which is why it needs its own entry and key.
    EXPECT_EQ(b->Height(), 16);
    EXPECT_TRUE(b->HasAlpha());
    // Every later request is the same picture.
    EXPECT_EQ(plain.GetImage(), a);
    EXPECT_EQ(other.GetImage(), a);
    EXPECT_EQ(mirrored.GetImage(), b);
    EXPECT_EQ(ImageCache::Instance().Find(u"images\\back.png_m"), b);
    EXPECT_EQ(ImageCache::Instance().Count(), 2u);

    // After the map empties, a holder never hands out the picture it found before.
    ImageCache::Instance().Clear();
    // The map owns its pictures, so a and b must not be used after Clear. A new picture may even
    // get the old address, so the checks go by count and key and not by comparison with a.
    Image* reloaded = plain.GetImage();
    ASSERT_TRUE(reloaded);
    EXPECT_EQ(ImageCache::Instance().Count(), 1u);
    EXPECT_EQ(ImageCache::Instance().Find(u"images\\back.png"), reloaded);
    // A picture replaced under its key is not handed out either.
    ImageCache::Instance().Insert(u"images\\back.png", std::make_unique<Image>(2, 2));
    // The inserted picture is 2 wide and the decoded one was 8, so a width of 2 shows that the
    // holder asks the map by key on each request and keeps no pointer of its own.
    EXPECT_EQ(plain.GetImage(), ImageCache::Instance().Find(u"images\\back.png"));
    EXPECT_EQ(plain.GetImage()->Width(), 2);
}

TEST_F(ImageHolderLoading, AThemePictureWhoseStreamGoesOnFarPastItsRowsLoadsFromItsRows)
{
    // A theme of about a megabyte whose picture inflates a gibibyte past its rows
    // and never ends: it loads only when decoding stops at the last row.
    const std::string png = test::MakeInflatingPng(100, 100, uint64_t { 1 } << 30, { .streamEnds = false });
    // Storing the member leaves the PNG bytes as they are, so the archive's unpacked size for it
    // stays small and the gibibyte appears only when the picture's own stream is inflated.
    test::ZipMemberOptions stored;
    stored.compress = false;
    test::ZipWriter writer(m_folder.Path() + "/Dream.zip");
    writer.Add("settings.ini", "panel.*.background=stretchimage(back.png)\r\n").Add("back.png", png, stored);
    ASSERT_TRUE(writer.Close());
    EXPECT_LT(std::filesystem::file_size(m_folder.Path() + "/Dream.zip"), uintmax_t { 2 } << 20);
    GetSettingsStore().LoadTheme(u"Dream.zip");
    ImageHolder holder(u"back.png");
    Image* image = holder.GetImage();
    ASSERT_NE(image, nullptr);
    const std::vector<uint32_t> pixels = test::GradientPixels(100, 100, false);
    // The samples take in the first and last row and column: (99, 99) is index 99 * 100 + 99 =
    // 9999, the last of 10,000 pixels. A decoder that stopped a row early would miss it. The
    // surface holds 565 colours, hence the conversion and the allowance of 8.
    for (int y : { 0, 50, 99 })
        for (int x : { 0, 50, 99 })
            EXPECT_TRUE(Near565(image->GetSurface().PixelAt(x, y), To565(pixels[size_t(y) * 100 + x]), 8)) << x << "," << y;
}

TEST_F(ImageHolderLoading, AMissingPictureIsLoggedAtEveryRequestAndNeverEntered)
{
    // Without developer mode no log is written and the count below would be 0.
    UserSetting("developer=1\r\n");
    OpenTheme({ { "settings.ini", "x=1" } });
    ImageHolder missing(u"images\\none.png");
    ImageHolder mirrored(u"images\\none.png,mirror");
    EXPECT_EQ(missing.GetImage(), nullptr);
    EXPECT_EQ(missing.GetImage(), nullptr);
    EXPECT_EQ(mirrored.GetImage(), nullptr);
    EXPECT_EQ(ImageCache::Instance().Count(), 0u);
    // Three requests make three lines. The mirrored one is logged under the plain path, without
    // ",mirror" or "_m", so one search text finds them all.
    EXPECT_EQ(Count(Log(), "Can't load image: images\\none.png\n"), 3);

    // Once the picture exists, the next request finds it.
    m_folder.Write("images/none.png", test::MakePng(2, 2, test::GradientPixels(2, 2, false), false));
    // The archive still lacks this member, so the picture comes from the loose file. That works
    // because the failed requests left nothing behind under the key.
    EXPECT_NE(missing.GetImage(), nullptr);
}

TEST_F(ImageHolderLoading, ARefusedPictureIsNamedWithItsReasonOnStandardErrorOnce)
{
    const std::string png = test::MakePng(8, 8, test::GradientPixels(8, 8, false), false);
    test::ZipMemberOptions encrypted;
    encrypted.password = "secret";
    test::ZipWriter writer(m_folder.Path() + "/Dream.zip");
    // Each member fails at a different stage: unknown content, picture data that ends early, a
    // header with an excessive size, encryption, one byte more than 32 MiB, and no bytes at all.
    writer.Add("text.png", "not a picture")
        .Add("cut.png", png.substr(0, png.size() - 30))
        .Add("huge.png", test::MakeHugePngHeader(100000, 100000))
        .Add("locked.png", png, encrypted)
        .Add("big.png", std::string((size_t { 32 } << 20) + 1, '\0'))
        .Add("empty.png", "");
    ASSERT_TRUE(writer.Close());
    GetSettingsStore().LoadTheme(u"Dream.zip");
    m_folder.Write("file.png", "not a picture either");
    // These are valid PNG bytes under a JPEG name. The expected refusal speaks of JPEG, so here
    // the name and not the content decides how the file is decoded.
    m_folder.Write("file.jpg", png);
    auto member = [this](const std::string& name) { return "The picture " + name + " of " + m_folder.Path() + "/Dream.zip cannot be used: "; };
    struct Case {
        const char16_t* path;
        std::string line;
    } cases[] = {
        { u"text.png", member("text.png") + "it is no picture of a known format.\n" },
        { u"cut.png", member("cut.png") + "its picture data is damaged.\n" },
        { u"huge.png", member("huge.png") + "its header is damaged or claims a size beyond what a picture may have.\n" },
        { u"locked.png", member("locked.png") + "it is encrypted.\n" },
        { u"big.png", member("big.png") + "it unpacks to 33554433 bytes, more than the 33554432 a picture may hold.\n" },
        { u"empty.png", member("empty.png") + "it is empty.\n" },
        { u"file.png", "The picture " + m_folder.Path() + "/file.png cannot be used: it is no picture of a known format.\n" },
        { u"file.jpg", "The picture " + m_folder.Path() + "/file.jpg cannot be used: it does not decode as a JPEG picture.\n" },
        // A picture that is not there is no refusal.
        { u"missing.png", "" },
    };
    for (const Case& c : cases) {
        // Each case has its own capture around both requests, so a second report of the same
        // picture would double the text and fail the comparison.
        testing::internal::CaptureStderr();
        ImageHolder holder(c.path);
        EXPECT_EQ(holder.GetImage(), nullptr);
        EXPECT_EQ(holder.GetImage(), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line) << "once, however often it is asked for";
    }
}

TEST_F(ImageHolderLoading, WithoutAnArchiveOrMemberPicturesComeFromFiles)
{
    m_folder.Write("pics/file.png", test::MakePng(3, 3, test::GradientPixels(3, 3, true), true));
    GetSettingsStore().LoadTheme(u"NoSuchTheme.zip");
    ImageHolder holder(u"pics\\file.png");
    Image* image = holder.GetImage();
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->HasAlpha());
    // A theme that lacks the member falls back to the file too.
    OpenTheme({ { "settings.ini", "x=1" } });
    // The load inside OpenTheme emptied the map, so this request has to find the file again and is
    // not answered by the earlier entry.
    EXPECT_NE(holder.GetImage(), nullptr);
    // Pictures read from loose files leave no cache file, unlike those read from an archive.
    EXPECT_TRUE(ListFiles(GetImageCacheFolder()).empty());
}

TEST_F(ImageHolderLoading, AThemeSwitchEmptiesTheMapAndTheNextRequestReadsTheCacheFile)
{
    OpenTheme({ { "a.png", test::MakePng(4, 4, test::GradientPixels(4, 4, false), false) },
        { "settings.ini", "button.*.face=a.png,mirror\r\n" } });
    // The setting is written for "button.*.face", and the lookup for the name "ok" reaches it
    // through the wildcard.
    const ImageHolder* holder = GetSettingsStore().GetImageHolder(u"", u"button", u"ok", u"face");
    ASSERT_TRUE(holder);
    EXPECT_TRUE(holder->IsMirror());
    EXPECT_EQ(GetSettingsStore().GetImageHolder(u"", u"button", u"ok", u"missing"), nullptr);
    Image* first = holder->GetImage();
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->IsLoadedFromCache());

    GetSettingsStore().LoadTheme(u"Dream.zip");
    EXPECT_EQ(ImageCache::Instance().Count(), 0u);
    // The holder is fetched again because the one from before the load belonged to settings that
    // the load replaced.
    holder = GetSettingsStore().GetImageHolder(u"", u"button", u"ok", u"face");
    ASSERT_TRUE(holder);
    ImageHolder plain(u"a.png");
    Image* again = plain.GetImage();
    ASSERT_TRUE(again);
    // Before the switch only the mirrored form was requested, yet the plain picture now comes from
    // a cache file. The file written for a mirrored request therefore serves the plain key too.
    EXPECT_TRUE(again->IsLoadedFromCache());
    EXPECT_NE(holder->GetImage(), nullptr);
}

TEST_F(ImageHolderLoading, LogSizeReportsEveryPictureAndTheTotal)
{
    UserSetting("developer=1\r\n");
    OpenTheme({ { "a.png", test::MakePng(20, 10, test::GradientPixels(20, 10, false), false) },
        { "b.png", test::MakePng(20, 10, test::GradientPixels(20, 10, true), true) } });
    ASSERT_TRUE(ImageHolder(u"a.png").GetImage());
    ASSERT_TRUE(ImageHolder(u"b.png").GetImage());
    // Both pictures have 20 * 10 = 200 pixels. The opaque one takes 2 bytes for each, 400 in all,
    // and the one with alpha takes 3, which makes 600.
    EXPECT_EQ(ImageCache::Instance().LogSize(), 400 + 600);
    EXPECT_NE(Log().find("total size: 1000 bytes\n"), std::string::npos);
}

}
}
