// The peer program of the tests of 32-bit and 64-bit processes sharing the
// named mutexes and the log; each build makes one, and a test starts the
// other build's.  Command line and protocol: hostutil/tests/BitnessPeerSteps.h.
#include "hostutil/GlobalLogger.h"
#include "hostutil/GlobalMutex.h"
#include "hostutil/tests/BitnessPeerSteps.h"
#include "platform/os/IpcName.h"
#include "platform/os/NamedMutex.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <unistd.h>

namespace {

bool tell(char c) { return ::write(STDOUT_FILENO, &c, 1) == 1; }

int runPeer(int argc, char** argv) {
    namespace bitness = vyx::test::bitness;
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "count" && argc == 3) {
        VYX_API::GlobalMutex bus(bitness::kBusMutex);
        if (!tell('r')) return 5;
        char go = 0;
        if (::read(STDIN_FILENO, &go, 1) != 1) return 5;
        return bitness::countUnderBusMutex(bus, VYX_API::GlobalLogger::use(), std::atoi(argv[2]));
    }
    if (mode == "hold" && argc == 2) {
        static VYX_API::GlobalMutex bus(bitness::kBusMutex);
        bus.Lock();
        bus.Lock();
        if (!tell('r')) return 5;
        for (;;) ::pause();
    }
    if (mode == "take" && argc == 2) {
        VYX_API::GlobalMutex bus(bitness::kBusMutex);
        if (!tell('w')) return 5;
        bus.Lock();
        bus.Unlock();
        return 0;
    }
    if (mode == "probe" && argc == 3) {
        std::string name;
        if (vyx::os::ipcObjectName(argv[2], name) != 0) return 5;
        vyx::os::NamedMutex m;
        return m.open(name);
    }
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // The log mutex was opened under VYX_IPC_PREFIX when the library loaded;
    // everything opened from here on lives under the test's private prefix.
    const char* privatePrefix = std::getenv(vyx::test::bitness::kPrivatePrefixVariable);
    if (!privatePrefix || !*privatePrefix) return 2;
    ::setenv("VYX_IPC_PREFIX", privatePrefix, 1);
    try {
        return runPeer(argc, argv);
    } catch (const std::exception&) {
        return 6;  // a mutex could not be made or taken
    }
}
