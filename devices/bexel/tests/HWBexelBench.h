#pragma once
// The bench of the Bexel/Cazmir hardware-model tests: the hardware model on
// the journalling RF control, with chip objects whose calls go to the same
// journal, a stand-in for the interface library's hardware configuration
// file; the scope of the option mask comes with it.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api/hardware/iAttenuator.h"
#include "api/hardware/iGain.h"
#include "api/hardware/iLO.h"
#include "api/tests/support/FakeConfigFile.h"
#include "api/tests/support/FakeDataManager.h"
#include "devices/bexel/hw/cControlRegistersBexel.h"
#include "devices/bexel/hw/cHWBexel.h"
#include "devices/bexel/tests/JournalRFControl.h"
#include "devices/bexel/tests/OptionScope.h"
#include "devices/common/HardwareRecords.h"
#include "hostutil/GlobalLogger.h"

namespace VYXBexel_API::test {

// Chip objects whose calls go to the journal of the RF control, as named
// accessor calls.
class JournalAttenuator : public VYX_API::iAttenuator {
 public:
  JournalAttenuator(JournalRFControl& rf, std::string name) : m_rf(rf), m_name(std::move(name)) {}
  void SetAttenuation(double db, std::uint8_t channel) override {
    m_rf.accessorCalls.push_back({m_name + ".SetAttenuation(ch" + std::to_string(channel) + ")", db});
  }
  void SetAttenuation(double db) override { m_rf.accessorCalls.push_back({m_name + ".SetAttenuation", db}); }

 private:
  JournalRFControl& m_rf;
  std::string m_name;
};

class JournalGain : public VYX_API::iGain {
 public:
  explicit JournalGain(JournalRFControl& rf) : m_rf(rf) {}
  void SetGain(double db) override { m_rf.accessorCalls.push_back({"IFGain.SetGain", db}); }

 private:
  JournalRFControl& m_rf;
};

class TestLO : public VYX_API::iLO {
 public:
  TestLO(std::uint16_t lockWaitUs, double freqHz) : m_lockWaitUs(lockWaitUs), m_freqHz(freqHz) {}
  std::uint16_t GetLockWaitTime() override { return m_lockWaitUs; }
  double GetLOFreq() override { return m_freqHz; }
  void LoadVcoTable(VYX_API::CalibrationBaseConstants* constants) override { loadedFrom.push_back(constants); }
  void SetLoRfOutput(VYX_API::LoRfOutput output) override { loRfOutput = output; }
  VYX_API::LoRfOutput GetLoRfOutput() override { return loRfOutput; }
  std::vector<VYX_API::CalibrationBaseConstants*> loadedFrom;
  VYX_API::LoRfOutput loRfOutput = VYX_API::LoRfOutput_0;

 private:
  std::uint16_t m_lockWaitUs;
  double m_freqHz;
};

// RF: the journalling RF control, or a test's own kind of it.
template <class RF = JournalRFControl>
struct BasicBench {
  BasicBench() {
    rf.lo1 = &lo1;
    rf.lo1ClockSynth = &lo1Clock;
    rf.tgLO = &tgLO;
    rf.rfAttenuator = &rfAtten;
    rf.stepAttenuator = &stepAtten;
    rf.ifAttenuator = &ifAtten;
    rf.ifGain = &ifGain;
    rf.is3GHzBoard = true;
    rf.controlRegisters = &map;
    manager.nomenclature = "VYXB03A";
    manager.serialNumber = "B012345";
  }
  // The object after the manager's construction steps (construct, slot 4).
  cHWBexel& Make() {
    Construct().GetInstrumentLimits(&limits);
    return *hw;
  }
  // Only constructed.  (Held by pointer: its slots are reached through the
  // virtual table, as the interface library reaches them.)
  cHWBexel& Construct() {
    hw = std::make_unique<cHWBexel>(manager, rf);
    return *hw;
  }

  VYX_API::test::FakeDataManager manager;
  RF rf;
  VYXBexel_API::cControlRegistersBexel map;
  TestLO lo1{40, 4.5e9};
  TestLO lo1Clock{0, 98e6};
  TestLO tgLO{0, 0.0};
  JournalAttenuator rfAtten{rf, "RFAtten"};
  JournalAttenuator stepAtten{rf, "StepAtten"};
  JournalAttenuator ifAtten{rf, "IFAtten"};
  JournalGain ifGain{rf};
  VYX_API::InstrumentLimits limits{};
  std::unique_ptr<cHWBexel> hw;
};

using Bench = BasicBench<>;

}  // namespace VYXBexel_API::test
