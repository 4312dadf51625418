/*
 * Checks how a picture gets from a theme archive, a loose file or a stream into decoded pixels,
 * with the cache file standing between source and decoder. A theme load asks the cache first, then
 * decodes the archive member and writes the cache, so the tests load a member twice, or plant or
 * damage its cache file, and read IsLoadedFromCache to learn which path ran. The stores behind
 * this are process-wide and are reset by the base fixture around each test. The order in which
 * theme and cache are written matters, since their file times decide whether the cache counts.
 */
#include "graphics/ImageCacheFile.h"
#include "graphics/PictureStream.h"
#include "graphics/PictureTestSupport.h"
#include "platform/files/FileSystem.h"
#include "platform/imaging/Imaging.h"
#include "platform/files/TextEncoding.h"

#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace nimbrel {
namespace {

using test::GradientPixels;

class PictureLoading : public test::PictureFixture {
protected:
    // A theme "Dream.zip" with the given members, opened by the process-wide store.
    void OpenTheme(const std::vector<std::pair<std::string, std::string>>& members, const std::string& name = "Dream.zip")
    {
        // A failed ASSERT leaves this helper only, not the test that called it, so a test goes on
        // after a theme that did not open.
        ASSERT_TRUE(test::WriteZip(m_folder.Path() + "/" + name, members));
        GetSettingsStore().LoadTheme(FromUtf8(name));
        ASSERT_NE(GetSettingsStore().ThemeArchive(), nullptr);
    }
    std::unique_ptr<Image> FromTheme(std::u16string_view member)
    {
        // The archive name becomes the front part of the cache key, so the same member of two
        // differently named themes gets two cache files.
        return ThemeMember(GetSettingsStore().ThemeFileName(), member);
    }
};

TEST_F(PictureLoading, ThemePicturesOfEveryFormatDecodeToTheirPixels)
{
    const int w = 21, h = 9;
    auto opaque = GradientPixels(w, h, false);
    auto translucent = GradientPixels(w, h, true);
    std::vector<uint8_t> indices(w * h);
    std::vector<uint32_t> palette = { 0xFF0000, 0x00FF00, 0x0000FF, 0x808080 };
    std::vector<uint32_t> gifPixels(w * h);
    for (int i = 0; i < w * h; ++i) {
        // Runs of three pixels share an index, so the 21-pixel row holds seven runs and the next
        // row starts at (21 / 3) % 4 = 3.
        indices[i] = static_cast<uint8_t>((i / 3) % 4);
        // Index 3 is the transparent one given to MakeGif. It is expected as 0, black with alpha
        // 0, because Mismatches compares the colour even where the pixel is invisible.
        gifPixels[i] = indices[i] == 3 ? 0u : 0xFF000000u | palette[indices[i]];
    }
    OpenTheme({ { "images/alpha.png", test::MakePng(w, h, translucent, true) },
        { "images/photo.jpg", test::MakeJpeg(w, h, opaque, 100) },
        { "images/anim.gif", test::MakeGif(w, h, indices, palette, 3) },
        { "images/old.bmp", test::MakeBmp(w, h, opaque, false) } });
    // The tolerance is in 8-bit steps. Lossless formats must match exactly; the JPEG may be off by
    // 24, which is three steps of a 5-bit channel and six of the 6-bit green.
    struct Case {
        const char16_t* member;
        const std::vector<uint32_t>& want;
        int tolerance;
        bool alpha;
    } cases[] = {
        { u"images\\alpha.png", translucent, 0, true },
        { u"images\\photo.jpg", opaque, 24, false },
        { u"IMAGES\\Anim.gif", gifPixels, 0, true },
        { u"images\\old.bmp", opaque, 0, false },
    };
    // The members are asked for with backslashes and, for the GIF, in another letter case than
    // they were stored with, so the archive lookup has to ignore both differences.
    for (const Case& c : cases) {
        SCOPED_TRACE(ToUtf8(c.member));
        auto image = FromTheme(c.member);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->Width(), w);
        EXPECT_EQ(image->Height(), h);
        EXPECT_EQ(image->HasAlpha(), c.alpha);
        EXPECT_FALSE(image->IsLoadedFromCache());
        EXPECT_EQ(Mismatches(*image, c.want, c.tolerance, c.alpha), 0);
    }
}

TEST_F(PictureLoading, ASecondLoadReadsTheSamePixelsFromTheCacheFile)
{
    auto pixels = GradientPixels(30, 17, true);
    OpenTheme({ { "icons/a.png", test::MakePng(30, 17, pixels, true) } });
    auto first = FromTheme(u"icons\\a.png");
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->IsLoadedFromCache());
    // The file name is the cache key with the backslash turned into an underscore and ".nbl"
    // added. The key itself keeps its backslash, as the second load shows.
    ASSERT_TRUE(m_folder.Exists("Storage Card/_cache/Dream.zip_icons_a.png.nbl"));

    auto second = FromTheme(u"icons\\a.png");
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->IsLoadedFromCache());
    EXPECT_EQ(second->CacheKey(), u"Dream.zip_icons\\a.png");
    EXPECT_EQ(second->SourceWidth(), 30);
    EXPECT_EQ(second->SourceHeight(), 17);
    const Surface& a = first->GetSurface();
    const Surface& b = second->GetSurface();
    ASSERT_EQ(b.PixelBytes(), a.PixelBytes());
    EXPECT_EQ(std::memcmp(a.Pixels(), b.Pixels(), a.PixelBytes()), 0);
    ASSERT_TRUE(b.HasAlpha());
    // Alpha takes one byte per pixel against two for the colour, so half of PixelBytes covers the
    // whole layer, row padding included.
    EXPECT_EQ(std::memcmp(a.Alpha(), b.Alpha(), a.PixelBytes() / 2), 0);
}

TEST_F(PictureLoading, CacheFilesHoldTheHeaderRowsAndAlphaExactly)
{
    // The pass without alpha runs first and the one with alpha overwrites its file, so the longer
    // file also proves that a rewrite replaces the old content.
    for (bool alpha : { false, true }) {
        auto image = std::make_unique<Image>();
        Surface pixels(3, 2, alpha);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                // Row 0 holds 1, 2, 3 and row 1 holds 0x1001, 0x1002, 0x1003; the alpha bytes are
                // 1 to 3 and 11 to 13. Every value names its row and column, so a swapped row
                // shows up in the bytes.
                pixels.SetPixel(x, y, static_cast<Pixel565>(0x1000 * y + x + 1));
                if (alpha)
                    pixels.AlphaRow(y)[x] = static_cast<uint8_t>(10 * y + x + 1);
            }
        image->AdoptSurface(std::move(pixels));
        // The source size differs from the 3 by 2 pixels, so that header words 2 and 3 cannot be
        // confused with words 4 and 5.
        image->SetSourceSize(6, 4);
        image->SetCacheKey(u"T.zip_a\\b.png");
        ASSERT_TRUE(image->SaveCache());
        std::string bytes = m_folder.Read("Storage Card/_cache/T.zip_a_b.png.nbl");
        // The header is 24 bytes. A row of three pixels is 6 bytes, padded to 8, so two rows make
        // 40 in all; the alpha rows are padded from 3 to 4 bytes and add 8.
        ASSERT_EQ(bytes.size(), alpha ? 48u : 40u);
        uint32_t header[6];
        std::memcpy(header, bytes.data(), sizeof header);
        EXPECT_EQ(header[0], 3u);
        EXPECT_EQ(header[1], alpha ? 1u : 0u);
        EXPECT_EQ(header[2], 3u);
        EXPECT_EQ(header[3], 2u);
        EXPECT_EQ(header[4], 6u);
        EXPECT_EQ(header[5], 4u);
        // The bottom row comes first; each row is padded to 8 bytes.
        EXPECT_EQ(static_cast<uint8_t>(bytes[24]), 0x01);
        // The first pixel in the file is 0x1001 from row 1, stored low byte first: 0x01, then
        // 0x10. Row 0 follows 8 bytes later, at 32.
        EXPECT_EQ(static_cast<uint8_t>(bytes[25]), 0x10);
        EXPECT_EQ(static_cast<uint8_t>(bytes[32]), 0x01);
        EXPECT_EQ(static_cast<uint8_t>(bytes[33]), 0x00);
        // The alpha layer starts after the pixel rows, at 24 + 16 = 40. It is also stored bottom
        // row first, so 11 comes before 1.
        if (alpha) {
            EXPECT_EQ(static_cast<uint8_t>(bytes[40]), 11);
            EXPECT_EQ(static_cast<uint8_t>(bytes[44]), 1);
        }
        Image back;
        back.SetCacheKey(u"T.zip_a\\b.png");
        ASSERT_TRUE(back.LoadCache());
        EXPECT_EQ(back.Width(), 3);
        EXPECT_EQ(back.SourceWidth(), 6);
        // Pixel (2, 1) is 0x1003 only if loading turns the bottom-up rows the right way round
        // again.
        EXPECT_EQ(back.GetSurface().PixelAt(2, 1), 0x1003);
        EXPECT_EQ(back.HasAlpha(), alpha);
        EXPECT_EQ(CacheFolderEntries(), std::vector<std::string> { "T.zip_a_b.png.nbl" });
    }
}

TEST_F(PictureLoading, CacheFileNamesNeverLeaveTheCacheFolder)
{
    std::u16string folder = GetImageCacheFolder();
    // Both kinds of slash become underscores while dots stay. Without a separator left, ".." is
    // just part of a file name and cannot climb to a parent folder.
    EXPECT_EQ(ImageCacheFileName(u"Dream.zip_icons\\a.png"), folder + u"Dream.zip_icons_a.png.nbl");
    EXPECT_EQ(ImageCacheFileName(u"../../etc/passwd"), folder + u".._.._etc_passwd.nbl");
    EXPECT_EQ(ImageCacheFileName(u"\\..\\x/y"), folder + u"_.._x_y.nbl");

    Image image;
    image.AdoptSurface(Surface(2, 2));
    image.SetCacheKey(u"../escape");
    ASSERT_TRUE(image.SaveCache());
    EXPECT_TRUE(m_folder.Exists("Storage Card/_cache/.._escape.nbl"));
    EXPECT_FALSE(m_folder.Exists("Storage Card/escape.nbl"));
}

TEST_F(PictureLoading, AFailedCacheWriteLeavesNoTemporaryFileBehind)
{
    // A folder where the cache file should go: the final rename cannot succeed.
    std::filesystem::create_directories(CachePath("T.zip_x.png.nbl"));
    Image image;
    image.AdoptSurface(Surface(4, 4));
    image.SetCacheKey(u"T.zip_x.png");
    EXPECT_FALSE(image.SaveCache());
    // The listing includes folders, so the one entry is the obstacle itself, and a temporary file
    // left by the failed rename would appear beside it.
    EXPECT_EQ(CacheFolderEntries(), std::vector<std::string> { "T.zip_x.png.nbl" }) << "only the folder in the way";
    // Nothing to write: no file.
    Image empty;
    empty.SetCacheKey(u"T.zip_y.png");
    EXPECT_FALSE(empty.SaveCache());
    EXPECT_FALSE(m_folder.Exists("Storage Card/_cache/T.zip_y.png.nbl"));
}

TEST_F(PictureLoading, TheCacheIsAskedBeforeTheArchive)
{
    // The archive lacks gone.png, so the picture can come from the cache alone. The theme has to
    // be written before the cache file, or the cache would count as outdated.
    OpenTheme({ { "settings.ini", "x=1" } });
    Image cached;
    cached.AdoptSurface(Surface(3, 3));
    cached.SetSourceSize(3, 3);
    cached.SetCacheKey(u"Dream.zip_gone.png");
    ASSERT_TRUE(cached.SaveCache());
    auto image = FromTheme(u"gone.png");
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->IsLoadedFromCache());
}

TEST_F(PictureLoading, DamagedCacheFilesAreDeletedAndThePictureDecodedAfresh)
{
    auto pixels = GradientPixels(4, 3, false);
    OpenTheme({ { "p.png", test::MakePng(4, 3, pixels, false) } });
    // This first load writes the intact cache file that the damaged variants below are made from.
    ASSERT_TRUE(FromTheme(u"p.png"));
    const std::string name = "Storage Card/_cache/Dream.zip_p.png.nbl";
    const std::string good = m_folder.Read(name);
    // Four pixels fill 8 bytes without padding, so the file is the 24-byte header and three rows
    // of 8.
    ASSERT_EQ(good.size(), 24u + 3 * 8);

    // The index counts 32-bit header words: 0 version, 1 alpha flag, 2 width, 3 height, 4 source
    // width. The remaining bytes stay intact, so the changed word alone must cause the rejection.
    auto withWord = [&](int index, uint32_t value) {
        std::string bytes = good;
        std::memcpy(bytes.data() + index * 4, &value, 4);
        return bytes;
    };
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        { "version 2", withWord(0, 2) },
        { "alpha flag 2", withWord(1, 2) },
        { "width 0", withWord(2, 0) },
        { "height 30000", withWord(3, 30000) },
        { "huge width", withWord(2, 0xFFFFFFFF) },
        { "source width 0", withWord(4, 0) },
        { "alpha flag set without the layer", withWord(1, 1) },
        { "rows cut short", good.substr(0, good.size() - 5) },
        { "header only", good.substr(0, 24) },
        { "half a header", good.substr(0, 10) },
        { "empty", "" },
        { "trailing bytes", good + "xx" },
    };
    // Each variant is tried twice: by LoadCache directly, which must refuse and delete it, and
    // through the theme, where the refusal must lead on to decoding the archive member.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_folder.Write(name, c.bytes);
        Image probe;
        probe.SetCacheKey(u"Dream.zip_p.png");
        EXPECT_FALSE(probe.LoadCache());
        EXPECT_FALSE(probe.HasPixels());
        EXPECT_FALSE(m_folder.Exists(name));

        // LoadCache has just deleted the file, so the damage has to be written again for the
        // second try.
        m_folder.Write(name, c.bytes);
        auto image = FromTheme(u"p.png");
        ASSERT_TRUE(image);
        EXPECT_FALSE(image->IsLoadedFromCache());
        EXPECT_EQ(Mismatches(*image, pixels, 0, false), 0);
        // The fresh decode writes the cache again, byte for byte the same as the first time.
        EXPECT_EQ(m_folder.Read(name), good);
    }
}

TEST_F(PictureLoading, ReadersNeverTakeATornPictureWhileProcessesRewriteIt)
{
    // Two processes keep rewriting one cache file with different pictures of the same size.
    const std::u16string file = ImageCacheFileName(u"Dream.zip_shared.png");
    constexpr int Side = 128;
    auto fill = [](Pixel565 value) {
        Surface pixels(Side, Side, true);
        // Half of PixelBytes is the number of stored pixels including padding, so the fill leaves
        // no part of the file undefined.
        std::fill(pixels.Pixels(), pixels.Pixels() + pixels.PixelBytes() / 2, value);
        // The alpha byte is the low byte of the colour, 0x11 or 0x22. A file with the pixels of
        // one writer and the alpha of the other would therefore be noticed.
        std::fill(pixels.Alpha(), pixels.Alpha() + pixels.PixelBytes() / 2, static_cast<uint8_t>(value));
        return pixels;
    };
    std::vector<pid_t> writers;
    for (Pixel565 value : { Pixel565 { 0x1111 }, Pixel565 { 0x2222 } }) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Surface pixels = fill(value);
            bool ok = true;
            // The write stands before the "&& ok", so all 80 rewrites run even after one has
            // failed.
            for (int i = 0; i < 80; ++i)
                ok = WriteImageCacheFile(file, pixels, Side, Side) && ok;
            // _exit ends the child without unwinding the stack, so it runs neither the fixture's
            // teardown nor the rest of the test program, both of which belong to the parent.
            _exit(ok ? 0 : 1);
        }
        writers.push_back(child);
    }
    int whole = 0;
    while (!writers.empty()) {
        // The index advances only when nothing was erased, because erase moves the next writer
        // into the current place.
        for (size_t i = 0; i < writers.size();) {
            int status = 0;
            // With WNOHANG the call returns 0 while the child is still running, so the parent
            // keeps reading between checks instead of blocking.
            if (waitpid(writers[i], &status, WNOHANG) == writers[i]) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write failed";
                writers.erase(writers.begin() + static_cast<ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
        // Reading comes after the check on the writers, so the last round reads a file that nobody
        // is writing any more. That makes at least one whole picture certain when the writes
        // succeeded.
        std::optional<CachedPicture> read = ReadImageCacheFile(file);
        if (!read)
            continue;
        const Surface& pixels = read->pixels;
        ASSERT_EQ(pixels.Width(), Side);
        const Pixel565 first = pixels.Pixels()[0];
        ASSERT_TRUE(first == 0x1111 || first == 0x2222);
        ASSERT_TRUE(std::all_of(pixels.Pixels(), pixels.Pixels() + pixels.PixelBytes() / 2, [&](Pixel565 p) { return p == first; }));
        // The colour of the first pixel tells which writer made the file, and the whole alpha
        // layer must belong to the same one.
        ASSERT_TRUE(std::all_of(pixels.Alpha(), pixels.Alpha() + pixels.PixelBytes() / 2, [&](uint8_t a) { return a == (first & 0xFF); }));
        ++whole;
    }
    EXPECT_GT(whole, 0);
    EXPECT_EQ(CacheFolderEntries(), std::vector<std::string> { "Dream.zip_shared.png.nbl" });
}

TEST_F(PictureLoading, ACacheFileOlderThanItsThemeIsAMiss)
{
    OpenTheme({ { "p.png", test::MakePng(2, 2, GradientPixels(2, 2, false), false) } });
    ASSERT_TRUE(FromTheme(u"p.png"));
    const std::string cache = CachePath("Dream.zip_p.png.nbl");
    EXPECT_TRUE(FromTheme(u"p.png")->IsLoadedFromCache());

    // The theme is replaced by a newer one with another picture under the same name.
    MakeOlder(cache, 100);
    // The 100 seconds put the cache behind the archive written next, without waiting for the
    // clock. Archive and member names stay the same, so the key does too, and only the file times
    // reveal the change; the 5 by 5 size shows which picture was loaded.
    auto newer = GradientPixels(5, 5, true);
    OpenTheme({ { "p.png", test::MakePng(5, 5, newer, true) } });
    auto image = FromTheme(u"p.png");
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->IsLoadedFromCache());
    EXPECT_EQ(image->Width(), 5);
    EXPECT_EQ(Mismatches(*image, newer, 0, true), 0);
    // Rewritten, so the next start reads the new picture from the cache.
    auto again = FromTheme(u"p.png");
    EXPECT_TRUE(again->IsLoadedFromCache());
    EXPECT_EQ(again->Width(), 5);
}

TEST_F(PictureLoading, NoCacheStopsReadsButNotWrites)
{
    OpenTheme({ { "p.png", test::MakePng(3, 3, GradientPixels(3, 3, false), false) } });
    ASSERT_TRUE(FromTheme(u"p.png"));
    const std::string cache = CachePath("Dream.zip_p.png.nbl");
    // An hour back, so that a rewrite gives a clearly later time even where file times are coarse.
    MakeOlder(cache, 3600);
    auto before = std::filesystem::last_write_time(cache);

    // The setting is loaded at once, so the very next load has to obey it.
    UserSetting("nocache=1\r\n");
    auto image = FromTheme(u"p.png");
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->IsLoadedFromCache());
    EXPECT_GT(std::filesystem::last_write_time(cache), before);
}

TEST_F(PictureLoading, AFailedDecodeGivesNoPictureAndWritesNoCacheFile)
{
    std::string png = test::MakePng(16, 16, GradientPixels(16, 16, false), false);
    std::string damaged = png;
    // The first 60 bytes keep the PNG signature and the IHDR chunk, 33 bytes together, and the
    // last 12 are the IEND chunk. The size is therefore still readable and the failure comes
    // later, in the image data.
    for (size_t i = 60; i < damaged.size() - 12; ++i)
        damaged[i] = static_cast<char>(i);
    OpenTheme({ { "cut.png", png.substr(0, png.size() / 2) },
        { "damaged.png", damaged },
        { "huge.png", test::MakeHugePngHeader(30000, 30000) },
        { "text.png", "just text" },
        { "empty.png", "" } });
    for (const char16_t* member : { u"cut.png", u"damaged.png", u"huge.png", u"text.png", u"empty.png", u"missing.png" }) {
        SCOPED_TRACE(ToUtf8(member));
        EXPECT_EQ(FromTheme(member), nullptr);
        // The settings store must report the same failure as the archive loader, null and not an
        // empty image.
        EXPECT_EQ(GetSettingsStore().LoadImage(member), nullptr);
    }
    EXPECT_TRUE(ListFiles(GetImageCacheFolder()).empty());
}

TEST_F(PictureLoading, MemberSizesAreCheckedBeforeAnyAllocation)
{
    std::string png = test::MakePng(4, 4, GradientPixels(4, 4, false), false);
    test::ZipMemberOptions huge;
    // 64 << 20 claims 67108864 bytes for a tiny member. The stored data is a valid PNG in all
    // three members, so only the claimed size can make a load fail.
    huge.claimedUncompressedSize = uint64_t { 64 } << 20;
    test::ZipMemberOptions negative;
    // 4294967280 fits an unsigned 32-bit field but reads as -16 in a signed one, which would slip
    // past a check for "too large" alone.
    negative.claimedUncompressedSize = 0xFFFFFFF0u;
    test::ZipWriter zip(m_folder.Path() + "/Dream.zip");
    zip.Add("huge.png", png, huge).Add("negative.png", png, negative).Add("fine.png", png);
    ASSERT_TRUE(zip.Close());
    GetSettingsStore().LoadTheme(u"Dream.zip");
    EXPECT_EQ(FromTheme(u"huge.png"), nullptr);
    EXPECT_EQ(FromTheme(u"negative.png"), nullptr);
    EXPECT_NE(FromTheme(u"fine.png"), nullptr);
}

TEST_F(PictureLoading, PictureFilesAreReadFromTheProgramFolderAndNeverCached)
{
    auto pixels = GradientPixels(6, 4, true);
    m_folder.Write("art/pic.png", test::MakePng(6, 4, pixels, true));
    auto image = Image::FromFile(u"art\\pic.png");
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->IsLoading());
    EXPECT_EQ(Mismatches(*image, pixels, 0, true), 0);
    EXPECT_TRUE(ListFiles(GetImageCacheFolder()).empty());

    // A cache file written for the path is used, unless the picture file is newer.
    Image cached;
    // One pixel wide, so the width tells the sources apart: 1 is the cache file, 6 the picture
    // file.
    cached.AdoptSurface(Surface(1, 1));
    cached.SetSourceSize(1, 1);
    cached.SetCacheKey(u"art\\pic.png");
    ASSERT_TRUE(cached.SaveCache());
    // First the picture is 100 seconds old and the cache file wins. Then the cache file is set
    // back 1000 seconds, about 900 behind the picture, and the picture is decoded again.
    MakeOlder(m_folder.Path() + "/art/pic.png", 100);
    EXPECT_EQ(Image::FromFile(u"art\\pic.png")->Width(), 1);
    MakeOlder(CachePath("art_pic.png.nbl"), 1000);
    EXPECT_EQ(Image::FromFile(u"art\\pic.png")->Width(), 6);

    EXPECT_EQ(Image::FromFile(u"art\\missing.png"), nullptr);
}

TEST_F(PictureLoading, OnlyExactLowerCaseJpegExtensionsGoToTheJpegLoader)
{
    std::string png = test::MakePng(4, 4, GradientPixels(4, 4, false), false);
    std::string jpeg = test::MakeJpeg(4, 4, GradientPixels(4, 4, false));
    // A PNG under a .jpg name reaches libjpeg and fails; under .JPG it goes by its content.
    m_folder.Write("png.jpg", png);
    m_folder.Write("png.JPG", png);
    m_folder.Write("jpeg.jpeg", jpeg);
    m_folder.Write("jpeg.png", jpeg);
    // The only dot is in the folder name, so the file has no extension and its content must
    // decide.
    m_folder.Write("a.b/c", png);
    EXPECT_EQ(Image::FromFile(u"png.jpg"), nullptr);
    EXPECT_NE(Image::FromFile(u"png.JPG"), nullptr);
    EXPECT_NE(Image::FromFile(u"jpeg.jpeg"), nullptr);
    EXPECT_NE(Image::FromFile(u"jpeg.png"), nullptr);
    EXPECT_NE(Image::FromFile(u"a.b\\c"), nullptr);
}

TEST_F(PictureLoading, JpegFilesDecodeRowByRowAndDamagedOnesFailTheLoad)
{
    // Smooth colours: the fast loader skips fancy upsampling, which blurs sharp chroma edges.
    std::vector<uint32_t> pixels(40 * 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x)
            pixels[y * 40 + x] = 0xFF000000u | uint32_t(x * 6) << 16 | uint32_t(y * 10) << 8 | 0x60;
    std::string jpeg = test::MakeJpeg(40, 24, pixels, 100);
    m_folder.Write("photo.jpg", jpeg);
    Image image;
    ASSERT_TRUE(image.LoadJpeg(u"photo.jpg"));
    EXPECT_EQ(image.Width(), 40);
    EXPECT_EQ(image.Height(), 24);
    EXPECT_FALSE(image.HasAlpha());
    EXPECT_EQ(Mismatches(image, pixels, 24, false), 0);

    // The second half is overwritten except for the last two bytes, the end marker. libjpeg only
    // warns about such data, and about a truncated stream, and fills in the rest, so the loader
    // has to turn that into a failure.
    std::string corrupt = jpeg;
    for (size_t i = corrupt.size() / 2; i < corrupt.size() - 2; ++i)
        corrupt[i] = static_cast<char>(0xFF);
    std::string huge = jpeg;
    // FF C0 starts the baseline frame header: marker, two length bytes, one precision byte, then
    // height at +5 and width at +7, high byte first. 0x7530 is 30000.
    size_t sof = huge.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    huge[sof + 5] = '\x75'; huge[sof + 6] = '\x30'; huge[sof + 7] = '\x75'; huge[sof + 8] = '\x30';
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        { "truncated", jpeg.substr(0, jpeg.size() / 2) },
        { "header only", jpeg.substr(0, 20) },
        { "corrupt", corrupt },
        { "30000 square", huge },
        { "no jpeg", "hello" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_folder.Write("bad.jpg", c.bytes);
        Image bad;
        EXPECT_FALSE(bad.LoadJpeg(u"bad.jpg"));
        EXPECT_FALSE(bad.HasPixels());
        EXPECT_EQ(Image::FromFile(u"bad.jpg"), nullptr);
    }
    Image missing;
    EXPECT_FALSE(missing.LoadJpeg(u"none.jpg"));
}

TEST_F(PictureLoading, AReflectionMirrorsTheLastRowsAndFadesOut)
{
    // A 10-row picture whose rows are told apart by their colour.
    Surface source(3, 10, true);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 3; ++x) {
            // Colour y + 1 names the source row. Column 2 is half transparent, to show that the
            // fade multiplies the picture's own alpha instead of replacing it.
            source.SetPixel(x, y, static_cast<Pixel565>(y + 1));
            source.AlphaRow(y)[x] = x == 2 ? 128 : 255;
        }
    Image picture;
    picture.AdoptSurface(std::move(source));
    auto reflection = picture.MakeReflection();
    ASSERT_TRUE(reflection);
    ASSERT_EQ(reflection->Height(), 16);
    ASSERT_EQ(reflection->Width(), 3);
    const Surface& r = reflection->GetSurface();
    // Rows 0 to 8 are copied unchanged. From row 9 on, output row y shows source row 18 - y.
    for (int y = 0; y <= 8; ++y) {
        EXPECT_EQ(r.PixelAt(0, y), y + 1) << y;
        EXPECT_EQ(r.AlphaRow(y)[0], 255) << y;
        EXPECT_EQ(r.AlphaRow(y)[2], 128) << y;
    }
    EXPECT_EQ(r.PixelAt(0, 9), 10);
    // The mirrored part starts at alpha 160 and falls evenly to 0 over rows 9 to 15: 160 * (15 -
    // y) / 6 gives 80 at row 12. Column 2 scales this by 128 / 255, so row 9 has 80 there.
    EXPECT_EQ(r.AlphaRow(9)[0], 160);
    EXPECT_EQ(r.AlphaRow(9)[2], 160 * 128 / 255);
    EXPECT_EQ(r.PixelAt(0, 12), 7);
    EXPECT_EQ(r.AlphaRow(12)[0], 160 * 3 / 6);
    EXPECT_EQ(r.PixelAt(0, 15), 4);
    EXPECT_EQ(r.AlphaRow(15)[0], 0);
    EXPECT_TRUE(reflection->CacheKey().empty());

    // One row high: a copy.
    Image line;
    // The source has no alpha layer, yet the copy gets one, filled with 255.
    line.AdoptSurface(Surface(5, 1));
    auto copy = line.MakeReflection();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Height(), 1);
    EXPECT_EQ(copy->GetSurface().AlphaRow(0)[0], 255);

    // Too tall to reflect, or nothing to reflect: no picture.
    Image tall;
    // A single column keeps the surface small, so the height alone is the reason for the refusal.
    tall.AdoptSurface(Surface(1, 6000));
    EXPECT_EQ(tall.MakeReflection(), nullptr);
    EXPECT_EQ(Image().MakeReflection(), nullptr);
}

TEST(FitSize, KeepsTheAspectAndFillsTheLimitingSide)
{
    // 400 by 200 is limited by its width: 200 * 100 / 400 = 50. 20 by 40 is enlarged until its
    // height is 100. 1 by 1000 gives 1 * 48 / 1000, which truncates to a width of 0. A size with a
    // zero side is left as it was.
    struct Case {
        int mw, mh, w, h, ew, eh;
    } cases[] = {
        { 100, 100, 400, 200, 100, 50 },
        { 100, 100, 20, 40, 50, 100 },
        { 100, 100, 10, 10, 100, 100 },
        { 64, 48, 1, 1000, 0, 48 },
        { 100, 50, 0, 10, 0, 10 },
    };
    for (const Case& c : cases) {
        // FitSize changes both values in place, so each case works on copies and keeps its input
        // for the failure message.
        int w = c.w, h = c.h;
        FitSize(c.mw, c.mh, w, h);
        EXPECT_EQ(w, c.ew) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.eh) << c.w << "x" << c.h;
    }
}

TEST_F(PictureLoading, StreamThumbnailsFitTheLimitsAndFailuresGiveNoImage)
{
    MemoryStream stream(test::MakePng(400, 200, GradientPixels(400, 200, false), false));
    uint32_t size = 0;
    EXPECT_EQ(GetStreamSize(&stream, &size), ResultOk);
    EXPECT_GT(size, 100u);
    EXPECT_EQ(GetStreamSize(nullptr, &size), ResultFail);
    EXPECT_EQ(GetStreamSize(&stream, nullptr), ResultFail);

    std::unique_ptr<Image> image;
    ASSERT_EQ(LoadThumbnailFromStream(&stream, &image, 100, 100), ResultOk);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Width(), 100);
    EXPECT_EQ(image->Height(), 50);

    MemoryStream small(test::MakeJpeg(20, 40, GradientPixels(20, 40, false)));
    // The picture is smaller than the limits and is enlarged to fill them. The image from the
    // previous load is replaced.
    ASSERT_EQ(LoadThumbnailFromStream(&small, &image, 100, 100), ResultOk);
    EXPECT_EQ(image->Width(), 50);
    EXPECT_EQ(image->Height(), 100);

    MemoryStream garbage("not a picture at all");
    EXPECT_EQ(LoadThumbnailFromStream(&garbage, &image, 100, 100), ResultFail);
    // The image still held the 50 by 100 thumbnail, so null here means that a failed load also
    // clears what the caller had.
    EXPECT_EQ(image, nullptr);
    MemoryStream empty("");
    EXPECT_EQ(LoadThumbnailFromStream(&empty, &image, 100, 100), ResultFail);
    EXPECT_EQ(LoadThumbnailFromStream(nullptr, &image, 100, 100), ResultFail);
    EXPECT_EQ(LoadThumbnailFromStream(&stream, nullptr, 100, 100), ResultFail);
    EXPECT_EQ(LoadThumbnailFromStream(&stream, &image, 0, 0), ResultFail);
    EXPECT_EQ(image, nullptr);
}

}
}
