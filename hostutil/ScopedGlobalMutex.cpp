/*
 * Takes the mutex in the constructor and gives it back in the destructor under the same label; an
 * unlock refused because the mutex is no longer owned becomes a log line there.
 */
#include "hostutil/ScopedGlobalMutex.h"

#include "hostutil/GlobalLogger.h"
#include "hostutil/GlobalMutexNotOwnedException.h"
#include "hostutil/LogMasks.h"

#include <cstring>

namespace VYX_API {

ScopedGlobalMutex::ScopedGlobalMutex(GlobalMutex& mutex, const char* label) : m_mutex(mutex) {
    const char* text = label ? label : "unnamed";
    const std::size_t n = strnlen(text, sizeof m_label - 1);
    std::memcpy(m_label, text, n);
    m_label[n] = '\0';
    // If Lock throws, the object never came to exist, so its destructor does not unlock.
    m_mutex.Lock(m_label);
}

ScopedGlobalMutex::~ScopedGlobalMutex() {
    try {
        m_mutex.Unlock(m_label);
    } catch (const GlobalMutexNotOwnedException&) {
        GlobalLogger& log = GlobalLogger::use();
        if (log.isSetCurrentLogMask(LOG_ERROR))
            log.logMessage(LOG_ERROR, "ERROR: ScopedGlobalMutex(%s): the mutex was no longer held at scope end",
                           m_label);
    }
}

}  // namespace VYX_API
