#pragma once
// The alignment and calibration engine of the Orlin series.  It owns the
// series' calibration data (the constants container with its eight tables),
// the channel corrections the interface library applies to IQ data (one per
// first IF, one per LF VGA gain range, one for playback) and the two IF
// normalisation corrections that carry the drift of each first IF measured
// at alignment.  Per tuning it selects and configures the channel
// correction; it offers the ADC capture and power primitives of alignment,
// factory calibration and the self tests; it runs the alignment (an IF
// normalisation against the instrument's internal noise source).
//
// The device manager builds it (after the hardware model, before the
// data-manager product, which receives it), calls LoadNormalizationCache and
// SetUseSingleCorrection after connecting, UpdateCorrectionState whenever it
// prepares a run and RunAlignment for the alignment functions; it deletes it
// through the virtual destructor.  No lock of its own: the device manager
// calls it from one thread at a time and runs no acquisition while it
// aligns.
#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>

#include "api/manager/ReturnStatus.h"
#include "devices/common/CWSignalAmplitudeEstimator.h"
#include "devices/common/CalibrationBase.h"
#include "devices/common/DeviceExport.h"
#include "devices/orlin/ChannelCorrection.h"
#include "devices/orlin/IFNormCorrection.h"
#include "devices/orlin/calibration/CalibrationConstantsOrlin.h"
#include "devices/orlin/calibration/IFChanRespNormCalibConstant.h"
#include "hostutil/GlobalLogger.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"

namespace VYXOrlin_API {

using VYX_API::ReturnStatus;

class DEVICE_EXPORT cCalibrationOrlin : public VYX_API::CalibrationBase {
 public:
  static constexpr std::int32_t kChannelCorrectionCount = 4;
  static constexpr std::int32_t kIFNormCorrectionCount = 2;
  // The channel corrections by path.
  static constexpr std::int32_t kCorrectionIF1High = 0;
  static constexpr std::int32_t kCorrectionIF1Low = 1;
  static constexpr std::int32_t kCorrectionLFHighGain = 2;
  static constexpr std::int32_t kCorrectionLFLowGain = 3;
  // The IF normalisation corrections by first IF.
  static constexpr std::int32_t kIFNormIF1High = 0;
  static constexpr std::int32_t kIFNormIF1Low = 1;

  static constexpr std::int32_t kInitialAdcCaptureLength = 8192;
  static constexpr std::int32_t kCaptureTimeoutMs = 1000;
  // ADC codes to samples: full scale 1.0.
  static constexpr float kSampleScale = 3.0518509e-05f;  // 1 / 32767
  // Default IF centre of the stored IF channel responses (Hz).
  static constexpr double kDefaultIFResponseCentreHz = 1.8e9;
  // Peak-power windows, as fractions of half the sample rate: the LF path
  // searches nearly all of it, a digital IF at or below 30 MHz the bins
  // around the middle of the band, any other the whole half.
  static constexpr double kNarrowWindowDigitalIFHz = 30e6;
  static constexpr float kLFWindowStart = 0.0f;
  static constexpr float kLFWindowWidth = 0.9f;
  static constexpr float kNarrowWindowStart = 0.49f;
  static constexpr float kNarrowWindowWidth = 0.02f;
  static constexpr float kWideWindowStart = 0.01f;
  static constexpr float kWideWindowWidth = 0.98f;
  // The re-tunes that restore the cached hardware state after an alignment.
  static constexpr double kRestoreTuneFirstHz = 10e6;
  static constexpr double kRestoreTuneSecondHz = 112e6;
  // Re-alignment hints for the device manager.
  static constexpr double kAlignTempLimitDegC = 3.0;
  static constexpr std::int32_t kMinutesForFirstAlignment = 30;
  static constexpr std::int32_t kMinutesForOtherAlignment = 60;
  // Every log category but the two lowest.
  static constexpr std::uint64_t kAlignmentLogMask = static_cast<std::uint64_t>(-4);

  // The references are kept, none owned.  Builds the constants container and
  // hands it to hw (SetCalibrationConstants), then the corrections.
  cCalibrationOrlin(VYX_API::DataManagerBase& manager, VYX_API::RFControlBase& rfControl, VYX_API::cHW& hw,
                    VYX_API::cUSBControlBase& usbControl, VYX_API::IQConsumerInterface& iqConsumer);
  ~cCalibrationOrlin() override;
  cCalibrationOrlin(const cCalibrationOrlin&) = delete;
  cCalibrationOrlin& operator=(const cCalibrationOrlin&) = delete;

  // The engine the calibration self test works on: the last one built that
  // still exists (null after its destruction).
  static cCalibrationOrlin* SelfTestInstance();

  /*   1 */ void LoadNormalizationCache() override;
  /*   2 */ ReturnStatus UpdateCorrectionState(std::uint8_t* correctionEnabled) override;
  /*   3 */ VYX_API::CalibrationBaseConstants* GetCalibrationConstants() override;
  /*   4 */ ReturnStatus UpdateAllChannelCorrections() override;
  /*   5 */ ReturnStatus SetAllChannelCorrectionsExternalGain(double gainDb) override;
  /*   6 */ VYX_API::ChannelCorrectionBase* GetChannelCorrection() override;
  /*   7 */ void SelectChannelCorrection() override;
  /*   8 */ std::int32_t GetPreampSetting() override;
  /*  11 */ void SetLoRfOutputAll(bool flag) override;
  /*  12 */ bool GetUseSingleCorrection() override;
  /*  13 */ void SetUseSingleCorrection(bool on) override;
  /*  14 */ VYX_API::PlaybackCorrectionTable* GetPlaybackCorrectionTable() override;
  /*  15 */ ReturnStatus GetAdcPeakPowerCorrected(float* dBm) override;
  /*  16 */ ReturnStatus CalGP_GetAdcPeakPower(float* dBm) override;
  /*  17 */ ReturnStatus CalGP_GetAdcPowerAndCodes(float* power, std::int32_t* maxCode, std::int32_t* minCode) override;
  /*  18 */ ReturnStatus CalGP_GetAdcPower(float* power) override;
  // 302 for fewer than 2 samples or a capture longer than the IQ block
  // consumer's longest record admits (nothing changed); else the length
  // becomes the smallest power of two >= samples and the manager's IQ record
  // length half of it (complex samples); that call's status.
  /*  19 */ ReturnStatus SetAdcCaptureLength(std::int32_t samples) override;
  /*  20 */ ReturnStatus SetCalibrationPathMode(std::int32_t mode) override;
  /*  23 */ ReturnStatus Get_CAL_Warmup(bool* on) override;
  /*  24 */ ReturnStatus Set_CAL_Warmup(bool on) override;
  /*  26 */ ReturnStatus RunAlignment() override;
  /*  27 */ ReturnStatus GetAlignTempLimitUpper(double* degC) override;
  /*  28 */ ReturnStatus GetAlignTempLimitLower(double* degC) override;
  /*  29 */ ReturnStatus GetMinutesForFirstAlignment(std::int32_t* minutes) override;
  /*  30 */ ReturnStatus GetMinutesForOtherAlignment(std::int32_t* minutes) override;
  /* 212 */ ReturnStatus NormDataOrlin_Run() override;

  // The measurement set-up of alignment and factory calibration: IQ
  // bandwidth (Hz), capture length (samples), the three RF switches, RF
  // attenuation, IF VGA and LF VGA (dB), written in one register transaction
  // past the gain plan's cache, then free-run triggering at 50 %.  The first
  // failing status of the bandwidth and the capture length.
  ReturnStatus ConfigureMeasurement(double iqBandwidth, std::int32_t captureLength, bool inputAtten, bool preamp,
                                    bool meAmp, double rfAttenDb, double ifVgaDb, double lfVgaDb);
  // One capture of the capture length into samples (full scale 1.0): run,
  // wait up to 1000 ms (303 when not ready), stop, read.  The first failing
  // status.
  ReturnStatus CaptureADC(DSPL::VecReal32& samples);
  // The IF normalisation measurement at centreHz with set-up: freqs (Hz) and
  // levels (dB) of the set-up's kept bins averaged over its blocks, and the
  // tuning's offset, LO1 side and first IF.  The calibration mode is
  // restored in every case.
  ReturnStatus MeasureIFNormalization(double centreHz, const IFChanRespNormCalSetup& setup, DSPL::VecReal64& freqs,
                                      DSPL::VecReal64& levels, double* tuningOffset, bool* lo1HighSide,
                                      std::int32_t* firstIFPath);

  // The longest IQ record the IQ block consumer holds, in seconds, read at
  // each SetAdcCaptureLength; the device layer hands in the process-wide
  // limit (the consumer's default, 2.25 s, until then).
  void SetRecordTimeLimit(std::function<double()> seconds) { m_recordTimeLimit = std::move(seconds); }

  // For the tests and the factory operations.
  CalibrationConstantsOrlin& Constants() { return *m_constants; }
  ChannelCorrection& Correction(std::int32_t index) { return *m_channelCorrections[index]; }
  ChannelCorrection& PlaybackCorrection() { return *m_playbackChannelCorrection; }
  IFNormCorrection& IFNorm(std::int32_t index) { return m_ifNormCorrections[index]; }
  std::int32_t GetAdcCaptureLength() const { return m_adcCaptureLength; }
  double GetLastLFVGASetting() const { return m_lastLFVGASetting; }
  void SetLastLFVGASetting(double db) { m_lastLFVGASetting = db; }

 protected:
  // The corrections made by makeCorrection: indices 0 to 3 the four paths, 4
  // the playback correction (a test records their calls this way).
  using CorrectionMaker = std::function<ChannelCorrection*(std::int32_t index)>;
  static constexpr std::int32_t kPlaybackCorrectionIndex = kChannelCorrectionCount;
  cCalibrationOrlin(VYX_API::DataManagerBase& manager, VYX_API::RFControlBase& rfControl, VYX_API::cHW& hw,
                    VYX_API::cUSBControlBase& usbControl, VYX_API::IQConsumerInterface& iqConsumer,
                    const CorrectionMaker& makeCorrection);

 private:
  template <class... Args>
  static void Log(std::uint64_t mask, const char* format, Args... args) {
    VYX_API::LogIfSet(mask, format, args...);
  }
  void ReleaseOwned();
  // Step 1a for correction k; 302 for another k.
  ReturnStatus LoadChannelCorrection(std::int32_t k);
  void LoadIFNormReferences();
  // The flatness columns of the band that serves centreHz; its status.
  ReturnStatus SetBandColumns(ChannelCorrection& correction, double centreHz);
  // The IF normalisation correction of a first IF (1: IF1 high).
  IFNormCorrection& IFNormOf(std::int32_t firstIFPath);
  double SensorTemperature() const;

  std::int32_t m_channelCorrectionCount = kChannelCorrectionCount;
  CalibrationConstantsOrlin* m_constants = nullptr;          // owned
  ChannelCorrection* m_channelCorrections[kChannelCorrectionCount] = {};  // owned
  ChannelCorrection* m_playbackChannelCorrection = nullptr;  // owned
  ChannelCorrection* m_currentChannelCorrection = nullptr;   // one of the five, or null
  IFNormCorrection* m_ifNormCorrections = nullptr;           // owned, kIFNormCorrectionCount
  std::int32_t m_useSingleCorrection = 0;
  std::int32_t m_adcCaptureLength = kInitialAdcCaptureLength;
  double m_lastLFVGASetting = 0.0;
  DSPL::CWSignalAmplitudeEstimator m_cwEstimator;
  std::function<double()> m_recordTimeLimit;
};

}  // namespace VYXOrlin_API
