// The sample-unpacking shim loaded as a caller loads it, with its settings on
// a private ProgramData root: the binding at load from a configured absolute
// path, the refusals and failures that leave it unbound (reported once, or
// silently without an entry), calls forwarded unchanged or answered with the
// not-bound result, and the release when the shim is unloaded.
#include "tools/sampleunpack/SampleUnpack.h"

#include "api/tests/support/ScopedProgramDataRoot.h"
#include "platform/os/Settings.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

using vyx::sampleunpack::kSampleUnpackLibrarySetting;
using vyx::sampleunpack::kSampleUnpackNotBound;
using UnpackCall = std::intptr_t (*)(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t);

// Whether the library at `path` is loaded in the process (without loading it).
bool unpackLibraryLoaded(const char* path) {
    void* handle = ::dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) ::dlclose(handle);
    return handle != nullptr;
}

class SampleUnpackShim : public ::testing::Test {
protected:
    void SetUp() override { ::unsetenv(kSampleUnpackLibrarySetting); }
    void TearDown() override {
        if (m_shim != nullptr) ::dlclose(m_shim);
    }

    void Configure(const std::string& value) {
        std::string relative;
        ASSERT_EQ(vyx::os::settingsFilePath(vyx::sampleunpack::kSampleUnpackSettingsKey, relative), 0);
        const std::filesystem::path file = m_root.Path() / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << kSampleUnpackLibrarySetting << "=" << value << "\n";
    }
    // Loads the shim (its binding runs now); what it reported in m_report.
    void LoadShim() {
        ::testing::internal::CaptureStderr();
        m_shim = ::dlopen(SAMPLEUNPACK_SHIM_PATH, RTLD_NOW | RTLD_LOCAL);
        m_report = ::testing::internal::GetCapturedStderr();
        ASSERT_NE(m_shim, nullptr) << ::dlerror();
        m_unpack = reinterpret_cast<UnpackCall>(::dlsym(m_shim, vyx::sampleunpack::kSampleUnpackFunctionName));
        ASSERT_NE(m_unpack, nullptr);
    }
    void UnloadShim() {
        ::dlclose(m_shim);
        m_shim = nullptr;
    }
    // The stand-in's record of calls: their number and the last arguments.
    int StandInCalls(std::intptr_t (&args)[5]) {
        void* standIn = ::dlopen(SAMPLEUNPACK_STANDIN_PATH, RTLD_NOW | RTLD_NOLOAD);
        if (standIn == nullptr) return -1;
        auto lastCall = reinterpret_cast<int (*)(std::intptr_t*)>(::dlsym(standIn, "UnpackStandIn_LastCall"));
        const int calls = lastCall(args);
        ::dlclose(standIn);
        return calls;
    }
    void SetStandInResult(std::intptr_t result) {
        void* standIn = ::dlopen(SAMPLEUNPACK_STANDIN_PATH, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(standIn, nullptr);
        reinterpret_cast<void (*)(std::intptr_t)>(::dlsym(standIn, "UnpackStandIn_SetResult"))(result);
        ::dlclose(standIn);
    }

    VYX_API::test::ScopedProgramDataRoot m_root{"sampleunpack"};
    void* m_shim = nullptr;
    UnpackCall m_unpack = nullptr;
    std::string m_report;
};

TEST_F(SampleUnpackShim, AConfiguredLibraryIsBoundAndCallsPassThroughUnchanged) {
    Configure(SAMPLEUNPACK_STANDIN_PATH);
    LoadShim();
    EXPECT_EQ(m_report, "");
    ASSERT_TRUE(unpackLibraryLoaded(SAMPLEUNPACK_STANDIN_PATH));
    const std::intptr_t result = static_cast<std::intptr_t>(0x8000000000000005ull);
    SetStandInResult(result);
    const std::intptr_t sent[5] = {reinterpret_cast<std::intptr_t>(&m_report), -1, 0,
                                   static_cast<std::intptr_t>(0x7FFFFFFFFFFFFFFFll), 0x12345678};
    EXPECT_EQ(m_unpack(sent[0], sent[1], sent[2], sent[3], sent[4]), result);
    std::intptr_t seen[5] = {};
    EXPECT_EQ(StandInCalls(seen), 1);
    EXPECT_TRUE(std::equal(std::begin(seen), std::end(seen), std::begin(sent)));
}

TEST_F(SampleUnpackShim, ThreadsComingAndGoingLeaveTheLibraryLoadedAndUnloadingTheShimReleasesIt) {
    Configure(SAMPLEUNPACK_STANDIN_PATH);
    LoadShim();
    SetStandInResult(77);
    std::intptr_t fromThread = 0;
    std::thread caller([&] { fromThread = m_unpack(1, 2, 3, 4, 5); });
    caller.join();
    EXPECT_EQ(fromThread, 77);
    EXPECT_TRUE(unpackLibraryLoaded(SAMPLEUNPACK_STANDIN_PATH));
    EXPECT_EQ(m_unpack(6, 7, 8, 9, 10), 77);
    std::intptr_t seen[5] = {};
    EXPECT_EQ(StandInCalls(seen), 2);
    EXPECT_EQ(seen[0], 6);
    UnloadShim();
    EXPECT_FALSE(unpackLibraryLoaded(SAMPLEUNPACK_STANDIN_PATH));
}

TEST_F(SampleUnpackShim, TheLongestAcceptedPathIsBound) {
    // 1,023 characters: the stand-in's path behind repeated slashes.
    const std::string path = SAMPLEUNPACK_STANDIN_PATH;
    Configure(std::string(vyx::sampleunpack::kSampleUnpackMaxPathChars - path.size(), '/') + path);
    LoadShim();
    EXPECT_EQ(m_report, "");
    SetStandInResult(5);
    EXPECT_EQ(m_unpack(0, 0, 0, 0, 0), 5);
}

struct UnboundCase {
    const char* name;
    std::string value;     // the settings value; empty: no entry
    const char* reported;  // what the one line on standard error says; null: no line
};

TEST_F(SampleUnpackShim, WhatCannotBeBoundLeavesTheShimLoadedAndAnsweringNotBound) {
    const std::string standIn = SAMPLEUNPACK_STANDIN_PATH;
    const std::string standInFolder = std::filesystem::path(standIn).parent_path().string();
    const std::string standInName = std::filesystem::path(standIn).filename().string();
    const std::string notALibrary = (m_root.Path() / "notalibrary.so").string();
    std::ofstream(notALibrary) << "not a shared object\n";
    const UnboundCase cases[] = {
        {"no entry", "", nullptr},
        {"library without the function", SAMPLEUNPACK_STANDIN_WITHOUT_PATH, "lacks the function"},
        {"missing file", (m_root.Path() / "missing.so").string(), "does not load"},
        {"not a library", notALibrary, "does not load"},
        {"longer than 1023 characters",
         std::string(vyx::sampleunpack::kSampleUnpackMaxPathChars + 1 - standIn.size(), '/') + standIn,
         "longer than 1023 characters"},
        // From the stand-in's folder the relative path would load it; neither
        // it nor the bare name is tried.
        {"relative path", "./" + standInName, "not an absolute path"},
        {"bare name", standInName, "not an absolute path"},
    };
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(standInFolder);
    for (const UnboundCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.value.empty()) Configure(c.value);
        LoadShim();
        // One line, or nothing without an entry.
        EXPECT_EQ(std::count(m_report.begin(), m_report.end(), '\n'), c.reported ? 1 : 0) << m_report;
        if (c.reported) { EXPECT_NE(m_report.find(c.reported), std::string::npos) << m_report; }
        EXPECT_EQ(m_unpack(1, 2, 3, 4, 5), kSampleUnpackNotBound);
        EXPECT_FALSE(unpackLibraryLoaded(SAMPLEUNPACK_STANDIN_PATH));
        EXPECT_FALSE(unpackLibraryLoaded(SAMPLEUNPACK_STANDIN_WITHOUT_PATH));
        UnloadShim();
    }
    std::filesystem::current_path(before);
}

}  // namespace
