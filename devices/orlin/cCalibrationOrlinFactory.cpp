// The factory calibration operations of the Orlin engine that reach one
// table each: the point set-ups of the LF path, IF VGA, RF attenuator and RF
// path gain calibrations, the accesses to every table's data, and the save
// and load of each table.  A calibration station drives them through the
// interface library's calibration entry points; the calibration self test
// uses several of them.
#include <cstdint>

#include "api/manager/DataManagerBase.h"
#include "devices/orlin/cCalibrationOrlin.h"

namespace VYXOrlin_API {

using VYX_API::errorNotSupported;
using VYX_API::errorParameter;
using VYX_API::noError;

namespace {

// The LF VGA setting of the IF-path calibrations and the IF VGA setting of
// the LF-path one (dB).
constexpr double kFactoryLFVGAOffDb = 0.0;
constexpr double kFactoryLFSetupIFVGADb = 20.0;

// The range is half open: with a count of 5, points 0 to 4 pass while -1 and 5 are refused. The
// set-up and point queries use it before they index a settings array.
bool FactoryPointInside(std::int32_t point, std::int32_t count) { return point >= 0 && point < count; }

}  // namespace

// Writes the debug copy first and the instrument second. The returned status is that of the
// instrument write alone.
ReturnStatus cCalibrationOrlin::SaveTable(CalibConstantBase& table) {
  // The debug file is an engineering copy: a folder that cannot be written
  // must not keep the table out of the instrument.
  table.SaveDebugFile();
  return table.WriteToDevice();
}

ReturnStatus cCalibrationOrlin::ReadCalibrationTable(std::int32_t kind, const char* path) {
  // The block kind selects the table, and a kind without one is a parameter error. The file
  // contents go into the table in memory; storing them in the instrument is a separate
  // WriteToDevice call.
  CalibConstantBase* table = m_constants->TableOfBlock(kind);
  if (table == nullptr || path == nullptr) return errorParameter;
  return table->LoadFromFile(path);
}

// This is the route for reading the IF channel response back, since CalIFChanResp_ReadFromDevice
// answers errorNotSupported.
ReturnStatus cCalibrationOrlin::ReadIFChanRespFromDevice() {
  return m_constants->GetIFChanRespCalibConstant().ReadFromDevice();
}

// ------------------------------------------------------------ reference oscillator

ReturnStatus cCalibrationOrlin::CalRefOsc_SetDAC(std::int32_t code) {
  return m_constants->GetRefOscCalibConstant().SetDAC(code);
}

ReturnStatus cCalibrationOrlin::CalRefOsc_GetDAC(std::int32_t* code) {
  return m_constants->GetRefOscCalibConstant().GetDAC(code);
}

// Despite the general name, the one value returned is the temperature stored with the calibration.
ReturnStatus cCalibrationOrlin::CalRefOsc_GetCalibData(double* degC) {
  return m_constants->GetRefOscCalibConstant().GetCalibrationTemperature(degC);
}

ReturnStatus cCalibrationOrlin::CalRefOsc_WriteToDevice() { return SaveTable(m_constants->GetRefOscCalibConstant()); }

ReturnStatus cCalibrationOrlin::CalRefOsc_ReadFromDevice() {
  return m_constants->GetRefOscCalibConstant().ReadFromDevice();
}

// ------------------------------------------------------------ LF path gain

ReturnStatus cCalibrationOrlin::CalGP_AlignCW(bool, float* dB) {
  if (dB == nullptr) return errorParameter;
  *dB -= static_cast<float>(m_constants->GetLFPathGainCalibConstant().GetVGAGain_dB(m_lastLFVGASetting));
  return noError;
}

// Prepares the LF table for new data, in spite of its name: it passes the VGA setting count, the
// range ids and the frequency axis on to InitCalibData and reads no hardware settings.
ReturnStatus cCalibrationOrlin::CalLFPathGainOrlin_GetHWSettings(std::int32_t settings, std::int32_t ranges,
                                                                 const std::int32_t* rangeIds,
                                                                 std::int32_t freqCount, const double* freqs) {
  // The number of ranges has to equal the table's fixed row count; fewer is refused as well as
  // more.
  if (ranges != LFPathGainCalibConstant::kRows) return errorParameter;
  return m_constants->GetLFPathGainCalibConstant().InitCalibData(settings, ranges, rangeIds, freqCount, freqs);
}

// Sets the hardware for one LF VGA point. The bandwidth and capture length come from the stored
// set-up, while the signal path is fixed: input attenuator on, both amplifiers off, RF attenuation
// 0 dB and IF VGA 20 dB. Only the LF VGA setting changes from point to point.
ReturnStatus cCalibrationOrlin::CalLFPathGainOrlin_SetupHw(std::int32_t point) {
  if (!FactoryPointInside(point, LFPathGainCalibConstant::kVGASettings)) return errorParameter;
  LFPathGainCalSetup setup;
  m_constants->GetLFPathGainCalibConstant().GetCalSetup(&setup);
  const double setting = LFPathGainCalibConstant::SettingForIndex(point);
  // Remembered for CalGP_AlignCW. It is stored before the hardware is configured, so it changes
  // even when ConfigureMeasurement then returns an error.
  m_lastLFVGASetting = setting;
  return ConfigureMeasurement(setup.IQBandwidth, setup.CaptureLength, true, false, false, 0.0,
                              kFactoryLFSetupIFVGADb, setting);
}

// Reports the setting that CalLFPathGainOrlin_SetupHw applies for the same point, from the same
// SettingForIndex mapping, without touching the hardware.
ReturnStatus cCalibrationOrlin::CalLFPathGainOrlin_GetPoint(std::int32_t point, float* setting) {
  if (setting == nullptr || !FactoryPointInside(point, LFPathGainCalibConstant::kVGASettings)) return errorParameter;
  *setting = static_cast<float>(LFPathGainCalibConstant::SettingForIndex(point));
  return noError;
}

// Stores the measured VGA gains, one of two data sets in this table; the path gains for each range
// go in through CalLFPathGainOrlin_SetCalibData.
ReturnStatus cCalibrationOrlin::CalLFPathGainOrlin_InitCalibData(std::int32_t count, const float* gains) {
  return m_constants->GetLFPathGainCalibConstant().SetVGACalibData(count, gains);
}

ReturnStatus cCalibrationOrlin::CalLFPathGainOrlin_SetCalibData(std::int32_t rangeId, std::int32_t count,
                                                                const float* gains) {
  return m_constants->GetLFPathGainCalibConstant().SetPathCalibData(rangeId, count, gains);
}

// Returns the VGA gains only. The path gains are read for one range at a time through
// CalLFPathGainOrlin_GetCalibDataEx.
ReturnStatus cCalibrationOrlin::CalLFPathGainOrlin_GetCalibData(std::int32_t* count, float** gains) {
  return m_constants->GetLFPathGainCalibConstant().GetVGAGains(count, gains);
}

// A read in spite of its name: both arguments are outputs and receive the table's range ids. These
// are the ids to pass to CalLFPathGainOrlin_GetCalibDataEx.
ReturnStatus cCalibrationOrlin::CalLFPathGainOrlin_SetCalibDataEx(std::int32_t* rows, std::int32_t** ids) {
  return m_constants->GetLFPathGainCalibConstant().GetRangeIds(rows, ids);
}

ReturnStatus cCalibrationOrlin::CalLFPathGainOrlin_GetCalibDataEx(std::int32_t rangeId, std::int32_t* count,
                                                                  float** gains, double** freqs) {
  return m_constants->GetLFPathGainCalibConstant().GetPathCalibData(rangeId, count, gains, freqs);
}

ReturnStatus cCalibrationOrlin::CalLFPathGainOrlin_WriteToDevice() {
  return SaveTable(m_constants->GetLFPathGainCalibConstant());
}

ReturnStatus cCalibrationOrlin::CalLFPathGainOrlin_ReadFromDevice() {
  return m_constants->GetLFPathGainCalibConstant().ReadFromDevice();
}

// ------------------------------------------------------------ IF VGA

ReturnStatus cCalibrationOrlin::CalRFSPIFVgaOrlin_SetupHw(std::int32_t point) {
  if (!FactoryPointInside(point, IFVGACalSetup::kCount)) return errorParameter;
  IFVGACalSetup setup;
  m_constants->GetIFVGACalibConstant().GetCalSetup(&setup);
  return ConfigureMeasurement(setup.IQBandwidth, setup.CaptureLength, setup.InputAttenEnable != 0,
                              setup.PreampEnable != 0, setup.MEAmpEnable != 0, setup.RFAttenSetting,
                              setup.SettingValue[point], kFactoryLFVGAOffDb);
}

// Reads the same SettingValue entry that the set-up applies, narrowed to float for the caller.
ReturnStatus cCalibrationOrlin::CalRFSPIFVgaOrlin_GetPoint(std::int32_t point, float* setting) {
  if (setting == nullptr || !FactoryPointInside(point, IFVGACalSetup::kCount)) return errorParameter;
  IFVGACalSetup setup;
  m_constants->GetIFVGACalibConstant().GetCalSetup(&setup);
  *setting = static_cast<float>(setup.SettingValue[point]);
  return noError;
}

// Takes only a count, since the IF VGA table is indexed by setting and its calls carry no
// frequency axis.
ReturnStatus cCalibrationOrlin::CalRFSPIFVgaOrlin_InitCalibData(std::int32_t count) {
  return m_constants->GetIFVGACalibConstant().InitCalibData(count);
}

ReturnStatus cCalibrationOrlin::CalRFSPIFVgaOrlin_SetCalibData(std::int32_t count, const float* gains) {
  return m_constants->GetIFVGACalibConstant().SetCalibData(count, gains);
}

ReturnStatus cCalibrationOrlin::CalRFSPIFVgaOrlin_GetCalibData(std::int32_t* count, float** gains) {
  return m_constants->GetIFVGACalibConstant().GetCalibData(count, gains);
}

ReturnStatus cCalibrationOrlin::CalRFSPIFVgaOrlin_WriteToDevice() {
  return SaveTable(m_constants->GetIFVGACalibConstant());
}

ReturnStatus cCalibrationOrlin::CalRFSPIFVgaOrlin_ReadFromDevice() {
  return m_constants->GetIFVGACalibConstant().ReadFromDevice();
}

// ------------------------------------------------------------ RF attenuator

ReturnStatus cCalibrationOrlin::CalRFSPRFAttenOrlin_SetupHw(std::int32_t point) {
  if (!FactoryPointInside(point, RFPathRFAttenCalibConstant::kSettings)) return errorParameter;
  RFAttenCalSetup setup;
  m_constants->GetRFAttenCalibConstant().GetCalSetup(&setup);
  return ConfigureMeasurement(setup.IQBandwidth, setup.CaptureLength, setup.InputAttenEnable != 0,
                              setup.PreampEnable != 0, setup.MEAmpEnable != 0, setup.AttenSetting[point],
                              setup.IFVGASetting, kFactoryLFVGAOffDb);
}

ReturnStatus cCalibrationOrlin::CalRFSPRFAttenOrlin_GetPoint(std::int32_t point, float* setting) {
  if (setting == nullptr || !FactoryPointInside(point, RFPathRFAttenCalibConstant::kSettings)) return errorParameter;
  RFAttenCalSetup setup;
  m_constants->GetRFAttenCalibConstant().GetCalSetup(&setup);
  *setting = static_cast<float>(setup.AttenSetting[point]);
  return noError;
}

// Prepares the attenuator table for new data, in spite of its name: both arguments are inputs, and
// they give the frequency axis that the gains are stored against.
ReturnStatus cCalibrationOrlin::CalRFSPRFAttenOrlin_GetCalibData(std::int32_t freqCount, const double* freqs) {
  return m_constants->GetRFAttenCalibConstant().InitCalibData(freqCount, freqs);
}

// Stores one attenuator setting's gains over the frequency axis. That axis is given by
// CalRFSPRFAttenOrlin_GetCalibData, so a new calibration calls that one first.
ReturnStatus cCalibrationOrlin::CalRFSPRFAttenOrlin_SetCalibData(std::int32_t setting, std::int32_t count,
                                                                 const float* gains) {
  return m_constants->GetRFAttenCalibConstant().SetCalibData(setting, count, gains);
}

// The reading counterpart of CalRFSPRFAttenOrlin_SetCalibData: one setting's gains together with
// their frequencies.
ReturnStatus cCalibrationOrlin::CalRFSPRFAttenOrlin_GetTable(std::int32_t setting, std::int32_t* count,
                                                             float** gains, double** freqs) {
  return m_constants->GetRFAttenCalibConstant().GetCalibData(setting, count, gains, freqs);
}

ReturnStatus cCalibrationOrlin::CalRFSPRFAttenOrlin_WriteToDevice() {
  return SaveTable(m_constants->GetRFAttenCalibConstant());
}

ReturnStatus cCalibrationOrlin::CalRFSPRFAttenOrlin_ReadFromDevice() {
  return m_constants->GetRFAttenCalibConstant().ReadFromDevice();
}

// ------------------------------------------------------------ RF path gain

ReturnStatus cCalibrationOrlin::CalRFSPGainOrlin_SetupHw(std::int32_t combination) {
  RFPathGainCalibConstant& table = m_constants->GetRFPathGainCalibConstant();
  if (!RFPathGainCalibConstant::IsCombinationValid(combination)) return errorParameter;
  RFPathGainCalSetup setup;
  table.GetCalSetup(&setup);
  bool inputAtten = false, preamp = false, meAmp = false;
  // The combination is decoded before any hardware is touched, so a failure here leaves the
  // instrument as it was.
  if (const ReturnStatus status = table.GetCombinationSettings(combination, &inputAtten, &preamp, &meAmp)) {
    return status;
  }
  return ConfigureMeasurement(setup.IQBandwidth, setup.CaptureLength, inputAtten, preamp, meAmp,
                              setup.RFAttenSetting, setup.IFVGASetting, kFactoryLFVGAOffDb);
}

// Reads, in spite of its name: it returns the calibration level that belongs to the combination
// and stores nothing.
ReturnStatus cCalibrationOrlin::CalRFSPGainOrlin_SetCalibData(std::int32_t combination, float* level) {
  return m_constants->GetRFPathGainCalibConstant().GetCalLevel(combination, level);
}

// Sets the frequency axis that the table's gains refer to; the gains follow for each combination
// through CalRFSPGainOrlin_SetCalibDataEx.
ReturnStatus cCalibrationOrlin::CalRFSPGainOrlin_InitCalibData(std::int32_t count, const double* freqs) {
  return m_constants->GetRFPathGainCalibConstant().SetFreqs(count, freqs);
}

// Corrects a measured level in place and returns no table. It subtracts the RF attenuator's and IF
// VGA's calibrated gains, which leaves the share of the switched path. With -10 dB and 20 dB, a
// level of -30 becomes -40. Both of those tables therefore need their data before this one is
// calibrated.
ReturnStatus cCalibrationOrlin::CalRFSPGainOrlin_GetTable(float* level) {
  if (level == nullptr) return errorParameter;
  RFPathGainCalSetup setup;
  m_constants->GetRFPathGainCalibConstant().GetCalSetup(&setup);
  double centreHz = 0.0;
  // The attenuator's gain depends on frequency, so the manager still has to be tuned to the point
  // at which the level was measured.
  m_manager->GetCenterFreq(&centreHz);
  // Looked up at the same stored settings that CalRFSPGainOrlin_SetupHw applies, so the correction
  // matches the hardware state of the measurement.
  const double attenDb = m_constants->GetRFAttenCalibConstant().GetAttenGain_dB(setup.RFAttenSetting, centreHz);
  const double ifVgaDb = m_constants->GetIFVGACalibConstant().GetGainCorrection_dB(setup.IFVGASetting);
  *level -= static_cast<float>(attenDb + ifVgaDb);
  return noError;
}

ReturnStatus cCalibrationOrlin::CalRFSPGainOrlin_SetCalibDataEx(std::int32_t combination, std::int32_t count,
                                                                const float* gains) {
  return m_constants->GetRFPathGainCalibConstant().SetCalibData(combination, count, gains);
}

ReturnStatus cCalibrationOrlin::CalRFSPGainOrlin_GetCalibData(std::int32_t combination, std::int32_t* count,
                                                              float** gains, double** freqs) {
  return m_constants->GetRFPathGainCalibConstant().GetCalibData(combination, count, gains, freqs);
}

ReturnStatus cCalibrationOrlin::CalRFSPGainOrlin_WriteToDevice() {
  return SaveTable(m_constants->GetRFPathGainCalibConstant());
}

ReturnStatus cCalibrationOrlin::CalRFSPGainOrlin_ReadFromDevice() {
  return m_constants->GetRFPathGainCalibConstant().ReadFromDevice();
}

// ------------------------------------------------------------ gain normalisation

ReturnStatus cCalibrationOrlin::CalRFSPGainNormOrlin_GetCalibData(std::int32_t index, std::int32_t* count,
                                                                  double** freqs, float** data) {
  return m_constants->GetRFPathGainNormCalibConstant().GetCalibData(index, count, freqs, data);
}

// Written straight to the instrument without SaveTable, so no debug file is made for this table.
ReturnStatus cCalibrationOrlin::CalRFSPGainNormOrlin_WriteToDevice() {
  return m_constants->GetRFPathGainNormCalibConstant().WriteToDevice();
}

ReturnStatus cCalibrationOrlin::CalRFSPGainNormOrlin_ReadFromDevice() {
  return m_constants->GetRFPathGainNormCalibConstant().ReadFromDevice();
}

// ------------------------------------------------------------ IF channel response and its normalisation

ReturnStatus cCalibrationOrlin::CalIFChanResp_InitCalibData(std::int32_t count, std::int32_t bins) {
  return m_constants->GetIFChanRespCalibConstant().InitCalibData(count, bins);
}

// Each response carries its own axis as a centre, a first bin and a step, so no separate frequency
// array is passed.
ReturnStatus cCalibrationOrlin::CalIFChanResp_SetCalibData(std::int32_t index, double centre, double firstBin,
                                                           double step, std::int32_t bins, const float* response) {
  return m_constants->GetIFChanRespCalibConstant().SetCalibData(index, centre, firstBin, step, bins, response);
}

// Besides what was set for the index, this also returns the tuning offset and LO1 side, which
// CalIFChanResp_SetCalibData does not take as arguments.
ReturnStatus cCalibrationOrlin::CalIFChanResp_GetCalibData(std::int32_t index, double* centre, double* firstBin,
                                                           double* step, std::int32_t* bins, float** response,
                                                           double* tuningOffset, bool* lo1HighSide) {
  return m_constants->GetIFChanRespCalibConstant().GetCalibData(index, centre, firstBin, step, bins, response,
                                                                tuningOffset, lo1HighSide);
}

ReturnStatus cCalibrationOrlin::CalIFChanResp_WriteToDevice() {
  return SaveTable(m_constants->GetIFChanRespCalibConstant());
}

ReturnStatus cCalibrationOrlin::CalIFChanResp_ReadFromDevice() { return errorNotSupported; }

ReturnStatus cCalibrationOrlin::CalIFChanRespNormOrlin_GetCalibData(std::int32_t index, std::int32_t* count,
                                                                    double** freqs, float** values) {
  return m_constants->GetIFChanRespNormCalibConstant().GetCalibData(index, count, freqs, values);
}

// Unlike the gain normalisation table, this one goes through SaveTable and so gets a debug copy as
// well.
ReturnStatus cCalibrationOrlin::CalIFChanRespNormOrlin_WriteToDevice() {
  return SaveTable(m_constants->GetIFChanRespNormCalibConstant());
}

ReturnStatus cCalibrationOrlin::CalIFChanRespNormOrlin_ReadFromDevice() {
  return m_constants->GetIFChanRespNormCalibConstant().ReadFromDevice();
}

}  // namespace VYXOrlin_API
