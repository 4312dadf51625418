#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace nimbrel {

// The result of a platform call that reports success or a failure code, as the
// phone's component calls do: 0 or positive is success.
using HResult = int32_t;
constexpr HResult ResultOk = 0;
constexpr HResult ResultFail = static_cast<HResult>(0x80004005);
constexpr bool Succeeded(HResult result) { return result >= 0; }

enum class SeekOrigin { Begin, Current, End };

// A readable, seekable sequence of bytes (a contact's picture in the store).
class ByteStream {
public:
    virtual ~ByteStream() = default;
    // Moves the position; the new position from the start goes to newPosition when given.
    virtual HResult Seek(int64_t offset, SeekOrigin origin, uint64_t* newPosition) = 0;
    // Reads up to size bytes; the count read goes to bytesRead.
    virtual HResult Read(void* buffer, size_t size, size_t* bytesRead) = 0;
};

// A stream over bytes held in memory.
class MemoryStream final : public ByteStream {
public:
    explicit MemoryStream(std::string bytes) : m_bytes(std::move(bytes)) { }

    HResult Seek(int64_t offset, SeekOrigin origin, uint64_t* newPosition) override
    {
        int64_t base = origin == SeekOrigin::Begin ? 0 : origin == SeekOrigin::Current ? static_cast<int64_t>(m_position) : static_cast<int64_t>(m_bytes.size());
        int64_t target = base + offset;
        if (target < 0)
            return ResultFail;
        m_position = static_cast<uint64_t>(target);
        if (newPosition)
            *newPosition = m_position;
        return ResultOk;
    }
    HResult Read(void* buffer, size_t size, size_t* bytesRead) override
    {
        size_t available = m_position < m_bytes.size() ? m_bytes.size() - static_cast<size_t>(m_position) : 0;
        size_t count = size < available ? size : available;
        if (count)
            m_bytes.copy(static_cast<char*>(buffer), count, static_cast<size_t>(m_position));
        m_position += count;
        if (bytesRead)
            *bytesRead = count;
        return ResultOk;
    }

private:
    std::string m_bytes;
    uint64_t m_position { 0 };
};

}
