#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nimbrel::test {

// How one member is stored.
struct ZipMemberOptions {
    bool compress { true };           // deflate, else stored
    int level { 6 };
    uint32_t hostSystem { 0 };        // high byte of "version made by": 0 DOS, 3 Unix
    uint32_t externalAttributes { 0x20 };
    uint16_t dosDate { (46 << 9) | (1 << 5) | 2 };   // 2 January 2026
    uint16_t dosTime { (12 << 11) | (30 << 5) | 5 }; // 12:30:10
    const char* password { nullptr }; // traditional PKWARE encryption
    // Written into the headers in place of the true values, to make damaged members.
    std::optional<uint32_t> claimedCrc;
    std::optional<uint64_t> claimedUncompressedSize;
};

// Builds a zip archive with the zip library, for tests, benchmarks and tools.
class ZipWriter {
public:
    // Creates (or replaces) the archive at a Linux path.
    explicit ZipWriter(const std::string& linuxPath);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    bool IsOpen() const { return m_zip != nullptr; }
    ZipWriter& Add(const std::string& name, const std::string& content, const ZipMemberOptions& options = {});
    // Finishes the archive; false when anything failed on the way.
    bool Close();

private:
    void* m_zip { nullptr };
    bool m_failed { false };
};

// Writes an archive of (name, content) members in one call.
bool WriteZip(const std::string& linuxPath, const std::vector<std::pair<std::string, std::string>>& members);

}
