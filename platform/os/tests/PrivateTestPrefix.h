#pragma once
// Test support: gives the test process shared objects and folders of its
// own, since ctest runs test processes side by side.  VYX_IPC_PREFIX becomes
// "<prefix>.<pid>" (from the environment's "/vyxtest") and
// VYX_ENGINEERING_DIR a per-process folder; at the end every shared object
// under the private prefix is removed (no other process uses them) and the
// folder with it.  Each test may ask for a fresh sub-prefix.
#include "platform/os/IpcName.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace vyx::test {

class PrivateTestPrefix : public ::testing::Environment {
public:
    static std::string& base() {
        static std::string b;
        return b;
    }

    // Sets VYX_IPC_PREFIX to a new "<base>.<n>" and returns it.
    static std::string fresh() {
        static int counter = 0;
        const std::string p = base() + "." + std::to_string(++counter);
        ::setenv("VYX_IPC_PREFIX", p.c_str(), 1);
        return p;
    }

    // A fresh prefix, and the POSIX name of windowsName under it.
    static std::string freshName(const char* windowsName) {
        fresh();
        std::string name;
        EXPECT_EQ(vyx::os::ipcObjectName(windowsName, name), 0);
        return name;
    }

    static std::string engineeringDir() { return s_engineering; }

    // The prefix the process started with: its libraries opened their
    // load-time objects (the log mutex) under it.  A program the test starts
    // with it shares them.
    static std::string startPrefix() { return s_start; }

    void SetUp() override {
        const char* env = std::getenv("VYX_IPC_PREFIX");
        const std::string root = (env && *env) ? env : "/vyxtest";
        s_start = root;
        base() = root + "." + std::to_string(::getpid());
        ::setenv("VYX_IPC_PREFIX", base().c_str(), 1);
        const char* eng = std::getenv("VYX_ENGINEERING_DIR");
        const std::string engRoot = (eng && *eng) ? eng : std::filesystem::temp_directory_path().string();
        s_engineering = engRoot + "/p" + std::to_string(::getpid());
        ::setenv("VYX_ENGINEERING_DIR", s_engineering.c_str(), 1);
    }

    void TearDown() override {
        if (::getpid() != s_ownerPid) return;  // a forked child leaves the clean-up to its parent
        const std::string mine = base().substr(1) + ".";
        if (DIR* d = ::opendir("/dev/shm")) {
            while (dirent* e = ::readdir(d)) {
                const std::string name = e->d_name;
                if (name.rfind(mine, 0) == 0) ::shm_unlink(("/" + name).c_str());
            }
            ::closedir(d);
        }
        std::error_code ec;
        std::filesystem::remove_all(s_engineering, ec);
    }

private:
    static inline std::string s_engineering;
    static inline std::string s_start;
    static inline pid_t s_ownerPid = ::getpid();
};

// The POSIX name of windowsName under a fresh prefix: a shared object of the
// calling test's own.
inline std::string privateName(const char* windowsName) { return PrivateTestPrefix::freshName(windowsName); }

}  // namespace vyx::test
