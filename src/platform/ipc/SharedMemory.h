#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace nimbrel {

// A named block of memory shared with other processes of the same user (POSIX shared
// memory, mode 0600). Names are short words ("SmsBuffer"); the user id is added to the
// system name so that users never meet. The mapping ends with the object.
class SharedMemory {
public:
    // Creates the block, zero-filled, or opens the one this user already made (growing it
    // to the size when smaller). Null when the name is not a plain word, or the existing
    // block belongs to another user or is open to others.
    static std::unique_ptr<SharedMemory> Create(std::string_view name, size_t size);
    // Opens an existing block of at least the size, with the same checks; never creates one.
    static std::unique_ptr<SharedMemory> Open(std::string_view name, size_t size);
    // Removes the name (mappings already made stay valid).
    static bool Remove(std::string_view name);

    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    uint8_t* Data() { return m_data; }
    const uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }

    static constexpr size_t MaxNameLength = 200;

private:
    SharedMemory(uint8_t* data, size_t size) : m_data(data), m_size(size) { }
    static std::unique_ptr<SharedMemory> Map(int descriptor, size_t size);

    uint8_t* m_data { nullptr };
    size_t m_size { 0 };
};

}
