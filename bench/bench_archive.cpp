// Extracting every member of a 300-member theme archive in reverse order
// against forward order: the archive keeps every entry's directory position,
// so reaching an earlier entry costs no walk from the first one.
#include "graphics/ZipArchive.h"
#include "platform/files/FileSystem.h"

#include <benchmark/benchmark.h>
#include <minizip/zip.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Writes a deflated archive of small text members to a temporary folder once, then times passes
// that extract every member by index into one buffer. Both benchmarks go through Extract and share
// the fixture, so they differ in nothing but the index order.
constexpr int MemberCount = 300;

struct Fixture {
    Fixture()
    {
        char pattern[] = "/tmp/nimbrel-bench-archive-XXXXXX";
        folder = mkdtemp(pattern);
        path = folder + "/theme.zip";
        zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
        for (int i = 0; i < MemberCount; ++i) {
            std::string content;
            for (int line = 0; line < 40; ++line)
                content += "control" + std::to_string(i) + ".*.item" + std::to_string(line) + ".box=0,0,100%," + std::to_string(line) + "p\r\n";
            // Extract looks the size up by entry index, so sizes must grow in the order the
            // members are written.
            sizes.push_back(content.size());
            std::string name = "member" + std::to_string(i) + ".ini";
            zip_fileinfo info {};
            zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0);
            zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size()));
            zipCloseFileInZip(zip);
        }
        // Closing writes the central directory, which the archive needs before it can be opened
        // below.
        zipClose(zip, nullptr);
        handle = nimbrel::ZipOpenArchive(nimbrel::FromLinuxPath(path));
        // 65536 bytes hold the largest member: 10 lines of 36 bytes and 30 of 38 make 1500.
        buffer.resize(1 << 16);
    }
    ~Fixture()
    {
        handle.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::string folder;
    std::string path;
    std::vector<size_t> sizes;
    std::unique_ptr<nimbrel::ZipHandle> handle;
    std::vector<char> buffer;
};

Fixture& Shared()
{
    // Built on the first call, which Extract makes before its timed loop, so writing the archive
    // isn't measured.
    static Fixture fixture;
    return fixture;
}

void Extract(benchmark::State& state, bool reverse)
{
    Fixture& f = Shared();
    if (!f.handle) {
        state.SkipWithError("archive did not open");
        return;
    }
    for (auto _ : state) {
        for (int k = 0; k < MemberCount; ++k) {
            // In reverse, k = 0 gives entry 299 and k = 299 gives entry 0.
            int i = reverse ? MemberCount - 1 - k : k;
            auto result = nimbrel::ZipExtractEntry(f.handle.get(), i, f.buffer.data(), f.sizes[static_cast<size_t>(i)]);
            if (result != nimbrel::ZipResult::Ok)
                state.SkipWithError("extraction failed");
        }
        benchmark::DoNotOptimize(f.buffer.data());
    }
    // Each pass counts as 300 items, so the reported rate is members per second.
    state.SetItemsProcessed(state.iterations() * MemberCount);
}

void BM_ExtractForward(benchmark::State& state)
{
    Extract(state, false);
}

void BM_ExtractReverse(benchmark::State& state)
{
    Extract(state, true);
}

}

BENCHMARK(BM_ExtractForward)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractReverse)->Unit(benchmark::kMillisecond);
