/*
 * Maps a named POSIX shared memory object into the process and owns its descriptor and mapping
 * until close, destruction or a move. createOrOpen settles who made the object, checks its owner
 * and type, grows it when it is too small and maps it. The members are set only after the last
 * step has succeeded, so a failure leaves nothing held.
 */
#include "platform/os/SharedMemory.h"

#include "platform/os/ProcessInfo.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vyx::os {

SharedMemory::~SharedMemory() { close(); }

SharedMemory::SharedMemory(SharedMemory&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_data(std::exchange(other.m_data, nullptr)),
      m_size(std::exchange(other.m_size, 0)),
      m_created(std::exchange(other.m_created, false)) {}

// What is held is released first, as overwriting the members would leak it; the self check keeps
// that close from dropping the very mapping to be moved.
SharedMemory& SharedMemory::operator=(SharedMemory&& other) noexcept {
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_created = std::exchange(other.m_created, false);
    }
    return *this;
}

void SharedMemory::close() {
    if (m_data) ::munmap(m_data, m_size);
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_data = nullptr;
    m_size = 0;
    m_created = false;
}

int SharedMemory::createOrOpen(const std::string& name, std::size_t size) {
    close();
    // close has already run, so even a refused name or size ends the earlier mapping.
    if (name.size() < 2 || name[0] != '/' || size == 0) return EINVAL;

    int fd = -1;
    bool created = false;
    // Open first; create only when absent; a creation race sends us back to open.
    for (int attempt = 0; attempt < 4 && fd < 0; ++attempt) {
        fd = ::shm_open(name.c_str(), O_RDWR, 0);
        if (fd >= 0) break;
        if (errno != ENOENT) return errno;
        fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            created = true;
            break;
        }
        if (errno != EEXIST) return errno;
    }
    // Reached when, in all four rounds, the object was absent at the open and present again at the
    // create.
    if (fd < 0) return EAGAIN;

    auto fail = [fd](int err) {
        ::close(fd);
        return err;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(errno);
    if (st.st_uid != userId() || !S_ISREG(st.st_mode)) return fail(EACCES);
    // umask may have taken bits away; the object is exactly owner read/write.
    if (created && ::fchmod(fd, 0600) != 0) return fail(errno);
    // A new object starts at size 0 and needs this growth before its pages can be used. An
    // existing one of 8192 bytes opened for 4096 keeps its length and is mapped in part.
    if (static_cast<std::size_t>(st.st_size) < size && ::ftruncate(fd, static_cast<off_t>(size)) != 0)
        return fail(errno);

    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) return fail(errno);
    m_fd = fd;
    m_data = p;
    m_size = size;
    m_created = created;
    return 0;
}

int SharedMemory::unlink(const std::string& name) {
    return ::shm_unlink(name.c_str()) == 0 ? 0 : errno;
}

}  // namespace vyx::os
