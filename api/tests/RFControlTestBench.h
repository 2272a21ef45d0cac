#pragma once
// Test bench of the RF control tests: a USB controller that records every
// register packet and keeps a register file with the FPGA's set and clear
// aliases, a Bexel/Cazmir register map (BexelTestRegisterMap),
// series constants of a chosen platform, and an RFControl (or SimRFControl)
// with the family objects installed and its transaction state visible.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <ostream>
#include <vector>

#include "api/hardware/IControllerServices.h"
#include "api/hardware/IRegisterChannel.h"
#include "api/hardware/RFControl.h"
#include "api/hardware/SimRFControl.h"
#include "api/hardware/iGPS.h"
#include "api/tests/support/BexelTestRegisterMap.h"
#include "api/tests/support/FakeUSBController.h"
#include "devices/common/cControlRegisters.h"
#include "devices/common/RFControlProduct.h"
#include "devices/common/cDefinitions.h"

namespace VYX_API::test {

// Records packets; reads answer from the register file (or readHook). Writes
// to (register | 0x8000) set bits, (register | 0x4000) clear them, other
// addresses store the value; the pairs after a 0x10F5 header are SPI words.
// Thread-safe.
class RecordingUSBController : public FakeUSBController, public IRegisterChannel, public IControllerServices {
 public:
  enum class Kind { Write, Read };
  struct Packet {
    Kind kind;
    std::vector<RegisterEntry> items;
  };

  bool WriteRegisters(RegisterEntry* pairs, std::int32_t count) override;
  bool ReadRegisters(RegisterEntry* entries, std::int32_t count) override;
  std::int64_t RegistersPerPacket() const override;
  bool IsConnected() override;

  // Controller services, answered from the public knobs below.
  bool GetVersion(std::uint8_t* major, std::uint8_t* minor) override;
  bool IsHighBandModel() override;
  bool Set3_3VEn(bool on) override;
  bool GetLastLockWaitResult() override;
  std::uint16_t GetLastLockWaitMask() override;
  bool versionKnown = true;
  std::uint8_t fx3Major = 3;
  std::uint8_t fx3Minor = 11;
  bool highBandModel = false;
  bool accept3_3V = true;
  std::vector<bool> switched3_3V;  // every Set3_3VEn request, in order
  bool lastLockWaitResult = false;
  std::uint16_t lastLockWaitMask = 0;
  // Every write packet fails (the packet is recorded, the register file untouched).
  void FailAllWrites(bool fail);

  std::vector<Packet> Packets() const;
  std::vector<Packet> WritePackets() const;
  std::size_t PacketCount() const;
  void ClearPackets();
  void SetRegister(std::uint32_t address, std::uint16_t value);
  std::uint16_t Register(std::uint32_t address) const;
  std::vector<std::uint32_t> SpiWords() const;

  void SetRegistersPerPacket(std::int64_t limit);
  void SetConnected(bool connected);
  // Reads of these addresses fail (the whole packet fails, as on the wire).
  void FailReadsOf(std::set<std::uint32_t> addresses);
  void FailAllReads(bool fail);
  // Answers reads instead of the register file when set.
  void SetReadHook(std::function<std::uint16_t(std::uint32_t)> hook);

 private:
  mutable std::mutex m_mutex;
  std::vector<Packet> m_packets;
  std::map<std::uint32_t, std::uint16_t> m_registerFile;
  std::vector<std::uint32_t> m_spiWords;
  std::int64_t m_limit = 253;
  bool m_connected = true;
  bool m_failAllReads = false;
  bool m_failAllWrites = false;
  std::set<std::uint32_t> m_failingReads;
  std::function<std::uint16_t(std::uint32_t)> m_readHook;
};

class TestDefinitions : public cDefinitions {
 public:
  explicit TestDefinitions(int platform) {
    lockQueryMode = platform;
    maxIFPowerTriggerLevel = 0x1FFFFFF;
  }
};

// RFControl or SimRFControl with the hooks the tests need.
template <class Base>
class Testable : public Base {
 public:
  using Base::Base;

  // Register map and series constants of the given platform (1 Bexel/Cazmir, 0 Orlin).
  void InstallFamily(int platform) {
    delete this->m_controlRegisters;
    delete this->m_definitions;
    this->m_controlRegisters = new BexelTestRegisterMap();
    this->m_definitions = new TestDefinitions(platform);
  }
  // A family's register map (owned from here) and series constants of its platform.
  void InstallFamily(int platform, cControlRegisters* map) {
    InstallFamily(platform);
    InstallRegisterMap(map);
  }
  void SetLOArchitecture(int architecture) { this->m_loArchitecture = architecture; }
  void SetPCBRevision(std::uint8_t revision) { this->m_pcbRevision = revision; }
  std::uint16_t SpiTimeout() const { return this->m_spiTimeout; }
  void InstallRegisterMap(cControlRegisters* map) {
    delete this->m_controlRegisters;
    this->m_controlRegisters = map;
  }
  // Owned from here on, as the family set-up's objects are.
  void InstallProduct(RFControlProduct* product) {
    delete this->m_product;
    this->m_product = product;
  }
  void InstallTempSensor(iTempSense* sensor) {
    delete this->m_tempSensor;
    this->m_tempSensor = sensor;
  }
  void EnableBulkSpi(bool on) { this->m_bulkSpiEnabled = on; }
  void EnableSpiReadback(bool on) { this->m_spiReadbackEnabled = on; }
  bool TransactionOpen() { return this->m_transactionOpen; }
  std::size_t QueueLength() { return this->m_transactionQueue.size(); }
  std::size_t ScratchPadQueueLength() { return this->m_scratchPadQueue.size(); }
  void ReleaseFamily() { this->ReleaseFamilyObjects(); }

  // One object of every owned kind, each appending its name to log when deleted.
  void InstallTrackedSet(std::vector<std::string>& log);
};

// An owned object that notes its deletion.
template <class Interface>
class Tracked : public Interface {
 public:
  Tracked(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
  ~Tracked() override { m_log.push_back(m_name); }

 private:
  std::vector<std::string>& m_log;
  std::string m_name;
};

class TrackedProduct : public RFControlProduct {
 public:
  TrackedProduct(RFControlBase& rf, std::vector<std::string>& log) : RFControlProduct(rf), m_log(log) {}
  ~TrackedProduct() override { m_log.push_back("product"); }

 private:
  std::vector<std::string>& m_log;
};

template <class Base>
void Testable<Base>::InstallTrackedSet(std::vector<std::string>& log) {
  this->m_product = new TrackedProduct(*this, log);
  this->m_controlRegisters = new Tracked<cControlRegisters>(log, "register map");
  this->m_definitions = new Tracked<cDefinitions>(log, "series constants");
  this->m_ifADC = new Tracked<iADC>(log, "IF ADC");
  for (int i = 0; i < 5; ++i) this->m_monitorADC[i] = new Tracked<iADC>(log, "monitor ADC " + std::to_string(i + 1));
  this->m_tempSensor = new Tracked<iTempSense>(log, "temperature sensor 1");
  this->m_tempSensor2 = new Tracked<iTempSense>(log, "temperature sensor 2");
  this->m_refOscDAC = new Tracked<iDAC>(log, "reference-oscillator DAC");
  this->m_auxDAC1 = new Tracked<iDAC>(log, "auxiliary DAC 1");
  this->m_auxDAC2 = new Tracked<iDAC>(log, "auxiliary DAC 2");
  this->m_clockGenerator = new Tracked<iCGen>(log, "clock generator");
  this->m_lo1 = new Tracked<iLO>(log, "LO1");
  this->m_lo1ClockSynth = new Tracked<iLO>(log, "LO1 clock synthesizer");
  this->m_lo1Pll = new Tracked<iLO>(log, "LO1 PLL");
  this->m_lo2 = new Tracked<iLO>(log, "LO2");
  this->m_tgLO = new Tracked<iLO>(log, "tracking-generator LO");
  this->m_ifGain = new Tracked<iGain>(log, "IF gain");
  this->m_lfGain = new Tracked<iGain>(log, "LF gain");
  this->m_ifAttenuator = new Tracked<iAttenuator>(log, "IF attenuator");
  this->m_rfAttenuator = new Tracked<iAttenuator>(log, "RF attenuator");
  this->m_rfAttenuator2 = new Tracked<iAttenuator>(log, "RF attenuator 2");
  this->m_stepAttenuator = new Tracked<iAttenuator>(log, "step attenuator");
  this->m_voltageMonitor = new Tracked<iVoltSense>(log, "voltage monitor");
  this->m_gnssReceiver = new Tracked<iGPS>(log, "GNSS receiver");
  this->m_externalSigGen = new Tracked<iLO>(log, "external signal generator");
}

// Chip selects and windows of the synthesizers on the test register map, and
// the write-packet pair that announces a bulk-SPI block, written down apart
// from the host's tables.
inline constexpr std::uint16_t kSelectSA = 1u << 6;       // LO_ADF5355 of the analyzer
inline constexpr std::uint16_t kSelectTG = 1u << 10;      // LO_ADF5355 of the tracking generator
inline constexpr std::uint16_t kAdf4155Select = 1u << 7;  // PLL_ADF4155
inline constexpr std::uint16_t kWindowBase = 0x3000;      // LO_LMX2594: FPGA address of chip register 0
inline constexpr std::uint16_t kBulkHeader = 0x10F5;

using TestRFControl = Testable<RFControl>;
using TestSimRFControl = Testable<SimRFControl>;

RegisterEntry Pair(std::uint32_t address, std::uint32_t value);

// The newest part of the process's log.
std::string ProcessLog();

// Log checks need a log of their own: the shared test prefix may hold a log
// mutex that this process cannot use (logging is then off). True in a process
// started by RerunWithPrivateLog.
bool HasPrivateLog();
// In the private-log child: the log with only mask and options switched on, emptied.
void StartPrivateLog(std::uint64_t mask, std::uint64_t options = 0);
// Runs the current test again in a child process whose shared objects carry a
// private prefix (removed afterwards); answers the child's exit status, which
// is kPrivateRunPassed when the child ran the test and it passed.
int RerunWithPrivateLog();
// Ends the child run: kPrivateRunPassed when no assertion failed, else 1.
[[noreturn]] void EndPrivateRun();
inline constexpr int kPrivateRunPassed = 42;

}  // namespace VYX_API::test

namespace VYX_API {
// Comparison and printing of register pairs for the assertions (found by
// argument-dependent look-up, hence in the pair's own namespace).
bool operator==(const RegisterEntry& a, const RegisterEntry& b);
void PrintTo(const RegisterEntry& e, std::ostream* os);
}  // namespace VYX_API
