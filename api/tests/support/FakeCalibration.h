#pragma once
// Stand-in calibration engine of a device family for tests of the device
// manager: records the post-connect calls into an optional journal, answers
// the reference-oscillator DAC value a test sets, and holds a table
// container (its path gain normalisation) and a channel correction whose
// answers the test sets, with the correction state UpdateCorrectionState
// reports, the alignment with the limits and intervals a test sets, and the
// VNA one-port factory calibration a test scripts.
// Not thread-safe.
#include <cstdint>
#include <functional>

#include "api/tests/support/FakeCalibrationConstants.h"
#include "api/tests/support/FakeChannelCorrection.h"
#include "api/tests/support/FakeJournal.h"
#include "devices/common/CalibrationBase.h"
#include "devices/common/HardwareRecords.h"
#include "sigcore/infra/MatReal64.h"
#include "sigcore/infra/VecReal64.h"

namespace VYX_API::test {

class FakeCalibration : public CalibrationBase {
 public:
  FakeCalibration(DataManagerBase& manager, RFControlBase& rfControl, cHW& hw, cUSBControlBase& usbControl,
                  IQConsumerInterface& iqConsumer, FakeJournal* journal = nullptr);
  ~FakeCalibration() override;

  std::int32_t refOscDAC = 2048;
  bool singleCorrection = false;
  FakeCalibrationConstants constants;
  FakeChannelCorrection channelCorrection;
  // What UpdateCorrectionState reports (1: the correction filter takes part).
  std::uint8_t correctionState = 0;
  int correctionStateUpdates = 0;
  int channelCorrectionUpdates = 0;  // UpdateAllChannelCorrections calls

  // True: the playback correction table cannot be handed out (the call raises).
  bool throwOnPlaybackTable = false;
  PlaybackCorrectionTable* GetPlaybackCorrectionTable() override;

  void LoadNormalizationCache() override;
  void SetUseSingleCorrection(bool on) override;
  ReturnStatus CalRefOsc_GetDAC(std::int32_t* code) override;
  CalibrationBaseConstants* GetCalibrationConstants() override { return &constants; }
  ReturnStatus UpdateCorrectionState(std::uint8_t* state) override;
  ChannelCorrectionBase* GetChannelCorrection() override { return &channelCorrection; }
  ReturnStatus UpdateAllChannelCorrections() override {
    ++channelCorrectionUpdates;
    return noError;
  }
  // The last external gain handed to the channel corrections (dB) and how often.
  double externalGainDb = 0.0;
  int externalGainCalls = 0;
  ReturnStatus SetAllChannelCorrectionsExternalGain(double gainDb) override {
    externalGainDb = gainDb;
    ++externalGainCalls;
    return noError;
  }

  // RunAlignment runs onAlignment (when set), then answers alignmentStatus.
  ReturnStatus alignmentStatus = noError;
  std::function<void()> onAlignment;
  // The drift limits (degrees) and the alignment intervals (minutes, those of
  // the Bexel/Cazmir engine by default), each answered with its status (the
  // value is not written while the status is not 0).
  double alignTempLimitUpper = 5.0;
  double alignTempLimitLower = 5.0;
  ReturnStatus upperLimitStatus = noError;
  ReturnStatus lowerLimitStatus = noError;
  std::int32_t minutesForFirstAlignment = 30;
  std::int32_t minutesForOtherAlignment = 120;
  ReturnStatus RunAlignment() override;
  ReturnStatus GetAlignTempLimitUpper(double* degC) override;
  ReturnStatus GetAlignTempLimitLower(double* degC) override;
  ReturnStatus GetMinutesForFirstAlignment(std::int32_t* minutes) override;
  ReturnStatus GetMinutesForOtherAlignment(std::int32_t* minutes) override;

  // The VNA one-port factory calibration of levels 0 and 1 (302 for another
  // level): IsStandardMeasured (slot 60) answers measured; GetErrorTerms
  // (47) the frequencies and the real, imaginary and temperature matrices;
  // GetCalibrationInfo (59) the kit; GetCalInfo (52) the hardware
  // configuration.  Each slot answers its status (the outputs are not
  // written while it is not 0) and counts its calls.
  struct VnaFactoryLevel {
    bool measured = false;
    DSPL::VecReal64 freqs;
    DSPL::MatReal64 re, im, temperature;
    VNAHwConfig hwConfig{};
  };
  VnaFactoryLevel vnaFactory[2];
  DSPL::VNACoaxCalKitCorrection::VNACoaxCalKitInfo vnaFactoryKit{};
  ReturnStatus vnaMeasuredStatus = noError, vnaErrorTermsStatus = noError, vnaKitStatus = noError,
               vnaCalInfoStatus = noError;
  int vnaMeasuredCalls = 0, vnaErrorTermsCalls = 0, vnaKitCalls = 0, vnaCalInfoCalls = 0;
  ReturnStatus CAL_VNA_OnePort_IsStandardMeasured(bool* measured, int level) override;
  ReturnStatus CAL_VNA_OnePort_GetErrorTerms(int level, DSPL::VecReal64* freqs, DSPL::MatReal64* re,
                                             DSPL::MatReal64* im, DSPL::MatReal64* temperature) override;
  ReturnStatus CAL_VNA_OnePort_GetCalibrationInfo(void* kit) override;
  ReturnStatus CAL_VNA_OnePort_GetCalInfo(void* hwConfig, int level) override;

 private:
  FakeJournal* m_journal;
};

}  // namespace VYX_API::test
