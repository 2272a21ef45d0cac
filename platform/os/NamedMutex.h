#pragma once
// Named inter-process mutex, the POSIX form of a named kernel mutex: a
// robust, process-shared, recursive pthread mutex living in a small named
// shared-memory object (mode 0600, see SharedMemory.h).  When the owner of
// the mutex ends while holding it, the next locker takes it over, makes it
// consistent and is told so (`abandoned`), so that it can log the event; a
// waiter never hangs on a dead holder.
#include "platform/os/SharedMemory.h"

#include <string>

namespace vyx::os {

class NamedMutex {
public:
    NamedMutex() = default;
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Creates the mutex or opens the existing one (not taken).  posixName:
    // from ipcObjectName.  0 on success, else the error number; EINVAL when
    // the object exists but is not a mutex of ours.
    int open(const std::string& posixName);
    bool isOpen() const { return m_shm.isOpen(); }

    // Waits without time-out.  0 once the calling thread owns the mutex
    // (again, when it already did); abandoned: the previous owner ended
    // holding it.  Otherwise the error number, and the mutex is not taken.
    int lock(bool& abandoned);

    // 0, or EPERM when the calling thread does not own the mutex.
    int unlock();

private:
    struct Shared;
    Shared* shared() const { return static_cast<Shared*>(m_shm.data()); }

    SharedMemory m_shm;
};

}  // namespace vyx::os
