#pragma once
// Named inter-process mutex: threads of every process of the user serialise
// through it access to what they share (the shared log, the instrument's
// USB command channel, its flash).  Re-entrant for the owning thread; every
// Lock is paired with exactly one Unlock.  When a process ends holding the
// mutex, the next waiter takes it over and the event is logged.
#include "hostutil/HostUtilExport.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace vyx::os {
class NamedMutex;
}

namespace VYX_API {

class GlobalLogger;

class HOSTUTIL_EXPORT GlobalMutex {
public:
    // Creates the named mutex or opens the existing one (not taken).  name:
    // the system's object name, e.g. L"QVN_USB_CAPTURE".  Throws
    // GlobalMutexAllocException when neither succeeds.
    explicit GlobalMutex(const wchar_t* name);
    ~GlobalMutex();
    GlobalMutex(const GlobalMutex&) = delete;
    GlobalMutex& operator=(const GlobalMutex&) = delete;

    // Waits without time-out until the calling thread owns the mutex; the
    // label is not used.  Throws GlobalMutexAllocException only if the
    // mutex cannot be taken at all (never for a merely busy one).
    void Lock(const char* label = nullptr);

    // Releases one lock; throws GlobalMutexNotOwnedException (and releases
    // nothing) when the calling thread holds no lock through this object.
    void Unlock(const char* label = nullptr);

    // Locks currently held through this object (the owner's nesting depth).
    std::int32_t LockCount() const { return m_count.load(std::memory_order_relaxed); }

private:
    friend class GlobalLogger;
    // Lock without logging; true when the previous owner had ended holding it.
    bool lockQuiet();

    std::unique_ptr<vyx::os::NamedMutex> m_mutex;
    std::string m_name;
    std::atomic<std::int32_t> m_count{0};
    std::atomic<std::thread::id> m_owner{};
};

}  // namespace VYX_API
