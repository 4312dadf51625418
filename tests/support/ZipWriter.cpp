/*
 * Writes zip archives through minizip, including members whose headers disagree with their data.
 * Add returns the writer so that calls can be chained, and failures gather in m_failed until Close
 * reports them. Close must therefore be called and checked by whoever cares; the destructor drops
 * its result.
 */
#include "support/ZipWriter.h"

#include <minizip/zip.h>
#include <zlib.h>

namespace nimbrel::test {

namespace {

// Raw deflate data (no zlib header), as a zip member holds it.
std::string RawDeflate(const std::string& content, int level)
{
    z_stream stream {};
    if (deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound leaves room for the whole result, so the single Z_FINISH call below can
    // complete the stream.
    std::string out(deflateBound(&stream, content.size()) + 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
    stream.avail_in = static_cast<uInt>(content.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

}

ZipWriter::ZipWriter(const std::string& linuxPath)
{
    m_zip = zipOpen64(linuxPath.c_str(), APPEND_STATUS_CREATE);
}

ZipWriter::~ZipWriter()
{
    Close();
}

ZipWriter& ZipWriter::Add(const std::string& name, const std::string& content, const ZipMemberOptions& options)
{
    if (!m_zip) {
        m_failed = true;
        return *this;
    }
    zip_fileinfo info {};
    info.dosDate = (uLong(options.dosDate) << 16) | options.dosTime;
    info.external_fa = options.externalAttributes;
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size()));
    // A claimed value needs raw mode, where minizip takes the checksum and size from the caller
    // instead of working them out. The data must then arrive already deflated.
    bool raw = options.claimedCrc || options.claimedUncompressedSize;
    int method = options.compress ? Z_DEFLATED : 0;
    // The host system goes in the high byte: 3 gives 0x0314.
    uLong versionMadeBy = (uLong(options.hostSystem) << 8) | 20;
    int zip64 = content.size() >= 0xFFFFFFFFu ? 1 : 0;
    if (zipOpenNewFileInZip4_64(m_zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method, options.level, raw ? 1 : 0,
            -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, options.password, crc, versionMadeBy, 0, zip64)
        != ZIP_OK) {
        m_failed = true;
        return *this;
    }
    if (raw) {
        std::string data = options.compress ? RawDeflate(content, options.level) : content;
        if (zipWriteInFileInZip(m_zip, data.data(), static_cast<unsigned>(data.size())) != ZIP_OK)
            m_failed = true;
        // A value that was not claimed falls back to the true one, so a member can lie about just
        // its checksum or just its size.
        if (zipCloseFileInZipRaw64(m_zip, options.claimedUncompressedSize.value_or(content.size()), options.claimedCrc.value_or(crc))
            != ZIP_OK)
            m_failed = true;
        return *this;
    }
    if (!content.empty() && zipWriteInFileInZip(m_zip, content.data(), static_cast<unsigned>(content.size())) != ZIP_OK)
        m_failed = true;
    if (zipCloseFileInZip(m_zip) != ZIP_OK)
        m_failed = true;
    return *this;
}

bool ZipWriter::Close()
{
    // A second call returns false, even if the first one succeeded.
    if (!m_zip)
        return false;
    // Runs even after a failed member, since zipClose also releases the handle.
    bool closed = zipClose(m_zip, nullptr) == ZIP_OK;
    m_zip = nullptr;
    return closed && !m_failed;
}

bool WriteZip(const std::string& linuxPath, const std::vector<std::pair<std::string, std::string>>& members)
{
    ZipWriter writer(linuxPath);
    for (const auto& [name, content] : members)
        writer.Add(name, content);
    return writer.Close();
}

}
