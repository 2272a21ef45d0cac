#include "sigcore/managed/Error.h"

#include <iostream>
#include <mutex>
#include <utility>

namespace Quvenne::RF::VYX::Shared {

namespace {

std::mutex& LogLock() {
    static std::mutex lock;
    return lock;
}

// Never destroyed: an error may still be logged on a library thread while the
// process exits.
Error::LogHandler& Handler() {
    static Error::LogHandler* const handler = new Error::LogHandler();
    return *handler;
}

}  // namespace

Error::Error(std::string text, Severity severity, bool flag)
    : m_text(std::move(text)), m_severity(severity), m_flag(flag) {}

void Error::Log() const {
    std::lock_guard<std::mutex> guard(LogLock());
    if (Handler()) {
        Handler()(*this);
        return;
    }
    std::cerr << "ERROR (severity " << static_cast<int>(m_severity) << "): " << m_text << std::endl;
}

Error::LogHandler Error::SetLogHandler(LogHandler handler) {
    std::lock_guard<std::mutex> guard(LogLock());
    return std::exchange(Handler(), std::move(handler));
}

}  // namespace Quvenne::RF::VYX::Shared
