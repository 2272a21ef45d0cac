// Start-up of the primitive layer and its processor and kernel report.
#include "sigcore/infra/TargetLib.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "sigcore/infra/KernelSupport.h"

#ifndef SIGCORE_VERSION_MAJOR
#define SIGCORE_VERSION_MAJOR 0
#define SIGCORE_VERSION_MINOR 0
#define SIGCORE_VERSION_PATCH 0
#endif

namespace DSPL {

namespace {

// Process-wide state of the layer: the processor's features and the name of
// the best code path the dispatched kernels have on it, found once at library
// load.
struct Dispatch {
    bool ready = false;
    unsigned long long features = 0;
    const char* codePath = "default";
};
Dispatch g_dispatch;

// The text of GetCpuAndLibInfo, shared by all callers.
constexpr std::size_t INFO_BUFFER_BYTES = 3072;
constexpr std::size_t INFO_EARLY_STOP_CHARS = 2000;
char g_infoText[INFO_BUFFER_BYTES];

unsigned long long DetectFeatures() {
    unsigned long long m = 0;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    struct Flag {
        int bit;
        bool set;
    };
    const Flag flags[] = {
        {TargetLib::CpuMMX, __builtin_cpu_supports("mmx") != 0},
        {TargetLib::CpuSSE, __builtin_cpu_supports("sse") != 0},
        {TargetLib::CpuSSE2, __builtin_cpu_supports("sse2") != 0},
        {TargetLib::CpuSSE3, __builtin_cpu_supports("sse3") != 0},
        {TargetLib::CpuSSSE3, __builtin_cpu_supports("ssse3") != 0},
        {TargetLib::CpuSSE41, __builtin_cpu_supports("sse4.1") != 0},
        {TargetLib::CpuSSE42, __builtin_cpu_supports("sse4.2") != 0},
        {TargetLib::CpuPOPCNT, __builtin_cpu_supports("popcnt") != 0},
        {TargetLib::CpuAVX, __builtin_cpu_supports("avx") != 0},
        {TargetLib::CpuFMA, __builtin_cpu_supports("fma") != 0},
        {TargetLib::CpuAVX2, __builtin_cpu_supports("avx2") != 0},
        {TargetLib::CpuBMI, __builtin_cpu_supports("bmi") != 0},
        {TargetLib::CpuBMI2, __builtin_cpu_supports("bmi2") != 0},
        {TargetLib::CpuAES, __builtin_cpu_supports("aes") != 0},
        {TargetLib::CpuPCLMUL, __builtin_cpu_supports("pclmul") != 0},
        {TargetLib::CpuAVX512F, __builtin_cpu_supports("avx512f") != 0},
        {TargetLib::CpuAVX512CD, __builtin_cpu_supports("avx512cd") != 0},
        {TargetLib::CpuAVX512BW, __builtin_cpu_supports("avx512bw") != 0},
        {TargetLib::CpuAVX512DQ, __builtin_cpu_supports("avx512dq") != 0},
        {TargetLib::CpuAVX512VL, __builtin_cpu_supports("avx512vl") != 0},
        {TargetLib::CpuAVX512VBMI, __builtin_cpu_supports("avx512vbmi") != 0},
        {TargetLib::CpuAVX512IFMA, __builtin_cpu_supports("avx512ifma") != 0},
        {TargetLib::CpuAVX512VNNI, __builtin_cpu_supports("avx512vnni") != 0},
    };
    for (const Flag& f : flags) {
        if (f.set) m |= 1ULL << f.bit;
    }
#endif
    return m;
}

// The code path the dispatcher picks.
const char* CodePathName(int path) {
    if (path == Kernel::PATH_AVX512) return "avx512f";
    if (path == Kernel::PATH_AVX2) return "avx2";
    return "default";
}

// Runs when the library is loaded into a process, before any other thread
// can call in; it cannot fail.  (The kernel tables of the other files are
// chosen by their own load-time initialisation; until then every kernel runs
// its baseline body.)
void InitialiseDispatch() {
    g_dispatch.features = DetectFeatures();
    g_dispatch.codePath = CodePathName(Kernel::BestCodePath(Kernel::PATH_AVX512));
    Kernel::SelectElementPath(Kernel::PATH_AVX512);
    g_dispatch.ready = true;
}
__attribute__((constructor)) void InitialiseDispatchAtLoad() { InitialiseDispatch(); }

int ProcessorClockMHz() {
    // The highest clock the kernel reports, in kHz, else the current one.
    std::ifstream maxFreq("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
    long long kHz = 0;
    if (maxFreq >> kHz && kHz > 0) return static_cast<int>(kHz / 1000);
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("cpu MHz", 0) == 0) {
            const auto colon = line.find(':');
            if (colon != std::string::npos) return static_cast<int>(std::stod(line.substr(colon + 1)));
        }
    }
    return 0;
}

long long LargestCacheBytes() {
    long long largest = 0;
#ifdef _SC_LEVEL1_DCACHE_SIZE
    const int names[] = {_SC_LEVEL1_DCACHE_SIZE, _SC_LEVEL2_CACHE_SIZE, _SC_LEVEL3_CACHE_SIZE, _SC_LEVEL4_CACHE_SIZE};
    for (int name : names) {
        const long v = sysconf(name);
        if (v > largest) largest = v;
    }
#endif
    return largest;
}

// Appends printf-style text; the result is the text length afterwards.
template <typename... A>
std::size_t Append(const char* format, A... args) {
    const std::size_t used = std::strlen(g_infoText);
    if (used + 1 < INFO_BUFFER_BYTES) std::snprintf(g_infoText + used, INFO_BUFFER_BYTES - used, format, args...);
    return std::strlen(g_infoText);
}

}  // namespace

int Kernel::g_elementPath = Kernel::PATH_BASELINE;

void Kernel::SelectElementPath(int maxPath) { g_elementPath = BestCodePath(maxPath); }

const char* TargetLib::GetCpuAndLibInfo() {
    // A caller from another library's load-time code may come first.
    if (!g_dispatch.ready) InitialiseDispatch();
    g_infoText[0] = '\0';
    const int cacheKB = static_cast<int>(LargestCacheBytes() / 1024);
    if (Append("CPU  : Clk:%i MHz  Cache:%i kB\n", ProcessorClockMHz(), cacheKB) > INFO_EARLY_STOP_CHARS)
        return g_infoText;
    const unsigned long long mask = g_dispatch.features;
    if (Append("CPU  : Features:0x%08llx = [", mask) > INFO_EARLY_STOP_CHARS) return g_infoText;
    for (int i = 0; i < 30; ++i) {
        if (mask & (1ULL << i)) Append(" %i(%i)", i, 1 << i);
    }
    if (Append(" ]\n") > INFO_EARLY_STOP_CHARS) return g_infoText;

    // One line per kernel set, each naming our own kernels and the code path
    // the dispatcher chose for this processor.
    const char* const lines[] = {
        "IPP  : Name:%s  Ver:%s  Build:%d.%d.%d.%d\n", "IPPs : Name:%s  Ver:%s  Build:%d.%d.%d.%d\n",
        "IPPvm: Name:%s  Ver:%s  Build:%d.%d.%d.%d\n", "IPPi : Name:%s  Ver:%s  Build:%d.%d.%d.%d\n",
        "IPPiLeg90 : Name:%s  Ver:%s  Build:%d.%d.%d.%d\n", "IPPmLeg90 : Name:%s  Ver:%s  Build:%d.%d.%d.%d\n"};
    const char* const names[] = {"SigCore TargetLib core",          "SigCore TargetLib signal",
                                 "SigCore TargetLib vector math",   "SigCore TargetLib image",
                                 "SigCore TargetLib image resize",  "SigCore TargetLib small matrix"};
    char version[64];
    std::snprintf(version, sizeof version, "%d.%d.%d (%s)", SIGCORE_VERSION_MAJOR, SIGCORE_VERSION_MINOR,
                  SIGCORE_VERSION_PATCH, g_dispatch.codePath);
    for (int k = 0; k < 6; ++k) {
        if (Append(lines[k], names[k], version, SIGCORE_VERSION_MAJOR, SIGCORE_VERSION_MINOR, SIGCORE_VERSION_PATCH,
                   0) > INFO_EARLY_STOP_CHARS)
            return g_infoText;
    }
    return g_infoText;
}

}  // namespace DSPL
