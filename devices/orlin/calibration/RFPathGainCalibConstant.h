#pragma once
// The RF path gain table of the Orlin series (calibration block 5): the gain
// of the RF signal path from the input to the ADC for each of the four
// front-end amplifier combinations over the calibration frequencies, with the
// RF attenuator's and the IF VGA's contributions taken out (the total path
// gain adds them back from their own tables).  It keeps the band records of
// the plan it was measured in, so that a look-up interpolates only among the
// points of the band the frequency falls in; without data it answers the
// default gains derived from the hardware model's level constants.  It also
// keeps the measurement set-up of its own calibration and the gain step
// between the two first-IF paths.
//
// Users: the total path gain and the gain plan (look-ups), the data-manager
// product (the legacy flag and the IF-path step around a band-plan change),
// the RF path gain calibration (slots 6 and 7, then a write to the
// instrument; storing does not load the table, the write does).
//
// Payload (little-endian; version 1 written, version 0 also read, the
// legacy form):
//   0   int32  version            4   int32  offset of the band records (40)
//   8   int32  band records R     12  int32  offset of the frequencies (40 + 40R)
//   16  int32  frequencies N      20  int32  offset of the gains (40 + 40R + 8N)
//   24  int32  gain vectors (4)   28  int32  length of each gain vector (N)
//   32  8 bytes reserved (written 0, not read)
//   then R packed band records (40 bytes: 0 float64 StartFreq, 8 float64
//   StopFreq, 16 int32 LFPath, 20 int32 FilterBand, 24 int32 first-IF path,
//   28 uint8 LO1HighSide + 3 zero bytes, 32 int32 SecondLOSetting, 36 uint8
//   SwapIQ + 3 zero bytes), N float64 frequencies (Hz) and the four gain
//   vectors of combinations 0 to 3 as float32 (dB), 40 + 40R + 24N bytes.
// The records written are the hardware model's band plan in use, not the
// ones read: its RF rows, the first starting at 0 Hz.
#include <cstdint>
#include <vector>

#include "devices/common/HardwareRecords.h"
#include "devices/common/iRFPathGainCalibConstant.h"
#include "devices/orlin/calibration/CalibTable.h"
#include "devices/orlin/calibration/HermiteWindow.h"
#include "sigcore/infra/VecReal64.h"

namespace VYXOrlin_API {

// Instantiated in RFPathGainCalibConstant.cpp (CalibTable.h says why).
extern template class DEVICE_EXPORT CalibTable<DSPL::iRFPathGainCalibConstant>;

// The measurement set-up of the RF path gain calibration, per amplifier
// combination 0 to 3 where it has four entries.
struct RFPathGainCalSetup {
  double IQBandwidth = 40e6;    // Hz
  std::int32_t CaptureLength = 8000;  // ADC samples
  double RFAttenSetting = 0.0;  // dB
  double IFVGASetting = 20.0;   // dB
  double CalLevel[4] = {};      // dBm, the input level applied
  double DefaultGain[4] = {};   // dB, the gain answered without data
};

class DEVICE_EXPORT RFPathGainCalibConstant : public CalibTable<DSPL::iRFPathGainCalibConstant> {
 public:
  static constexpr std::int32_t kBlock = 5;
  static constexpr std::int32_t kVersion = 1;
  static constexpr std::int32_t kLegacyVersion = 0;
  static constexpr std::int32_t kGainVectors = 4;
  static constexpr std::int32_t kHeaderBytes = 40;
  static constexpr std::int32_t kPackedRecordBytes = 40;
  // The step (Hz) below a first-IF switch-over at which UpdateLowIFPathDelta
  // takes the gain of the path before it.
  static constexpr double kIFSwitchProbeHz = 10.0;

  // No records, no frequencies, no gains, not legacy.
  RFPathGainCalibConstant(cHWOrlin* hardware, VYX_API::cUSBControlBase* usb);
  ~RFPathGainCalibConstant() override;

  // dB at freq (Hz).  Loaded and a combination 0..3: the cubic Hermite
  // interpolation among the calibration points of the band freq falls in
  // (FindPointWindow).  Otherwise, and for a band that holds no point or a
  // frequency outside the hardware's band table, the default gain of the
  // combination plus, on the IF1-low path, the level constants' IF1-low step
  // (not the table's own); a state that is no combination (4, or any number
  // outside 0..3) answers the all-off path's default and is logged once.
  double GetGain_dB(std::int32_t combination, double freq) override;
  double GetGainForSettings_dB(bool inputAttenEnable, bool preampEnable, bool meAmpEnable, double freq) override;
  // dB, the gain of the IF1-low path relative to the IF1-high path.
  double GetLowIFPathDelta() override { return m_lowIFPathDelta; }
  // The last payload parsed had the legacy version 0.
  bool IsLegacyFormat() override { return m_legacyFormat; }
  // The IF-path step measured at the first place where the first IF changes
  // inside one filter band of the records (combination 1 just below the
  // switch-over and at it); the level constant's without data or without
  // such a place.  0.
  VYX_API::ReturnStatus UpdateLowIFPathDelta() override;
  // freqs: count values, Hz.  302 for a count below 1 or a payload no block
  // holds, null or non-finite values (nothing changed).
  VYX_API::ReturnStatus SetFreqs(std::int32_t count, const double* freqs) override;
  // gains: count values, dB, of combination 0..3.  302 for another
  // combination, a count below 1 or a payload no block holds, null or
  // non-finite values (nothing changed).
  VYX_API::ReturnStatus SetCalibData(std::int32_t combination, std::int32_t count, const float* gains) override;
  // A new[]-allocated copy of the combination's gains (single precision) and,
  // when freqs is not null, of the frequencies (both released by the
  // caller); count := the number of gains.  302 for a combination outside
  // 0..3 or a null count or gains; 3308 when the frequencies are asked for
  // and do not match the gains in number (nothing allocated).
  VYX_API::ReturnStatus GetCalibData(std::int32_t combination, std::int32_t* count, float** gains,
                                     double** freqs) override;
  // The combination of the three switch states, 4 for any other state.
  std::int32_t GetCombination(bool inputAttenEnable, bool preampEnable, bool meAmpEnable) override;
  // 302 for a combination outside 0..3 or a null output.
  VYX_API::ReturnStatus GetCombinationSettings(std::int32_t combination, bool* inputAttenEnable, bool* preampEnable,
                                               bool* meAmpEnable) override;
  // dBm.  302 for a combination outside 0..3 or a null level.
  VYX_API::ReturnStatus GetCalLevel(std::int32_t combination, float* level) override;
  bool IsLoaded() override { return CalibConstantBase::IsLoaded(); }
  // The edges (Hz) of the record that serves freq: the record whose filter
  // band, first IF and LO1 side are those of freq's band settings and that
  // holds freq (StartFreq <= freq < StopFreq), else the nearest such record,
  // else record 0 (also for a frequency outside the hardware's band table);
  // 0 and 0 without records.  Null outputs are skipped.  Always true.
  bool FindBand(double freq, double* start, double* end) override;

  // 3308 when a gain vector and the frequencies differ in number.
  ReturnStatus Serialize(std::uint8_t** bytes, std::int32_t* length) override;
  // Versions 1 and 0 with four gain vectors as long as the frequencies;
  // 3307 otherwise, and for a header or arrays that do not fit the payload
  // (the data and the loaded flag unchanged; the stored version and the
  // legacy flag are taken first).  Ends in UpdateLowIFPathDelta.
  ReturnStatus Deserialize(const std::uint8_t* bytes, std::int32_t length) override;

  // The container's reset before loading: the default gains, the set-up
  // record (the calibration levels lowered by 6 dB on the boards whose
  // calibration flag is set, those of combinations 0, 2 and 3 truncated to
  // whole dB) and the IF-path step from the hardware's level constants.
  // Records, frequencies, gains, the legacy flag and the loaded flag stay.
  void Reset();
  // 302 for a null out.
  ReturnStatus GetCalSetup(RFPathGainCalSetup* out) const;
  static bool IsCombinationValid(std::int32_t combination) { return combination >= 0 && combination < kGainVectors; }

  // The window of calibration points (indices lo..hi of the frequencies) a
  // look-up at freq interpolates among; hi < lo for a band without a point
  // or a table without points.  Point 0 enters only a table of one point.
  void FindPointWindow(double freq, std::int32_t* lo, std::int32_t* hi);
  // The band records of the last parse.
  const std::vector<VYX_API::BandRecord>& GetBandRecords() const { return m_bandRecords; }

 private:
  // The band settings of freq from the hardware model; inPlan (when not
  // null) := whether freq lies in its band table.  Outside it the record is
  // zeroed (filter band 0, which no RF record has, on the IF1-low path).
  VYX_API::FreqSettings BandSettingsOf(double freq, bool* inPlan) const;
  // The record FindBand answers for freq in the band of settings (null
  // without records).
  const VYX_API::BandRecord* RecordFor(double freq, const VYX_API::FreqSettings& settings) const;
  // FindPointWindow in the band of settings.
  void WindowOf(double freq, const VYX_API::FreqSettings& settings, std::int32_t* lo, std::int32_t* hi) const;
  // The default gain of combination (the all-off path's for a state that is
  // no combination, logged once) on the IF path of settings.
  double DefaultGainAt(std::int32_t combination, const VYX_API::FreqSettings& settings);
  // The interpolation of the combination's gains over the points lo..hi at
  // freq (HermiteWindow); false when it has none to give.
  bool InterpolateInWindow(std::int32_t lo, std::int32_t hi, std::int32_t combination, double freq, double* gain);
  // The level constant of the hardware model (0 without one).
  double LevelConstant(int index) const;
  // Whether n frequencies and their gains (n > 0) fit a block beside the
  // records of the hardware's plan.
  bool PayloadFits(std::int32_t n) const;

  std::vector<VYX_API::BandRecord> m_bandRecords;
  DSPL::VecReal64 m_freqs;                 // Hz, ascending
  DSPL::VecReal64 m_gains[kGainVectors];   // dB per combination
  RFPathGainCalSetup m_calSetup;
  double m_lowIFPathDelta = 0.0;           // dB
  bool m_legacyFormat = false;
  bool m_noCombinationLogged = false;
  HermiteWindow m_window;
};

}  // namespace VYXOrlin_API
