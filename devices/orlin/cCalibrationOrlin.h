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
#include "sigcore/infra/MatReal32.h"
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
  // The factory calibration operations: per table a point set-up through
  // ConfigureMeasurement, the table's data (new[] arrays the caller frees),
  // "save" (the table's debug file, then the instrument: the instrument
  // write's status) and "load" (ReadFromDevice).  302 for a point, setting or
  // combination outside its range and for null pointers.
  /*  61 */ ReturnStatus CalRefOsc_SetDAC(std::int32_t code) override;
  /*  62 */ ReturnStatus CalRefOsc_GetDAC(std::int32_t* code) override;
  // The reference oscillator's calibration temperature; 3004 when none is known.
  /*  63 */ ReturnStatus CalRefOsc_GetCalibData(double* degC) override;
  /*  64 */ ReturnStatus CalRefOsc_WriteToDevice() override;
  /*  65 */ ReturnStatus CalRefOsc_ReadFromDevice() override;
  // *dB less the LF path gain table's gain of the last LF VGA setting set up
  // (0 dB before any LF set-up); 302 for a null dB.
  /*  82 */ ReturnStatus CalGP_AlignCW(bool preamp, float* dB) override;
  /* 114 */ ReturnStatus CalIFChanResp_InitCalibData(std::int32_t count, std::int32_t bins) override;
  /* 116 */ ReturnStatus CalIFChanResp_SetCalibData(std::int32_t index, double centre, double firstBin, double step,
                                                    std::int32_t bins, const float* response) override;
  /* 117 */ ReturnStatus CalIFChanResp_GetCalibData(std::int32_t index, double* centre, double* firstBin, double* step,
                                                    std::int32_t* bins, float** response, double* tuningOffset,
                                                    bool* lo1HighSide) override;
  /* 118 */ ReturnStatus CalIFChanResp_WriteToDevice() override;
  // 9901: this table loads through ReadIFChanRespFromDevice.
  /* 119 */ ReturnStatus CalIFChanResp_ReadFromDevice() override;
  // The reference-oscillator calibration run against a precise reference on
  // the reference input: *code := the DAC code that matches the reference's
  // tuning voltage (written to the DAC, not stored in the table); 3004, with
  // the last code tried, when the search leaves 0..maximum or takes more
  // than 100 steps.  The two doubles are not used.
  /* 170 */ ReturnStatus CalLFPathGainOrlin_Run(unsigned* code, double unused1, double unused2) override;
  /* 171 */ ReturnStatus CalLFPathGainOrlin_GetHWSettings(std::int32_t settings, std::int32_t ranges,
                                                          const std::int32_t* rangeIds, std::int32_t freqCount,
                                                          const double* freqs) override;
  // point 0..45.
  /* 172 */ ReturnStatus CalLFPathGainOrlin_SetupHw(std::int32_t point) override;
  /* 173 */ ReturnStatus CalLFPathGainOrlin_GetPoint(std::int32_t point, float* setting) override;
  /* 174 */ ReturnStatus CalLFPathGainOrlin_InitCalibData(std::int32_t count, const float* gains) override;
  /* 175 */ ReturnStatus CalLFPathGainOrlin_SetCalibData(std::int32_t rangeId, std::int32_t count,
                                                         const float* gains) override;
  /* 176 */ ReturnStatus CalLFPathGainOrlin_GetCalibData(std::int32_t* count, float** gains) override;
  /* 177 */ ReturnStatus CalLFPathGainOrlin_SetCalibDataEx(std::int32_t* rows, std::int32_t** ids) override;
  /* 178 */ ReturnStatus CalLFPathGainOrlin_GetCalibDataEx(std::int32_t rangeId, std::int32_t* count, float** gains,
                                                           double** freqs) override;
  /* 179 */ ReturnStatus CalLFPathGainOrlin_WriteToDevice() override;
  /* 180 */ ReturnStatus CalLFPathGainOrlin_ReadFromDevice() override;
  // point 0..31.
  /* 181 */ ReturnStatus CalRFSPIFVgaOrlin_SetupHw(std::int32_t point) override;
  /* 182 */ ReturnStatus CalRFSPIFVgaOrlin_GetPoint(std::int32_t point, float* setting) override;
  /* 183 */ ReturnStatus CalRFSPIFVgaOrlin_InitCalibData(std::int32_t count) override;
  /* 184 */ ReturnStatus CalRFSPIFVgaOrlin_SetCalibData(std::int32_t count, const float* gains) override;
  /* 185 */ ReturnStatus CalRFSPIFVgaOrlin_GetCalibData(std::int32_t* count, float** gains) override;
  /* 186 */ ReturnStatus CalRFSPIFVgaOrlin_WriteToDevice() override;
  /* 187 */ ReturnStatus CalRFSPIFVgaOrlin_ReadFromDevice() override;
  // point 0..8.
  /* 188 */ ReturnStatus CalRFSPRFAttenOrlin_SetupHw(std::int32_t point) override;
  /* 189 */ ReturnStatus CalRFSPRFAttenOrlin_GetPoint(std::int32_t point, float* setting) override;
  /* 190 */ ReturnStatus CalRFSPRFAttenOrlin_GetCalibData(std::int32_t freqCount, const double* freqs) override;
  /* 191 */ ReturnStatus CalRFSPRFAttenOrlin_SetCalibData(std::int32_t setting, std::int32_t count,
                                                          const float* gains) override;
  /* 192 */ ReturnStatus CalRFSPRFAttenOrlin_GetTable(std::int32_t setting, std::int32_t* count, float** gains,
                                                      double** freqs) override;
  /* 193 */ ReturnStatus CalRFSPRFAttenOrlin_WriteToDevice() override;
  /* 194 */ ReturnStatus CalRFSPRFAttenOrlin_ReadFromDevice() override;
  // combination 0..3.
  /* 195 */ ReturnStatus CalRFSPGainOrlin_SetupHw(std::int32_t combination) override;
  /* 196 */ ReturnStatus CalRFSPGainOrlin_SetCalibData(std::int32_t combination, float* level) override;
  /* 197 */ ReturnStatus CalRFSPGainOrlin_InitCalibData(std::int32_t count, const double* freqs) override;
  // *level less the RF attenuator's and the IF VGA's gains of the RF path
  // gain set-up at the manager's centre frequency.
  /* 198 */ ReturnStatus CalRFSPGainOrlin_GetTable(float* level) override;
  /* 199 */ ReturnStatus CalRFSPGainOrlin_SetCalibDataEx(std::int32_t combination, std::int32_t count,
                                                         const float* gains) override;
  /* 200 */ ReturnStatus CalRFSPGainOrlin_GetCalibData(std::int32_t combination, std::int32_t* count, float** gains,
                                                       double** freqs) override;
  /* 201 */ ReturnStatus CalRFSPGainOrlin_WriteToDevice() override;
  /* 202 */ ReturnStatus CalRFSPGainOrlin_ReadFromDevice() override;
  // The gain normalisation measurement (three combinations at the set-up's
  // band centres) stored as the table's reference (203) or handed to its
  // normalisation (204, with the DUMPGAINNORM report); the table's status.
  /* 203 */ ReturnStatus CalRFSPGainNormOrlin_Measure() override;
  /* 204 */ ReturnStatus CalRFSPGainNormOrlin_Normalize() override;
  /* 205 */ ReturnStatus CalRFSPGainNormOrlin_GetCalibData(std::int32_t index, std::int32_t* count, double** freqs,
                                                           float** data) override;
  // The instrument only: this table has no debug file.
  /* 206 */ ReturnStatus CalRFSPGainNormOrlin_WriteToDevice() override;
  /* 207 */ ReturnStatus CalRFSPGainNormOrlin_ReadFromDevice() override;
  // Measures both IF normalisation references with the internal noise source
  // and stores them in the IF channel-response normalisation table; the
  // first error or 0.
  /* 208 */ ReturnStatus CalIFChanRespNormOrlin_Normalize() override;
  /* 209 */ ReturnStatus CalIFChanRespNormOrlin_GetCalibData(std::int32_t index, std::int32_t* count, double** freqs,
                                                             float** values) override;
  /* 210 */ ReturnStatus CalIFChanRespNormOrlin_WriteToDevice() override;
  /* 211 */ ReturnStatus CalIFChanRespNormOrlin_ReadFromDevice() override;
  /* 212 */ ReturnStatus NormDataOrlin_Run() override;
  // The calibration self test `test` (1 to 18; any other answers 0); the
  // other three values are not used.
  /* 213 */ ReturnStatus RunCalibrationSelfTest(std::int32_t test, std::int32_t arg, double value1,
                                                double value2) override;

  // The IF channel-response table loaded from the instrument (slot 119
  // answers 9901 instead).
  ReturnStatus ReadIFChanRespFromDevice();
  // One table loaded from a file (a c:\temp\... engineering path) by its
  // kind, the table's block number 1 to 8; 302 for any other kind.
  ReturnStatus ReadCalibrationTable(std::int32_t kind, const char* path);

  // Tuning-voltage readings of the reference-oscillator run, and their
  // tolerance (V); the waits of the run (ms), all through SynchronizedSleep.
  static constexpr unsigned kRefOscMonitorChannel = 6;
  static constexpr double kRefOscToleranceV = 0.001;
  static constexpr double kRefOscCoarseStepV = 0.04;
  static constexpr std::int32_t kRefOscCoarseStep = 10;
  static constexpr std::int32_t kRefOscTargetReadings = 10;
  static constexpr std::int32_t kRefOscSearchSteps = 100;
  static constexpr unsigned kRefOscReadingWaitMs = 1000;
  static constexpr unsigned kRefOscFirstCodeWaitMs = 5000;
  static constexpr unsigned kRefOscConfirmWaitMs = 2000;
  // The gain normalisation report (DUMPGAINNORM) and its size limit.
  static constexpr const char* kGainNormReportPath = "c:\\temp\\qx_gainNorm.txt";
  static constexpr std::int64_t kGainNormReportMaxBytes = 1000000;
  // Seconds since 1970 for the report's time (the system clock until set).
  void SetReportClock(std::function<std::int64_t()> seconds) { m_reportClock = std::move(seconds); }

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

  // The calibration self test reaches the device manager and the hardware
  // model through the engine.
  VYX_API::DataManagerBase& Manager() { return *m_manager; }
  VYX_API::cHW& Hardware() { return *m_hw; }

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
  // Save: the debug file (its failure ignored), then the instrument.
  static ReturnStatus SaveTable(CalibConstantBase& table);
  // The gain normalisation measurement: rows by the set-up's combinations,
  // columns by its band centres (dBm).
  ReturnStatus MeasureGainNorm(DSPL::MatReal32& levels);
  void AppendGainNormReport(const DSPL::MatReal32& levels, const GainNormCalSetup& setup);
  // The reference-oscillator run's reading of the tuning voltage after a wait.
  double RefOscVoltageAfter(unsigned waitMs);
  void WriteRefOscCode(std::int32_t code);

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
  std::function<std::int64_t()> m_reportClock;
};

}  // namespace VYXOrlin_API
