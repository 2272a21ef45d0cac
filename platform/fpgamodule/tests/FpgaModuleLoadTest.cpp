// The module library's loader: the simulated board without a settings
// entry, a configured path loaded only as a full path and failing cleanly
// when it is missing or no module library, and the sensor calls.
#include "platform/fpgamodule/FpgaModuleApi.h"
#include "platform/fpgamodule/FpgaModuleSettings.h"
#include "platform/fpgamodule/SimulatedBoard.h"
#include "platform/fpgamodule/okCFrontPanel.h"
#include "platform/os/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using vyx::fpga::SimulatedBoard;

// Each test runs with VYX_PROGRAMDATA pointing into a scratch folder and the library variable
// unset, so a library path comes from what Configure writes or from the argument to LoadLib. The
// simulated board is one shared instance, reset before and after each test, and its call log shows
// whether the loader chose it.
class FpgaModuleLoad : public ::testing::Test {
protected:
    void SetUp() override {
        // The value is copied because the setenv below may invalidate the pointer getenv returned.
        // m_had tells a variable that was unset from one set to an empty string, so TearDown can
        // restore either state.
        if (const char* old = std::getenv("VYX_PROGRAMDATA")) m_saved = old, m_had = true;
        ::setenv("VYX_PROGRAMDATA", m_root.Path().c_str(), 1);
        ::unsetenv(vyx::fpga::kFpgaModuleLibrarySetting);
        SimulatedBoard::instance().Reset();
    }
    void TearDown() override {
        // Unloading comes before the board's reset, so a call it logs does not outlive the test.
        // It also runs when a test has already freed the library or never managed to load one.
        okFrontPanelDLL_FreeLib();
        if (m_had) ::setenv("VYX_PROGRAMDATA", m_saved.c_str(), 1);
        else ::unsetenv("VYX_PROGRAMDATA");
        SimulatedBoard::instance().Reset();
    }
    // Opening the stream truncates the file, so a later call replaces the earlier path. The
    // temporary stream closes at the end of the statement, which puts the line on disk before
    // LoadLib reads it.
    void Configure(const std::string& path) {
        std::filesystem::create_directories(m_root.Path() / "Quvenne" / "VYX");
        std::ofstream(m_root.Path() / "Quvenne" / "VYX" / "settings.conf")
            << vyx::fpga::kFpgaModuleLibrarySetting << "=" << path << "\n";
    }
    vyx::test::ScratchFolder m_root;
    std::string m_saved;
    bool m_had = false;
};

TEST_F(FpgaModuleLoad, WithoutASettingTheSimulatedBoardAnswers) {
    ASSERT_NE(okFrontPanelDLL_LoadLib(nullptr), 0);
    // The "x" marks a buffer nobody wrote to: the length checks alone would pass on it, so the
    // comparison with "x" is what proves the date was filled in.
    char date[32] = "x", time[32] = "x";
    okFrontPanelDLL_GetVersion(date, time);
    EXPECT_GT(std::strlen(date), 0u);
    EXPECT_GT(std::strlen(time), 0u);
    EXPECT_NE(std::string(date), "x");
    okFrontPanel_HANDLE device = okFrontPanel_Construct();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(okFrontPanel_OpenBySerial(device, ""), ok_NoError);
    okTDeviceInfo info{};
    EXPECT_EQ(okFrontPanel_GetDeviceInfoWithSize(device, &info, sizeof info), ok_NoError);
    EXPECT_STREQ(info.serialNumber, SimulatedBoard::instance().DeviceInfo().serialNumber);
    EXPECT_EQ(okFrontPanel_IsFrontPanelEnabled(device), 1);
    okFrontPanel_Close(device);
    okFrontPanel_Destruct(device);
    okFrontPanelDLL_FreeLib();
    // The log is compared whole, so an extra, missing or reordered call fails too. The 268 is the
    // sizeof info passed above and changes with that struct's layout.
    EXPECT_EQ(SimulatedBoard::instance().Calls(),
              (std::vector<std::string>{"LoadLib", "GetVersion", "Construct", "OpenBySerial(\"\")",
                                        "GetDeviceInfoWithSize(268)", "IsFrontPanelEnabled", "Close", "Destruct",
                                        "FreeLib"}));
}

TEST_F(FpgaModuleLoad, AConfiguredPathThatDoesNotLoadFailsCleanly) {
    const std::string notALibrary = m_root.Write("module.so", "not a shared object\n");
    // The four cases are a full path with no file, a full path to a text file, a bare name and a
    // relative path.
    for (const std::string& path : {m_root.File("missing.so"), notALibrary, std::string("libmodule.so"),
                                    std::string("relative/module.so")}) {
        SCOPED_TRACE(path);
        Configure(path);
        // A null argument makes the loader take the path from the settings.
        EXPECT_EQ(okFrontPanelDLL_LoadLib(nullptr), 0);
        EXPECT_EQ(okFrontPanel_Construct(), nullptr);
        char date[32] = "x", time[32] = "x";
        okFrontPanelDLL_GetVersion(date, time);
        // The buffer held "x", so an empty string means GetVersion cleared it even with no library
        // loaded.
        EXPECT_STREQ(date, "");
        // The simulated board was never chosen in its place.
        EXPECT_TRUE(SimulatedBoard::instance().Calls().empty());
    }
}

TEST_F(FpgaModuleLoad, ABareNameAsArgumentIsNotLookedUp) {
    // On a glibc system the dynamic linker finds this name through its search path, so the 0 does
    // not come from a missing file.
    EXPECT_EQ(okFrontPanelDLL_LoadLib("libc.so.6"), 0);
    EXPECT_TRUE(SimulatedBoard::instance().Calls().empty());
}

TEST_F(FpgaModuleLoad, ANotLoadableBoardFailsTheLoad) {
    vyx::fpga::SimulatedBoardFaults faults;
    faults.libraryNotLoadable = true;
    // No path is configured here, so the loader picks the simulated board and the fault makes that
    // choice fail.
    SimulatedBoard::instance().SetFaults(faults);
    EXPECT_EQ(okFrontPanelDLL_LoadLib(nullptr), 0);
    EXPECT_EQ(okFrontPanel_Construct(), nullptr);
}

TEST_F(FpgaModuleLoad, TheSensorCallsListTheBoardsSensors) {
    ASSERT_NE(okFrontPanelDLL_LoadLib(nullptr), 0);
    okFrontPanel_HANDLE device = okFrontPanel_Construct();
    ASSERT_EQ(okFrontPanel_OpenBySerial(device, nullptr), ok_NoError);
    okDeviceSensors_HANDLE list = okDeviceSensors_Construct();
    ASSERT_EQ(okFrontPanel_GetDeviceSensors(device, list), ok_NoError);
    const auto expected = SimulatedBoard::instance().Sensors();
    ASSERT_EQ(okDeviceSensors_GetSensorCount(list), static_cast<int>(expected.size()));
    ASSERT_FALSE(expected.empty());
    for (int i = 0; i < okDeviceSensors_GetSensorCount(list); ++i) {
        const okTDeviceSensor s = okDeviceSensors_GetSensor(list, i);
        EXPECT_STREQ(s.name, expected[static_cast<std::size_t>(i)].name);
        EXPECT_STREQ(s.description, expected[static_cast<std::size_t>(i)].description);
        EXPECT_EQ(s.value, expected[static_cast<std::size_t>(i)].value);
    }
    // The index equal to the count is one past the last sensor; it yields an entry with an empty
    // name.
    EXPECT_STREQ(okDeviceSensors_GetSensor(list, okDeviceSensors_GetSensorCount(list)).name, "");
    okDeviceSensors_Destruct(list);
    okFrontPanel_Destruct(device);
}

TEST_F(FpgaModuleLoad, TheObjectWrapperForwardsToTheSameBoard) {
    ASSERT_NE(okFrontPanelDLL_LoadLib(nullptr), 0);
    // Drops the LoadLib entry, so the expected log starts with the wrapper's Construct.
    SimulatedBoard::instance().ClearCalls();
    {
        // The inner block ends the wrapper's life before the log is compared; its destructor
        // supplies the final Destruct, with no Close before it.
        okCFrontPanel device;
        ASSERT_NE(device.GetHandle(), nullptr);
        EXPECT_EQ(device.OpenBySerial(""), ok_NoError);
        EXPECT_EQ(device.WriteRegister(0x03, 0x8000), ok_NoError);
        std::uint32_t value = 0;
        EXPECT_EQ(device.ReadRegister(0x03, &value), ok_NoError);
        EXPECT_EQ(value, 0x8000u);
        EXPECT_TRUE(device.IsFrontPanelEnabled());
        std::vector<okTDeviceSensor> sensors;
        EXPECT_EQ(device.GetDeviceSensors(sensors), ok_NoError);
        EXPECT_EQ(sensors.size(), SimulatedBoard::instance().Sensors().size());
    }
    EXPECT_EQ(SimulatedBoard::instance().Calls(),
              (std::vector<std::string>{"Construct", "OpenBySerial(\"\")", "WriteRegister(0x03, 0x8000)",
                                        "ReadRegister(0x03)", "IsFrontPanelEnabled", "GetDeviceSensors",
                                        "Destruct"}));
}

}  // namespace
