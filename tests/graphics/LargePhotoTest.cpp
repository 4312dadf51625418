/*
 * Makes three large JPEG photos and sends them through loading from a file, decoding as a theme
 * member with its cache file, and thumbnailing. Photo encodes a picture on first request and keeps
 * the bytes, so the tests share them. Full loads are checked against the size FitPictureSize gives
 * and the remembered source size, thumbnails against FitSize, and both end by comparing the four
 * quadrant colours, which would expose a flipped, shifted or partly decoded picture.
 */
#include "graphics/ImageCacheFile.h"
#include "graphics/PictureStream.h"
#include "platform/files/FileSystem.h"
#include "graphics/PictureTestSupport.h"
#include "platform/imaging/ByteStream.h"
#include "platform/imaging/Imaging.h"

#include <map>

namespace nimbrel {
namespace {

// Camera photos as phones take them, of four flat quadrants so they are made
// quickly; each made once for the whole test program.
constexpr std::array<uint32_t, 4> Quadrants { 0xE02010, 0x10C020, 0x2040E0, 0xF0F0F0 };

struct PhotoCase {
    const char* name;
    int width;
    int height;
};
constexpr PhotoCase Photos[] = {
    { "12 MP", 4000, 3000 },
    { "50 MP", 8660, 5773 },
    { "100 MP", 11547, 8660 },
};

const std::string& Photo(const PhotoCase& photo)
{
    // The key is the width alone, so photos in the table need different widths. References handed
    // out stay valid as entries are added, since a map does not move its elements.
    static std::map<int, std::string> made;
    auto found = made.find(photo.width);
    if (found == made.end())
        found = made.emplace(photo.width, test::MakeQuadrantJpeg(photo.width, photo.height, Quadrants)).first;
    return found->second;
}

class LargePhotos : public test::PictureFixture {
protected:
    // The centre of each quadrant shows its colour.
    static void ExpectQuadrants(const Image& image)
    {
        const Surface& s = image.GetSurface();
        const int w = s.Width(), h = s.Height();
        // Listed left to right, then top to bottom, the order of Quadrants. Centres lie far from
        // the colour edges, where JPEG loss and scaling would blend neighbours.
        const std::pair<int, int> centres[] = { { w / 4, h / 4 }, { 3 * w / 4, h / 4 }, { w / 4, 3 * h / 4 }, { 3 * w / 4, 3 * h / 4 } };
        for (int q = 0; q < 4; ++q)
            EXPECT_TRUE(Near565(s.PixelAt(centres[q].first, centres[q].second), To565(Quadrants[q]), 16)) << "quadrant " << q;
    }

    static void ExpectScaledToTheCaps(const Image* image, const PhotoCase& photo)
    {
        // A null image ends this helper but not the calling test, which carries on with its next
        // step.
        ASSERT_TRUE(image);
        const Size fitted = FitPictureSize(photo.width, photo.height);
        EXPECT_EQ(image->Width(), fitted.width);
        EXPECT_EQ(image->Height(), fitted.height);
        EXPECT_EQ(image->SourceWidth(), photo.width);
        EXPECT_EQ(image->SourceHeight(), photo.height);
        ExpectQuadrants(*image);
    }
};

TEST_F(LargePhotos, JpegFilesOfEverySizeLoadScaledDownToThePictureCaps)
{
    for (const PhotoCase& photo : Photos) {
        SCOPED_TRACE(photo.name);
        // Each round overwrites the same file, so a load has to return the new photo and not the
        // one before.
        m_folder.Write("photo.jpg", Photo(photo));
        std::unique_ptr<Image> image = Image::FromFile(u"photo.jpg");
        ExpectScaledToTheCaps(image.get(), photo);
    }
}

TEST_F(LargePhotos, ThemeMembersAndOtherFilesDecodeScaledDownThroughTheImagingService)
{
    // A theme member decoded from memory: its cache file holds the scaled pixels with the photo's own size.
    const PhotoCase& fifty = Photos[1];
    ASSERT_TRUE(test::WriteZip(m_folder.Path() + "/Photos.zip", { { "big.jpg", Photo(fifty) } }));
    GetSettingsStore().LoadTheme(u"Photos.zip");
    std::unique_ptr<Image> member = ThemeMember(u"Photos.zip", u"big.jpg");
    ExpectScaledToTheCaps(member.get(), fifty);
    // A fresh image finds the cache by its key, the archive and member names joined by an
    // underscore, which shows that decoding the member wrote the file.
    Image cached;
    cached.SetCacheKey(u"Photos.zip_big.jpg");
    ASSERT_TRUE(cached.LoadCache());
    ExpectScaledToTheCaps(&cached, fifty);

    // A photo whose name does not say JPEG goes through the imaging service too.
    const PhotoCase& hundred = Photos[2];
    m_folder.Write("photo.JPG", Photo(hundred));
    std::unique_ptr<Image> file = Image::FromFile(u"photo.JPG");
    ExpectScaledToTheCaps(file.get(), hundred);
}

TEST_F(LargePhotos, MakeContactThumbnails)
{
    for (const PhotoCase& photo : Photos) {
        SCOPED_TRACE(photo.name);
        MemoryStream stream(Photo(photo));
        std::unique_ptr<Image> thumbnail;
        ASSERT_TRUE(Succeeded(LoadThumbnailFromStream(&stream, &thumbnail, 96, 96)));
        ASSERT_TRUE(thumbnail);
        // FitSize turns the photo's size into the expected one in place: 4000 by 3000 becomes 96
        // by 72.
        int width = photo.width, height = photo.height;
        FitSize(96, 96, width, height);
        EXPECT_EQ(thumbnail->Width(), width);
        EXPECT_EQ(thumbnail->Height(), height);
        ExpectQuadrants(*thumbnail);
    }
}

}
}
