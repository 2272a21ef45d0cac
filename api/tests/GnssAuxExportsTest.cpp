// The GNSS_ and AUX_DATA_ functions of the C interface over the device
// manager's GNSS handler and auxiliary-data monitor, against the emulated
// instruments: the Bexel/Cazmir receiver and auxiliary replies (the real RF
// control and its receiver driver, a fake hardware model reporting the
// receiver), the gates without a receiver or while it is off, the Orlin
// instrument without a monitor and its handler's external text, and the
// manager's making, starting and stopping of the two.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api/exports/VYX_API.h"
#include "api/hardware/AuxMonitor.h"
#include "api/hardware/GNSSHandler.h"
#include "api/manager/RefTime.h"
#include "api/manager/cDataManager.h"
#include "api/tests/Eventually.h"
#include "api/tests/GnssTestWords.h"
#include "api/tests/ManagerTestBench.h"
#include "platform/instrument/SystemClock.h"

namespace VYX_API::test {
namespace {

constexpr std::uint16_t kReceiverControl = EmulatedGnssReceiver::REG_CONTROL;
constexpr std::uint16_t kReceiverReset = EmulatedGnssReceiver::RESET;

GNSSHandlerClock HandlerClock(std::shared_ptr<EmulatorClock> bus) {
  GNSSHandlerClock c;
  c.hostSeconds = [bus] { return static_cast<double>(bus->NowUs()) / 1e6; };
  c.utcSeconds = [bus] { return kNoonUtc + static_cast<std::int64_t>(bus->NowUs() / 1000000u); };
  c.sleepMs = [](std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  return c;
}

// The edges of the receiver's reset line on the wire, in order: +1 asserted,
// -1 released (a field write goes to the register's set or clear alias).
std::vector<int> ResetEdges(ManagerTestBench& bench) {
  constexpr std::uint16_t kSetAlias = 0x8000, kClearAlias = 0x4000;
  std::vector<int> out;
  for (std::size_t i = 0; i < bench.Wire().Count(); ++i) {
    const std::vector<std::uint16_t> w = bench.Wire().Words(i);
    if (w.size() <= 4 || (w[2] != cUSBController::CMD_WR_REG && w[2] != cUSBController::CMD_WR_REG_OV)) continue;
    for (std::size_t k = 0; k < w[3] && 5 + 2 * k < w.size(); ++k) {
      const std::uint16_t address = w[4 + 2 * k], data = w[5 + 2 * k];
      if ((data & kReceiverReset) == 0) continue;
      if (address == (kReceiverControl | kSetAlias)) out.push_back(+1);
      if (address == (kReceiverControl | kClearAlias)) out.push_back(-1);
    }
  }
  return out;
}

// A Bexel/Cazmir instrument with its receiver, on real time: the monitor
// polls and the handler cycles on their own threads.
class GnssExportsLive : public ::testing::Test {
 protected:
  void SetUp() override {
    GNSSHandler::SetControlFileAllowed(false);
    bus = std::make_shared<SystemClock>();
    bench = std::make_unique<ManagerTestBench>("bexel:B0000001", bus);
    bench->factory->realRFControl = true;
    bench->factory->gnssInstalled = true;
    bench->factory->gnssClock = HandlerClock(bus);
    ASSERT_EQ(AUX_DATA_SetEnableOnConnect(true), noError);
    ASSERT_EQ(DEVICE_Connect(0), noError);
    ASSERT_NE(bench->factory->auxMonitor, nullptr);
    ASSERT_NE(bench->factory->gnssHandler, nullptr);
  }
  EmulatedGnssReceiver& Receiver() { return bench->Firmware().GnssReceiver(); }

  std::shared_ptr<SystemClock> bus;
  std::unique_ptr<ManagerTestBench> bench;
};

TEST_F(GnssExportsLive, EnablingSendsTheSatelliteSystemSentence) {
  bool on = true;
  ASSERT_EQ(GNSS_GetEnable(&on), noError);
  EXPECT_FALSE(on);
  Receiver().ClearReceivedSentences();
  ASSERT_EQ(GNSS_SetEnable(true), noError);
  EXPECT_TRUE(Receiver().Enabled());
  EXPECT_EQ(Receiver().ReceivedSentences(), std::vector<std::string>{"$PMTK353,1,1,0,0,0*2B\r\n"});
  ASSERT_EQ(GNSS_GetEnable(&on), noError);
  EXPECT_TRUE(on);
  int system = 0;
  ASSERT_EQ(GNSS_GetSatSystem(&system), noError);
  EXPECT_EQ(system, 1);
  bool installed = false;
  ASSERT_EQ(GNSS_GetHwInstalled(&installed), noError);
  EXPECT_TRUE(installed);
}

TEST_F(GnssExportsLive, NavigationTextAndPpsStampComeFromTheInstrument) {
  ASSERT_EQ(GNSS_SetEnable(true), noError);
  std::string text;
  ASSERT_TRUE(Eventually([&] {
    int length = -1;
    char* message = nullptr;
    EXPECT_EQ(GNSS_GetNavMessageData(&length, &message), noError);
    if (message == nullptr || length <= 0) return false;
    EXPECT_EQ(std::strlen(message), static_cast<std::size_t>(length));
    text.assign(message, static_cast<std::size_t>(length));
    return true;
  }));
  EXPECT_EQ(text.rfind("$GPGGA,", 0), 0u) << text;
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");

  bool valid = false;
  std::uint64_t stamp = 0;
  ASSERT_TRUE(Eventually([&] { return GNSS_Get1PPSTimestamp(&valid, &stamp) == noError && valid; }));
  // The instrument's edges fall on its whole seconds, none of them ahead of now.
  EXPECT_EQ(stamp % kTicksPerSecond, 0u);
  EXPECT_LE(stamp / kTicksPerSecond, bus->NowUs() / 1000000u);

  // A stopped monitor keeps nothing: nothing new is an empty text and no stamp.
  ASSERT_EQ(AUX_DATA_StopMonitoring(), noError);
  EXPECT_FALSE(bench->factory->auxMonitor->IsRunning());
  int length = -1;
  char* message = nullptr;
  ASSERT_EQ(GNSS_GetNavMessageData(&length, &message), noError);
  EXPECT_EQ(length, 0);
  ASSERT_NE(message, nullptr);
  EXPECT_STREQ(message, "");
  valid = true;
  stamp = 5;
  ASSERT_EQ(GNSS_Get1PPSTimestamp(&valid, &stamp), noError);
  EXPECT_FALSE(valid);
  EXPECT_EQ(stamp, 0u);
  AUX_DATA_GNSSTimeStamp record{true, 77};
  ASSERT_EQ(AUX_DATA_ReadGNSSTimeStamp(&record), noError);
  EXPECT_FALSE(record.valid);
  EXPECT_EQ(record.timestamp, 0);
  AUX_DATA_GNSSMessage none{};
  std::strcpy(none.text, "stale");
  ASSERT_EQ(AUX_DATA_ReadGNSSMessage(&none), noError);
  EXPECT_STREQ(none.text, "");
  AUX_DATA_Temperature temperature{};
  EXPECT_EQ(AUX_DATA_ReadTemperature(&temperature), 3502);
  ASSERT_EQ(AUX_DATA_StartMonitoring(), noError);
  EXPECT_TRUE(bench->factory->auxMonitor->IsRunning());
}

TEST_F(GnssExportsLive, AuxiliaryRecordsAreTheInstruments) {
  using Words = std::vector<std::uint16_t>;
  AUX_DATA_BatteryStatus battery{};
  ASSERT_TRUE(Eventually([&] { return AUX_DATA_ReadBattery(&battery) == noError; }));
  const Words expectedBattery{0x0003, 87, 0x00C0, 2982, 12100, 500, 4200};
  EXPECT_EQ(Words({battery.powerSource, battery.chargePercent, battery.batteryStatus, battery.batteryTemperature,
                   battery.batteryWords[0], battery.batteryWords[1], battery.batteryWords[2]}),
            expectedBattery);
  AUX_DATA_Temperature temperature{};
  ASSERT_TRUE(Eventually([&] { return AUX_DATA_ReadTemperature(&temperature) == noError; }));
  EXPECT_EQ(Words(temperature.words, temperature.words + 4), Words({0x2380, 0x2A00, 0x1F40, 0x2600}));
  AUX_DATA_ADCDataBlock adc{};
  ASSERT_TRUE(Eventually([&] { return AUX_DATA_ReadADC(&adc) == noError; }));
  ASSERT_EQ(adc.count, AUX_DATA_ADC_READINGS);
  for (int i = 0; i < AUX_DATA_ADC_READINGS; ++i) EXPECT_EQ(adc.readings[i], 1000 + 37 * i) << i;

  AUX_DATA_BatteryStatus allBattery{};
  AUX_DATA_GNSSMessage allText{};
  AUX_DATA_GNSSTimeStamp allStamp{};
  AUX_DATA_Temperature allTemperature{};
  AUX_DATA_ADCDataBlock allAdc{};
  ASSERT_TRUE(Eventually([&] {
    return AUX_DATA_ReadAllItems(&allBattery, &allText, &allStamp, &allTemperature, &allAdc) == noError &&
           allAdc.count != 0;
  }));
  EXPECT_EQ(std::memcmp(&allBattery, &battery, sizeof battery), 0);
  EXPECT_EQ(std::memcmp(&allTemperature, &temperature, sizeof temperature), 0);
  EXPECT_EQ(std::memcmp(&allAdc, &adc, sizeof adc), 0);
  EXPECT_EQ(AUX_DATA_ReadAllItems(nullptr, &allText, &allStamp, &allTemperature, &allAdc), 302);
  EXPECT_EQ(AUX_DATA_ReadBattery(nullptr), 302);
}

TEST_F(GnssExportsLive, TheHandlerLocksAndAlignsTheReferenceTime) {
  bool locked = true;
  ASSERT_EQ(GNSS_GetStatusRxLock(&locked), noError);
  EXPECT_FALSE(locked);
  int source = 0;
  ASSERT_EQ(REFTIME_GetReferenceTimeSource(&source), noError);
  EXPECT_EQ(source, RefTime::SOURCE_SYSTEM);

  bench->factory->gnssHandler->SetEnableTimeRefAlign(true);
  ASSERT_EQ(GNSS_SetEnable(true), noError);
  ASSERT_TRUE(Eventually([&] { return GNSS_GetStatusRxLock(&locked) == noError && locked; }));
  ASSERT_TRUE(Eventually([&] { return REFTIME_GetReferenceTimeSource(&source) == noError && source == 2; }));
}

// The monitor's poll thread and the handler's thread end with the
// disconnect, before the controller closes; the manager then goes.
TEST_F(GnssExportsLive, DisconnectStopsTheMonitorAndTheHandler) {
  ASSERT_EQ(GNSS_SetEnable(true), noError);
  AuxMonitor* monitor = bench->factory->auxMonitor;
  GNSSHandler* handler = bench->factory->gnssHandler;
  ASSERT_TRUE(monitor->IsRunning());
  ASSERT_TRUE(handler->IsRunning());
  // Both threads at work: the handler has taken text the monitor read.
  bool locked = false;
  ASSERT_TRUE(Eventually([&] { return GNSS_GetStatusRxLock(&locked) == noError && locked; }));

  cDataManager* manager = cDataManager::Current();
  ASSERT_EQ(manager->Disconnect(), noError);
  EXPECT_FALSE(monitor->IsRunning());
  EXPECT_FALSE(handler->IsRunning());
  EXPECT_FALSE(handler->IsLocked());
  EXPECT_EQ(DEVICE_Disconnect(), noError);
  EXPECT_EQ(cDataManager::Current(), nullptr);
}

// The same instruments on the bench's manual clock.
class GnssExportsBench : public ::testing::Test {
 protected:
  void SetUp() override { GNSSHandler::SetControlFileAllowed(false); }
  void Connect(const std::string& bus, bool realRFControl, bool installed) {
    bench = std::make_unique<ManagerTestBench>(bus);
    bench->factory->realRFControl = realRFControl;
    bench->factory->gnssInstalled = installed;
    bench->factory->gnssClock = HandlerClock(bench->clock);
    ASSERT_EQ(DEVICE_Connect(0), noError);
  }
  std::unique_ptr<ManagerTestBench> bench;
};

// Every function that needs the receiver, with what it answers without one.
struct GatedExport {
  const char* name;
  std::function<ReturnStatus()> call;
};

std::vector<GatedExport> ReceiverExports() {
  static bool flag;
  static int number;
  static std::uint64_t stamp;
  static char text[64];
  static char* message;
  return {
      {"GNSS_SetEnable", [] { return GNSS_SetEnable(true); }},
      {"GNSS_GetEnable", [] { return GNSS_GetEnable(&flag); }},
      {"GNSS_SetAntennaPower", [] { return GNSS_SetAntennaPower(true); }},
      {"GNSS_GetAntennaPower", [] { return GNSS_GetAntennaPower(&flag); }},
      {"GNSS_ResetIO", [] { return GNSS_ResetIO(false); }},
      {"GNSS_SendControlMessage", [] { return GNSS_SendControlMessage("$PMTK605*31\r\n", 1000); }},
      {"GNSS_RetrieveDataMessage", [] { return GNSS_RetrieveDataMessage(text, sizeof text, 1000); }},
      {"GNSS_SetSatSystem", [] { return GNSS_SetSatSystem(1); }},
      {"GNSS_GetSatSystem", [] { return GNSS_GetSatSystem(&number); }},
      {"GNSS_ClearNavMessageData", [] { return GNSS_ClearNavMessageData(); }},
      {"GNSS_GetNavMessageData", [] { return GNSS_GetNavMessageData(&number, &message); }},
      {"GNSS_Get1PPSTimestamp", [] { return GNSS_Get1PPSTimestamp(&flag, &stamp); }},
  };
}

std::vector<GatedExport> UngatedDriverExports() {
  static bool flag;
  static int number;
  return {
      {"GNSS_SetEnableOutputNavMessages", [] { return GNSS_SetEnableOutputNavMessages(1); }},
      {"GNSS_GetEnableOutputNavMessages", [] { return GNSS_GetEnableOutputNavMessages(&number); }},
      {"GNSS_SetEnableAllNavMessagesInDataStream", [] { return GNSS_SetEnableAllNavMessagesInDataStream(true); }},
      {"GNSS_GetEnableAllNavMessagesInDataStream", [] { return GNSS_GetEnableAllNavMessagesInDataStream(&flag); }},
      {"GNSS_QueryRxFirmwareVersion", [] { return GNSS_QueryRxFirmwareVersion(); }},
      {"GNSS_SetSyncPPSNMEA", [] { return GNSS_SetSyncPPSNMEA(true); }},
  };
}

// No receiver driver behind RF control, even with a hardware model that
// reports one: every function that would reach the driver answers 106.
TEST_F(GnssExportsBench, WithoutAReceiverEveryReceiverFunctionAnswers106) {
  Connect("bexel:B0000001", false, true);
  for (const GatedExport& e : ReceiverExports()) EXPECT_EQ(e.call(), 106) << e.name;
  for (const GatedExport& e : UngatedDriverExports()) EXPECT_EQ(e.call(), 106) << e.name;
  bool installed = true;
  ASSERT_EQ(GNSS_GetHwInstalled(&installed), noError);
  EXPECT_FALSE(installed);
  bool locked = true;
  EXPECT_EQ(GNSS_GetStatusRxLock(&locked), noError);
  EXPECT_FALSE(locked);
}

// A receiver driver, but a hardware model that reports none: the gated functions answer 106.
TEST_F(GnssExportsBench, AHardwareModelWithoutReceiverClosesTheGates) {
  Connect("bexel:B0000001", true, false);
  for (const GatedExport& e : ReceiverExports()) EXPECT_EQ(e.call(), 106) << e.name;
  bool installed = true;
  ASSERT_EQ(GNSS_GetHwInstalled(&installed), noError);
  EXPECT_FALSE(installed);
}

TEST_F(GnssExportsBench, WhileTheReceiverIsOffItsTrafficAnswers107) {
  Connect("bexel:B0000001", true, true);
  EXPECT_EQ(GNSS_SendControlMessage("$PMTK605*31\r\n", 1000), 107);
  char text[16];
  EXPECT_EQ(GNSS_RetrieveDataMessage(text, sizeof text, 1000), 107);
  EXPECT_EQ(GNSS_SetSatSystem(1), 107);
  int system = 9;
  EXPECT_EQ(GNSS_GetSatSystem(&system), 107);
  EXPECT_EQ(system, 0);
  int length = 9;
  char* message = text;
  EXPECT_EQ(GNSS_GetNavMessageData(&length, &message), 107);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(message, nullptr);
  bool valid = true;
  std::uint64_t stamp = 9;
  EXPECT_EQ(GNSS_Get1PPSTimestamp(&valid, &stamp), 107);
  EXPECT_FALSE(valid);
  EXPECT_EQ(stamp, 0u);
  EXPECT_TRUE(bench->Firmware().GnssReceiver().ReceivedSentences().empty());
}

// A received line is cut to the caller's buffer and terminated inside it.
TEST_F(GnssExportsBench, AReceivedLineNeverExceedsTheCallersLength) {
  Connect("bexel:B0000001", true, true);
  ASSERT_EQ(GNSS_SetEnable(true), noError);
  ASSERT_EQ(GNSS_QueryRxFirmwareVersion(), noError);
  char buffer[32];
  std::memset(buffer, '#', sizeof buffer);
  ASSERT_EQ(GNSS_RetrieveDataMessage(buffer, 8, 100000), noError);
  EXPECT_EQ(buffer[0], '$');
  EXPECT_LE(std::strlen(buffer), 7u);
  for (std::size_t i = 8; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '#') << i;
  EXPECT_EQ(GNSS_RetrieveDataMessage(nullptr, 8, 0), 302);
  EXPECT_EQ(GNSS_RetrieveDataMessage(buffer, 0, 0), 302);
  EXPECT_EQ(GNSS_SendControlMessage(nullptr, 0), 302);
  EXPECT_EQ(GNSS_GetStatusRxLock(nullptr), 302);
  EXPECT_EQ(GNSS_GetEnable(nullptr), 302);
  EXPECT_EQ(GNSS_GetNavMessageData(nullptr, nullptr), 302);
}

// The manager makes both for a Bexel/Cazmir instrument and starts the
// monitor only with monitoring on connect, then pulses the receiver's reset.
TEST_F(GnssExportsBench, MonitoringOnConnectStartsTheMonitorAndPulsesTheReset) {
  for (bool onConnect : {false, true}) {
    SCOPED_TRACE(onConnect);
    bench.reset();
    bench = std::make_unique<ManagerTestBench>("bexel:B0000001");
    bench->factory->realRFControl = true;
    bench->factory->gnssInstalled = true;
    bench->factory->gnssClock = HandlerClock(bench->clock);
    ASSERT_EQ(AUX_DATA_SetEnableOnConnect(onConnect), noError);
    bool flag = !onConnect;
    ASSERT_EQ(AUX_DATA_GetEnableOnConnect(&flag), noError);
    EXPECT_EQ(flag, onConnect);
    ASSERT_EQ(DEVICE_Connect(0), noError);
    cDataManager* manager = cDataManager::Current();
    ASSERT_NE(manager->GetAuxMonitor(), nullptr);
    ASSERT_NE(manager->GetGNSSHandler(), nullptr);
    EXPECT_EQ(manager->GetAuxMonitor(), bench->factory->auxMonitor);
    EXPECT_EQ(manager->GetGNSSHandler(), bench->factory->gnssHandler);
    EXPECT_EQ(manager->GetAuxMonitor()->IsRunning(), onConnect);
    EXPECT_TRUE(manager->GetGNSSHandler()->IsRunning());
    const std::vector<int> edges = ResetEdges(*bench);
    if (onConnect) {
      EXPECT_EQ(edges, std::vector<int>({+1, -1}));
    } else {
      EXPECT_TRUE(edges.empty());
    }
  }
  EXPECT_EQ(AUX_DATA_GetEnableOnConnect(nullptr), 302);
}

// The Orlin instrument: a handler but no monitor.
TEST_F(GnssExportsBench, TheOrlinInstrumentHasNoMonitor) {
  Connect("orlin:O0000001", false, false);
  cDataManager* manager = cDataManager::Current();
  EXPECT_EQ(manager->GetAuxMonitor(), nullptr);
  ASSERT_NE(manager->GetGNSSHandler(), nullptr);
  EXPECT_TRUE(manager->GetGNSSHandler()->IsRunning());
  AUX_DATA_BatteryStatus battery{};
  AUX_DATA_GNSSMessage text{};
  AUX_DATA_GNSSTimeStamp stamp{};
  AUX_DATA_Temperature temperature{};
  AUX_DATA_ADCDataBlock adc{};
  const std::vector<GatedExport> monitorExports{
      {"AUX_DATA_ReadBattery", [&] { return AUX_DATA_ReadBattery(&battery); }},
      {"AUX_DATA_ReadGNSSMessage", [&] { return AUX_DATA_ReadGNSSMessage(&text); }},
      {"AUX_DATA_ReadGNSSTimeStamp", [&] { return AUX_DATA_ReadGNSSTimeStamp(&stamp); }},
      {"AUX_DATA_ReadTemperature", [&] { return AUX_DATA_ReadTemperature(&temperature); }},
      {"AUX_DATA_ReadADC", [&] { return AUX_DATA_ReadADC(&adc); }},
      {"AUX_DATA_ReadAllItems", [&] { return AUX_DATA_ReadAllItems(&battery, &text, &stamp, &temperature, &adc); }},
      {"AUX_DATA_StartMonitoring", [] { return AUX_DATA_StartMonitoring(); }},
      {"AUX_DATA_StopMonitoring", [] { return AUX_DATA_StopMonitoring(); }},
  };
  for (const GatedExport& e : monitorExports) EXPECT_EQ(e.call(), 3501) << e.name;
  for (const GatedExport& e : ReceiverExports()) EXPECT_EQ(e.call(), 106) << e.name;
  bool locked = true;
  EXPECT_EQ(GNSS_GetStatusRxLock(&locked), noError);
  EXPECT_FALSE(locked);
}

TEST_F(GnssExportsBench, WithoutAnInstrumentEveryFunctionButTheSwitchAnswers101) {
  bench = std::make_unique<ManagerTestBench>("bexel:B0000001");
  bool flag = false;
  EXPECT_EQ(GNSS_GetStatusRxLock(&flag), 101);
  EXPECT_EQ(GNSS_SetDataExternalNavMessage("$"), 101);
  EXPECT_EQ(GNSS_GetHwInstalled(&flag), 101);
  EXPECT_EQ(AUX_DATA_ReadADC(nullptr), 101);
  EXPECT_EQ(AUX_DATA_StartMonitoring(), 101);
  EXPECT_EQ(AUX_DATA_SetEnableOnConnect(false), noError);
  EXPECT_EQ(AUX_DATA_GetEnableOnConnect(&flag), noError);
}

// An Orlin instrument's handler takes an outside receiver's text (its cycles
// run here): of a text longer than its ring only the newest characters stay.
class GnssExternalText : public GnssExportsBench {
 protected:
  static constexpr std::size_t kKept = GNSSHandler::kExternalTextSlots - 1;
  void SetUp() override {
    GnssExportsBench::SetUp();
    bench = std::make_unique<ManagerTestBench>("orlin:O0000001");
    bench->factory->gnssHandlerThread = false;
    bench->factory->gnssClock = HandlerClock(bench->clock);
    ASSERT_EQ(DEVICE_Connect(0), noError);
    handler = bench->factory->gnssHandler;
    ASSERT_NE(handler, nullptr);
    ASSERT_TRUE(handler->IsRunning());
    // Aligning the time keeps an Orlin handler's cycles busy with the text.
    handler->SetEnableTimeRefAlign(true);
  }
  bool Locked() {
    for (std::size_t taken = 0; taken < kKept + GNSSHandler::kExternalTextPerCycle;
         taken += GNSSHandler::kExternalTextPerCycle) {
      handler->RunCycle();
    }
    bool locked = false;
    EXPECT_EQ(GNSS_GetStatusRxLock(&locked), noError);
    return locked;
  }
  GNSSHandler* handler = nullptr;
};

TEST_F(GnssExternalText, ATextLongerThanTheRingKeepsItsNewestCharacters) {
  const std::string gga = Gga("120000.00");
  ASSERT_LT(gga.size(), kKept);
  // One character too many: the sentence's '$' gives way, and the sentence with it.
  ASSERT_EQ(GNSS_SetDataExternalNavMessage((gga + std::string(kKept - gga.size() + 1, 'x')).c_str()), noError);
  EXPECT_FALSE(Locked());
  // Exactly what the ring keeps: the sentence is read.
  ASSERT_EQ(GNSS_SetDataExternalNavMessage((gga + std::string(kKept - gga.size(), 'x')).c_str()), noError);
  EXPECT_TRUE(Locked());
  EXPECT_EQ(GNSS_SetDataExternalNavMessage(nullptr), 302);
}

TEST_F(GnssExternalText, ConcurrentClientsShareTheRingsOneWriterSlot) {
  const std::string gga = Gga("120001.00");
  std::vector<std::thread> clients;
  for (int c = 0; c < 3; ++c) {
    clients.emplace_back([&] {
      for (int i = 0; i < 50; ++i) EXPECT_EQ(GNSS_SetDataExternalNavMessage(gga.c_str()), noError);
    });
  }
  for (int i = 0; i < 20; ++i) handler->RunCycle();
  for (std::thread& t : clients) t.join();
  // The ring still works after the crowd: of two more sentences at least the
  // second is read whole (the first may close a sentence the crowd left open).
  ASSERT_EQ(GNSS_SetDataExternalNavMessage((gga + gga).c_str()), noError);
  EXPECT_TRUE(Locked());
}

}  // namespace
}  // namespace VYX_API::test
