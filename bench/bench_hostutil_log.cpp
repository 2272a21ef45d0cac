// The shared log's hot paths against their references:
//  - an uncontended GlobalMutex lock/unlock pair against std::recursive_mutex;
//  - an uncontended vyx::os::NamedMutex lock/unlock pair against a bare
//    robust, process-shared, recursive pthread mutex in a shared-memory
//    object (the floor of a robust named lock);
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
#include "platform/os/NamedMutex.h"
#include "platform/os/SharedMemory.h"

#include <benchmark/benchmark.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>
#include <unistd.h>

using namespace VYX_API;

namespace {

std::string g_blockName, g_mutexName, g_namedName, g_pthreadName, g_spdlogFile;

void removePrivateObjects() {
    for (const std::string* name : {&g_blockName, &g_mutexName, &g_namedName, &g_pthreadName})
        if (!name->empty()) vyx::os::SharedMemory::unlink(*name);
    if (!g_spdlogFile.empty()) std::filesystem::remove(g_spdlogFile);
}

void usePrivatePrefix() {
    static std::once_flag once;
    std::call_once(once, [] {
        const std::string prefix = "/vyxbench." + std::to_string(::getpid());
        ::setenv("VYX_IPC_PREFIX", prefix.c_str(), 1);
        vyx::os::ipcObjectName(std::string_view(LogBlock::kBlockName), g_blockName);
        vyx::os::ipcObjectName("VYX_BENCH_MUTEX", g_mutexName);
        vyx::os::ipcObjectName("VYX_BENCH_NAMED_MUTEX", g_namedName);
        vyx::os::ipcObjectName("VYX_BENCH_PTHREAD_MUTEX", g_pthreadName);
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

void ours_NamedMutexLockUnlock(benchmark::State& state) {
    usePrivatePrefix();
    vyx::os::NamedMutex m;
    if (m.open(g_namedName) != 0) {
        state.SkipWithError("the named mutex cannot be opened");
        return;
    }
    bool abandoned = false;
    for (auto _ : state) {
        m.lock(abandoned);
        m.unlock();
    }
}
BENCHMARK(ours_NamedMutexLockUnlock)->Name("ours:NamedMutexLockUnlock");

void ref_robust_pthread_NamedMutexLockUnlock(benchmark::State& state) {
    usePrivatePrefix();
    vyx::os::SharedMemory shm;
    if (shm.createOrOpen(g_pthreadName, sizeof(pthread_mutex_t)) != 0) {
        state.SkipWithError("the shared object cannot be made");
        return;
    }
    auto* m = static_cast<pthread_mutex_t*>(shm.data());
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(m, &attr);
    pthread_mutexattr_destroy(&attr);
    for (auto _ : state) {
        pthread_mutex_lock(m);
        pthread_mutex_unlock(m);
    }
    pthread_mutex_destroy(m);
}
BENCHMARK(ref_robust_pthread_NamedMutexLockUnlock)->Name("ref_robust_pthread:NamedMutexLockUnlock");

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
