#pragma once
// ADF4360: the second LO of the Orlin family, programmed with 24-bit latch
// words (the low two bits name the latch).  Initialize sends the control and
// R-counter latches once; each tune sends one N-counter latch: B and A
// counters for a 4 MHz step with prescaler 8, on a VCO of 2.052 to 2.448 GHz
// (below 1.6375 GHz the request is doubled and the output divide-by-2 flag,
// bit 22, set).  The frequency is read back from the last N latch sent.
//
// Writes go to the LO2 chip select of the series register map
// (LoSelectWords::kLO2SelectField).  Nothing reports an error; no lock (RF
// control's register lock).
#include <cstdint>

#include "api/hardware/iLO.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class RFControl;

class DEVICE_EXPORT LO2_ADF4360 : public iLO {
 public:
  static constexpr std::uint32_t kPrescaler = 8;
  static constexpr double kStepHz = 4e6;
  static constexpr double kDivideByTwoBelowHz = 1.6375e9;
  static constexpr double kMinVcoHz = 2.052e9;
  static constexpr double kMaxVcoHz = 2.448e9;
  static constexpr double kLowFreqHz = 1.05e9;        // boards above revision 2
  static constexpr double kLowFreqEarlyHz = 1.11e9;   // revisions up to 2
  static constexpr double kHighFreqHz = 2.3e9;
  static constexpr std::uint32_t kControlLatch = 0x240071;
  static constexpr std::uint32_t kRCounterLatch = 0x0D5128;       // boards above revision 2
  static constexpr std::uint32_t kRCounterLatchEarly = 0x0B5120;  // revisions up to 2
  static constexpr std::uint32_t kLatchMask = 0xFFFFFF;

  // rf: not owned.
  explicit LO2_ADF4360(RFControl* rf);
  ~LO2_ADF4360() override;

  // The control and R-counter latches (not recorded as the last word), then SetToHighFreq.
  void Initialize(CalibrationBase* calibration) override;
  void SetLOFreq(double freqHz) override;
  void SetToLowFreq() override;
  void SetToHighFreq() override { SetLOFreq(kHighFreqHz); }
  // (A + B x P) x 4 MHz, halved when the divide-by-2 flag of the last word is set.
  double GetLOFreq() override;
  // Records the low 24 bits as the last word and sends them.
  void WriteRegisterWord(std::uint32_t word) override;
  std::uint32_t GetLastRegisterWord() override { return m_lastWord; }

 private:
  void Send(std::uint32_t word);

  RFControl* m_rf;
  std::uint32_t m_lastWord = 0;
  std::uint32_t m_prescaler = kPrescaler;
  double m_stepHz = kStepHz;
};

}  // namespace VYX_API
