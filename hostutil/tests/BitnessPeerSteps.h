#pragma once
// Test support for 32-bit and 64-bit processes sharing the named mutexes
// and the log: the steps that the test process and its peer program
// (tests/peer/BitnessPeer.cpp, built by both builds) run alike, and the
// peer's command line.
//
// The peer is started with VYX_IPC_PREFIX set to the prefix the test
// process started with, so that it opens the same log mutex when the
// library loads, and with kPrivatePrefixVariable set to the test's private
// prefix, under which both open everything else (the bus mutex, the log
// block, the counter).
//   BitnessPeer count <rounds>  writes "r", waits for a byte on its
//                               standard input, runs countUnderBusMutex
//   BitnessPeer hold            takes the bus mutex twice, writes "r" and
//                               waits to be killed
//   BitnessPeer take            writes "w", takes and gives back the bus mutex
//   BitnessPeer probe <name>    opens the named mutex <name>; the exit code
//                               is what open answered
// Exit code 0: done; other codes: the step failed.
#include "hostutil/GlobalLogger.h"
#include "hostutil/GlobalMutex.h"
#include "hostutil/LogMasks.h"
#include "platform/os/IpcName.h"
#include "platform/os/SharedMemory.h"

#include <atomic>
#include <cstdint>
#include <sched.h>
#include <string>

namespace vyx::test::bitness {

inline constexpr const char* kPrivatePrefixVariable = "VYX_BITNESS_PREFIX";
inline constexpr const wchar_t* kBusMutex = L"QVN_USB_CAPTURE";
inline constexpr const char* kCounterName = "VYX_BITNESS_COUNTER";
inline constexpr int kBits = static_cast<int>(sizeof(void*)) * 8;
// Every kLineEvery-th round logs a line: "bitness line <bits> <round>".
inline constexpr int kLineEvery = 16;

// Adds rounds to the shared counter, one at a time, each as a read, a
// pause and a write under the bus mutex taken twice, so that a second
// process in the mutex at the same time loses an update.  0, or 3 when the
// owner's nesting is not what it took, 4 when the counter cannot be opened.
inline int countUnderBusMutex(VYX_API::GlobalMutex& bus, VYX_API::GlobalLogger& log, int rounds) {
    std::string name;
    vyx::os::SharedMemory counter;
    if (vyx::os::ipcObjectName(kCounterName, name) != 0 || counter.createOrOpen(name, 4096) != 0) return 4;
    std::atomic_ref<std::uint32_t> value(*static_cast<std::uint32_t*>(counter.data()));
    for (int i = 0; i < rounds; ++i) {
        bus.Lock();
        bus.Lock();
        if (bus.LockCount() != 2) return 3;
        const std::uint32_t seen = value.load(std::memory_order_relaxed);
        if (i % 4 == 0) ::sched_yield();
        value.store(seen + 1, std::memory_order_relaxed);
        if (i % kLineEvery == 0) log.logMessage(VYX_API::LOG_MESSAGE, "bitness line %d %d", kBits, i);
        bus.Unlock();
        bus.Unlock();
    }
    return 0;
}

}  // namespace vyx::test::bitness
