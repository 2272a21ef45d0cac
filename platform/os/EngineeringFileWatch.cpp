/*
 * Tells the owner whether a file needs parsing again. Refresh checks kind and size on the open
 * descriptor, reads the file whole and then compares it with the kept copy. The copy is replaced
 * only after a complete read, and only a missing file drops it.
 */
#include "platform/os/EngineeringFileWatch.h"

#include "platform/os/EngineeringDir.h"
#include "platform/os/SafeFs.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vyx::os {

EngineeringFileWatch::EngineeringFileWatch(std::string windowsPath, std::size_t maxBytes)
    : m_windowsPath(std::move(windowsPath)), m_maxBytes(maxBytes) {}

void EngineeringFileWatch::Forget() {
    m_content.clear();
    m_content.shrink_to_fit();
    m_modificationTimeNs = 0;
    m_haveCopy = false;
}

EngineeringFileWatch::State EngineeringFileWatch::Refresh() {
    int fd = -1;
    // O_NONBLOCK: a FIFO put in the file's place must not stall the caller.
    const int rc = openEngineeringFile(m_windowsPath, O_RDONLY | O_CLOEXEC | O_NONBLOCK, false, fd);
    if (rc == ENOENT) {
        m_lastError = rc;
        Forget();
        return State::Missing;
    }
    if (rc != 0) {
        m_lastError = rc;
        return State::Unreadable;
    }
    struct stat st {};
    std::string text;
    int error = 0;
    if (::fstat(fd, &st) != 0) {
        error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        error = EINVAL;
    } else if (static_cast<std::uint64_t>(st.st_size) > m_maxBytes) {
        error = EFBIG;
    } else {
        // Asks for one byte more than the limit: with a limit of 100, getting 101 bytes shows that
        // the file is too long.
        error = readUpTo(fd, m_maxBytes + 1, text);
        if (error == 0 && text.size() > m_maxBytes) error = EFBIG;  // grew while being read
    }
    ::close(fd);
    m_lastError = error;
    if (error != 0) return State::Unreadable;

    // This time was taken before the read, so a write that lands in between shows up as a newer
    // time at the next Refresh.
    const std::int64_t timeNs =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    // m_haveCopy tells having no copy from having a copy of an empty file.
    if (m_haveCopy && timeNs == m_modificationTimeNs && text == m_content) return State::Unchanged;
    m_content = std::move(text);
    m_modificationTimeNs = timeNs;
    m_haveCopy = true;
    return State::Changed;
}

}  // namespace vyx::os
