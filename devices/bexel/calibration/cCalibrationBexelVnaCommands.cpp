// The engineering commands of the VNA one-port engine: the numbered command
// interface that factory and bench tools drive a calibration run with
// (frequency lists, the three standards, the table to the flash or a file),
// the DUT measurement with or without correction, the path amplitude
// estimates, and their debug files and MATLAB plots.  Nothing inside the
// libraries calls it; it runs on the caller's thread over the engine's
// process-wide state.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api/consumers/IQConsumerInterface.h"
#include "api/manager/DataManagerBase.h"
#include "devices/bexel/calconst/CalibConstantBase.h"
#include "devices/bexel/calconst/CalibStatus.h"
#include "devices/bexel/calconst/VNAOnePortCalibConstant.h"
#include "devices/bexel/calibration/cCalibrationBexel.h"
#include "devices/common/CalibrationBaseConstants.h"
#include "devices/common/cHW.h"
#include "hostutil/LogMasks.h"
#include "meascore/VNACoaxCalKitCorrection.h"
#include "meascore/VnaOnePortCorrection.h"
#include "platform/os/EngineeringDir.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/utils/MatlabAccess.h"
#include "sigcore/utils/MatlabServerConnector.h"

namespace VYXBexel_API {

using VYX_API::errorParameter;
using VYX_API::noError;

namespace {

// The commands.
constexpr int kVnaCmdRange = 0;
// These numbers are what callers pass in, so they are part of the interface. The six commands for
// the standards have no constants here and are worked out from the number itself in the command
// table.
constexpr int kVnaCmdListFile = 1;
constexpr int kVnaCmdLevelZero = 10;
constexpr int kVnaCmdPowerLevel = 20;
constexpr int kVnaCmdEngineState = 30;
constexpr int kVnaCmdWriteToDevice = 1000;
constexpr int kVnaCmdSaveToFile = 1001;
constexpr int kVnaCmdSaveTest = 1100;
constexpr int kVnaCmdDUT = 2000;
constexpr int kVnaCmdAmplitudes = 3000;

// Indexed by the standard's number, 0 to 2. The names also become part of file names and plot
// titles.
constexpr const char* kVnaStandardNames[cCalibrationBexel::kVnaStandards] = {"OPEN", "SHORT", "LOAD"};
// The short's offset impedance a kit record holds in its place; any other
// value means a record with the short's impedance and loss exchanged.
constexpr double kVnaShortZ0LowOhm = 49.99999;
constexpr double kVnaShortZ0HighOhm = 50.00001;
// Half of the 112,000 ADC samples of an amplitude estimate.
constexpr std::int32_t kVnaAmplitudeRecordLength = 56000;
// This array and the two below share one index, the measurement configuration minus
// kVnaConfigCrossover, so their order must stay that of the configurations.
constexpr const char* kVnaAmplitudeFiles[] = {"qz_estAmpCrossover.csv", "qz_estAmpReference.csv",
                                              "qz_estAmpReflection.csv"};
constexpr const char* kVnaPathLogNames[] = {"crossover", "reference", "reflection"};
constexpr const char* kVnaPathTitles[] = {"Crossover", "Reference", "Reflection"};

// "flag": a value greater than 0.
bool VnaFlag(double value) { return value > 0.0; }

// Joins the two parts without a separator, so the folder constant has to end with one.
std::string VnaFile(const char* name) { return std::string(cCalibrationBexel::kVnaEngineeringFolder) + name; }

// A value that an int32 holds once truncated (NaN and infinities do not).
bool VnaFitsInt(double value) {
  // Checked before a cast, because converting a double that does not fit into an int32 is
  // undefined in C++. Truncation is allowed for: 2147483647.9 passes since it becomes 2147483647,
  // while 2147483648.0 does not.
  return value > static_cast<double>(std::numeric_limits<std::int32_t>::min()) - 1.0 &&
         value < static_cast<double>(std::numeric_limits<std::int32_t>::max()) + 1.0;
}

// The commands of the standard plot (h = figure) and of the DUT plot (figure 4).
std::vector<std::string> VnaReflectionPlotCommands(const std::string& name, bool dut) {
  // A standard's plot opens a new window and addresses it through h, whereas the DUT plot reuses
  // figure 4 and needs no prefix. The commands read the variables freqHz and rc, which SendVnaPlot
  // sends first. A magnitude of 0.1 is drawn as -20 dB.
  const std::string figure = dut ? "" : "figure(h), ";
  return {dut ? "figure(4)" : "h = figure; ",
          figure + "subplot(211), plot(freqHz/1e6, 20*log10(abs(rc))); hold on; grid on;",
          "xlabel('Freq (MHz)'); ylabel('Mag (dB)');",
          "title('" + name + ", RC Response: Magnitude');",
          figure + "subplot(212), plot(freqHz/1e6, angle(rc)*180/pi); hold on; grid on;",
          "xlabel('Freq (MHz)'); ylabel('Phase (Deg)');",
          "title('" + name + ", RC Response: Phase');"};
}

}  // namespace

// ------------------------------------------------------------ the command table

ReturnStatus cCalibrationBexel::CAL_VNA_OnePort_Calibrate(int command, double a, double b, double c, double d) {
  // The meaning of a to d depends on the command, and values a command does not use are ignored.
  // Numbers that are neither listed here nor among the standards' commands end in errorParameter.
  switch (command) {
    case kVnaCmdRange:
      return VnaRangeCommand(a, b, c);
    case kVnaCmdListFile:
      return VnaListFileCommand(a);
    case kVnaCmdLevelZero:
      return VnaLevelZeroCommand(a, b, c);
    case kVnaCmdPowerLevel:
      return CAL_VNA_OnePort_SetPowerLevel(a, b);
    case kVnaCmdEngineState:
      return VnaEngineStateCommand(a, b, c);
    case kVnaCmdWriteToDevice:
      return CAL_VNA_OnePort_WriteToDevice();
    case kVnaCmdSaveToFile: {
      // The table writes without making folders: the folder is made (and
      // the file created) here first.
      int fd = -1;
      // Without O_TRUNC an existing table keeps its content while this merely makes sure that it
      // can be opened. The descriptor is closed again before the table writes the file by its
      // path.
      if (vyx::os::openEngineeringFile(kVnaTableFilePath, O_WRONLY | O_CREAT | O_CLOEXEC, true, fd) != 0) {
        return kOpeningFile;
      }
      ::close(fd);
      // The qualified name calls the base class's version directly, even if the table's class
      // overrides it. The DUT command loads the file in the same way.
      return VnaTable().CalibConstantBase::SaveToFile(kVnaTableFilePath);
    }
    case kVnaCmdSaveTest:
      return CAL_VNA_OnePort_SaveTest();
    case kVnaCmdDUT:
      return VnaDUTCommand(a, b, c, d);
    case kVnaCmdAmplitudes:
      return VnaAmplitudeCommand(a, b, c);
    default:
      break;
  }
  // 100, 200, 300 measure and 101, 201, 301 save the open, short and load.
  if (command >= 100 && command <= 301 && (command % 100 == 0 || command % 100 == 1)) {
    // Command 201 gives 201 / 100 - 1 = 1, the short, and its remainder of 1 means save. Command
    // 300 gives 2, the load, with a remainder of 0 for measure.
    const std::int32_t standard = command / 100 - 1;
    if (command % 100 == 1) return CAL_VNA_OnePort_SaveStandard(standard);
    // Measures over the calibration list kept by command 0 or 1, so one of them has to run before
    // the standards.
    const std::vector<double>& list = VnaState().calFreqs;
    return CAL_VNA_OnePort_MeasureStandard(0, standard, static_cast<std::int32_t>(list.size()), list.data());
  }
  return errorParameter;
}

// Both list commands end here: the new lists replace the engine's, and the calibration data is
// laid out for them with the default kit. The lists are already replaced if that last step fails.
ReturnStatus cCalibrationBexel::StartVnaCalibration(std::vector<double> calFreqs, std::vector<double> userFreqs) {
  VnaOnePortState& state = VnaState();
  state.calFreqs = std::move(calFreqs);
  state.userFreqs = std::move(userFreqs);
  // Sizes and pointers are taken from the state, since the parameters have been moved from by now.
  state.calPointLimit = static_cast<std::int32_t>(state.calFreqs.size());
  state.userPointLimit = static_cast<std::int32_t>(state.userFreqs.size());
  VnaCalKit kit{};
  InitDefaultCalKit(&kit);
  return CAL_VNA_OnePort_InitCalData(kVnaStandards, state.calPointLimit, state.calFreqs.data(), &kit);
}

ReturnStatus cCalibrationBexel::VnaRangeCommand(double startHz, double stopHz, double stepHz) {
  if (std::isnan(startHz) || std::isnan(stopHz) || std::isnan(stepHz)) return errorParameter;
  // A step of 0 would count points without end, and so would one too small
  // to move the frequency; a list beyond the largest one is refused whole.
  if (stepHz == 0.0) return errorParameter;
  // A positive step makes a range and a negative one a list at a single frequency. Both forms are
  // checked in full before StartVnaCalibration changes the engine's lists.
  std::vector<double> list;
  if (stepHz > 0.0) {
    std::int64_t count = 0;
    // Counts the points up to the stop and gives up one past the largest list, which also ends the
    // loop when the step is too small to move f. If the stop is not on the grid, one more point is
    // added to cover it: 1 to 2.5 MHz in steps of 1 MHz counts 2, then 3, giving 1, 2 and 3 MHz.
    for (double f = startHz; f <= stopHz && count <= kVnaMaxListPoints; f += stepHz) ++count;
    if (stopHz > startHz + static_cast<double>(count - 1) * stepHz) ++count;
    if (count > kVnaMaxListPoints) return errorParameter;
    list.resize(static_cast<std::size_t>(count));
    // Computed from the index and not by adding steps, so rounding errors do not pile up along the
    // list.
    for (std::size_t i = 0; i < list.size(); ++i) list[i] = startHz + static_cast<double>(i) * stepHz;
    double minHz = 0.0;
    double maxHz = 0.0;
    // The extra point may lie above the instrument's highest frequency, in which case it is pulled
    // back to it. If the limits cannot be read, the list stays as it is.
    if (!list.empty() && m_manager->GetVNAMinMaxFreq(&minHz, &maxHz) == noError && list.back() > maxHz) {
      list.back() = maxHz;
    }
  } else {
    // A fixed-frequency list of |step| points.
    if (-stepHz > kVnaMaxListPoints + 1.0) return errorParameter;
    // The bound above keeps this cast in range. A step of -5.0 gives 5 points, while -0.5
    // truncates to 0 points and is refused below as an empty list.
    const std::int32_t count = static_cast<std::int32_t>(-stepHz);
    if (count > kVnaMaxListPoints) return errorParameter;
    list.assign(static_cast<std::size_t>(count), startHz);
  }
  if (list.empty()) return errorParameter;
  // The calibration list: the user's with the band-edge points inserted.
  DSPL::VecReal64 withEdges;
  if (const ReturnStatus status =
          m_hw->GetVNAFreqList(static_cast<std::int32_t>(list.size()), list.data(), withEdges)) {
    return status;
  }
  if (withEdges.GetSize() < 1) return errorParameter;
  // Copied out of the library's vector, so that the engine's state owns plain lists: the one with
  // band edges for calibrating and the user's own for the DUT.
  std::vector<double> calFreqs(withEdges.DataPtr(), withEdges.DataPtr() + withEdges.GetSize());
  return StartVnaCalibration(std::move(calFreqs), std::move(list));
}

ReturnStatus cCalibrationBexel::VnaListFileCommand(double fileNumber) {
  // Written as a negated comparison so that NaN is refused too. The bound keeps the rounding below
  // within a long. The number is rounded, so 1.9 and 2.0 both name the file ending in 2.csv.
  if (!(std::fabs(fileNumber) < 1e9)) return errorParameter;
  const std::string path = std::string(kVnaFreqListPrefix) + std::to_string(std::lround(fileNumber)) + ".csv";
  // The whole file is read before anything is replaced: a file that fails
  // leaves the lists of the last command as they were.
  std::vector<double> list;
  if (const ReturnStatus status = ReadVnaFrequencyList(path.c_str(), list)) return status;
  // A list from a file gets no band-edge points added: calibration and DUT use the same
  // frequencies.
  std::vector<double> user = list;
  return StartVnaCalibration(std::move(list), std::move(user));
}

// Reads the settings, changes three fields of level 0 and writes them back, so the other fields
// and levels keep their values. The two switches follow the flag rule, by which 0, negative values
// and NaN mean off.
ReturnStatus cCalibrationBexel::VnaLevelZeroCommand(double preamp, double autoAtten, double rfAttenDb) {
  if (std::isnan(rfAttenDb)) return errorParameter;
  VNAOnePortCalibConstant::MeasurementSettings settings{};
  VnaTable().GetMeasurementSettings(&settings);
  settings.Band[0].PreampEnable = VnaFlag(preamp);
  settings.Band[0].AutoAttenuation = VnaFlag(autoAtten);
  settings.Band[0].RFAttenuation = rfAttenDb;
  VnaTable().SetMeasurementSettings(&settings);
  return noError;
}

ReturnStatus cCalibrationBexel::VnaEngineStateCommand(double settleUs, double samples, double windowMode) {
  // All values are checked before the first one is stored, so a refused command leaves the
  // engine's settings unchanged.
  if (!VnaFitsInt(settleUs) || !VnaFitsInt(samples) || !VnaFitsInt(windowMode)) return errorParameter;
  const std::int32_t delay = static_cast<std::int32_t>(settleUs);
  const std::int32_t count = static_cast<std::int32_t>(samples);
  // The delay is one of the instrument's 16-bit microsecond waits, and a
  // window holds at least one sample.
  if (delay < 0 || delay > std::numeric_limits<std::uint16_t>::max() || count < 1) return errorParameter;
  VnaOnePortState& state = VnaState();
  state.settleDelayUs = delay;
  state.standardSamples = count;
  state.windowMode = static_cast<std::int32_t>(windowMode);
  return noError;
}

// ------------------------------------------------------------ the DUT

ReturnStatus cCalibrationBexel::VnaDUTCommand(double source, double setup, double calFreqs, double kitModels) {
  if (std::isnan(source)) return errorParameter;
  VnaOnePortState& state = VnaState();
  const bool useDevice = source > 0.0 && source < 3.0;
  // Level 1 needs a source above 1 and a setup below 3. Source 2 with setup 1 uses level 1, while
  // source 1, or source 2 with setup 3, uses level 0.
  const std::int32_t level = useDevice && source > 1.0 && setup < 3.0 ? 1 : 0;
  // An empty user list is accepted when both setup and calFreqs are set, as the frequencies can
  // then come from the table.
  if (state.userFreqs.empty() && (!VnaFlag(setup) || !VnaFlag(calFreqs))) return errorParameter;

  if (source >= 3.0) {
    return CAL_VNA_OnePort_MeasureDUTList(0, static_cast<std::int32_t>(state.userFreqs.size()),
                                          state.userFreqs.data(), false, false, VnaFlag(kitModels));
  }
  ReturnStatus loaded = noError;
  if (useDevice) {
    loaded = CAL_VNA_OnePort_ReadFromDevice();
    if (VnaFlag(setup)) {
      if (const ReturnStatus status = CAL_VNA_OnePort_SetupBand(level)) return status;
    }
  } else if (source <= 0.0) {
    loaded = VnaTable().CalibConstantBase::LoadFromFile(kVnaTableFilePath);
    if (VnaFlag(setup)) {
      VNAOnePortCalibConstant::MeasurementSettings settings{};
      VnaTable().GetMeasurementSettings(&settings);
      // The file route has no band set-up by level: it applies the output and reference levels
      // stored for level 0.
      if (const ReturnStatus status =
              CAL_VNA_OnePort_SetPowerLevel(settings.Band[0].TgOutputLevel, settings.Band[0].RefLevel)) {
        return status;
      }
    }
  }
  // A table that did not load is no calibration, whatever the table held
  // before: the correction is refused as for an invalid one.
  if (loaded != noError) {
    Log(VYX_API::LOG_ERROR, "CAL_VNA_OnePort_Calibrate(2000): calibration table not loaded (%d)", loaded);
    return kConfigInvalid;
  }
  std::vector<double> list = state.userFreqs;
  if (VnaFlag(calFreqs)) {
    DSPL::VecReal64 tableFreqs;
    VnaTable().GetFreqVector(tableFreqs);
    // The points now are the table's own frequencies, which is why the measurement below is told
    // not to correct at measurement frequencies in this case.
    list.assign(tableFreqs.DataPtr(), tableFreqs.DataPtr() + tableFreqs.GetSize());
    state.userPointLimit = static_cast<std::int32_t>(list.size());
  }
  return CAL_VNA_OnePort_MeasureDUTList(level, static_cast<std::int32_t>(list.size()), list.data(), true,
                                        !VnaFlag(calFreqs), VnaFlag(kitModels));
}

// Measures the list, saves the raw reflection and, if asked, corrects it in place and saves that
// as well. A count of 0 may come with a null pointer.
ReturnStatus cCalibrationBexel::CAL_VNA_OnePort_MeasureDUTList(std::int32_t level, std::int32_t count,
                                                              const double* freqs, bool correct,
                                                              bool atMeasurementFrequencies, bool kitModels) {
  if (level < 0 || level >= kVnaLevels || count < 0 || (count > 0 && freqs == nullptr)) return errorParameter;
  SetVnaLo1Pll();
  DSPL::VecReal64 calFreqs;
  DSPL::MatReal64 rawRe, rawIm, rawTemps;
  if (correct) {
    // The error terms are fetched before the measurement, so that an unusable calibration is
    // reported without first running through the list.
    if (const ReturnStatus status = CAL_VNA_OnePort_GetErrorTerms(level, &calFreqs, &rawRe, &rawIm, &rawTemps)) {
      return status;
    }
  }
  const std::size_t n = static_cast<std::size_t>(count);
  std::vector<double> re(n), im(n), temps(n);
  if (const ReturnStatus status = CAL_VNA_OnePort_MeasureList(count, freqs, re.data(), im.data(), temps.data())) {
    return status;
  }
  // Has to be written before the correction, which overwrites re and im. A failed file does not
  // stop the run: its status is kept and returned at the end.
  ReturnStatus result = WriteReflectionCSV(kVnaRawDUTPath, count, freqs, re.data(), im.data(), temps.data());
  if (correct) {
    if (const ReturnStatus status = CorrectVnaDUT(calFreqs, rawRe, rawIm, count, freqs, atMeasurementFrequencies,
                                                  kitModels, re.data(), im.data())) {
      return status;
    }
    const ReturnStatus written =
        WriteReflectionCSV(kVnaCorrectedDUTPath, count, freqs, re.data(), im.data(), temps.data());
    // The first file error is the one reported: a failed corrected file shows up here if the raw
    // file was written.
    if (result == noError) result = written;
  }
  if (VYX_API::GLOGGER().isSetCurrentOptionMask(VYX_API::OPT_VNA_MATLAB)) {
    // By this point re and im hold the corrected values if correction was asked for, so the plot
    // shows the final result.
    SendVnaPlot(count, freqs, re.data(), im.data(), VnaReflectionPlotCommands("DUT", true));
  }
  return result;
}

// Corrects the measured reflection in place. The arrays are overwritten by the last step inside
// the try block, so a refusal before it leaves the raw values in re and im.
ReturnStatus cCalibrationBexel::CorrectVnaDUT(const DSPL::VecReal64& calFreqs, const DSPL::MatReal64& rawRe,
                                              const DSPL::MatReal64& rawIm, std::int32_t count, const double* freqs,
                                              bool atMeasurementFrequencies, bool kitModels, double* re,
                                              double* im) {
  VnaCalKit kit{};
  CAL_VNA_OnePort_GetCalibrationInfo(&kit);
  // An impedance of 50.0 stays as it is, and a value outside the narrow window is exchanged with
  // the loss. The negated test sends NaN the same way. The exchange is made on the local copy of
  // the kit.
  if (!(kit.shortOffsetZ0Ohm >= kVnaShortZ0LowOhm && kit.shortOffsetZ0Ohm <= kVnaShortZ0HighOhm)) {
    std::swap(kit.shortOffsetZ0Ohm, kit.shortOffsetLoss);
  }
  // Without the band table every measurement point would lie in no band and
  // pass uncorrected: its failure is the correction's.
  DSPL::MatReal64 segments;
  if (const ReturnStatus status = m_hw->ValidateVNAFreqBandRange(segments)) return status;
  try {
    DSPL::VnaOnePortCorrection correction;
    // With kit models the correction gets the open's and short's reflection computed from the kit
    // at the calibration frequencies. Otherwise it is set up without them and relies on its own.
    if (kitModels) {
      const DSPL::VNACoaxCalKitCorrection model(kit);
      DSPL::VecCplx64 open, shortModel;
      model.ComputeOpenReflectionCoefficient(open, calFreqs);
      model.ComputeShortReflectionCoefficient(shortModel, calFreqs);
      correction.Init(calFreqs, rawRe, rawIm, segments, open, shortModel);
    } else {
      correction.Init(calFreqs, rawRe, rawIm, segments);
    }
    DSPL::VecReal64 measFreqs;
    measFreqs.Import(freqs, count);
    correction.SetMeasurementFrequencies(measFreqs);
    DSPL::VecCplx64 measured, corrected;
    measured.Import(re, im, count);
    correction.ApplyCorrection(corrected, measured, atMeasurementFrequencies);
    corrected.Export(re, im, count);
  } catch (const DSPL::DSPLException& e) {
    // The library reports bad input by throwing. Its exception is turned into a status here, with
    // its text and code going to the log.
    Log(VYX_API::LOG_ERROR, "CAL_VNA_OnePort_MeasureDUTList(): correction refused: %s (%d)", e.GetMessage(),
        e.GetErrorCode());
    return errorParameter;
  }
  return noError;
}

// ------------------------------------------------------------ standards and the save test

ReturnStatus cCalibrationBexel::CAL_VNA_OnePort_SaveStandard(std::int32_t standard) {
  // The standard's range is checked there (302).
  DSPL::VecReal64 freqs, re, im, temps;
  if (const ReturnStatus status = CAL_VNA_OnePort_GetStandardVectors(0, standard, freqs, re, im, temps)) {
    return status;
  }
  // The index is known to be in range once the call above has succeeded, so the two must stay in
  // this order.
  const char* name = kVnaStandardNames[standard];
  const ReturnStatus status = WriteReflectionCSV(VnaFile(("qz_rc" + std::string(name) + ".csv").c_str()).c_str(),
                                                 freqs, re, im, temps);
  if (status == noError && VYX_API::GLOGGER().isSetCurrentOptionMask(VYX_API::OPT_VNA_MATLAB)) {
    SendVnaPlot(freqs.GetSize(), freqs.DataPtr(), re.DataPtr(), im.DataPtr(), VnaReflectionPlotCommands(name, false));
  }
  return status;
}

// Writes the table to the device, reads it back and saves the kit and the three standards of level
// 0 as files for comparison. The first step that fails ends the test, and files written up to then
// remain.
ReturnStatus cCalibrationBexel::CAL_VNA_OnePort_SaveTest() {
  if (const ReturnStatus status = CAL_VNA_OnePort_WriteToDevice()) return status;
  if (const ReturnStatus status = CAL_VNA_OnePort_ReadFromDevice()) return status;
  VnaCalKit kit{};
  if (const ReturnStatus status = CAL_VNA_OnePort_GetCalibrationInfo(&kit)) return status;
  if (const ReturnStatus status = WriteCalKitText(kVnaCalKitSaveTestPath, kit)) return status;
  for (std::int32_t s = 0; s < kVnaStandards; ++s) {
    DSPL::VecReal64 freqs, re, im, temps;
    if (const ReturnStatus status = CAL_VNA_OnePort_GetStandardVectors(0, s, freqs, re, im, temps)) return status;
    const std::string path = VnaFile(("qz_vna" + std::string(kVnaStandardNames[s]) + "SaveTest.csv").c_str());
    if (const ReturnStatus status = WriteReflectionCSV(path.c_str(), freqs, re, im, temps)) return status;
  }
  return noError;
}

// ------------------------------------------------------------ path amplitudes

ReturnStatus cCalibrationBexel::VnaAmplitudeCommand(double crossover, double reference, double reflection) {
  const bool wanted[3] = {VnaFlag(crossover), VnaFlag(reference), VnaFlag(reflection)};
  const std::vector<double>& list = VnaState().calFreqs;
  ReturnStatus result = noError;
  for (std::int32_t config = kVnaConfigCrossover; config <= kVnaConfigReflection; ++config) {
    // Flags line up with the configurations by their distance from crossover, so flag 0 is
    // crossover, 1 reference and 2 reflection. Paths not asked for are skipped.
    if (!wanted[config - kVnaConfigCrossover]) continue;
    result = CAL_VNA_OnePort_EstimatePathAmplitude(config, static_cast<std::int32_t>(list.size()), list.data());
  }
  return result;
}

// Sets up one path, captures ADC samples at each frequency and writes the power per point to that
// path's file. A tuning, capture or power error returns at once and no file is written, but an
// overrange is handled as a result.
ReturnStatus cCalibrationBexel::CAL_VNA_OnePort_EstimatePathAmplitude(std::int32_t config, std::int32_t count,
                                                                     const double* freqs) {
  if (config < kVnaConfigCrossover || config > kVnaConfigReflection) return errorParameter;
  if (count < 0 || (count > 0 && freqs == nullptr)) return errorParameter;
  const std::size_t path = static_cast<std::size_t>(config - kVnaConfigCrossover);
  CAL_VNA_OnePort_SetMeasurementConfiguration(config);
  m_manager->SetIQRecordLength(kVnaAmplitudeRecordLength);
  std::vector<double> list(freqs, freqs + count);
  std::vector<double> values(list.size());
  ReturnStatus capture = noError;
  DSPL::VecReal32 samples;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (const ReturnStatus status = CAL_VNA_OnePort_SetFrequency(list[i])) return status;
    std::uint64_t timestamp = 0;
    capture = CalGP_AcquireADcDataEx(samples, &timestamp);
    // An overloaded ADC gives no usable power, so the point gets a fixed marker value and the
    // sweep moves on. Each frequency therefore keeps its place in the file.
    if (capture == kStatusADCOverrange) {
      Log(VYX_API::LOG_VNA, "Error: VYX_API::errorADCOverrange, Path: %s, Freq %1.3f MHz", kVnaPathLogNames[path],
          list[i] / 1e6);
      values[i] = kVnaOverrangeAmplitude;
      continue;
    }
    if (capture != noError) return capture;
    double adcDbm = 0.0;
    if (const ReturnStatus status = m_iqConsumer->GetADCPower(&adcDbm, samples)) return status;
    // The normalisation gain is added in dB, so an ADC power of -20 with a gain of 5 is stored as
    // -15.
    values[i] = adcDbm + m_constants->GetPathGainNorm();
  }
  if (const ReturnStatus status = WriteAmplitudeCSV(VnaFile(kVnaAmplitudeFiles[path]).c_str(), list, values)) {
    return status;
  }
  if (VYX_API::GLOGGER().isSetCurrentOptionMask(VYX_API::OPT_VNA_MATLAB)) {
    // Passing null for the imaginary part makes SendVnaPlot send real values under the name
    // adcPwr, which these commands use.
    SendVnaPlot(count, list.data(), values.data(), nullptr,
                {"figure", "plot(211), plot(freqHz/1e6, adcPwr); hold on; grid on;",
                 "xlabel('Freq (MHz)'); ylabel('dBxxx');",
                 "title('" + std::string(kVnaPathTitles[path]) + ", ADC Power');"});
  }
  return capture;
}

// ------------------------------------------------------------ MATLAB

void cCalibrationBexel::SendVnaPlot(std::int32_t count, const double* freqs, const double* re, const double* im,
                                    const std::vector<std::string>& commands) {
  std::unique_ptr<DSPL::MLAccess> matlab;
  try {
    // Uses the connector set on this object, or the library's default one if there is none.
    matlab = std::make_unique<DSPL::MLAccess>(nullptr, m_matlab != nullptr ? *m_matlab
                                                                           : DSPL::MatlabServerConnector::Default());
  } catch (const DSPL::DSPLException& e) {
    // Engineering output only: without a server the plots are skipped,
    // which is said once.
    if (!m_vnaMatlabFailureLogged) {
      m_vnaMatlabFailureLogged = true;
      Log(VYX_API::LOG_ERROR, "VNA engineering plots skipped (%s)", e.GetMessage());
    }
    return;
  }
  matlab->Send("freqHz", freqs, count);
  // The variable name depends on im: complex data is sent as rc, real data as adcPwr. Callers have
  // to pass commands that use the matching name.
  if (im != nullptr) {
    DSPL::VecCplx64 rc;
    rc.Import(re, im, count);
    matlab->Send("rc", rc);
  } else {
    matlab->Send("adcPwr", re, count);
  }
  // Commands run in order once the data is there. Passing them through "%s" keeps a percent sign
  // in a command from being read as a format.
  for (const std::string& command : commands) matlab->Say("%s", command.c_str());
}

}  // namespace VYXBexel_API
