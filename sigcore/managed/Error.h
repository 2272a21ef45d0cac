#pragma once
// The application error entry of the shared managed assembly, as a native
// stand-in: a text, a severity and a flag, written to the application's
// error log by Log().  The log is a handler that the application installs;
// without one an entry is written as one line to the standard error stream.
#include <functional>
#include <string>

#include "sigcore/SigCoreExport.h"

namespace Quvenne::RF::VYX::Shared {

// Severity of an entry, as the application's log numbers them.
enum class Severity : int {};

class SIGCORE_EXPORT Error {
public:
    using LogHandler = std::function<void(const Error&)>;

    Error(std::string text, Severity severity, bool flag);

    const std::string& Text() const { return m_text; }
    Severity GetSeverity() const { return m_severity; }
    bool Flag() const { return m_flag; }

    // Hands the entry to the installed handler (serialised across threads).
    void Log() const;

    // Installs the handler of every later Log (an empty one restores the
    // standard-error line); returns the previous handler.
    static LogHandler SetLogHandler(LogHandler handler);

private:
    std::string m_text;
    Severity m_severity;
    bool m_flag;
};

}  // namespace Quvenne::RF::VYX::Shared
