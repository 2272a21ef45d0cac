#pragma once
// The managed runtime's diagnostic assertion (Debug.Assert), as a native
// stand-in for the binding layer: a failed assertion is reported and the
// call goes on.  Reports go to an installable listener; without one a
// report is one line on the standard error stream.  The listener is
// process-wide; install it before the bindings run (not synchronised).
#include <functional>
#include <string>

#include "meascore/MeasCoreExport.h"

namespace System::Diagnostics {

class MEASCORE_EXPORT Debug {
public:
    using Listener = std::function<void(const std::string& message)>;

    // Reports message when condition is false.
    static void Assert(bool condition, const std::string& message);
    // Installs the listener of every later report (empty: standard error);
    // returns the previous one.
    static Listener SetListener(Listener listener);
};

}  // namespace System::Diagnostics
