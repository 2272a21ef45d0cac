// The device manager's status answers through the C interface and its own
// operations, against the emulated instruments: the status line that GetLog
// ends with (the model identity in register 0, the board sensor, simulation),
// the register, charger and battery reads (0xFFFF windows, a missing battery,
// a lost transfer), the module's serial number on the three kinds of
// instrument, and POWER_GetStatus over the emulator's battery record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "api/exports/VYX_API.h"
#include "api/hardware/AuxMonitor.h"
#include "api/hardware/iTempSense.h"
#include "api/manager/cDataManager.h"
#include "api/tests/ManagerTestBench.h"
#include "hostutil/Checksum.h"

namespace VYX_API::test {
namespace {

// Answers each read with the one temperature it was built with, so a test knows the exact text the
// status line must carry. The tests hand its address to the RF control as tempSensor, so the
// object has to be alive for as long as a status line may read it.
class FixedBoardSensor : public iTempSense {
 public:
  explicit FixedBoardSensor(double degC) : m_degC(degC) {}
  double ReadTemperature() override { return m_degC; }

 private:
  double m_degC;
};

// The length is compared first because the subtraction is unsigned: with a text shorter than the
// tail it would wrap to a huge position, and compare would throw std::out_of_range.
bool StatusLineEndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// GetLog into a buffer of size bytes first filled with 'x'; the text, or "<status>" on failure.
std::string LogWithStatus(int size, ReturnStatus expected = noError) {
  std::vector<char> buffer(static_cast<std::size_t>(size), 'x');
  // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and so only
  // compile in functions returning void.
  EXPECT_EQ(GetLog(buffer.data(), size), expected);
  // Building the string reads up to the first zero byte, so a buffer without one must be turned
  // away here or the read would run past its end. The marker text equals no expected status, so
  // the caller's comparison fails as well.
  if (std::find(buffer.begin(), buffer.end(), '\0') == buffer.end()) return "<not terminated>";
  return std::string(buffer.data());
}

// ---- the status line ----

TEST(DeviceStatusLine, NeedsTwoHundredBytes) {
  ManagerTestBench bench;
  ASSERT_EQ(DEVICE_Connect(0), noError);
  char buffer[200] = {};
  // 199 and 200 are the two sides of the limit: one byte short is a parameter error, exactly 200
  // is accepted further down. The null pointer comes with a sufficient size, so it is refused for
  // itself.
  EXPECT_EQ(cDataManager::Current()->GetSystemStatusLine(buffer, 199), 302);
  EXPECT_EQ(cDataManager::Current()->GetSystemStatusLine(nullptr, 200), 302);
  EXPECT_EQ(GetLog(buffer, 199), 302);
  EXPECT_EQ(GetLog(buffer, 99), 302);
  EXPECT_EQ(GetLog(nullptr, 1000), 302);
  EXPECT_EQ(GetLog(buffer, 200), noError);
}

// The log's newest lines up to size - 100 bytes, then the bracketed status;
// a buffer too small for the log holds the status alone.
TEST(DeviceStatusLine, TheInstrumentsTemperatureFollowsTheLog) {
  ManagerTestBench bench;
  bench.factory->realRFControl = true;
  ASSERT_EQ(DEVICE_Connect(0), noError);
  char expected[100];
  // The expected line is built from the temperature the C interface reports, with one decimal, so
  // the test pins the wording and the agreement of the two answers without fixing a number.
  std::snprintf(expected, sizeof expected, "[System temperature: %1.1f degC]", GetDeviceTemperature());

  const std::string small = LogWithStatus(300);
  EXPECT_EQ(small, expected);

  GLOGGER().logMessage(LOG_ERROR, "the newest line before the status");
  const std::string text = LogWithStatus(4000);
  ASSERT_TRUE(StatusLineEndsWith(text, expected)) << text;
  // Cuts the status off the end to leave only the log part. The ASSERT above makes sure that text
  // is at least as long as the status, so the subtraction cannot wrap.
  const std::string log = text.substr(0, text.size() - std::strlen(expected));
  EXPECT_NE(log.find("the newest line before the status"), std::string::npos) << log;
  // The 4000-byte buffer less the 100 bytes kept back for the status gives 3900.
  EXPECT_LT(log.size(), 3900u);
  EXPECT_EQ(log.back(), '\n') << "whole lines";
}

TEST(DeviceStatusLine, TellsWhatKeepsTheTemperatureAway) {
  struct Case {
    const char* name;
    bool simulated;
    std::uint16_t identity;  // 0: the emulator's own
    bool sensor;
    double sensorC;
    const char* status;
  } cases[] = {
      {"another value in register 0", false, 0x1234, true, 41.26, "[Error reading system temperature]"},
      {"a failed sensor", false, 0, true, -9999.0, "[Unable to retrieve system temperature]"},
      {"a reading beyond 1,000", false, 0, true, 1000.5, "[Unable to retrieve system temperature]"},
      {"no sensor", false, 0, false, 0.0, "[Unable to retrieve system temperature]"},
      {"a fake sensor", false, 0, true, 41.26, "[System temperature: 41.3 degC]"},
      {"below freezing", false, 0, true, -12.04, "[System temperature: -12.0 degC]"},
      {"simulation", true, 0, false, 0.0, "[Playback mode]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new bench for each row, because simulation mode, a replaced identity and a fitted sensor
    // would otherwise carry over into the next one.
    ManagerTestBench bench;
    FixedBoardSensor sensor(c.sensorC);
    if (c.simulated) {
      ASSERT_EQ(SetSimMode(), noError);
    } else {
      ASSERT_EQ(DEVICE_Connect(0), noError);
      if (c.sensor) bench.factory->rfControl->tempSensor = &sensor;
      // Replaced only after the connect, which therefore still meets the emulator's own identity;
      // just the status line sees the other value.
      if (c.identity != 0) bench.Firmware().SetModelIdentity(c.identity);
    }
    EXPECT_EQ(LogWithStatus(300), c.status);
  }
}

// Each instrument keeps its own identity here. Since a refused identity hides even a good sensor's
// reading, seeing 30.0 in the line proves that the identity was accepted.
TEST(DeviceStatusLine, EitherFamilysIdentityPasses) {
  for (const char* description : {"bexel:B0000001", "cazmir:C0000001", "orlin:O0000001"}) {
    SCOPED_TRACE(description);
    ManagerTestBench bench(description);
    FixedBoardSensor sensor(30.0);
    ASSERT_EQ(DEVICE_Connect(0), noError);
    bench.factory->rfControl->tempSensor = &sensor;
    EXPECT_EQ(LogWithStatus(300), "[System temperature: 30.0 degC]");
  }
}

// With a good sensor and the right identity, only the lost transfer can spoil the answer. It is
// armed after the connect so that the single failure hits the status line's read. GetLog itself
// still returns noError; the trouble shows only in the text.
TEST(DeviceStatusLine, ALostRegisterReadIsAnError) {
  ManagerTestBench bench;
  FixedBoardSensor sensor(30.0);
  ASSERT_EQ(DEVICE_Connect(0), noError);
  bench.factory->rfControl->tempSensor = &sensor;
  bench.Instrument().FailNextInTransfers(1);
  EXPECT_EQ(LogWithStatus(300), "[Error reading system temperature]");
}

// Without a connection 100 bytes are enough, and the text is written although the call returns
// 101. After DEVICE_Reset the answer must stay the same.
TEST(DeviceStatusLine, UnconnectedGetLogSaysSo) {
  ManagerTestBench bench;
  EXPECT_EQ(LogWithStatus(100, 101), "Not connected");
  ASSERT_EQ(DEVICE_Reset(0), noError) << "an unconnected manager";
  EXPECT_EQ(LogWithStatus(100, 101), "Not connected");
}

// ---- registers, charger and battery ----

class DeviceStatusRegisters : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log is started before the connect; the charger and battery tests look up their lines in
    // it with LogHas.
    StartLog(LOG_BATT_ADC);
    ASSERT_EQ(DEVICE_Connect(0), noError);
  }
  cDataManager& manager() { return *cDataManager::Current(); }
  // Writes straight into the emulated firmware's registers, bypassing the manager, so a test
  // prepares a value independently of the read it checks.
  void Poke(std::uint16_t address, std::uint16_t value) { bench.Firmware().Registers().Poke(address, value); }

  ManagerTestBench bench;
};

// 0xBEEF has its top bit set, so the comparison also shows that the 16-bit value is widened
// without a sign; sign extension would give -16657. In the second read 0x101F3 loses its upper
// bits and addresses 0x01F3 again.
TEST_F(DeviceStatusRegisters, ARegisterReadsThroughTheController) {
  Poke(0x1F3, 0xBEEF);
  std::int32_t value = 0;
  ASSERT_EQ(manager().ReadRegister(0x1F3, &value), noError);
  EXPECT_EQ(value, 0xBEEF);
  ASSERT_EQ(manager().ReadRegister(0x101F3, &value), noError) << "the low 16 bits address it";
  EXPECT_EQ(value, 0xBEEF);
  EXPECT_EQ(manager().ReadRegister(0x1F3, nullptr), 302);
}

// A read the controller does not complete is a transfer error, not a value.
TEST_F(DeviceStatusRegisters, ALostReadIsReportedAndWritesNothing) {
  struct Case {
    const char* name;
    ReturnStatus (*read)(cDataManager&, std::int32_t*);
  } cases[] = {
      {"register", [](cDataManager& m, std::int32_t* v) { return m.ReadRegister(0x1F3, v); }},
      {"charger", [](cDataManager& m, std::int32_t* v) { return m.ReadBatteryChargerRegisterValue(7, v); }},
      {"battery", [](cDataManager& m, std::int32_t* v) { return m.ReadBatteryRegisterValue(0x0D, v); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Armed anew in each row, because one failure is used up by one read.
    bench.Instrument().FailNextInTransfers(1);
    // A start value that no 16-bit register content can produce, so finding it again proves that
    // the output was left alone.
    std::int32_t value = -7;
    EXPECT_EQ(c.read(manager(), &value), 3002);
    EXPECT_EQ(value, -7);
  }
}

// 0x107 is reduced to register 7, at address 0x2507, and the log line shows the reduced number. A
// completed read of 0xFFFF differs from a lost transfer: the caller gets the error 3601 and the
// value too.
TEST_F(DeviceStatusRegisters, TheChargerWindowAnswersNoContactFor0xFFFF) {
  Poke(0x2500 + 7, 0x1234);
  Poke(0x2500 + 5, 0xFFFF);
  std::int32_t value = 0;
  ASSERT_EQ(manager().ReadBatteryChargerRegisterValue(0x107, &value), noError) << "register 7 of the window";
  EXPECT_EQ(value, 0x1234);
  EXPECT_TRUE(LogHas("cDataManager::ReadBatteryChargerRegisterValue(0x7)=0x1234 (4660)"));
  EXPECT_EQ(manager().ReadBatteryChargerRegisterValue(5, &value), 3601);
  EXPECT_EQ(value, 0xFFFF);
  EXPECT_TRUE(LogHas("cDataManager::ReadBatteryChargerRegisterValue(0x5) returned error '" +
                     std::string(GetErrorString(3601)) + "' (3601)"));
  EXPECT_EQ(manager().ReadBatteryChargerRegisterValue(5, nullptr), 302);
}

// Bit 0x4000 of charger register 19 decides whether the battery is read: 0x4321 has it, 0x0321
// does not. 0xFFFF has the bit as well but means that the charger did not answer, so it must be
// refused separately. With 3603 the output stays untouched, whereas 3601 delivers the 0xFFFF,
// which as 65535 cannot be confused with the initial -1.
TEST_F(DeviceStatusRegisters, TheBatteryWindowNeedsTheChargersBattery) {
  struct Case {
    const char* name;
    std::uint16_t chargerStatus;
    std::uint16_t batteryWord;
    ReturnStatus status;
    std::int32_t value;  // after the read, from -1
  } cases[] = {
      {"present", 0x4000, 87, noError, 87},
      {"present, other bits", 0x4321, 0x00C0, noError, 0x00C0},
      {"no battery bit", 0x0321, 87, 3603, -1},
      {"charger out of reach", 0xFFFF, 87, 3603, -1},
      {"battery out of reach", 0x4000, 0xFFFF, 3601, 0xFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Poke(0x2500 + 19, c.chargerStatus);
    Poke(0x2400 + 0x0D, c.batteryWord);
    std::int32_t value = -1;
    EXPECT_EQ(manager().ReadBatteryRegisterValue(0x20D, &value), c.status);
    EXPECT_EQ(value, c.value);
  }
  EXPECT_TRUE(LogHas("cDataManager::ReadBatteryRegisterValue(0xd)=0x57 (87)"));
  EXPECT_TRUE(LogHas("cDataManager::ReadBatteryRegisterValue(0xd) returned error '" +
                     std::string(GetErrorString(3603)) + "' (3603)"));
}

// ---- the module's serial number ----

TEST(DeviceStatusModuleSerial, WithoutTheModuleItIs4200) {
  ManagerTestBench bench;
  ASSERT_EQ(DEVICE_Connect(0), noError);
  // The tests below name a module with mfc= in the bench's description; this one takes the default
  // instrument, and the same serial number is answered with 4200.
  EXPECT_EQ(cDataManager::Current()->SetMFCSerialNumber("MFC-0042"), 4200);
}

TEST(DeviceStatusModuleSerial, RevisionAHasNoSerialPage) {
  ManagerTestBench bench("bexel:B0000001,mfc=32a");
  bench.factory->realRFControl = true;
  ASSERT_EQ(DEVICE_Connect(0), noError);
  // The number of commands sent so far, so that the loop looks only at those the serial number
  // call adds.
  const std::size_t before = bench.Commands().size();
  EXPECT_EQ(cDataManager::Current()->SetMFCSerialNumber("MFC-0042"), noError);
  const std::vector<std::uint16_t> commands = bench.Commands();
  for (std::size_t i = before; i < commands.size(); ++i) {
    EXPECT_NE(commands[i], cUSBController::CMD_MFC_ER_FL) << i;
    EXPECT_NE(commands[i], cUSBController::CMD_MFC_WR_FL) << i;
  }
  std::uint8_t page[256];
  ASSERT_TRUE(bench.Firmware().MfcFlash()->ReadPage(cUSBController::MFC_SERIAL_PAGE, page));
  // 0xFF throughout is the erased state of flash. Together with the absent erase and write
  // commands it shows that noError here means nothing was stored.
  EXPECT_TRUE(std::all_of(page, page + 256, [](std::uint8_t b) { return b == 0xFF; }));
}

TEST(DeviceStatusModuleSerial, RevisionCGetsItsSerialPageInFlashMode) {
  ManagerTestBench bench("bexel:B0000001,mfc=32c");
  bench.factory->realRFControl = true;
  ASSERT_EQ(DEVICE_Connect(0), noError);
  const std::string serial = "MFC-0042";
  const std::size_t before = bench.Commands().size();
  ASSERT_EQ(cDataManager::Current()->SetMFCSerialNumber(serial), noError);
  std::uint8_t page[256];
  ASSERT_TRUE(bench.Firmware().MfcFlash()->ReadPage(cUSBController::MFC_SERIAL_PAGE, page));
  // The conversion stops at the first zero byte, so equality also shows that the stored text is
  // terminated.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(page)), serial);
  std::uint32_t stored = 0;
  std::memcpy(&stored, page + 252, 4);
  // The page's last four bytes hold the CRC32 of the 252 bytes before them, which covers the text
  // and the rest of the page alike.
  EXPECT_EQ(stored, Checksum::ComputeCRC32(252, page, 0));
  // Inside the mode bracket (a Bexel/Cazmir controller is sent mode 1 both ways).
  const std::size_t erase = bench.FindCommand(cUSBController::CMD_MFC_ER_FL, before);
  const std::size_t write = bench.FindCommand(cUSBController::CMD_MFC_WR_FL, before);
  ASSERT_NE(erase, std::string::npos);
  ASSERT_NE(write, std::string::npos);
  // A missing mode command fails here too, because npos is the largest size_t and so not below the
  // erase position. The next check searches from the write onwards for the command that closes the
  // bracket.
  EXPECT_LT(bench.FindCommand(cUSBController::CMD_MODE, before), erase);
  EXPECT_NE(bench.FindCommand(cUSBController::CMD_MODE, write), std::string::npos);
  EXPECT_EQ(cDataManager::Current()->SetMFCSerialNumber(std::string(128, 'M')), 302);
}

// ---- POWER_GetStatus ----

class DeviceStatusPower : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(DEVICE_Connect(0), noError);
    ASSERT_NE(bench.factory->auxMonitor, nullptr);
  }
  ManagerTestBench bench;
};

// In the first word bit 0 is external power, bit 1 battery reporting and bit 2 the extra flag; in
// the third, 0x1000 is over-temperature. The last row's 0x0005 lacks bit 1, so its 55 percent and
// its 0x1000 are dropped and come out as 0.0 and false. The row on battery power is not charging.
TEST_F(DeviceStatusPower, MapsTheBatteryRecord) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> record;  // source flags, percent, battery status, 4 more
    PowerStatus expected;
  } cases[] = {
      {"the emulator's", {0x0003, 87, 0x00C0, 2982, 12100, 500, 4200}, {true, true, 87.0, true, false, false}},
      {"fully charged", {0x0003, 100, 0x00E0, 2982, 12100, 0, 4200}, {true, true, 100.0, false, false, false}},
      {"on battery, hot", {0x0002, 64, 0x1040, 3300, 11900, 65000, 4200}, {false, true, 64.0, false, true, false}},
      {"flag 2", {0x0007, 50, 0x0000, 2982, 12100, 500, 4200}, {true, true, 50.0, true, false, true}},
      {"no battery reporting", {0x0005, 55, 0x1000, 2982, 12100, 500, 4200}, {true, false, 0.0, false, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bench.Firmware().SetBatteryRecord(c.record);
    // POWER_GetStatus answers from the record the monitor last fetched, so the new one has to be
    // polled before the call.
    bench.factory->auxMonitor->Poll();
    PowerStatus status{};
    ASSERT_EQ(POWER_GetStatus(&status), noError);
    EXPECT_EQ(status.externalPower, c.expected.externalPower);
    EXPECT_EQ(status.batteryReporting, c.expected.batteryReporting);
    EXPECT_EQ(status.batteryChargePercent, c.expected.batteryChargePercent);
    EXPECT_EQ(status.batteryCharging, c.expected.batteryCharging);
    EXPECT_EQ(status.batteryOverTemperature, c.expected.batteryOverTemperature);
    EXPECT_EQ(status.powerSourceFlag2, c.expected.powerSourceFlag2);
  }
}

// No poll has run, so there is no record. All fields start out set, which makes one that the call
// forgot to clear visible. The null pointer gives 302 instead of 3502, so it is checked before the
// record.
TEST_F(DeviceStatusPower, WithoutARecordTheFailureComesWithAClearedStatus) {
  PowerStatus status{true, true, 87.0, true, true, true};
  EXPECT_EQ(POWER_GetStatus(&status), 3502);
  EXPECT_FALSE(status.externalPower);
  EXPECT_FALSE(status.batteryReporting);
  EXPECT_EQ(status.batteryChargePercent, 0.0);
  EXPECT_FALSE(status.batteryCharging);
  EXPECT_FALSE(status.batteryOverTemperature);
  EXPECT_FALSE(status.powerSourceFlag2);
  EXPECT_EQ(POWER_GetStatus(nullptr), 302);
}

// The answers show an order of checks: unconnected gives 101, a connected instrument without a
// monitor 3501, and a null pointer 302 even though the monitor is missing.
TEST(DeviceStatusPowerOther, OrlinHasNoMonitorAndUnconnectedIsNotConnected) {
  ManagerTestBench bench("orlin:O0000001");
  PowerStatus status{};
  EXPECT_EQ(POWER_GetStatus(&status), 101);
  ASSERT_EQ(DEVICE_Connect(0), noError);
  EXPECT_EQ(POWER_GetStatus(&status), 3501);
  EXPECT_EQ(POWER_GetStatus(nullptr), 302);
}

}  // namespace
}  // namespace VYX_API::test
