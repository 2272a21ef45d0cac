#pragma once
// The real RF control with a stand-in family set-up, for tests of the device
// manager against the emulated instrument: register traffic goes through the
// live RFControl to the USB controller, while InitializeFamily makes the
// series constants a test chooses and the Bexel/Cazmir test register map
// (family 0 or 1 only), the FPGA version and the data-interface-in-use
// answer come from public members, the trigger-mode, source and transition
// settings (not yet RF control's own) are recorded, and the family set-up,
// the component initialisation (which does nothing else here), the
// power-down and the destruction are recorded in an optional journal.
// Not thread-safe.
#include <cstdint>
#include <string>
#include <vector>

#include "api/hardware/RFControl.h"
#include "api/tests/support/FakeJournal.h"

namespace VYX_API::test {

class FakeSeriesRFControl : public RFControl {
 public:
  FakeSeriesRFControl(DataManagerBase* manager, cUSBControlBase* controller, FakeJournal* journal = nullptr);
  ~FakeSeriesRFControl() override;

  // Series constants made by InitializeFamily (decimal "major.minor").
  double minFPGAVersion = 0.0;
  double minFX3Version = 0.0;
  double overTemperatureC = 70.0;
  // What the FPGA reports and whether frames already flow.
  unsigned fpgaMajor = 3;
  unsigned fpgaMinor = 125;
  bool gpifBusy = false;
  // The series' IF-power detector limit.
  std::int32_t maxIFPowerTriggerLevel = 0x1FFFFFF;
  // Family 0 gets the Orlin library's register map and series constants
  // (cControlRegistersOrlin, cDefinitionsOrlin) in place of the test map and
  // the constants above.
  bool orlinFamilyObjects = false;
  // "SetTriggerMode(1)", "SetTriggerSource(0)", "SetTriggerTransition(2)", in
  // call order, each followed by " in transaction" when one was open.
  std::vector<std::string> triggerCalls;
  // Answered by GetClockGenerator in place of the family's own (borrowed; null: the family's).
  iCGen* clockGenerator = nullptr;
  // Answered by GetRefOscDAC and GetTempSensor in place of the family's own
  // (borrowed; null: the family's, which the stand-in family has none of).
  iDAC* refOscDAC = nullptr;
  iTempSense* tempSensor = nullptr;

  void InitializeFamily(unsigned family) override;
  // Recorded only: the stand-in family has no chips to initialise.
  void InitializeComponents() override;
  unsigned GetFWMajorRev() override { return fpgaMajor; }
  unsigned GetFWMinorRev() override { return fpgaMinor; }
  bool CheckIfBusyGPIF() override { return gpifBusy; }
  iCGen* GetClockGenerator() override { return clockGenerator != nullptr ? clockGenerator : RFControl::GetClockGenerator(); }
  iDAC* GetRefOscDAC() override { return refOscDAC != nullptr ? refOscDAC : RFControl::GetRefOscDAC(); }
  iTempSense* GetTempSensor() override { return tempSensor != nullptr ? tempSensor : RFControl::GetTempSensor(); }
  void PowerDownRFPaths() override;
  void SetTriggerMode(unsigned mode) override { RecordTrigger("SetTriggerMode", mode); }
  void SetTriggerSource(unsigned source) override { RecordTrigger("SetTriggerSource", source); }
  void SetTriggerTransition(unsigned transition) override { RecordTrigger("SetTriggerTransition", transition); }
  bool TransactionOpen() const { return m_transactionOpen; }

 private:
  void RecordTrigger(const char* name, unsigned value);

  FakeJournal* m_journal;
};

}  // namespace VYX_API::test
