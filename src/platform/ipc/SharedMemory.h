#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace nimbrel {

// A named block of memory shared with other processes of the same user (POSIX shared
// memory, mode 0600). Names are short words ("SmsBuffer"); the user id and the program
// folder's key are added to the system name, so that neither two users nor programs run
// from two folders ever meet. The mapping ends with the object.
class SharedMemory {
public:
    // Creates the block exclusively (mode 0600, zero-filled), or opens the one this user
    // already made (growing it to the size when smaller). Null when the name is not a
    // plain word, or the existing block belongs to another user or is open to others;
    // `problem` then says why, naming the block.
    static std::unique_ptr<SharedMemory> Create(std::string_view name, size_t size, std::string* problem = nullptr);
    // Opens an existing block of at least the size, with the same checks; never creates
    // one. A missing block leaves `problem` empty.
    static std::unique_ptr<SharedMemory> Open(std::string_view name, size_t size, std::string* problem = nullptr);
    // Removes the name (mappings already made stay valid).
    static bool Remove(std::string_view name);
    // The system-wide name behind a block's name, for the current program folder.
    static std::string SystemName(std::string_view name);

    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;

    uint8_t* Data() { return m_data; }
    const uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }
    // Removes the name this block was made or opened under, whatever the program folder is
    // now; the mapping stays valid. For the block's maker when it goes, as a named mapping
    // goes with its last holder.
    bool RemoveName() const;

    static constexpr size_t MaxNameLength = 200;

private:
    SharedMemory(uint8_t* data, size_t size, std::string systemName)
        : m_data(data), m_size(size), m_systemName(std::move(systemName)) { }
    static std::unique_ptr<SharedMemory> Map(int descriptor, size_t size, std::string systemName);

    uint8_t* m_data { nullptr };
    size_t m_size { 0 };
    std::string m_systemName;
};

}
