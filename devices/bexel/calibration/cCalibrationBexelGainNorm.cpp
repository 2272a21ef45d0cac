// The RF path gain normalisation of the Bexel/Cazmir engine: the levels of
// the internal alignment sources (10 MHz on the LF path, 112 MHz on the RF
// path) at the ADC, preamplifier off and on.  Factory calibration stores
// them as the table's CAL levels (slots 126 to 132), every alignment as its
// ALIGN levels (slot 133); the difference is the path's gain drift that the
// constants container takes out of every level reading.
#include <cmath>
#include <cstdint>

#include "api/manager/DataManagerBase.h"
#include "devices/bexel/calconst/CalibrationConstantsBexel.h"
#include "devices/common/NormalizationDump.h"
#include "devices/bexel/calibration/cCalibrationBexel.h"
#include "sigcore/infra/VecReal32.h"

namespace VYXBexel_API {

using VYX_API::errorParameter;
using VYX_API::noError;

namespace {

// The two source frequencies are compared for equality with a truncated frequency, which is
// reliable because whole hertz of this size are exact in a double.
constexpr double kGainNormSource10MHzHz = 10e6;
constexpr double kGainNormSource112MHzHz = 112e6;

// The alignment source of a normalisation frequency, by its whole hertz:
// none for a frequency neither source gives.
std::int32_t GainNormSourcePath(double hz) {
  // Truncation drops the fraction and does not round: 10000000.7 Hz selects the 10 MHz source, but
  // 9999999.9 Hz becomes 9999999 and selects none.
  const double whole = std::trunc(hz);
  if (whole == kGainNormSource10MHzHz) return cCalibrationBexel::kSourcePath10MHz;
  if (whole == kGainNormSource112MHzHz) return cCalibrationBexel::kSourcePath112MHz;
  return cCalibrationBexel::kSourcePathOff;
}

}  // namespace

// Measures one preamplifier row, a level for each normalisation frequency. The levels are filled
// even when a point fails, so a caller must look at the status before storing them. The row chosen
// here stays selected in the table afterwards.
ReturnStatus cCalibrationBexel::MeasureGainNorm(bool preamp, DSPL::VecReal32& levels) {
  RFPathGainNormCalibConstant& table = m_constants->GetRFPathGainNormCalibConstant();
  m_manager->SetCalibrationMode(true);
  table.SelectPreampRow(preamp);
  RFPathGainNormCalibConstant::HWSettings record{};
  table.GetHWSettings(&record);
  levels.Resize(kGainNormPoints);

  ReturnStatus first = noError;
  for (std::int32_t i = 0; i < kGainNormPoints; ++i) {
    const double hz = record.NormFrequencies[i];
    // The source is chosen anew for each point, as the row mixes LF and RF frequencies. A
    // frequency that neither source gives switches the sources off, and the point is still read.
    SetCalibrationSourcePath(GainNormSourcePath(hz));
    m_manager->SetCenterFreq(hz, false, -1.0);
    // The table's preamplifier flag is fetched only because the call returns it; the set-up below
    // takes the caller's preamp instead.
    bool mfc10dB = false, pad20dB = false, tablePreamp = preamp, meAmp = false;
    table.GetTableInfo(i, &mfc10dB, &pad20dB, &tablePreamp, &meAmp);
    const ReturnStatus setup =
        SetupHwForCalibration(record.Span, record.SampleCount, mfc10dB, pad20dB, preamp, meAmp, record.RFAttenuation,
                              record.IFVGAGain, record.IFAttenuation, false);
    // The loop has no early exit: a failed set-up is remembered, unless an earlier failure is held
    // already, and the remaining points are still visited.
    if (first == noError) first = setup;
    levels[i] = static_cast<float>(AveragedPeakPower(record.Averages, &first));
  }

  // Reached after failed points too, so the source and the calibration mode are switched off
  // whatever the status.
  SetCalibrationSourcePath(kSourcePathOff);
  m_manager->SetCalibrationMode(false);
  return first;
}

// ------------------------------------------------------------ factory calibration

ReturnStatus cCalibrationBexel::CalRFSPGainNorm_InitCalibData(std::int32_t count) {
  // Opens the factory sequence: the table is prepared first, then the headroom is measured afresh
  // and recorded with it. A failure at any step returns with the later ones not done.
  DSPL::iRFPathGainNormCalibConstant& table = m_constants->GetRFPathGainNormCalibConstant();
  if (const ReturnStatus status = table.InitCalibData(count)) return status;
  if (const ReturnStatus status = MeasureADCHeadroom()) return status;
  // The argument false gives the RF path's headroom, the one the IF stage sweeps also read; true
  // gives the LF path's.
  if (const ReturnStatus status = table.SetHeadroom(static_cast<float>(m_constants->GetPathHeadroom(true)),
                                                    static_cast<float>(m_constants->GetPathHeadroom(false))))
    return status;
  // MeasureADCHeadroom switches calibration mode off when it ends, so it has to be switched on
  // after it. It then stays on until CalRFSPGainNorm_WriteToDevice.
  m_manager->SetCalibrationMode(true);
  return noError;
}

// Sets the hardware for a factory reading from the table's entry 0, here with the table's own
// preamplifier flag. It selects neither a centre frequency nor an alignment source.
ReturnStatus cCalibrationBexel::CalRFSPGainNorm_SetupHw(bool preamp, bool zeroRfAtten) {
  RFPathGainNormCalibConstant& table = m_constants->GetRFPathGainNormCalibConstant();
  table.SelectPreampRow(preamp);
  RFPathGainNormCalibConstant::HWSettings record{};
  table.GetHWSettings(&record);
  bool mfc10dB = false, pad20dB = false, tablePreamp = false, meAmp = false;
  table.GetTableInfo(0, &mfc10dB, &pad20dB, &tablePreamp, &meAmp);
  // zeroRfAtten replaces the recorded RF attenuation alone; span, gain and IF attenuation stay as
  // recorded.
  return SetupHwForCalibration(record.Span, record.SampleCount, mfc10dB, pad20dB, tablePreamp, meAmp,
                               zeroRfAtten ? 0.0 : record.RFAttenuation, record.IFVGAGain, record.IFAttenuation,
                               false);
}

ReturnStatus cCalibrationBexel::CalRFSPGainNorm_GetInternalLevel(float* dBm) {
  if (dBm == nullptr) return errorParameter;
  RFPathGainNormCalibConstant::HWSettings record{};
  m_constants->GetRFPathGainNormCalibConstant().GetHWSettings(&record);
  *dBm = static_cast<float>(record.ReferenceLevels[0]);
  return noError;
}

ReturnStatus cCalibrationBexel::CalRFSPGainNorm_GetCalibData(std::int32_t index, double* freq, float* pm, float* cal,
                                                             float* align) {
  return m_constants->GetRFPathGainNormConstant()->GetCalibData(index, freq, pm, cal, align);
}

ReturnStatus cCalibrationBexel::CalRFSPGainNorm_SetCalibData(std::int32_t index, double freq, float dB,
                                                             std::int32_t a, std::int32_t b) {
  return m_constants->GetRFPathGainNormConstant()->SetCalibData(index, freq, dB, static_cast<float>(a),
                                                                static_cast<float>(b));
}

// Calibration mode ends before the write, so it is off even when the write fails.
ReturnStatus cCalibrationBexel::CalRFSPGainNorm_WriteToDevice() {
  m_manager->SetCalibrationMode(false);
  return m_constants->GetRFPathGainNormConstant()->WriteToDevice();
}

ReturnStatus cCalibrationBexel::CalRFSPGainNorm_ReadFromDevice() {
  return m_constants->GetRFPathGainNormConstant()->ReadFromDevice();
}

// ------------------------------------------------------------ alignment

ReturnStatus cCalibrationBexel::CalRFSPGainNormBexel_Normalize() {
  DSPL::iRFPathGainNormCalibConstant& table = m_constants->GetRFPathGainNormCalibConstant();
  // Each measurement leaves its own preamplifier row selected for the store.
  DSPL::VecReal32 preampOff, preampOn;
  ReturnStatus result = MeasureGainNorm(false, preampOff);
  if (result == noError) table.SetAlignLevels(kGainNormPoints, preampOff.GetPtr());
  // The preamplifier-on pass runs even after a failed off pass, and each row is stored on the
  // status of its own measurement. One failed row therefore does not keep the other from being
  // renewed.
  const ReturnStatus onStatus = MeasureGainNorm(true, preampOn);
  ReturnStatus onStore = noError;
  if (onStatus == noError) onStore = table.SetAlignLevels(kGainNormPoints, preampOn.GetPtr());
  if (result == noError) result = onStatus;
  // A failed store of the preamp-on row is not the step's failure, but the
  // dump shows it when nothing failed before.
  if (NormalizationDumpsWanted())
    DumpGainNorm(kGainNormDumpPath, preampOff, preampOn, result != noError ? result : onStore);
  return result;
}

void cCalibrationBexel::DumpGainNorm(const char* path, const DSPL::VecReal32& preampOff,
                                     const DSPL::VecReal32& preampOn, ReturnStatus status) {
  // Both arrays are indexed up to kGainNormPoints below. Failed measurements still pass, as
  // MeasureGainNorm sizes its array before the first point.
  if (preampOff.GetSize() < kGainNormPoints || preampOn.GetSize() < kGainNormPoints) return;
  NormalizationDump dump(path, kGainNormDumpMaxBytes);
  if (!dump.IsOpen()) return;
  // Read once, so the rows of a dump all show the same temperature.
  const double temperature = SensorTemperature();
  BeginDump(dump);
  if (status != noError) dump.Print("ERROR! %s\n", ErrorText(status));
  dump.Print(" FREQ(MHz)    PA OFF (dB)     PA ON (dB)    degC\n");
  RFPathGainNormCalibConstant::HWSettings record{};
  m_constants->GetRFPathGainNormCalibConstant().GetHWSettings(&record);
  for (std::int32_t i = 0; i < kGainNormPoints; ++i) {
    // Frequencies are kept in hertz and printed in whole MHz: 112e6 gives "  112".
    dump.Print("%5.0f%17.3f%15.3f%12.2f\n", record.NormFrequencies[i] / 1e6, static_cast<double>(preampOff[i]),
               static_cast<double>(preampOn[i]), temperature);
  }
}

}  // namespace VYXBexel_API
