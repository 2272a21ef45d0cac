// The IF VGA and IF attenuator normalisation of the Bexel/Cazmir engine:
// every alignment sweeps all 32 settings of each IF stage against the
// internal 112 MHz alignment source and stores the levels in the stage's
// table, whose corrections the gain plan then applies.  Also the dumps of
// the normalisation steps (with those of the RF path gain normalisation).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <string>
#include <utility>

#include "api/hardware/ConfigFileBase.h"
#include "api/manager/DataManagerBase.h"
#include "devices/bexel/calconst/CalibrationConstantsBexel.h"
#include "devices/common/NormalizationDump.h"
#include "devices/bexel/calibration/cCalibrationBexel.h"
#include "devices/common/HardwareRecords.h"
#include "devices/common/cHW.h"
#include "hostutil/LogMasks.h"
#include "platform/os/EngineeringDir.h"
#include "platform/os/MessageBox.h"
#include "sigcore/infra/VecReal32.h"

namespace VYXBexel_API {

using VYX_API::noError;

namespace {

// The RF attenuation (dB) of an IF stage sweep: what the sweep starts from
// less the RF path's headroom, to the nearest dB (halves away from zero)
// within the attenuator's 0 to 31 dB.  A headroom that is no number (a
// table file's) counts as none recorded.
double IFSweepRFAttenuation(double beforeHeadroomDb, double headroomDb) {
  const double headroom = std::isnan(headroomDb) ? 0.0 : headroomDb;
  return std::clamp(std::round(beforeHeadroomDb - headroom), 0.0, cCalibrationBexel::kMaxRFAttenDb);
}

constexpr const char* kIFAttenLinearityMessage =
    "IF Attenuation non-linearity issue detected.\n"
    "\n"
    "See file c:\\temp\\_pelterra\\qz_ifAttenNorm.txt\n"
    "Observe IF Atten settings 0dB and 17dB.\n"
    "Unexpected difference - greater than 18.2";

}  // namespace

// ------------------------------------------------------------ the sweeps

template <class Table>
ReturnStatus cCalibrationBexel::MeasureIFStep(Table& table, bool attenuator, DSPL::VecReal32& levels) {
  typename Table::HWSettings record{};
  table.GetHWSettings(&record);
  m_manager->SetCalibrationMode(true);
  const bool wasEnabled = table.GetEnable();
  // The table answers its defaults while it is measured.
  table.ApplyNormalization();
  levels.Resize(kIFStepPoints);

  SetCalibrationSourcePath(kSourcePath112MHz);
  m_manager->SetCenterFreq(kIFNormCentreHz, false, -1.0);
  const double rfAtten =
      IFSweepRFAttenuation(attenuator ? kIFAttenRFAttenBeforeHeadroomDb : kIFVgaRFAttenBeforeHeadroomDb,
                           m_constants->GetPathHeadroom(false));
  const double offset = attenuator ? kIFAttenOffsetDb : kIFVgaOffsetDb;

  ReturnStatus first = noError;
  for (std::int32_t i = 0; i < kIFStepPoints; ++i) {
    const double ifVga = attenuator ? record.IFVGAGain : record.Settings[i];
    const double ifAtten = attenuator ? record.Settings[i] : record.IFAttenuation;
    const ReturnStatus setup = SetupHwForCalibration(record.Span, record.SampleCount, false, false, false, false,
                                                     rfAtten, ifVga, ifAtten, false);
    if (first == noError) first = setup;
    // A failed point is measured no further; the sweep goes on.
    levels[i] = static_cast<float>(AveragedPeakPower(record.Averages, &first) - offset);
  }

  SetCalibrationSourcePath(kSourcePathOff);
  m_manager->SetCalibrationMode(false);
  // A failed sweep leaves the table as it was, in use with its earlier values.
  if (first != noError && wasEnabled) table.SetEnable(true);
  return first;
}

ReturnStatus cCalibrationBexel::MeasureIFVgaNorm(DSPL::VecReal32& levels) {
  return MeasureIFStep(m_constants->GetRFPathIFVGACalibConstant(), false, levels);
}

ReturnStatus cCalibrationBexel::MeasureIFAttenNorm(DSPL::VecReal32& levels) {
  return MeasureIFStep(m_constants->GetRFPathIFAttenCalibConstant(), true, levels);
}

template <class Table>
ReturnStatus cCalibrationBexel::RunIFStep(Table& table, bool attenuator, bool normalize) {
  // The corrections in use before the sweep, which the dump compares with.
  DSPL::VecReal32 prior(kIFStepPoints);
  if (normalize) {
    const double firstSetting = attenuator ? 0.0 : kIFVgaFirstSetting;
    for (std::int32_t i = 0; i < kIFStepPoints; ++i)
      prior[i] = static_cast<float>(table.InterpolatedCorrection(firstSetting + i));
  }
  DSPL::VecReal32 levels;
  const ReturnStatus status = MeasureIFStep(table, attenuator, levels);
  if (normalize && NormalizationDumpsWanted()) {
    if (attenuator) {
      DumpIFAttenNorm(kIFAttenDumpPath, levels, prior, status);
      CheckIFAttenLinearity(levels);
    } else {
      DumpIFVgaNorm(kIFVgaDumpPath, levels, prior, status);
    }
  }
  if (status != noError) return status;
  return table.SetCalibData(kIFStepPoints, levels.GetPtr());
}

// ------------------------------------------------------------ IF VGA family

ReturnStatus cCalibrationBexel::CalRFSPIFVgaNorm_Store() {
  return RunIFStep(m_constants->GetRFPathIFVGACalibConstant(), false, false);
}

ReturnStatus cCalibrationBexel::CalRFSPIFVgaNorm_Normalize() {
  return RunIFStep(m_constants->GetRFPathIFVGACalibConstant(), false, true);
}

ReturnStatus cCalibrationBexel::CalRFSPIFVgaNorm_GetCalibData(std::int32_t* count, float** values) {
  return m_constants->GetRFPathIFVGAConstant()->GetCalibData(count, values);
}

ReturnStatus cCalibrationBexel::CalRFSPIFVgaNorm_WriteToDevice() {
  return m_constants->GetRFPathIFVGAConstant()->WriteToDevice();
}

ReturnStatus cCalibrationBexel::CalRFSPIFVgaNorm_ReadFromDevice() {
  return m_constants->GetRFPathIFVGAConstant()->ReadFromDevice();
}

// ------------------------------------------------------------ IF attenuator family

ReturnStatus cCalibrationBexel::CalRFSPIFAttenNorm_Store() {
  return RunIFStep(m_constants->GetRFPathIFAttenCalibConstant(), true, false);
}

ReturnStatus cCalibrationBexel::CalRFSPIFAttenNorm_Normalize() {
  return RunIFStep(m_constants->GetRFPathIFAttenCalibConstant(), true, true);
}

ReturnStatus cCalibrationBexel::CalRFSPIFAttenNorm_GetCalibData(std::int32_t* count, float** values) {
  return m_constants->GetRFPathIFAttenConstant()->GetCalibData(count, values);
}

ReturnStatus cCalibrationBexel::CalRFSPIFAttenNorm_WriteToDevice() {
  return m_constants->GetRFPathIFAttenConstant()->WriteToDevice();
}

ReturnStatus cCalibrationBexel::CalRFSPIFAttenNorm_ReadFromDevice() {
  return m_constants->GetRFPathIFAttenConstant()->ReadFromDevice();
}

void cCalibrationBexel::CheckIFAttenLinearity(const DSPL::VecReal32& levels) {
  if (levels.GetSize() < kIFStepPoints) return;
  const double difference = static_cast<double>(levels[0]) - levels[kIFAttenReferenceIndex];
  const VYX_API::HardwareInfo* info = m_hw->GetHardwareInfo();
  if (!(difference > kIFAttenLinearityLimitDb) || info == nullptr || info->PcbRevision < kLinearityCheckFromRevision)
    return;
  Log(VYX_API::LOG_ERROR,
      "CalRFSPIFAttenNorm_Normalize: IF Attenuation non-linearity issue detected: the 0 dB setting reads %1.3f dB "
      "above the 17 dB setting (greater than 18.2), see %s",
      difference, vyx::os::engineeringFilePath(kIFAttenDumpPath).c_str());
  // In place of a modal box, which would hold the alignment's caller until
  // someone dismissed it: the message never waits.
  vyx::os::showMessage("Error", kIFAttenLinearityMessage);
}

// ------------------------------------------------------------ dumps of the normalisation steps

void cCalibrationBexel::SetDumpClock(WallClock clock) { m_dumpClock = std::move(clock); }

bool cCalibrationBexel::NormalizationDumpsWanted() const {
  if (VYX_API::GLOGGER().isSetCurrentOptionMask(VYX_API::OPT_DEBUG_FILES)) return true;
  VYX_API::ConfigFileBase* config = m_hw->GetConfigFile();
  if (config == nullptr) return false;
  VYX_API::HwConfigSettings settings{};
  config->GetSettings(&settings);
  return settings.DumpGainNorm;
}

void cCalibrationBexel::BeginDump(NormalizationDump& dump) {
  const std::int64_t now = m_dumpClock ? m_dumpClock() : static_cast<std::int64_t>(std::time(nullptr));
  std::u16string serial;
  m_manager->GetSerialNumber(serial);
  dump.Begin(now, serial);
}

void cCalibrationBexel::BeginIFDump(NormalizationDump& dump, ReturnStatus status) {
  BeginDump(dump);
  dump.Print("%.2f degC\n", SensorTemperature());
  if (status != noError) dump.Print("ERROR! %s\n", ErrorText(status));
}

void cCalibrationBexel::DumpIFVgaNorm(const char* path, const DSPL::VecReal32& levels, const DSPL::VecReal32& prior,
                                      ReturnStatus status) {
  if (levels.GetSize() < kIFStepPoints || prior.GetSize() < kIFStepPoints) return;
  NormalizationDump dump(path, kIFDumpMaxBytes);
  if (!dump.IsOpen()) return;
  BeginIFDump(dump, status);
  const float level12 = levels[kIFVgaReferenceIndex];
  const float prior12 = prior[kIFVgaReferenceIndex];
  for (std::int32_t i = 0; i < kIFStepPoints; ++i) {
    const double relative = levels[i] - level12;
    dump.Print("VGA: %3d:   Relative to 12 setting:%8.3f dB    Delta prior:%8.3f dB    Raw power reading: %8.3f dB\n",
               i + kIFVgaFirstSetting, relative, relative - (prior[i] - prior12), static_cast<double>(levels[i]));
  }
}

void cCalibrationBexel::DumpIFAttenNorm(const char* path, const DSPL::VecReal32& levels, const DSPL::VecReal32& prior,
                                        ReturnStatus status) {
  if (levels.GetSize() < kIFStepPoints || prior.GetSize() < kIFStepPoints) return;
  NormalizationDump dump(path, kIFDumpMaxBytes);
  if (!dump.IsOpen()) return;
  BeginIFDump(dump, status);
  const float level17 = levels[kIFAttenReferenceIndex];
  for (std::int32_t i = 0; i < kIFStepPoints; ++i) {
    const double relative = levels[i] - level17;
    dump.Print(
        "IF Atten: %2d:   Relative to 17 setting:%8.3f dB    Delta prior:%8.3f dB    Raw power reading: %8.3f dB\n", i,
        relative, relative - prior[i], static_cast<double>(levels[i]));
  }
}

}  // namespace VYXBexel_API
