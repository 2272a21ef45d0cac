#include "tools/sampleunpack/SampleUnpack.h"

#include "platform/os/Settings.h"

#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using SampleUnpackFn = std::intptr_t (*)(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t);

// The two process-wide values: the loaded library and its bound function.
// Set once while the shim loads, cleared while it unloads; calls from any
// thread only read the function.
void* g_sampleUnpackLibrary = nullptr;
std::atomic<SampleUnpackFn> g_sampleUnpackFn{nullptr};

void sampleUnpackReport(const char* what, const char* detail) {
    std::fprintf(stderr, "SampleUnpack: %s%s%s; the unpacking function is not available\n", what,
                 detail != nullptr ? ": " : "", detail != nullptr ? detail : "");
}

// The library's path from the settings value, or an empty string (with the
// refusal reported) when there is none to load.
std::string sampleUnpackConfiguredPath() {
    using namespace vyx::sampleunpack;
    std::string path;
    const int rc = vyx::os::readSetting(kSampleUnpackSettingsKey, kSampleUnpackLibrarySetting, path);
    if (rc == ENOENT) return {};
    if (rc != 0) {
        sampleUnpackReport("the library setting could not be read", std::strerror(rc));
        return {};
    }
    if (path.empty()) return {};
    if (path.size() > kSampleUnpackMaxPathChars) {
        sampleUnpackReport("the library setting is longer than 1023 characters", nullptr);
        return {};
    }
    // A NUL would make the loader open a shorter path than the one configured.
    if (path.find('\0') != std::string::npos || path.front() != '/') {
        sampleUnpackReport("the library setting is not an absolute path", path.c_str());
        return {};
    }
    return path;
}

__attribute__((constructor)) void sampleUnpackAttach() {
    if (g_sampleUnpackLibrary != nullptr) return;
    const std::string path = sampleUnpackConfiguredPath();
    if (path.empty()) return;
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = ::dlerror();
        sampleUnpackReport("the library does not load", why != nullptr ? why : path.c_str());
        return;
    }
    void* function = ::dlsym(library, vyx::sampleunpack::kSampleUnpackFunctionName);
    if (function == nullptr) {
        sampleUnpackReport("the library lacks the function", path.c_str());
        ::dlclose(library);
        return;
    }
    g_sampleUnpackLibrary = library;
    g_sampleUnpackFn.store(reinterpret_cast<SampleUnpackFn>(function), std::memory_order_release);
}

__attribute__((destructor)) void sampleUnpackDetach() {
    g_sampleUnpackFn.store(nullptr, std::memory_order_release);
    if (g_sampleUnpackLibrary != nullptr) ::dlclose(g_sampleUnpackLibrary);
    g_sampleUnpackLibrary = nullptr;
}

}  // namespace

extern "C" std::intptr_t unpack12bitSSE_I161DDataPtr_to_I161DDataPtr(std::intptr_t a0, std::intptr_t a1,
                                                                    std::intptr_t a2, std::intptr_t a3,
                                                                    std::intptr_t a4) {
    const SampleUnpackFn fn = g_sampleUnpackFn.load(std::memory_order_acquire);
    if (fn == nullptr) return vyx::sampleunpack::kSampleUnpackNotBound;
    return fn(a0, a1, a2, a3, a4);
}
