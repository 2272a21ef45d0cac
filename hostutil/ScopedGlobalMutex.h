#pragma once
// Holds a GlobalMutex for the lifetime of a scope (the USB and flash
// sections of the API library).  The label is kept for diagnosis only.
#include "hostutil/GlobalMutex.h"
#include "hostutil/HostUtilExport.h"

namespace VYX_API {

class HOSTUTIL_EXPORT ScopedGlobalMutex {
public:
    // label: at most 63 characters are kept; nullptr is kept as "unnamed".
    ScopedGlobalMutex(GlobalMutex& mutex, const char* label);
    // Unlocks once.  A lock already given back inside the scope is logged
    // as an error instead of ending the process.
    ~ScopedGlobalMutex();
    ScopedGlobalMutex(const ScopedGlobalMutex&) = delete;
    ScopedGlobalMutex& operator=(const ScopedGlobalMutex&) = delete;

    const char* Label() const { return m_label; }

private:
    GlobalMutex& m_mutex;
    char m_label[64];
};

}  // namespace VYX_API
