#include "meascore/managed/Debug.h"

#include <cstdio>
#include <utility>

namespace System::Diagnostics {

namespace {

// Never destroyed: an assertion may still fail on a library thread while the
// process exits.
Debug::Listener& CurrentListener() {
    static Debug::Listener* const listener = new Debug::Listener();
    return *listener;
}

}  // namespace

void Debug::Assert(bool condition, const std::string& message) {
    if (condition) return;
    if (const Listener& listener = CurrentListener()) {
        listener(message);
    } else {
        std::fprintf(stderr, "Assertion failed: %s\n", message.c_str());
    }
}

Debug::Listener Debug::SetListener(Listener listener) { return std::exchange(CurrentListener(), std::move(listener)); }

}  // namespace System::Diagnostics
