#pragma once
// HMC704LP4E: the second LO of the Bexel/Cazmir boards of PCB revision 9.
// It works at two park frequencies only, 1.12 GHz and 4.48 GHz, which the
// board's LO2 band switch selects (RF control's SetLO2Band); Initialize
// programs the chip's registers once and tuning never touches them again.
// Any other frequency is refused with a log line.  Register access, the
// engineering register files (OPT_USE_LO2_REG_FILES) and the frequency
// mailbox come from HmcSecondLO.
//
// Family set-up creates it for revision 9 and hands it out as LO2.
#include <cstdint>

#include "api/hardware/HmcSecondLO.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT LO2_HMC704LP4E : public HmcSecondLO {
 public:
  static constexpr double kLowParkHz = 1.12e9;
  static constexpr double kHighParkHz = 4.48e9;
  static constexpr unsigned kInitializePauseUs = 50000;
  static constexpr unsigned kFalseLockPauseUs = 20000;

  // rf: not owned.
  explicit LO2_HMC704LP4E(RFControl* rf);
  ~LO2_HMC704LP4E() override;

  // Writes the power-on registers, switches to the high park frequency and
  // pauses 50 ms.
  void Initialize(CalibrationBase* calibration) override;
  void SetLOFreq(double freqHz) override;
  void SetToLowFreq() override;
  void SetToHighFreq() override;
  double GetLOFreq() override { return m_currentFreqHz; }
  // Register 2 = 16, then a 20 ms pause.
  bool SetupFalseLockTest() override;
  // Initialize again with the stored calibration object.
  void EndFalseLockTest() override;
};

}  // namespace VYX_API
