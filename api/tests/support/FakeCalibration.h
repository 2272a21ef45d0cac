#pragma once
// Stand-in calibration engine of a device family for tests of the device
// manager: records the post-connect calls into an optional journal and
// answers the reference-oscillator DAC value a test sets. Not thread-safe.
#include <cstdint>

#include "api/tests/support/FakeJournal.h"
#include "devices/common/CalibrationBase.h"

namespace VYX_API::test {

class FakeCalibration : public CalibrationBase {
 public:
  FakeCalibration(DataManagerBase& manager, RFControlBase& rfControl, cHW& hw, cUSBControlBase& usbControl,
                  IQConsumerInterface& iqConsumer, FakeJournal* journal = nullptr);
  ~FakeCalibration() override;

  std::int32_t refOscDAC = 2048;
  bool singleCorrection = false;

  void LoadNormalizationCache() override;
  void SetUseSingleCorrection(bool on) override;
  ReturnStatus CalRefOsc_GetDAC(std::int32_t* code) override;
  CalibrationBaseConstants* GetCalibrationConstants() override { return nullptr; }
  ReturnStatus UpdateAllChannelCorrections() override { return noError; }
  ReturnStatus SetAllChannelCorrectionsExternalGain(double) override { return noError; }

 private:
  FakeJournal* m_journal;
};

}  // namespace VYX_API::test
