#pragma once
// Named inter-process mutex, the POSIX form of a named kernel mutex: a
// recursive lock on a futex word holding the owning thread's id, living in
// a small named shared-memory object (mode 0600, see SharedMemory.h) whose
// layout is the same in 32-bit and 64-bit builds, so that the processes of
// both exclude each other through one object.  The owner joins the word to
// its thread's robust list (RobustLockList.h): when it ends while holding
// the mutex, the kernel marks the word and wakes a waiter, and the next
// locker takes it over and is told so (`abandoned`), so that it can log the
// event; a waiter never hangs on a dead holder.  Taking and giving back a
// free mutex costs no system call.
#include "platform/os/NamedMutexLayout.h"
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
    // holding it.  Otherwise the error number, and the mutex is not taken
    // (ENOTSUP: the thread has no robust list to join).
    int lock(bool& abandoned);

    // 0, or EPERM when the calling thread does not own the mutex.
    int unlock();

private:
    NamedMutexShared* shared() const { return static_cast<NamedMutexShared*>(m_shm.data()); }

    SharedMemory m_shm;
};

}  // namespace vyx::os
