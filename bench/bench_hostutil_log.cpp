// The shared log's hot paths against their references:
//  - an uncontended GlobalMutex lock/unlock pair against std::recursive_mutex;
//  - the disabled-category test (isSetCurrentLogMask with the bit clear)
//    against one relaxed atomic load;
//  - logMessage lines per second, 1 and 4 threads, against spdlog's basic
//    file sink writing the same lines.
// Our objects live under a private prefix ("/vyxbench.<pid>"), removed at exit,
// so a benchmark run never writes into a real session's log.
#include "hostutil/GlobalLogger.h"
#include "hostutil/GlobalMutex.h"
#include "hostutil/LogBlockLayout.h"
#include "hostutil/LogMasks.h"
#include "platform/os/IpcName.h"
#include "platform/os/SharedMemory.h"

#include <benchmark/benchmark.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>

using namespace VYX_API;

namespace {

std::string g_blockName, g_mutexName, g_spdlogFile;

void removePrivateObjects() {
    if (!g_blockName.empty()) vyx::os::SharedMemory::unlink(g_blockName);
    if (!g_mutexName.empty()) vyx::os::SharedMemory::unlink(g_mutexName);
    if (!g_spdlogFile.empty()) std::filesystem::remove(g_spdlogFile);
}

void usePrivatePrefix() {
    static std::once_flag once;
    std::call_once(once, [] {
        const std::string prefix = "/vyxbench." + std::to_string(::getpid());
        ::setenv("VYX_IPC_PREFIX", prefix.c_str(), 1);
        vyx::os::ipcObjectName(std::string_view(LogBlock::kBlockName), g_blockName);
        vyx::os::ipcObjectName("VYX_BENCH_MUTEX", g_mutexName);
        std::atexit(removePrivateObjects);
    });
}

GlobalLogger& logger() {
    usePrivatePrefix();
    static GlobalLogger* const log = new GlobalLogger();
    return *log;
}

// --- mutex ---------------------------------------------------------------

void ours_MutexLockUnlock(benchmark::State& state) {
    usePrivatePrefix();
    GlobalMutex m(L"VYX_BENCH_MUTEX");
    for (auto _ : state) {
        m.Lock();
        m.Unlock();
    }
}
BENCHMARK(ours_MutexLockUnlock)->Name("ours:MutexLockUnlock");

void ref_std_MutexLockUnlock(benchmark::State& state) {
    std::recursive_mutex m;
    for (auto _ : state) {
        m.lock();
        m.unlock();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(ref_std_MutexLockUnlock)->Name("ref_std:MutexLockUnlock");

// --- disabled-category test --------------------------------------------------

void ours_MaskTestClear(benchmark::State& state) {
    GlobalLogger& log = logger();
    log.setDefaultLogMask();  // LOG_SLEEP is clear
    for (auto _ : state) {
        bool on = log.isSetCurrentLogMask(LOG_SLEEP);
        benchmark::DoNotOptimize(on);
    }
}
BENCHMARK(ours_MaskTestClear)->Name("ours:MaskTestClear");

std::atomic<std::uint64_t> g_plainMask{DEFAULT_LOG_MASK};

void ref_atomic_MaskTestClear(benchmark::State& state) {
    for (auto _ : state) {
        bool on = (g_plainMask.load(std::memory_order_relaxed) & LOG_SLEEP) != 0;
        benchmark::DoNotOptimize(on);
    }
}
BENCHMARK(ref_atomic_MaskTestClear)->Name("ref_atomic:MaskTestClear");

// --- lines per second ---------------------------------------------------------

void ours_LogLine(benchmark::State& state) {
    GlobalLogger& log = logger();
    if (state.thread_index() == 0) log.setDefaultLogMask();
    int i = 0;
    for (auto _ : state) {
        if (log.isSetCurrentLogMask(LOG_CONNECTION))
            log.logMessage(LOG_CONNECTION, "-cDataManager::Connect USBID: %d, Initializing: %d, API version: %s (%s)",
                           i++, 1, "3.23.0022.0", "bench");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ours_LogLine)->Name("ours:LogLine")->Threads(1)->Threads(4)->UseRealTime();

std::shared_ptr<spdlog::logger> spdlogLogger() {
    static std::shared_ptr<spdlog::logger> log = [] {
        g_spdlogFile = (std::filesystem::temp_directory_path() / ("vyxbench-spdlog-" + std::to_string(::getpid()) + ".txt")).string();
        usePrivatePrefix();
        auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(g_spdlogFile, true);
        auto l = std::make_shared<spdlog::logger>("bench", sink);
        // The same line shape: local time with microseconds, process id, message.
        // The id goes in as text: spdlog's %P asks the system on every line,
        // which would make the comparison one of system-call costs.
        l->set_pattern("[%Y-%b-%d %H:%M:%S.%f]{" + std::to_string(::getpid()) + "}%v");
        return l;
    }();
    return log;
}

void ref_spdlog_LogLine(benchmark::State& state) {
    auto log = spdlogLogger();
    int i = 0;
    for (auto _ : state) {
        if (log->should_log(spdlog::level::info))
            log->info("-cDataManager::Connect USBID: {}, Initializing: {}, API version: {} ({})", i++, 1,
                      "3.23.0022.0", "bench");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ref_spdlog_LogLine)->Name("ref_spdlog:LogLine")->Threads(1)->Threads(4)->UseRealTime();

}  // namespace
