// The PRBS and HDR normalisation of the Bexel/Cazmir engine: the comb of the
// internal PRBS source measured through the IF channel, at the factory into
// the PRBS normalisation table (slots 134 to 137) and at every alignment
// against it into IF normalisation holder 0 (slot 138), whose drift the
// RF-path channel corrections take out; and the high-resolution comb
// against the built-in HDR reference into the HDR normalisation holder
// (slot 139), which the HDR correction uses.  The same comb measured through
// the path used between 4 and 7.5 GHz is the factory high-band phase (slots
// 140 to 144), which the RF path corrections load at construction.
#include <cstdint>

#include "api/hardware/RFControlBase.h"
#include "api/manager/DataManagerBase.h"
#include "devices/bexel/calconst/CalibrationConstantsBexel.h"
#include "devices/bexel/calconst/HDRNormConstant.h"
#include "devices/bexel/calconst/HighPhaseCalibConstant.h"
#include "devices/bexel/calconst/PRBSNormCalibConstant.h"
#include "devices/bexel/calibration/cCalibrationBexel.h"
#include "devices/common/HardwareRecords.h"
#include "devices/common/cHW.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"

namespace VYXBexel_API {

using VYX_API::noError;

namespace {

// The 56 MHz clock of the high-resolution sequence is half the ADC rate: a
// sequence spans twice its length in samples.
constexpr std::int32_t kHdrSamplesPerChip = 2;

// The factory measurement of a comb table (the PRBS normalisation or the
// high-band phase table): the comb measured at the table's centre with the
// source routed, then stored as row 0.  A failed measurement stores nothing
// and is returned.
template <class Table, class Measure>
ReturnStatus MeasureCombTableRow(cCalibrationBexel& engine, Table& table, std::int32_t sourcePath, Measure measure) {
  typename Table::HWSettings record{};
  table.GetHWSettings(&record);
  table.Resize(1, record.LinesKept);
  DSPL::VecReal64 freqs;
  DSPL::VecReal32 levels, phases;
  bool lo1HighSide = false;
  engine.SetCalibrationSourcePath(sourcePath);
  const ReturnStatus status = measure(record.CenterFreq, freqs, levels, phases, lo1HighSide);
  if (status != noError) {
    engine.SetCalibrationSourcePath(cCalibrationBexel::kSourcePathOff);
    return status;
  }
  // (An analysis bandwidth below one line keeps a single line: the spacing
  // is then the comb's own.)
  const double spacing = freqs.GetSize() > 1 ? freqs[1] - freqs[0] : record.PRBSClock / record.PRBSLength;
  const ReturnStatus stored =
      table.SetCalibData(0, levels, phases, record.CenterFreq, freqs[0], spacing, 0.0, lo1HighSide);
  engine.SetCalibrationSourcePath(cCalibrationBexel::kSourcePathOff);
  return stored;
}

}  // namespace

// ------------------------------------------------------------ the comb measurements

ReturnStatus cCalibrationBexel::AcquireComb(const CombSetup& setup, DSPL::VecReal32& samples,
                                            CombAnalysis::Capture& capture) {
  double fs = 0.0;
  if (const ReturnStatus status = m_manager->GetADCSampleRate(&fs)) return status;
  capture.sampleRateHz = fs;
  CombHardware hw = setup.hardware;
  ReturnStatus status = noError;
  for (std::int32_t attempt = 0; attempt < kCombAttempts; ++attempt) {
    m_manager->SetCenterFreq(setup.centreHz, false, -1.0);
    if (const ReturnStatus setUp =
            SetupHwForCalibration(setup.spanHz, setup.samples, hw.mfc10dB, hw.atten20dB, hw.preamp, hw.meAmp,
                                  hw.rfAttenDb, hw.ifGainDb, hw.ifAttenDb, false)) {
      return setUp;
    }
    if (setup.narrowFilter) m_hw->SetNarrowFilterSelect(true);
    if (setup.settleMs > 0) m_rfControl->SynchronizedSleep(setup.settleMs);
    const VYX_API::FreqSettings tuning = *m_hw->GetHWSettings();
    capture.tuningOffsetHz = tuning.TuningOffset;
    capture.lo1HighSide = tuning.LO1HighSide;
    // Exactly the measurement's samples (the set-up rounds the capture
    // length up to a power of two, which stays the device manager's record).
    const std::int32_t setUpLength = m_adcCaptureLength;
    m_adcCaptureLength = setup.samples;
    status = CalGP_AcquireADcData(samples);
    m_adcCaptureLength = setUpLength;
    if (status != kStatusADCOverrange) return status;
    hw.ifAttenDb += kCombAttenStepDb;
    if (hw.ifAttenDb > kCombIFAttenLimitDb) {
      hw.ifAttenDb = kCombIFAttenLimitDb;
      hw.rfAttenDb += kCombAttenStepDb;
    }
  }
  return status;
}

ReturnStatus cCalibrationBexel::MeasurePrbsComb(double centre, DSPL::VecReal64& freqs, DSPL::VecReal32& levels,
                                                DSPL::VecReal32& phases, bool& lo1HighSide) {
  PRBSNormCalibConstant::HWSettings record{};
  m_constants->GetPRBSNormCalibConstant().GetHWSettings(&record);
  const VYX_API::HardwareInfo* info = m_hw->GetHardwareInfo();
  const CombSetup setup{centre, record.Span, record.SampleCount,
                        PrbsPlan(record.VersionRead, info != nullptr ? info->PcbRevision : 0), false, 0};
  CombAnalysis::Capture capture;
  capture.centreHz = centre;
  capture.clockHz = record.PRBSClock;
  capture.length = record.PRBSLength;
  capture.periods = record.PRBSPeriods;
  capture.bandwidthHz = record.AnalysisBandwidth;
  return MeasurePrbsLines(setup, capture, freqs, levels, phases, lo1HighSide);
}

ReturnStatus cCalibrationBexel::MeasurePrbsLines(const CombSetup& setup, CombAnalysis::Capture& capture,
                                                 DSPL::VecReal64& freqs, DSPL::VecReal32& levels,
                                                 DSPL::VecReal32& phases, bool& lo1HighSide) {
  m_manager->SetCalibrationMode(true);
  DSPL::VecReal32 samples;
  ReturnStatus status = AcquireComb(setup, samples, capture);
  if (status == noError) status = m_combAnalysis.ApplyPrbs(samples, capture, freqs, levels, phases);
  if (status == noError) lo1HighSide = capture.lo1HighSide;
  // Off on every way out: in calibration mode the path-gain normalisation
  // answers 0, so every later level reading would go without it.
  m_manager->SetCalibrationMode(false);
  return status;
}

ReturnStatus cCalibrationBexel::MeasureHdrComb(double centre, DSPL::VecReal64& freqs, DSPL::VecReal64& levels,
                                               DSPL::VecReal64& phases) {
  HDRNormConstant::HWSettings record{};
  m_constants->GetHDRNormConstantObject().GetHWSettings(&record);
  const CombSetup setup{centre,
                        record.AcqSpan,
                        record.CaptureLength,
                        {record.RFAttenuation, record.IFAttenuation, record.IFVGA, record.Atten20dB,
                         record.MFCAtten10dB, record.Preamp, record.MEAmp},
                        true,
                        0};
  CombAnalysis::Capture capture;
  capture.centreHz = centre;
  capture.clockHz = record.PrbsClock;
  capture.length = record.PrbsLength;
  capture.periods = record.PrbsPeriods;
  capture.samplesPerChip = kHdrSamplesPerChip;
  capture.bandwidthHz = record.AnalysisSpan;

  m_manager->SetCalibrationMode(true);
  DSPL::VecReal32 samples;
  ReturnStatus status = AcquireComb(setup, samples, capture);
  if (status == noError) {
    DSPL::VecReal64 refFreqs, refLevels, refPhases;
    m_hdrNormCorrections[0].GetReference(refFreqs, refLevels, refPhases);
    status = m_combAnalysis.ApplyHdr(samples, capture, refFreqs, refLevels, refPhases, freqs, levels, phases);
  }
  // The wide filter and normal mode again on every way out, a failed capture
  // included: the next acquisition would otherwise run through the narrow
  // filter and without the path-gain normalisation.
  m_hw->SetNarrowFilterSelect(false);
  m_manager->SetCalibrationMode(false);
  return status;
}

// ------------------------------------------------------------ factory calibration

ReturnStatus cCalibrationBexel::CalPRBSNorm_Measure() {
  return MeasureCombTableRow(*this, m_constants->GetPRBSNormCalibConstant(), kSourcePathPRBS,
                             [this](double centre, DSPL::VecReal64& freqs, DSPL::VecReal32& levels,
                                    DSPL::VecReal32& phases, bool& lo1HighSide) {
                               return MeasurePrbsComb(centre, freqs, levels, phases, lo1HighSide);
                             });
}

ReturnStatus cCalibrationBexel::CalPRBSNorm_GetCalibData(std::int32_t row, std::int32_t* lines, double** freqs,
                                                         float** magnitude, float** phase) {
  return m_constants->GetPRBSNormConstant()->GetCalibData(row, lines, freqs, magnitude, phase);
}

ReturnStatus cCalibrationBexel::CalPRBSNorm_WriteToDevice() {
  return m_constants->GetPRBSNormConstant()->WriteToDevice();
}

ReturnStatus cCalibrationBexel::CalPRBSNorm_ReadFromDevice() {
  return m_constants->GetPRBSNormConstant()->ReadFromDevice();
}

// ------------------------------------------------------------ alignment

ReturnStatus cCalibrationBexel::CalPRBSNormBexel_Normalize() {
  PRBSNormCalibConstant& table = m_constants->GetPRBSNormCalibConstant();
  if (!table.IsValid()) return noError;
  PRBSNormCalibConstant::HWSettings record{};
  table.GetHWSettings(&record);
  DSPL::VecReal64 freqs;
  DSPL::VecReal32 levels, phases;
  bool lo1HighSide = false;
  SetCalibrationSourcePath(kSourcePathPRBS);
  ReturnStatus first = MeasurePrbsComb(record.CenterFreq, freqs, levels, phases, lo1HighSide);
  SetCalibrationSourcePath(kSourcePathOff);
  if (first == noError) first = m_ifNormCorrections[0].Normalize(freqs, levels, phases);
  for (const std::int32_t i : {kCorrectionRFLowIF, kCorrectionRFHighIF}) {
    m_channelCorrections[i].InvalidateExternal();
    m_channelCorrections[i].SetLevelCorrectionEnable(true);
  }
  return first;
}

ReturnStatus cCalibrationBexel::NormHDR_PRBSBexel_Run() {
  HDRNormConstant::HWSettings record{};
  m_constants->GetHDRNormConstantObject().GetHWSettings(&record);
  DSPL::VecReal64 freqs, levels, phases;
  SetCalibrationSourcePath(kSourcePathHiResPRBS);
  ReturnStatus result = MeasureHdrComb(record.CenterFreq, freqs, levels, phases);
  SetCalibrationSourcePath(kSourcePathOff);
  // A failed measurement changes nothing: what it left (nothing, or the
  // comb of a capture that failed) marked valid would correct every later
  // HDR block.
  if (result != noError) return result;
  result = m_hdrNormCorrections[0].SetHdrNormData(freqs, levels, phases);
  ChannelCorrection& hdr = m_channelCorrections[kCorrectionHDR];
  hdr.hdrNormChanged();
  hdr.SetHDREnable(true);
  hdr.SetCorrectionEnable(true);
  return result;
}

// ------------------------------------------------------------ high-band phase

ReturnStatus cCalibrationBexel::MeasureHighPhaseComb(double centre, DSPL::VecReal64& freqs, DSPL::VecReal32& levels,
                                                     DSPL::VecReal32& phases, bool& lo1HighSide) {
  HighPhaseCalibConstant::HWSettings record{};
  m_constants->GetHighPhaseCalibConstant().GetHWSettings(&record);
  const VYX_API::HardwareInfo* info = m_hw->GetHardwareInfo();
  // Each set-up of the high-band path is given its time to settle before the capture.
  const CombSetup setup{centre,
                        record.Span,
                        record.SampleCount,
                        HighPhasePlan(info != nullptr ? info->PcbRevision : 0),
                        false,
                        kHighPhaseSettleMs};
  // Tuned to the high band, but the comb reaches the converter as it leaves
  // the source: its lines lie about the PRBS centre.
  CombAnalysis::Capture capture;
  capture.centreHz = record.PRBSCenterFreq;
  capture.clockHz = record.PRBSClock;
  capture.length = record.PRBSLength;
  capture.periods = record.PRBSPeriods;
  capture.bandwidthHz = record.AnalysisBandwidth;
  return MeasurePrbsLines(setup, capture, freqs, levels, phases, lo1HighSide);
}

ReturnStatus cCalibrationBexel::CalHighPhase_Measure() {
  return MeasureCombTableRow(*this, m_constants->GetHighPhaseCalibConstant(), kSourcePathPRBSInput,
                             [this](double centre, DSPL::VecReal64& freqs, DSPL::VecReal32& levels,
                                    DSPL::VecReal32& phases, bool& lo1HighSide) {
                               return MeasureHighPhaseComb(centre, freqs, levels, phases, lo1HighSide);
                             });
}

ReturnStatus cCalibrationBexel::CalHighPhase_GetCalibData(std::int32_t row, std::int32_t* lines, double** freqs,
                                                          float** magnitude, float** phase) {
  return m_constants->GetHighPhaseConstant()->GetCalibData(row, lines, freqs, magnitude, phase);
}

ReturnStatus cCalibrationBexel::CalHighPhase_WriteToDevice() {
  return m_constants->GetHighPhaseConstant()->WriteToDevice();
}

ReturnStatus cCalibrationBexel::CalHighPhase_ReadFromDevice() {
  return m_constants->GetHighPhaseConstant()->ReadFromDevice();
}

ReturnStatus cCalibrationBexel::CalHighPhase_SetValue(double centre) {
  return m_constants->GetHighPhaseConstant()->SetValue(centre);
}

}  // namespace VYXBexel_API
