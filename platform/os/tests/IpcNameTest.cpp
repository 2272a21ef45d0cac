/*
 * Checks how Windows object names become POSIX ones: a Local or Global qualifier is dropped, the
 * prefix goes in front and the user id at the end. Names or prefixes that do not fit give EINVAL.
 */
#include "platform/os/IpcName.h"

#include "platform/os/tests/PrivateTestPrefix.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// The user id ends every name, with nothing that tells the builds apart:
// 32-bit and 64-bit processes open the same objects.
const std::string kNameEnd = "." + std::to_string(static_cast<unsigned long>(::geteuid()));

struct ScopedPrefix {
    // The old value is copied into a string before setenv or unsetenv runs, since either may
    // invalidate the pointer from getenv. A null value means no prefix at all.
    explicit ScopedPrefix(const char* value) : saved(std::getenv("VYX_IPC_PREFIX") ? std::getenv("VYX_IPC_PREFIX") : "") {
        if (value)
            ::setenv("VYX_IPC_PREFIX", value, 1);
        else
            ::unsetenv("VYX_IPC_PREFIX");
    }
    ~ScopedPrefix() { ::setenv("VYX_IPC_PREFIX", saved.c_str(), 1); }
    std::string saved;
};

TEST(IpcName, DefaultNamesLiveInTheUsersNamespace) {
    ScopedPrefix p(nullptr);
    // Local and Global end in the same name: for user id 1000 both give "/QVN_VYX_LOG_MEM.1000".
    const struct {
        const char* windows;
        std::string expected;
    } cases[] = {
        {"Local\\QVN_VYX_LOG_MEM", "/QVN_VYX_LOG_MEM" + kNameEnd},
        {"Global\\QVN_VYX_LOG_MEM", "/QVN_VYX_LOG_MEM" + kNameEnd},
        {"QVN_USB_CAPTURE", "/QVN_USB_CAPTURE" + kNameEnd},
        {"QVN_USB_CAPTURE_FLASH", "/QVN_USB_CAPTURE_FLASH" + kNameEnd},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(vyx::os::ipcObjectName(c.windows, out), 0) << c.windows;
        EXPECT_EQ(out, c.expected) << c.windows;
    }
}

TEST(IpcName, PrefixVariableReplacesTheLeadingSlash) {
    ScopedPrefix p("/vyxtest");
    std::string out;
    ASSERT_EQ(vyx::os::ipcObjectName(L"QVN_VYX_LOG_MUTEX", out), 0);
    EXPECT_EQ(out, "/vyxtest.QVN_VYX_LOG_MUTEX" + kNameEnd);
}

TEST(IpcName, RefusesNamesAndPrefixesThatCannotBeMapped) {
    for (const char* bad : {"", "Local\\", "a/b", "Local\\a\\b", "..", "name with space", "x\xC3\xA9"}) {
        // A preset value shows that a refused name leaves the output untouched.
        std::string out = "unchanged";
        EXPECT_EQ(vyx::os::ipcObjectName(std::string_view(bad), out), EINVAL) << bad;
        EXPECT_EQ(out, "unchanged");
    }
    std::string out;
    EXPECT_EQ(vyx::os::ipcObjectName(L"caf\u00e9", out), EINVAL);
    EXPECT_EQ(vyx::os::ipcObjectName(static_cast<const wchar_t*>(nullptr), out), EINVAL);
    // 300 characters exceed the 255 that Linux allows for one file name.
    EXPECT_EQ(vyx::os::ipcObjectName(std::string(300, 'a'), out), EINVAL);
    for (const char* badPrefix : {"vyxtest", "/a/b", "/", "/a b"}) {
        // The object name is a valid one, so only the prefix can cause the refusal: no leading
        // slash, a second slash, nothing after the slash, or a space.
        ScopedPrefix p(badPrefix);
        EXPECT_EQ(vyx::os::ipcObjectName("QVN_USB_CAPTURE", out), EINVAL) << badPrefix;
    }
}

}  // namespace
