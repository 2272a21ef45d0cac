/*
 * Pairs a system-wide named mutex with a nesting count and an owner thread id kept in the object,
 * so that an unlock by a thread without a lock is refused before the system mutex is touched. Both
 * fields are updated after the system mutex is taken and before it is given up. A takeover from an
 * ended owner is passed up as a return value, and Lock turns it into an error line.
 */
#include "hostutil/GlobalMutex.h"

#include "hostutil/GlobalLogger.h"
#include "hostutil/GlobalMutexAllocException.h"
#include "hostutil/GlobalMutexNotOwnedException.h"
#include "hostutil/LogMasks.h"
#include "platform/os/IpcName.h"
#include "platform/os/NamedMutex.h"

namespace VYX_API {

GlobalMutex::GlobalMutex(const wchar_t* name) : m_mutex(std::make_unique<vyx::os::NamedMutex>()) {
    std::string posixName;
    if (vyx::os::ipcObjectName(name, posixName) != 0 || m_mutex->open(posixName) != 0)
        throw GlobalMutexAllocException();
    for (const wchar_t* p = name; *p; ++p) m_name += static_cast<char>(*p);
}

// Defaulted here because unique_ptr needs the complete NamedMutex to delete it, and the header
// only forward-declares that type.
GlobalMutex::~GlobalMutex() = default;

// Reports a takeover to the caller instead of logging it, so the logger can take a mutex without
// being called back from inside the lock.
bool GlobalMutex::lockQuiet() {
    bool abandoned = false;
    if (m_mutex->lock(abandoned) != 0) throw GlobalMutexAllocException();
    // Only the owner touches the count and the owner field.
    if (m_count.load(std::memory_order_relaxed) == 0) m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    m_count.fetch_add(1, std::memory_order_relaxed);
    return abandoned;
}

void GlobalMutex::Lock(const char*) {
    if (lockQuiet()) {
        GlobalLogger& log = GlobalLogger::use();
        if (log.isSetCurrentLogMask(LOG_ERROR))
            log.logMessage(LOG_ERROR, "ERROR: GlobalMutex::Lock %s: the previous owner ended holding it",
                           m_name.c_str());
    }
}

void GlobalMutex::Unlock(const char*) {
    const std::int32_t count = m_count.load(std::memory_order_relaxed);
    if (count == 0 || m_owner.load(std::memory_order_relaxed) != std::this_thread::get_id())
        throw GlobalMutexNotOwnedException();
    // The id is cleared before the system unlock: the next owner may store its own id at once, and
    // a later clear would wipe it.
    if (count == 1) m_owner.store(std::thread::id(), std::memory_order_relaxed);
    m_count.store(count - 1, std::memory_order_relaxed);
    if (m_mutex->unlock() != 0) {
        // Not the owner after all (a forked copy of an owning object).
        if (count == 1) m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
        m_count.store(count, std::memory_order_relaxed);
        throw GlobalMutexNotOwnedException();
    }
}

}  // namespace VYX_API
