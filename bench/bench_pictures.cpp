// Pictures: a 480x640 picture with alpha read from the image cache against
// decoding it from PNG and against a plain read of the same bytes; a warm
// picture lookup against one hash-map find; a theme start with 200 small
// pictures, cold (decoding and writing the cache, every file synced before it
// is renamed into place) and warm (reading it);
// a 50-megapixel camera photo made into a 96x96 contact thumbnail and into a
// picture, against libjpeg alone reading the same photo at 1/8 scale.
#include "graphics/Image.h"
#include "graphics/ImageCacheFile.h"
#include "graphics/PictureStream.h"
#include "platform/imaging/Imaging.h"
#include "platform/files/FileSystem.h"
#include "platform/files/TextEncoding.h"
#include "support/PictureFixtures.h"
#include "support/ProcessMemory.h"
#include "theme/ImageHolder.h"
#include "theme/SettingsStore.h"

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>
#include <minizip/zip.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using namespace nimbrel;

void AppendPng(png_structp png, png_bytep data, size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// A picture with smooth colours and a soft alpha ramp, as theme pictures look.
std::string MakeRgbaPng(int width, int height, int seed)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, &AppendPng, nullptr);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            row[x * 4] = static_cast<uint8_t>(x * 255 / width + seed);
            row[x * 4 + 1] = static_cast<uint8_t>(y * 255 / height);
            row[x * 4 + 2] = static_cast<uint8_t>((x + y + seed) / 3);
            row[x * 4 + 3] = static_cast<uint8_t>(255 - (x + y) * 255 / (width + height));
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

void WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    for (const auto& [name, content] : members) {
        zip_fileinfo info {};
        zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0);
        zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
}

constexpr int SmallPictureCount = 200;

// A program folder with a big picture, its cache file and a theme of 200 small pictures.
struct Fixture {
    Fixture()
    {
        char pattern[] = "/tmp/nimbrel-bench-pictures-XXXXXX";
        folder = mkdtemp(pattern);
        setenv("NIMBREL_HOME", folder.c_str(), 1);
        unsetenv("NIMBREL_CARD");
        ResetFoldersForTests();

        png = MakeRgbaPng(480, 640, 0);
        Image image;
        image.SetCacheKey(u"big.png");
        image.LoadFromBuffer(png);
        image.Render();
        image.SaveCache();
        cacheFile = ImageCacheFileName(u"big.png");

        std::vector<std::pair<std::string, std::string>> members;
        for (int i = 0; i < SmallPictureCount; ++i)
            members.emplace_back("icons/icon" + std::to_string(i) + ".png", MakeRgbaPng(32, 32, i));
        WriteZip(folder + "/Small.zip", members);
    }
    ~Fixture() { std::filesystem::remove_all(folder); }

    std::string folder;
    std::string png;
    std::u16string cacheFile;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

void BM_Picture480x640FromCache(benchmark::State& state)
{
    GetFixture();
    for (auto _ : state) {
        Image image;
        image.SetCacheKey(u"big.png");
        if (!image.LoadCache())
            state.SkipWithError("no cache file");
        benchmark::DoNotOptimize(image.GetSurface().Pixels());
    }
}
BENCHMARK(BM_Picture480x640FromCache)->Unit(benchmark::kMicrosecond);

void BM_Picture480x640FromPng(benchmark::State& state)
{
    const std::string& png = GetFixture().png;
    for (auto _ : state) {
        Image image;
        if (!image.LoadFromBuffer(png) || !image.Render())
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image.GetSurface().Pixels());
    }
}
BENCHMARK(BM_Picture480x640FromPng)->Unit(benchmark::kMicrosecond);

// The baseline: open the same file and read its bytes into fresh memory.
void BM_PlainReadOfTheCacheFile(benchmark::State& state)
{
    const std::u16string& file = GetFixture().cacheFile;
    const std::string path = MapPath(file);
    const size_t size = std::filesystem::file_size(path);
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        std::unique_ptr<char[]> bytes(new char[size]);
        if (std::fread(bytes.get(), 1, size, f) != size)
            state.SkipWithError("short read");
        std::fclose(f);
        benchmark::DoNotOptimize(bytes.get());
    }
}
BENCHMARK(BM_PlainReadOfTheCacheFile)->Unit(benchmark::kMicrosecond);

void BM_WarmGetImage(benchmark::State& state)
{
    GetFixture();
    ImageHolder holder(u"big.png");
    ImageCache::Instance().Clear();
    auto image = std::make_unique<Image>();
    image->SetCacheKey(u"big.png");
    image->LoadCache();
    ImageCache::Instance().Insert(u"big.png", std::move(image));
    for (auto _ : state)
        benchmark::DoNotOptimize(holder.GetImage());
    ImageCache::Instance().Clear();
}
BENCHMARK(BM_WarmGetImage);

// The baseline: one find of a prepared key in a map of the same kind.
void BM_OneHashMapFind(benchmark::State& state)
{
    std::unordered_map<std::u16string, int> map;
    map.emplace(u"big.png", 1);
    const std::u16string key = u"big.png";
    for (auto _ : state)
        benchmark::DoNotOptimize(map.find(key));
}
BENCHMARK(BM_OneHashMapFind);

void LoadSmallTheme(benchmark::State& state)
{
    GetSettingsStore().LoadTheme(u"Small.zip");
    for (int i = 0; i < SmallPictureCount; ++i) {
        ImageHolder holder(u"icons\\icon" + FromUtf8(std::to_string(i)) + u".png");
        if (!holder.GetImage())
            state.SkipWithError("picture missing");
    }
}

void BM_ThemeStart200PicturesColdCache(benchmark::State& state)
{
    GetFixture();
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto& name : ListFiles(GetImageCacheFolder(), u".nbl"))
            if (name.starts_with(u"Small.zip"))
                RemoveFile(GetImageCacheFolder() + name);
        state.ResumeTiming();
        LoadSmallTheme(state);
    }
    GetSettingsStore().Clear();
}
BENCHMARK(BM_ThemeStart200PicturesColdCache)->Unit(benchmark::kMillisecond);

void BM_ThemeStart200PicturesWarmCache(benchmark::State& state)
{
    GetFixture();
    LoadSmallTheme(state);
    for (auto _ : state)
        LoadSmallTheme(state);
    GetSettingsStore().Clear();
}
BENCHMARK(BM_ThemeStart200PicturesWarmCache)->Unit(benchmark::kMillisecond);

// A camera photo: smooth light with fine grain, so that the coefficients cost
// what a real photo's do. 8660 x 5773 is 50 million pixels.
constexpr int PhotoWidth = 8660;
constexpr int PhotoHeight = 5773;

const std::string& Photo50Mp()
{
    static const std::string photo = test::MakeGrainyPhotoJpeg(PhotoWidth, PhotoHeight);
    return photo;
}

using test::PeakResidentKilobytes;
using test::ResidentKilobytes;

// Starts the highest resident memory afresh from what is resident now.
void ResetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Runs the body once in a child process and reports how far its resident memory
// rose, in megabytes. In the child, large blocks always come fresh from the system
// and go back when freed, so reused heap pages cannot hide the body's own peak;
// the timed loop in the parent keeps the allocator's usual behaviour.
double PeakMegabytesOf(const std::function<bool()>& body)
{
    int result[2];
    if (pipe(result) != 0)
        return -1;
    pid_t child = fork();
    if (child == 0) {
        mallopt(M_MMAP_THRESHOLD, 64 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024);
        malloc_trim(0);
        ResetPeakResident();
        long start = ResidentKilobytes();
        long peak = body() ? PeakResidentKilobytes() - start : -1;
        (void)!write(result[1], &peak, sizeof peak);
        _exit(0);
    }
    close(result[1]);
    long peak = -1;
    if (read(result[0], &peak, sizeof peak) != static_cast<ssize_t>(sizeof peak))
        peak = -1;
    close(result[0]);
    waitpid(child, nullptr, 0);
    return peak < 0 ? -1 : static_cast<double>(peak) / 1024.0;
}

// The contact store hands the photo over as a stream; reading it rewinds it first.
MemoryStream& PhotoStream()
{
    static MemoryStream stream(Photo50Mp());
    return stream;
}

bool ThumbnailOfThePhoto()
{
    std::unique_ptr<Image> thumbnail;
    return Succeeded(LoadThumbnailFromStream(&PhotoStream(), &thumbnail, 96, 96)) && thumbnail && thumbnail->HasPixels();
}

void BM_Photo50MpToContactThumbnail96(benchmark::State& state)
{
    state.counters["photo_MB"] = static_cast<double>(Photo50Mp().size()) / (1 << 20);
    PhotoStream();
    state.counters["peak_MB"] = PeakMegabytesOf(&ThumbnailOfThePhoto);
    for (auto _ : state) {
        if (!ThumbnailOfThePhoto()) {
            state.SkipWithError("no thumbnail");
            break;
        }
    }
}
BENCHMARK(BM_Photo50MpToContactThumbnail96)->Unit(benchmark::kMillisecond);

bool PictureOfThePhoto()
{
    Image image;
    return image.LoadFromBuffer(Photo50Mp()) && image.Render();
}

void BM_Photo50MpToPicture(benchmark::State& state)
{
    const Size fitted = FitPictureSize(PhotoWidth, PhotoHeight);
    state.counters["width"] = fitted.width;
    state.counters["height"] = fitted.height;
    state.counters["peak_MB"] = PeakMegabytesOf(&PictureOfThePhoto);
    for (auto _ : state) {
        if (!PictureOfThePhoto()) {
            state.SkipWithError("no picture");
            break;
        }
    }
}
BENCHMARK(BM_Photo50MpToPicture)->Unit(benchmark::kMillisecond);

// The baseline: libjpeg alone reads the photo at its smallest scale (1/8) and throws the rows away.
bool PlainEighthScaleDecode()
{
    const std::string& photo = Photo50Mp();
    jpeg_decompress_struct cinfo {};
    jpeg_error_mgr errors {};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(photo.data()), photo.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.scale_num = 1;
    cinfo.scale_denom = 8;
    cinfo.dct_method = JDCT_IFAST;
    cinfo.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&cinfo);
    std::vector<uint8_t> row(static_cast<size_t>(cinfo.output_width) * cinfo.output_components);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW line = row.data();
        jpeg_read_scanlines(&cinfo, &line, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(row.data());
    return true;
}

void BM_Photo50MpPlainJpegDecodeAtEighthScale(benchmark::State& state)
{
    state.counters["peak_MB"] = PeakMegabytesOf(&PlainEighthScaleDecode);
    for (auto _ : state)
        PlainEighthScaleDecode();
}
BENCHMARK(BM_Photo50MpPlainJpegDecodeAtEighthScale)->Unit(benchmark::kMillisecond);

}
