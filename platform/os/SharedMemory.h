#pragma once
// Named shared memory, the POSIX form of a named file mapping: create the
// object or open it when it exists, learn whether we created it, and map it
// read/write.  Objects are created with mode 0600 and an object owned by
// another user is refused.  Closing never removes the object, because other
// processes may still use it; `unlink` is for objects known to be private.
#include <cstddef>
#include <string>

namespace vyx::os {

class SharedMemory {
public:
    SharedMemory() = default;
    ~SharedMemory();
    SharedMemory(const SharedMemory&) = delete;
    SharedMemory& operator=(const SharedMemory&) = delete;
    SharedMemory(SharedMemory&& other) noexcept;
    SharedMemory& operator=(SharedMemory&& other) noexcept;

    // name: a POSIX name (see IpcName.h); size: bytes to map, and the size
    // of a new object.  A smaller existing object is extended.  0 on
    // success, else the error number (nothing is held then).
    int createOrOpen(const std::string& name, std::size_t size);

    void close();  // unmaps and closes; the object stays

    bool isOpen() const { return m_data != nullptr; }
    bool created() const { return m_created; }  // this call made the object
    void* data() const { return m_data; }
    std::size_t size() const { return m_size; }

    // Removes the name; only for objects no other process may still use.
    static int unlink(const std::string& name);

private:
    int m_fd = -1;
    void* m_data = nullptr;
    std::size_t m_size = 0;
    bool m_created = false;
};

}  // namespace vyx::os
