// Settings values in place of registry values: the file below the
// ProgramData root, names without regard to case, the environment override,
// 32-bit numbers and their refusals, and reading that creates nothing.
#include "platform/os/Settings.h"

#include "platform/os/tests/PrivateTestPrefix.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kKey = "Software\\Quvenne\\VYX";

// A private ProgramData root for one test.
class SettingsFile : public ::testing::Test {
protected:
    // Each test gets its own folder, named after the test. Clearing it first drops what a run that
    // ended before TearDown may have left. CISPRSimulation is unset because a value in the
    // environment wins over the file and would hide what a test writes.
    void SetUp() override {
        // `had` tells a variable set to empty text from one that was not set, so TearDown can
        // restore either state.
        if (const char* old = std::getenv("VYX_PROGRAMDATA")) saved = old, had = true;
        root = fs::path(vyx::test::PrivateTestPrefix::engineeringDir()) /
               ("settings-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root);
        fs::create_directories(root);
        fs::permissions(root, fs::perms::owner_all);
        ::setenv("VYX_PROGRAMDATA", root.c_str(), 1);
        ::unsetenv("CISPRSimulation");
    }
    void TearDown() override {
        if (had) ::setenv("VYX_PROGRAMDATA", saved.c_str(), 1);
        else ::unsetenv("VYX_PROGRAMDATA");
        ::unsetenv("CISPRSimulation");
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // Writes the file that kKey leads to. Opening it truncates it, so a second call replaces the
    // text, and the temporary stream closes at the end of the statement, before a test reads.
    void Write(const std::string& text) {
        fs::create_directories(root / "Quvenne" / "VYX");
        std::ofstream(root / "Quvenne" / "VYX" / "settings.conf") << text;
    }
    fs::path root;
    std::string saved;
    bool had = false;
};

// The leading "Software" is dropped whatever its case, and both slashes separate folders. The
// result is relative to the root.
TEST(SettingsPath, TheKeyNamesAFolderBelowTheRoot) {
    std::string rel;
    EXPECT_EQ(vyx::os::settingsFilePath("Software\\Quvenne\\VYX", rel), 0);
    EXPECT_EQ(rel, "Quvenne/VYX/settings.conf");
    EXPECT_EQ(vyx::os::settingsFilePath("SOFTWARE/Quvenne/VYX", rel), 0);
    EXPECT_EQ(rel, "Quvenne/VYX/settings.conf");
    // Refused are a key with nothing below "Software", an empty one, and those that climb with
    // "..".
    for (const char* bad : {"Software", "", "Software\\..\\..\\etc", "..\\x"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(vyx::os::settingsFilePath(bad, rel), EINVAL);
    }
}

TEST_F(SettingsFile, AKeyOrNameWithANulReadsNothing) {
    using namespace std::string_literals;
    Write("Simulation=1\n");
    std::ofstream(root / "settings.conf") << "Simulation=2\n";  // what "Quvenne/.." would read
    ::setenv("CISPRSimulation", "3", 1);
    std::string rel, value = "unchanged";
    // The s suffix keeps the NUL and what follows it; a plain C string would end there and look
    // like a shorter, valid key.
    for (const std::string& key : {"Software\\Quvenne\\..\0"s, "Software\\Quvenne\\VYX\0x"s, "\0"s}) {
        SCOPED_TRACE(::testing::PrintToString(key));
        EXPECT_EQ(vyx::os::settingsFilePath(key, rel), EINVAL);
        EXPECT_EQ(vyx::os::readSetting(key, "Simulation", value), EINVAL);
    }
    // Cut at its NUL this name would be CISPRSimulation, which the environment sets to 3.
    EXPECT_EQ(vyx::os::readSetting(kKey, "CISPRSimulation\0x"s, value), EINVAL) << "not the shorter variable";
    EXPECT_EQ(value, "unchanged");
    // A good key still reads 1, so the refusals above are not due to a missing file.
    ASSERT_EQ(vyx::os::readSetting(kKey, "Simulation", value), 0);
    EXPECT_EQ(value, "1");
}

TEST_F(SettingsFile, ValuesAreFoundByNameWithoutRegardToCaseAndTheFirstLineCounts) {
    // The lower-case line comes first, so 25 wins over 7. Blanks around name and value are
    // dropped, as is the carriage return after "on", and a line without "=" defines nothing.
    Write("# comment\n; another\nnoequals\n  cisprsimulation =  25 \nCISPRSimulation=7\nAudioSharedmem=on\r\n");
    std::string text;
    EXPECT_EQ(vyx::os::readSetting(kKey, "CISPRSimulation", text), 0);
    EXPECT_EQ(text, "25");
    EXPECT_EQ(vyx::os::readSetting(kKey, "audiosharedmem", text), 0);
    EXPECT_EQ(text, "on");
    EXPECT_EQ(vyx::os::readSetting(kKey, "Missing", text), ENOENT);
    EXPECT_EQ(vyx::os::readSetting(kKey, "noequals", text), ENOENT);
    std::uint32_t v = 0;
    EXPECT_EQ(vyx::os::readSettingUInt32(kKey, "CISPRSimulation", v), 0);
    EXPECT_EQ(v, 25u);
}

TEST_F(SettingsFile, TheEnvironmentOverridesTheFile) {
    Write("CISPRSimulation=25\n");
    ::setenv("CISPRSimulation", "0", 1);
    // Starting at 99 shows that the 0 was really stored.
    std::uint32_t v = 99;
    EXPECT_EQ(vyx::os::readSettingUInt32(kKey, "CISPRSimulation", v), 0);
    EXPECT_EQ(v, 0u);
}

TEST_F(SettingsFile, ThirtyTwoBitNumbersAndTheirRefusals) {
    // Accepted are -2147483648 to 4294967295, negatives wrapping as two's complement, so -1 gives
    // 0xFFFFFFFF. The 7 in refused rows is the starting value of v: a refusal must leave the
    // output alone.
    const struct {
        const char* text;
        int rc;
        std::uint32_t value;
    } cases[] = {
        {"0", 0, 0u},           {"4294967295", 0, 0xFFFFFFFFu}, {"0x19", 0, 25u},     {"0XfF", 0, 255u},
        {"-1", 0, 0xFFFFFFFFu}, {"-2147483648", 0, 0x80000000u}, {"4294967296", EINVAL, 7u},
        {"-2147483649", EINVAL, 7u}, {"", EINVAL, 7u},          {"12abc", EINVAL, 7u}, {"abc", EINVAL, 7u},
        {"+5", EINVAL, 7u},     {"0x", EINVAL, 7u},              {"1.5", EINVAL, 7u},  {"0x1FFFFFFFF", EINVAL, 7u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Write(std::string("CISPRSimulation=") + c.text + "\n");
        std::uint32_t v = 7;
        EXPECT_EQ(vyx::os::readSettingUInt32(kKey, "CISPRSimulation", v), c.rc);
        EXPECT_EQ(v, c.value);
    }
}

TEST_F(SettingsFile, AMissingFileOrRootGivesNothingAndCreatesNothing) {
    std::string text;
    EXPECT_EQ(vyx::os::readSetting(kKey, "CISPRSimulation", text), ENOENT);
    EXPECT_FALSE(fs::exists(root / "Quvenne"));
    // Here the root itself is absent, not just the folders below it.
    const fs::path missingRoot = root / "absent";
    ::setenv("VYX_PROGRAMDATA", missingRoot.c_str(), 1);
    EXPECT_EQ(vyx::os::readSetting(kKey, "CISPRSimulation", text), ENOENT);
    EXPECT_FALSE(fs::exists(missingRoot));
}

TEST_F(SettingsFile, ALinkInPlaceOfTheFileIsNotFollowed) {
    const fs::path elsewhere = root / "elsewhere.conf";
    std::ofstream(elsewhere) << "CISPRSimulation=5\n";
    fs::create_directories(root / "Quvenne" / "VYX");
    // The target holds a valid setting, so following the link would return 0.
    fs::create_symlink(elsewhere, root / "Quvenne" / "VYX" / "settings.conf");
    std::string text;
    EXPECT_NE(vyx::os::readSetting(kKey, "CISPRSimulation", text), 0);
}

}  // namespace
