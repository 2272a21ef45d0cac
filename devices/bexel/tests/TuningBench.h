#pragma once
// The bench of the Bexel/Cazmir tuning and tracking-generator tests: the
// hardware model on the journalling RF control with synthesizers whose calls
// go to the same journal, constructed, its limits read and initialised.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "api/hardware/iLO.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FrequencyUnits.h"
#include "devices/bexel/hw/cControlRegistersBexel.h"
#include "devices/bexel/hw/cHWBexel.h"
#include "devices/bexel/tests/JournalRFControl.h"
#include "devices/common/HardwareRecords.h"

namespace VYXBexel_API::test {

using Journal = std::vector<std::string>;

// A synthesizer whose calls go to the RF control's journal ("LO1.SetLOFreq
// 5.62e+09"); it reads back the last frequency it was given plus an offset,
// and keeps the VCO cache the lock check fills and empties.  The calls the
// tracking generator makes of its synthesizer and of the LO1 PLL are
// journalled too; its PFD frequency and integer-boundary offset are
// whatever a test sets.
class JournalLO : public VYX_API::iLO {
 public:
  JournalLO(JournalRFControl& rf, std::string name, double startHz) : m_rf(rf), m_name(std::move(name)), m_freq(startHz) {}
  void SetLOFreq(double f, double cf, bool writeAll, double ref) override {
    Record("SetLOFreq", f);
    m_freq = f;
    lastCf = cf;
    lastRef = ref;
  }
  void SetLOFreq(double f, double cf, bool writeAll) override {
    Record("SetLOFreq", f);
    m_freq = f;
    lastCf = cf;
  }
  void SetLOFreq(double f, bool writeAll) override {
    Record("SetLOFreq", f);
    m_freq = f;
  }
  void SetLOFreq(double f) override {
    Record("SetLOFreq", f);
    m_freq = f;
  }
  double GetLOFreq() override { return m_freq + readBackOffset; }
  void SetChargePumpThreeState(bool on) override { Record("SetPowerDown", on ? 1 : 0); }
  void CacheVcoSettings() override {
    Record("CacheVcoSettings", m_freq);
    cached.insert(m_freq);
  }
  void RemoveVcoCacheEntry(double f) override {
    Record("RemoveVcoCacheEntry", f);
    cached.erase(f);
  }
  void ReadbackVcoSettings(std::int32_t*, std::int32_t*) override { Record("ReadbackVcoSettings", 0); }
  bool IsVcoCached(double f) override { return cached.count(f) != 0; }
  std::uint16_t GetLockWaitTime() override { return 40; }
  void Initialize(VYX_API::CalibrationBase* calibration) override {
    Record("Initialize", 0);
    m_calibration = calibration;
  }
  void SetOutputPower(double dBm) override { Record("SetOutputPower", dBm); }
  bool SetFreqOffsetDisable(bool disable) override {
    Record("SetFreqOffsetDisable", disable ? 1 : 0);
    return !disable;
  }
  double GetPfdFreq() override { return pfdHz; }
  double GetIntegerBoundaryOffset() override { return integerBoundaryOffsetHz; }

  double lastCf = -1.0;
  double lastRef = -1.0;
  double readBackOffset = 0.0;
  double pfdHz = 0.0;
  double integerBoundaryOffsetHz = 0.0;
  std::set<double> cached;

 private:
  void Record(const char* what, double value) { m_rf.accessorCalls.push_back({m_name + "." + what, value}); }
  JournalRFControl& m_rf;
  std::string m_name;
  double m_freq;
};

struct TuningBench {
  explicit TuningBench(int architecture = 0, std::uint8_t pcb = 7) {
    rf.loArchitecture = architecture;
    rf.pcbRevision = pcb;
    rf.is3GHzBoard = true;
    rf.controlRegisters = &map;
    rf.lo1 = &lo1;
    rf.lo2 = &lo2;
    rf.tgLO = &tg;
    if (architecture == 1) {
      rf.lo1Pll = &pll;
      rf.lo1ClockSynth = &clock;
    }
    manager.nomenclature = "VYXB03A";
  }
  // Constructed, limits read and initialised (the 1 GHz tune), journal cleared.
  cHWBexel& Ready() {
    hw = std::make_unique<cHWBexel>(manager, rf);
    VYX_API::InstrumentLimits limits{};
    hw->GetInstrumentLimits(&limits);
    EXPECT_EQ(hw->Initialize(), 0);
    rf.ClearJournal();
    return *hw;
  }
  Journal Tune(double cf, bool donotSwapIQ = false, double digitalIF = -1.0) {
    rf.ClearJournal();
    EXPECT_EQ(hw->SetCenterFreq(cf, donotSwapIQ, digitalIF), 0);
    return rf.Journal();
  }

  VYX_API::test::FakeDataManager manager;
  JournalRFControl rf;
  VYXBexel_API::cControlRegistersBexel map;
  JournalLO lo1{rf, "LO1", 0.0};
  JournalLO lo2{rf, "LO2", 0.0};
  JournalLO tg{rf, "TG", 0.0};
  JournalLO pll{rf, "PLL", 0.0};
  JournalLO clock{rf, "Clock", 98 * VYX_API::test::kMHz};
  std::unique_ptr<cHWBexel> hw;
};

inline bool Has(const Journal& j, const std::string& entry) { return std::find(j.begin(), j.end(), entry) != j.end(); }
inline bool HasPrefix(const Journal& j, const std::string& prefix) {
  return std::any_of(j.begin(), j.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
}

}  // namespace VYXBexel_API::test
