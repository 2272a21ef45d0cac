#include "meascore/managed/Debug.h"

#include <cstdio>
#include <utility>

namespace System::Diagnostics {

namespace {

Debug::Listener& CurrentListener() {
    static Debug::Listener listener;
    return listener;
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
