#pragma once
// The alignment and calibration engine of the Bexel/Cazmir series
// (CalibrationBase): it owns the instrument's calibrated data for the life of
// a connection - the calibration-constants container with every table, the
// five channel corrections of the signal paths and the playback one, the IF
// and HDR normalisation holders - and answers the slots through which the
// interface library and factory software reach them.
//
// The interface library builds it with the exported constructor once the
// instrument flash is mounted (the container loads every table from there),
// keeps it for the connection and deletes it through the virtual destructor
// after the hardware model and the RF control, which the destructor never
// touches.  The source files split the class by role: construction and the
// channel-response loaders and families (cCalibrationBexel.cpp), the
// correction state and the calibration set-up (cCalibrationBexelState.cpp),
// the measurement primitives (cCalibrationBexelPrimitives.cpp), the IF VGA
// and IF attenuator normalisation (cCalibrationBexelIFNorm.cpp), the RF
// path gain normalisation (cCalibrationBexelGainNorm.cpp), the PRBS and HDR
// normalisation and the high-band phase (cCalibrationBexelPrbsNorm.cpp), the
// ADC headroom (cCalibrationBexelHeadroom.cpp), the alignment run
// (cCalibrationBexelAlignment.cpp), the VCO tuning tables
// (cCalibrationBexelVcoTables.cpp), the VNA one-port engine
// (cCalibrationBexelVnaOnePort.cpp) with its engineering commands
// (cCalibrationBexelVnaCommands.cpp) and debug files
// (cCalibrationBexelVnaFiles.cpp), the factory calibration procedures of the
// table families (cCalibrationBexelFactory.cpp), the MFC module's factory data
// and LO1 VGA DAC (cCalibrationBexelMfcData.cpp).
//
// No lock of its own: the interface library serialises configuration, run
// preparation and calibration; calibration procedures never overlap
// acquisitions.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "api/manager/ReturnStatus.h"
#include "devices/bexel/calconst/CalibrationConstantsBexel.h"
#include "devices/bexel/calconst/NormalizationCache.h"
#include "devices/bexel/calibration/ChannelCorrection.h"
#include "devices/bexel/calibration/CombAnalysis.h"
#include "devices/bexel/calibration/HDRNormCorrection.h"
#include "devices/bexel/calibration/IFNormCorrection.h"
#include "devices/common/CWSignalAmplitudeEstimator.h"
#include "devices/common/CalibrationBase.h"
#include "api/hardware/iLO.h"
#include "devices/common/DeviceExport.h"
#include "devices/common/iVcoCalibConstant.h"
#include "hostutil/GlobalLogger.h"
#include "meascore/VNACoaxCalKitCorrection.h"
#include "sigcore/infra/Cplx.h"
#include "sigcore/infra/MatReal64.h"
#include "sigcore/infra/VecReal64.h"

namespace DSPL {
class MatlabServerConnector;
}  // namespace DSPL

namespace VYX_API {
class NormalizationDump;
}  // namespace VYX_API

namespace VYXBexel_API {

using VYX_API::NormalizationDump;
using VYX_API::ReturnStatus;

class cCalibrationBexel : public VYX_API::CalibrationBase {
 public:
  static constexpr std::int32_t kChannelCorrectionCount = 5;
  static constexpr std::int32_t kIFNormCorrectionCount = 2;
  static constexpr std::int32_t kHDRNormCorrectionCount = 1;
  // Channel corrections by signal path.
  static constexpr std::int32_t kCorrectionRFLowIF = 0;      // RF path, RFPathSelected != 0
  static constexpr std::int32_t kCorrectionRFHighIF = 1;     // RF path, RFPathSelected == 0
  static constexpr std::int32_t kCorrectionLFPreampOn = 2;
  static constexpr std::int32_t kCorrectionLFPreampOff = 3;
  static constexpr std::int32_t kCorrectionHDR = 4;
  // Real ADC samples per capture when the engine is built.
  static constexpr std::int32_t kInitialAdcCaptureLength = 8192;
  // IF channel-response defaults while no table answers.
  static constexpr double kDefaultIFResponseCentreHz = 1e9;
  // At or below this centre frequency the RF path is measured with the IF
  // attenuator fully in, the setting its normalisation refers to.
  static constexpr double kLowRFCentreHz = 25e6;
  static constexpr double kFullIFAttenuationDb = 31.0;
  // The tone window of the ADC peak power, as fractions of 56 MHz (half the
  // ADC rate): on the LF path about the centre frequency, 4 kHz wide below
  // 400 kHz and 100 kHz above; on the RF path 26.88 to 29.12 MHz, about the
  // 28 MHz digital IF.
  static constexpr double kEstimatorSpanHz = 56e6;
  static constexpr double kLFNarrowWindowBelowHz = 400e3;
  static constexpr double kLFNarrowWindowHz = 4e3;
  static constexpr double kLFWideWindowHz = 100e3;
  static constexpr float kRFWindowStart = 0.48f;
  static constexpr float kRFWindowWidth = 0.04f;
  static constexpr void PeakPowerWindow(bool lfPath, double centreHz, float& start, float& width) {
    if (!lfPath) {
      start = kRFWindowStart;
      width = kRFWindowWidth;
      return;
    }
    const double w = centreHz < kLFNarrowWindowBelowHz ? kLFNarrowWindowHz : kLFWideWindowHz;
    start = static_cast<float>((centreHz - w / 2.0) / kEstimatorSpanHz);
    width = static_cast<float>(w / kEstimatorSpanHz);
  }
  // The passes of the ADC peak power after its first reading (dBm): weak
  // tones are averaged over more captures.
  static constexpr std::int32_t PeakPowerPasses(double firstReadingDbm) {
    if (firstReadingDbm >= -10.0) return 1;
    if (firstReadingDbm >= -20.0) return 2;
    if (firstReadingDbm >= -30.0) return 4;
    if (firstReadingDbm >= -40.0) return 8;
    if (firstReadingDbm >= -50.0) return 16;
    return 32;
  }
  // The acquisition status word's findings.
  static constexpr ReturnStatus kStatusADCOverrange = 9000;
  static constexpr ReturnStatus kStatusOscUnlock = 9001;
  // The alignment's own findings.
  static constexpr ReturnStatus kStatus112MHzTooLow = 3901;
  static constexpr ReturnStatus kStatus10MHzTooLow = 3902;
  static constexpr ReturnStatus kStatusReferenceNotRestored = 3906;
  // Re-alignment thresholds.
  static constexpr double kAlignTempLimitDegC = 3.0;
  static constexpr std::int32_t kMinutesForFirstAlignment = 30;
  static constexpr std::int32_t kMinutesForOtherAlignment = 120;
  // The tracking-generator sweep of the warm-up.
  static constexpr double kWarmupSweepStartHz = 1e9;
  static constexpr double kWarmupSweepStopHz = 6e9;
  static constexpr std::int32_t kWarmupSweepPoints = 1000;
  static constexpr std::int32_t kWarmupSweepMode = 1;
  // The IF stage sweeps: 32 settings against the 112 MHz alignment source
  // (source path 2).  Results are stored less a fixed offset; a point whose
  // reading failed is stored as kFailedPointDbm less that offset.
  static constexpr std::int32_t kIFStepPoints = 32;
  static constexpr std::int32_t kSourcePath10MHz = 1;
  static constexpr std::int32_t kSourcePath112MHz = 2;
  static constexpr std::int32_t kSourcePathOff = 0;
  static constexpr double kIFNormCentreHz = 112e6;
  static constexpr double kFailedPointDbm = -999.0;
  static constexpr double kIFVgaOffsetDb = 7.0;
  static constexpr double kIFAttenOffsetDb = 14.0;
  // The reference settings the dumps show the levels against (the VGA's 12
  // dB is setting index 23) and the RF attenuation of each sweep before the
  // RF-path headroom is taken off: 20 - 12 + 4 for the VGA, 17 + 4 for the
  // attenuator.
  static constexpr std::int32_t kIFVgaReferenceIndex = 23;
  static constexpr std::int32_t kIFAttenReferenceIndex = 17;
  static constexpr std::int32_t kIFVgaFirstSetting = -11;
  static constexpr double kIFVgaRFAttenBeforeHeadroomDb = 20.0 - 12.0 + 4.0;
  static constexpr double kIFAttenRFAttenBeforeHeadroomDb = 17.0 + 4.0;
  static constexpr double kMaxRFAttenDb = 31.0;
  // An IF attenuator whose 0 dB level lies more than this above its 17 dB
  // level is reported on the boards from this PCB revision on.
  static constexpr double kIFAttenLinearityLimitDb = 18.2;
  static constexpr std::int32_t kLinearityCheckFromRevision = 3;
  // The RF path gain normalisation's two normalisation points.
  static constexpr std::int32_t kGainNormPoints = 2;
  // Engineering dumps (with OPT_DEBUG_FILES or the configuration file's
  // DUMPGAINNORM): appended to up to the size given, started afresh beyond.
  static constexpr const char* kIFVgaDumpPath = "c:\\temp\\_pelterra\\qz_ifVgaNorm.txt";
  static constexpr const char* kIFAttenDumpPath = "c:\\temp\\_pelterra\\qz_ifAttenNorm.txt";
  static constexpr const char* kGainNormDumpPath = "c:\\temp\\_pelterra\\qz_gainNorm.txt";
  static constexpr std::int64_t kIFDumpMaxBytes = 3000000;
  static constexpr std::int64_t kGainNormDumpMaxBytes = 1000000;
  // The comb measurements of the internal PRBS sources: source path 3 the
  // PRBS comb of the IF normalisation, 5 the high-resolution comb of the HDR
  // normalisation.  A capture that overranges the ADC is taken again with 3
  // dB more IF attenuation (the RF attenuation rising by 3 dB instead once
  // the IF attenuation would pass 31 dB), up to kCombAttempts captures.
  static constexpr std::int32_t kSourcePathPRBS = 3;
  static constexpr std::int32_t kSourcePathHiResPRBS = 5;
  static constexpr std::int32_t kCombAttempts = 6;
  static constexpr double kCombAttenStepDb = 3.0;
  static constexpr double kCombIFAttenLimitDb = 31.0;
  // The PRBS comb's hardware plans: the fixed one for a PRBS table of
  // version 0 or 1 and for boards before kPrbsPlanRevision, the other from
  // that revision on (version 2, or no table read).
  struct CombHardware {
    double rfAttenDb;
    double ifAttenDb;
    double ifGainDb;
    bool atten20dB;
    bool mfc10dB;
    bool preamp;
    bool meAmp;
  };
  static constexpr CombHardware kPrbsFixedPlan = {15.0, 24.0, 12.0, false, false, false, false};
  static constexpr CombHardware kPrbsRevision10Plan = {10.0, 10.0, 20.0, true, false, false, false};
  static constexpr std::int32_t kPrbsPlanRevision = 10;
  static constexpr CombHardware PrbsPlan(std::int32_t versionRead, std::int32_t pcbRevision) {
    if (versionRead == 0 || versionRead == 1) return kPrbsFixedPlan;
    return pcbRevision < kPrbsPlanRevision ? kPrbsFixedPlan : kPrbsRevision10Plan;
  }
  // The high-band phase comb: source path 4 (the PRBS through the input
  // path), 10 dB RF attenuation and the 20 dB attenuator out, the IF stage by
  // the board; each set-up is given kHighPhaseSettleMs before its capture.
  static constexpr std::int32_t kSourcePathPRBSInput = 4;
  static constexpr CombHardware kHighPhaseEarlyPlan = {10.0, 20.0, 12.0, false, false, false, false};
  static constexpr CombHardware kHighPhaseRevision10Plan = {10.0, 17.0, 20.0, false, false, false, false};
  static constexpr CombHardware HighPhasePlan(std::int32_t pcbRevision) {
    return pcbRevision < kPrbsPlanRevision ? kHighPhaseEarlyPlan : kHighPhaseRevision10Plan;
  }
  static constexpr unsigned kHighPhaseSettleMs = 3000;
  // The ADC headroom: the 112 MHz (RF path) and 10 MHz (LF path) alignment
  // tones, each one capture of kHeadroomSamples in a kHeadroomSpanHz band at
  // kHeadroomRFAttenDb, the IF stage at its reference settings.  A headroom
  // above kHeadroomLimitDb means the tone hardly reached the converter.
  static constexpr double kHeadroomSpanHz = 40e6;
  static constexpr std::int32_t kHeadroomSamples = 8000;
  static constexpr std::int32_t kHeadroomPasses = 1;
  static constexpr double kHeadroomRFAttenDb = 20.0;
  static constexpr double kHeadroomIFGainDb = 12.0;
  static constexpr double kHeadroomIFAttenDb = 17.0;
  static constexpr double kHeadroomLimitDb = 50.0;
  static constexpr double kHeadroomRFToneHz = 112e6;
  static constexpr double kHeadroomLFToneHz = 10e6;
  // The wall clock of the dumps' time lines: seconds since 1970.
  using WallClock = std::function<std::int64_t()>;

  // Builds the container (which loads every table from the instrument flash)
  // and hands it to the hardware model, then the corrections and the
  // normalisation holders, and loads the stored responses into the
  // corrections.  A failing load never fails the construction; a failure to
  // create an object unwinds what was built and is passed on.
  DEVICE_EXPORT cCalibrationBexel(VYX_API::DataManagerBase& manager, VYX_API::RFControlBase& rfControl,
                                  VYX_API::cHW& hw, VYX_API::cUSBControlBase& usbControl,
                                  VYX_API::IQConsumerInterface& iqConsumer);
  /*   0 */ DEVICE_EXPORT ~cCalibrationBexel() override;

  // Restores the last alignment from the host's normalisation cache into
  // the constants and the normalisation holders; when it does, the HDR
  // correction (4) learns of its new normalisation and is switched on.
  /*   1 */ void LoadNormalizationCache() override;
  /*   3 */ VYX_API::CalibrationBaseConstants* GetCalibrationConstants() override;
  // Before every run: chooses the correction of the signal path (the
  // playback one with the single-correction flag), reports in
  // *correctionEnabled whether it corrects and, when it does, pushes the
  // tuning, preamp, IF-offset and normalisation state into it.  Always 0.
  /*   2 */ ReturnStatus UpdateCorrectionState(std::uint8_t* correctionEnabled) override;
  /*   4 */ ReturnStatus UpdateAllChannelCorrections() override;
  /*   5 */ ReturnStatus SetAllChannelCorrectionsExternalGain(double gainDb) override;
  // The current channel correction; null until a correction state update
  // has chosen one.
  /*   6 */ VYX_API::ChannelCorrectionBase* GetChannelCorrection() override;
  // The correction of the present tuning becomes current: 2 or 3 on the LF
  // path (preamp on, off), 0 or 1 on the RF path (low, high first IF).
  /*   7 */ void SelectChannelCorrection() override;
  // 1 with the preamp on in the gain settings, else 0.
  /*   8 */ std::int32_t GetPreampSetting() override;
  // Routes the internal calibration sources: 1 the 10 MHz and 2 the 112 MHz
  // alignment tone, 3 the internal PRBS, 4 the PRBS to the input path, 5 the
  // high-resolution PRBS, anything else normal operation.  0.
  /*   9 */ ReturnStatus SetCalibrationSourcePath(std::int32_t type) override;
  /*  12 */ bool GetUseSingleCorrection() override;
  /*  13 */ void SetUseSingleCorrection(bool on) override;
  // samples: at least 2; rounded up to a power of two.  The device manager's
  // IQ record length becomes half of it (complex samples).
  // The level (dBm) of the CW tone of the current set-up: on the LF path in
  // a window about the centre frequency, on the RF path about the 28 MHz
  // digital IF; weak tones are averaged over up to 32 captures (amplitudes,
  // not powers).  The capture status; the level is written in every case.
  /*  15 */ ReturnStatus GetAdcPeakPowerCorrected(float* dBm) override;
  /*  16 */ ReturnStatus CalGP_GetAdcPeakPower(float* dBm) override;
  // The power (dBm) of one whole capture and its largest and smallest ADC
  // codes (each pointer may be null); the capture status.
  /*  17 */ ReturnStatus CalGP_GetAdcPowerAndCodes(float* power, std::int32_t* maxCode,
                                                   std::int32_t* minCode) override;
  /*  18 */ ReturnStatus CalGP_GetAdcPower(float* power) override;
  /*  19 */ ReturnStatus SetAdcCaptureLength(std::int32_t samples) override;
  // mode 1, 2 or 3 to the hardware model; anything else 302.
  /*  20 */ ReturnStatus SetCalibrationPathMode(std::int32_t mode) override;
  // The process-wide path-gain normalisation entry of a frequency; 3004 when
  // none is registered for it.
  /*  21 */ ReturnStatus SetRFPathGainNorm(double freq, float dB) override;
  /*  22 */ ReturnStatus GetRFPathGainNorm(double freq, float* dB) override;
  // The process-wide text every table file header built afterwards carries
  // (at most 49 characters kept).
  // The process-wide warm-up flag (the last request, not the sweep's
  // state); on starts the tracking-generator sweep, off stops it.
  /*  23 */ ReturnStatus Get_CAL_Warmup(bool* on) override;
  /*  24 */ ReturnStatus Set_CAL_Warmup(bool on) override;
  /*  25 */ ReturnStatus SetTestStationVersion(const char* text) override;
  // The re-alignment thresholds: degrees Celsius of drift either way and
  // minutes of warm-up and between alignments.
  /*  27 */ ReturnStatus GetAlignTempLimitUpper(double* degC) override;
  /*  28 */ ReturnStatus GetAlignTempLimitLower(double* degC) override;
  /*  29 */ ReturnStatus GetMinutesForFirstAlignment(std::int32_t* minutes) override;
  /*  30 */ ReturnStatus GetMinutesForOtherAlignment(std::int32_t* minutes) override;

  // ---- the MFC module's factory data and its LO1 VGA DAC (cCalibrationBexelMfcData.cpp) ----
  // The module's factory amplitude data: a folder of "config.txt" (with the
  // key "MFC serial number") and one band file "Config_<X>_Band_<n>.csv" per
  // gain configuration X (A to E) and filter band n.
  static constexpr const char* kMfcArchiveFlashName = "jx_mfc-cw-adjust.zip";
  static constexpr const char* kMfcUnpackFolder = "c:\\temp\\_cso-mfc-data";
  // The archive a module of board revision 0 (no flash of its own to keep it) is converted from.
  static constexpr const char* kMfcRevision0Archive = "c:\\temp\\cso-mfc-data.zip";
  static constexpr const char* kMfcGainConfigLetters = "ABCDE";
  static constexpr std::int32_t kMfcGainConfigColumns[5] = {10, 10, 20, 22, 32};
  static constexpr ReturnStatus kStatusMfcFileWrite = 4201;
  static constexpr ReturnStatus kStatusMfcFileRead = 4202;

  // folder: a host folder ending with "/" or "\".  Packs config.txt and
  // every band file of the module's band set into "<serial>.zip" in the
  // folder, formats the module's flash only once the archive is complete,
  // stores it there and writes the serial into the module; every step goes
  // to the shared log and to the folder's "log.txt".  302 for a folder
  // without its separator (nothing logged) or without a serial; 4201 for a
  // file that could not be added; the flash's or the module's status.
  /*  31 */ ReturnStatus CalGP_MFC_StoreCSOData(const char* folder) override;
  // One gain configuration (config: "A" to "E") of the unpacked folder into
  // "jx_MFCGainConfig_<X>.csv" there, added to the main flash (committed
  // with commit): config.txt as comments, each band file's comments, the
  // title and the band rows at the band's start and then every 10 MHz from
  // 9 MHz above it.  bands must be the module revision's band count; 4202
  // for another (and for a module of another revision) or a band file that
  // does not load, 4201 when the file cannot be made, 302 for a missing
  // folder or another configuration.
  /*  32 */ ReturnStatus AssembleCSOVNAData(const char* folder, const char* config, int bands, int attenColumns,
                                            bool commit) override;
  // The five configurations in order, committed with E; the first failure
  // ends it (the later ones are not written).
  /*  33 */ ReturnStatus CalGP_MFC_LoadConfig(const char* folder, int bands) override;
  // The archive out of the module's flash (on board revision 0 from the
  // engineering folder), unpacked into the engineering folder's
  // "_cso-mfc-data" and converted with one band per five entries.  The
  // mount's, the location's or the conversion's status; 4202 when nothing
  // could be extracted.
  /*  34 */ ReturnStatus CalGP_MFC_CSOConvertCalData() override;
  // The module's LO1 VGA DAC table of the constants container: the code to
  // the module's LO control DAC, its power detector (V), the table's point
  // count and entries (MHz, code) and its store; the table's status.  302
  // for a code beyond 16 bits, a count or index beyond the table's range or
  // a frequency that is not finite, before the table is asked.
  /*  39 */ ReturnStatus CalLO1MFCVgaDac_SetDacCode(unsigned code) override;
  /*  40 */ ReturnStatus CalLO1MFCVgaDac_ReadPowerDetector(double* volts) override;
  /*  41 */ ReturnStatus CalLO1MFCVgaDac_SetPointCount(unsigned n) override;
  /*  42 */ ReturnStatus CalLO1MFCVgaDac_SetCalibData(unsigned index, double freqMHz, unsigned code) override;
  /*  43 */ ReturnStatus CalLO1MFCVgaDac_WriteToDevice() override;
  // The bands of the hardware model's band table that the instrument covers
  // (band 0 always): their count and three new[]-allocated arrays of
  // (low, high) pairs, released by the caller; no array for no bands.
  /*  35 */ ReturnStatus GetCalBandCount(std::int32_t* count) override;
  /*  36 */ ReturnStatus GetCalBandStartFreqs(double** freqs) override;
  /*  37 */ ReturnStatus GetCalBandEdges(double** freqs) override;
  /*  38 */ ReturnStatus GetCalBandStopFreqs(double** freqs) override;

  // ---- VNA one-port calibration (cCalibrationBexelVnaOnePort.cpp) ------------------------
  // The standards' rows of the VNA one-port table: 0 open, 1 short, 2 load;
  // its "band" is the source power level, 0 or 1.  Every operation taking a
  // level or a standard answers 302 for one outside those ranges.
  static constexpr std::int32_t kVnaLevels = 2;
  static constexpr std::int32_t kVnaStandards = 3;
  // The reflection measurement: one ADC record holds a reference window and
  // a reflection window that the instrument's sequencer places.
  static constexpr std::uint32_t kSequencerWaitWord = 195;    // scratch-pad: wait, us
  static constexpr std::uint32_t kSequencerMarkerWord = 213;  // scratch-pad: time-stamp marker k
  static constexpr double kVnaSequencerClockHz = 112e6;
  static constexpr std::int32_t kVnaWindowMarginUs = 10;      // added to one window's length
  static constexpr std::int32_t kVnaWindowOverheadUs = 120;   // per window
  static constexpr std::int32_t kVnaRecordOverheadUs = 1000;
  static constexpr std::int32_t kVnaSwitchSettleUs = 20;      // after the reflection switches
  static constexpr std::int32_t kVnaPathChangeSettleUs = 10000;
  static constexpr std::int32_t kVnaAcquisitionAttempts = 10;
  static constexpr std::int32_t kVnaExtraSamplesMargin = 100000;
  static constexpr std::int32_t kVnaReadyTimeoutMs = 10000;
  static constexpr std::int32_t kVnaDUTSettleUs = 2000;
  static constexpr double kVnaSetupFrequencyHz = 1.0e9;
  static constexpr std::int32_t kVnaBridgeVnaSelectFromRevision = 6;
  // Measurement configurations of SetMeasurementConfiguration.
  static constexpr std::int32_t kVnaConfigInitial = 0;
  static constexpr std::int32_t kVnaConfigCrossover = 1;
  static constexpr std::int32_t kVnaConfigReference = 2;
  static constexpr std::int32_t kVnaConfigReflection = 3;
  using VnaCalKit = DSPL::VNACoaxCalKitCorrection::VNACoaxCalKitInfo;

  // The engine's process-wide state: one calibration object and one caller
  // at a time, as the interface library's VNA threads and the factory tools
  // use it, so it is kept without a lock.  The engineering commands set the
  // lists, counts, sample count, settle delay and window mode.
  struct VnaOnePortState {
    std::vector<double> calFreqs;      // Hz
    std::vector<double> userFreqs;     // Hz
    std::int32_t calPointLimit = -1;   // what GetLimit(true) reports
    std::int32_t userPointLimit = -1;  // what GetLimit(false) reports
    std::int32_t standardSamples = 112000;
    std::int32_t settleDelayUs = 0;
    std::int32_t windowMode = 0;       // 0 none, 1 Blackman-Harris, 2 Hamming, 3 Hann
    bool firstMeasurement = true;      // cleared by the first reflection measurement
    bool previousTgLowBand = true;
    std::int32_t previousTgHighRange = 0;
  };
  DEVICE_EXPORT static VnaOnePortState& VnaState();
  // Back to the state of a freshly loaded library (for tests).
  DEVICE_EXPORT static void ResetVnaState();
  // The default calibration kit the factory calibration starts from.
  DEVICE_EXPORT static void InitDefaultCalKit(VnaCalKit* kit);

  // standards, frequencyCount, frequencies (Hz), kit (VnaCalKit*): logs the
  // call and the kit, then starts a calibration in the table (the table's
  // 302 for a null array or counts below 1).
  /*  44 */ ReturnStatus CAL_VNA_OnePort_InitCalData(int standards, int frequencyCount, const double* freqs,
                                                     void* kit) override;
  // The set-up of the level, then the swept measurement of the table's
  // frequencies stored as the standard's data; the first failure.
  /*  45 */ ReturnStatus CAL_VNA_OnePort_MeasureBand(int level, int standard) override;
  // re, im, temperature: const double* of count values each.
  /*  46 */ ReturnStatus CAL_VNA_OnePort_SetStandardData(int level, int standard, int count, void* re, void* im,
                                                         void* temperature) override;
  // The table's frequencies and the level's raw matrices (rows = standards);
  // 3309 unless the table is valid and the level measured.
  /*  47 */ ReturnStatus CAL_VNA_OnePort_GetErrorTerms(int level, DSPL::VecReal64* freqs, DSPL::MatReal64* re,
                                                       DSPL::MatReal64* im, DSPL::MatReal64* temperature) override;
  // ignored: an int* the callers pass and nothing reads; re, im,
  // temperature: double** receiving pointers into the table's rows.
  /*  48 */ ReturnStatus CAL_VNA_OnePort_GetStandardData(int level, int standard, void* ignored, void* re, void* im,
                                                         void* temperature) override;
  /*  49 */ ReturnStatus CAL_VNA_OnePort_GetCalFreqs(int* count, double** freqs) override;
  /*  50 */ ReturnStatus CAL_VNA_OnePort_GetStandardArrays(int level, int standard, int* count, double** freqs,
                                                           double** re, double** im, double** temperature) override;
  // The instrument set up for VNA measurements at the level: the tracking
  // generator and VNA mode on, the bridge, the level's receiver settings,
  // 1 GHz; the failure of the generator or the VNA mode, else the tuning's.
  /*  51 */ ReturnStatus CAL_VNA_OnePort_SetupBand(int level) override;
  // info: VNAHwConfig* filled from the settings block and the level's record.
  /*  52 */ ReturnStatus CAL_VNA_OnePort_GetCalInfo(void* info, int level) override;
  /*  54 */ ReturnStatus CAL_VNA_OnePort_GetLimit(bool calibrationPoints, int* limit) override;
  /*  55 */ ReturnStatus CAL_VNA_OnePort_WriteToDevice() override;
  /*  56 */ ReturnStatus CAL_VNA_OnePort_ReadFromDevice() override;
  /*  57 */ ReturnStatus CAL_VNA_OnePort_SetFrequency(double frequencyHz) override;
  // re, im: double*.  The settle delay becomes 2,000 us (and stays so); one
  // reflection coefficient at the current frequency with the settings
  // block's sample count.
  /*  58 */ ReturnStatus CAL_VNA_OnePort_MeasureDUT(void* re, void* im) override;
  // kit: VnaCalKit*.
  /*  59 */ ReturnStatus CAL_VNA_OnePort_GetCalibrationInfo(void* kit) override;
  /*  60 */ ReturnStatus CAL_VNA_OnePort_IsStandardMeasured(bool* measured, int level) override;

  // The switch set of a measurement configuration (0 the whole set-up of
  // level 0, 1 crossover, 2 reference, 3 reflection); 302 for another.
  DEVICE_EXPORT ReturnStatus CAL_VNA_OnePort_SetMeasurementConfiguration(std::int32_t config);
  // One reflection coefficient at the frequency tuned: samples per window
  // (narrowed when a synthesizer spur lies near the tone); window: the
  // caller's, rebuilt to the window length when that differs.  303 when the
  // record is not ready in 10 s, 3004 for time stamps outside the record or
  // a record still too short after ten attempts, 9000 / 9001 from the
  // record's status word.
  DEVICE_EXPORT ReturnStatus CAL_VNA_OnePort_MeasureReflectionCoefficient(double* re, double* im,
                                                                           std::int32_t samples,
                                                                           DSPL::VecReal32& window);
  // Point by point: tune, measure, temperature; the first failure ends it
  // (the outputs up to it are filled).  Arrays of count values.
  DEVICE_EXPORT ReturnStatus CAL_VNA_OnePort_MeasureList(std::int32_t count, const double* freqs, double* re,
                                                         double* im, double* temperature);
  // The device manager's VNA swept acquisitions over the list; the last
  // result's status.  The acquisitions are stopped in every case.
  DEVICE_EXPORT ReturnStatus CAL_VNA_OnePort_MeasureListSwept(std::int32_t count, const double* freqs, double* re,
                                                              double* im, double* temperature);
  // The LO1 PLL as the set-up leaves it, the list measured point by point
  // and stored as the standard's data of the level.
  DEVICE_EXPORT ReturnStatus CAL_VNA_OnePort_MeasureStandard(std::int32_t level, std::int32_t standard,
                                                             std::int32_t count, const double* freqs);
  // Level 0's source and receiver reference levels (dBm), then its set-up.
  DEVICE_EXPORT ReturnStatus CAL_VNA_OnePort_SetPowerLevel(double sourceLevelDbm, double referenceLevelDbm);
  DEVICE_EXPORT ReturnStatus CAL_VNA_OnePort_GetStandardVectors(std::int32_t level, std::int32_t standard,
                                                                DSPL::VecReal64& freqs, DSPL::VecReal64& re,
                                                                DSPL::VecReal64& im, DSPL::VecReal64& temperature);
  // The window of the state's window mode, samples long (mode 0: empty);
  // 302 with the window kept for another mode.
  DEVICE_EXPORT ReturnStatus CAL_VNA_OnePort_GetWindow(DSPL::VecReal32& window, std::int32_t samples);
  DEVICE_EXPORT static DSPL::Cplx64 ComplexDivide(const DSPL::Cplx64& num, const DSPL::Cplx64& den);

  // ---- VNA engineering commands and debug files (cCalibrationBexelVnaCommands.cpp,
  //      cCalibrationBexelVnaFiles.cpp) --------------------------------------------------
  // The bench and factory tools' numbered commands over the engine: frequency
  // lists (0 a range, 1 a list file), level-0 settings (10, 20), the engine
  // state (30), the standards (100/200/300 measure, 101/201/301 save), the
  // table (1000 to the flash, 1001 to a file, 1100 the save test), a DUT
  // measurement (2000) and path amplitude estimates (3000); 302 for another.
  // Every file is written anew in the engineering folder below.
  static constexpr const char* kVnaEngineeringFolder = "c:\\temp\\_pelterra\\";
  static constexpr const char* kVnaFreqListPrefix = "c:\\temp\\_pelterra\\qz_vnaFreqList";
  static constexpr const char* kVnaTableFilePath = "c:\\temp\\_pelterra\\Tempqz_vnaOnePortCC.bin";
  static constexpr const char* kVnaRawDUTPath = "c:\\temp\\_pelterra\\qz_unRcDUT.csv";
  static constexpr const char* kVnaCorrectedDUTPath = "c:\\temp\\_pelterra\\qz_rcDUT.csv";
  static constexpr const char* kVnaCalKitSaveTestPath = "c:\\temp\\_pelterra\\qz_vnaCalKitInfoSaveTest.txt";
  // A list longer than this (points of a range, lines of a list file) is
  // refused with 302: the table and every file hold it whole.
  static constexpr std::int32_t kVnaMaxListPoints = 100000;
  // A list file's line is read up to this many characters (its leading
  // number is all that counts); the rest of a longer line is skipped.
  static constexpr std::int32_t kVnaListLineChars = 256;
  // The value an amplitude estimate stores for a point that overranged the ADC.
  static constexpr double kVnaOverrangeAmplitude = 999.999;
  // The command table.
  /*  53 */ ReturnStatus CAL_VNA_OnePort_Calibrate(int command, double a, double b, double c, double d) override;
  // A DUT measured point by point over freqs (count values, Hz) at the level:
  // the raw reflection to "qz_unRcDUT.csv"; with correct, corrected with the
  // level's stored standards (the error terms at the measurement frequencies
  // when atMeasurementFrequencies, else at the calibration frequencies, which
  // freqs then are) and, with kitModels, the stored kit's open and short
  // models, to "qz_rcDUT.csv".  The measurement's failure, else the first
  // file write's; 3309 from a table without the level's standards.
  DEVICE_EXPORT ReturnStatus CAL_VNA_OnePort_MeasureDUTList(std::int32_t level, std::int32_t count,
                                                            const double* freqs, bool correct,
                                                            bool atMeasurementFrequencies, bool kitModels);
  // Level 0's stored standard (0 open, 1 short, 2 load) to "qz_rcOPEN.csv",
  // "qz_rcSHORT.csv" or "qz_rcLOAD.csv"; the file's status.
  DEVICE_EXPORT ReturnStatus CAL_VNA_OnePort_SaveStandard(std::int32_t standard);
  // The table written to the flash and read back, then its kit and level 0's
  // standards as read back to the save-test files; the first failure.
  DEVICE_EXPORT ReturnStatus CAL_VNA_OnePort_SaveTest();
  // The ADC power (dBm, with the path gain normalisation) of one capture per
  // frequency on the path of config (1 crossover, 2 reference, 3 reflection;
  // 302 for another) to "qz_estAmpCrossover.csv", "qz_estAmpReference.csv"
  // or "qz_estAmpReflection.csv".  A point that overranges the ADC holds
  // 999.999 and the run goes on; another capture failure ends it.  The last
  // point's capture status (0 or 9000), else 3003 for a file that cannot be
  // created.
  DEVICE_EXPORT ReturnStatus CAL_VNA_OnePort_EstimatePathAmplitude(std::int32_t config, std::int32_t count,
                                                                   const double* freqs);
  // A header line and one line per point (frequency Hz, real, imaginary,
  // return loss dB, temperature degC).  302 for vectors of unequal length (or
  // a negative count, or a null array with points), 3003 when the file cannot
  // be created, 3004 when it cannot be written whole.
  DEVICE_EXPORT static ReturnStatus WriteReflectionCSV(const char* path, const DSPL::VecReal64& freqs,
                                                       const DSPL::VecReal64& re, const DSPL::VecReal64& im,
                                                       const DSPL::VecReal64& temperature);
  DEVICE_EXPORT static ReturnStatus WriteReflectionCSV(const char* path, std::int32_t count, const double* freqs,
                                                       const double* re, const double* im,
                                                       const double* temperature);
  // The kit's fourteen values as text; 3003 / 3004 as above.
  DEVICE_EXPORT static ReturnStatus WriteCalKitText(const char* path, const VnaCalKit& kit);
  // A frequency list file: one frequency (Hz) leading each line.  The whole
  // file into out (replaced only on success): 3003 when it cannot be opened,
  // 3013 when it cannot be read, 302 for a line that does not start with a
  // finite number, for no line and for more than kVnaMaxListPoints lines.
  DEVICE_EXPORT static ReturnStatus ReadVnaFrequencyList(const char* path, std::vector<double>& out);
  // The (frequency Hz, value) pairs of a path amplitude estimate, one line
  // each; 302 for lists of unequal length, 3003 / 3004 as above.
  DEVICE_EXPORT static ReturnStatus WriteAmplitudeCSV(const char* path, const std::vector<double>& freqs,
                                                      const std::vector<double>& values);
  // The MATLAB automation server the plots (OPT_VNA_MATLAB) go to; this
  // platform's, which has none, until set.
  DEVICE_EXPORT void SetMatlabConnector(DSPL::MatlabServerConnector& connector) { m_matlab = &connector; }

  /*  61 */ ReturnStatus CalRefOsc_SetDAC(std::int32_t code) override;
  /*  62 */ ReturnStatus CalRefOsc_GetDAC(std::int32_t* code) override;
  /*  64 */ ReturnStatus CalRefOsc_WriteToDevice() override;
  /*  65 */ ReturnStatus CalRefOsc_ReadFromDevice() override;

  // ---- factory calibration procedures (cCalibrationBexelFactory.cpp) ----------------------
  // Factory software fills a table family by starting it (InitCalibData:
  // calibration mode on, then the table's start), setting the instrument up
  // for one point at a time (SetupHw), handing the table what it measured,
  // and storing it (WriteToDevice: calibration mode off, then the table's
  // store).  The other members forward to the table's operation of the same
  // name and return its status.
  // The LO1 level calibration tunes LO1 up to this many times until it locks.
  static constexpr std::int32_t kLo1LevelTries = 6;
  static constexpr std::int32_t kLo1LevelLockTimeoutUs = 10000;
  // The centre frequency LO1 is programmed for while its level is
  // calibrated: the reference clock is the one chosen for that centre.
  static constexpr double kLo1LevelCentreHz = 100e6;
  // What the flatness set-up leaves the generator at: attenuator (dB), the
  // bridge path and the level DAC's code (auxiliary DAC 1, mode 0).
  static constexpr double kTgFlatnessAttenuatorDb = 0.0;
  static constexpr std::int32_t kTgFlatnessBridgePath = 3;
  static constexpr unsigned kTgFlatnessLevelDacCode = 200;
  static constexpr unsigned kTgLevelDacMode = 0;
  // The LF path's calibration set-up of the IF stage (dB).
  static constexpr double kLFPathGainIFGainDb = -11.0;
  static constexpr double kLFPathGainIFAttenDb = 31.0;

  // type: the LF table's element (0 1 dB steps, 1 the 20 dB pad, 2 the MFC
  // 10 dB attenuator); freqs: cols values (Hz).
  /*  74 */ ReturnStatus CalLFPathGain_InitCalibData(std::int32_t type, bool preamp, std::int32_t rows,
                                                     std::int32_t cols, const double* freqs) override;
  // The point's record on the LF path, the IF stage at -11 dB gain and 31 dB
  // attenuation whatever the record holds; SetupHwForCalibration's status.
  /*  75 */ ReturnStatus CalLFPathGain_SetupHw(std::int32_t type, std::int32_t index) override;
  /*  76 */ ReturnStatus CalLFPathGain_GetSettingValue(std::int32_t type, std::int32_t index, float* value) override;
  /*  77 */ ReturnStatus CalLFPathGain_SetCalibData(std::int32_t type, std::int32_t row, std::int32_t count,
                                                    const float* gains, const double* temps) override;
  /*  78 */ ReturnStatus CalLFPathGain_GetCalibData(std::int32_t type, std::int32_t row, std::int32_t* count,
                                                    float** gains, double** freqs, double** temps) override;
  /*  79 */ ReturnStatus CalLFPathGain_WriteToDevice() override;
  /*  80 */ ReturnStatus CalLFPathGain_ReadFromDevice() override;
  // The RF step attenuators.  SetupHw: the point's switches from the
  // table's information, its record's span, samples and IF stage, and as RF
  // attenuation the point's nominal step (1 dB table: 0, 7, 8 or 31 dB) or
  // the record's (10 and 20 dB tables); 302 for an index the table refuses,
  // before anything is set.
  /*  83 */ ReturnStatus CalRFSPRF1dBAtten_SetupHw(std::int32_t index) override;
  /*  84 */ ReturnStatus CalRFSPRF1dBAtten_GetSettingValue(std::int32_t index, float* value) override;
  /*  85 */ ReturnStatus CalRFSPRF1dBAtten_InitCalibData(bool preamp, std::int32_t n, const double* freqs) override;
  /*  86 */ ReturnStatus CalRFSPRF1dBAtten_SetCalibData(std::int32_t index, std::int32_t count, const float* gains,
                                                        const double* temps) override;
  /*  87 */ ReturnStatus CalRFSPRF1dBAtten_GetCalibData(std::int32_t index, std::int32_t* count, float** gains,
                                                        double** freqs, double** temps) override;
  /*  88 */ ReturnStatus CalRFSPRF1dBAtten_WriteToDevice() override;
  /*  89 */ ReturnStatus CalRFSPRF1dBAtten_ReadFromDevice() override;
  /*  90 */ ReturnStatus CalRFSPRF20dBAtten_SetupHw(std::int32_t index) override;
  /*  91 */ ReturnStatus CalRFSPRF20dBAtten_GetSettingValue(std::int32_t index, float* value) override;
  /*  92 */ ReturnStatus CalRFSPRF20dBAtten_InitCalibData(bool preamp, std::int32_t n, const double* freqs) override;
  /*  93 */ ReturnStatus CalRFSPRF20dBAtten_SetCalibData(std::int32_t index, std::int32_t count, const float* gains,
                                                         const double* temps) override;
  /*  94 */ ReturnStatus CalRFSPRF20dBAtten_GetCalibData(std::int32_t index, std::int32_t* count, float** gains,
                                                         double** freqs, double** temps) override;
  /*  95 */ ReturnStatus CalRFSPRF20dBAtten_WriteToDevice() override;
  /*  96 */ ReturnStatus CalRFSPRF20dBAtten_ReadFromDevice() override;
  /*  97 */ ReturnStatus CalRFSPRF10dBAtten_SetupHw(std::int32_t index) override;
  /*  98 */ ReturnStatus CalRFSPRF10dBAtten_GetSettingValue(std::int32_t index, float* value) override;
  /*  99 */ ReturnStatus CalRFSPRF10dBAtten_InitCalibData(bool preamp, std::int32_t n, const double* freqs) override;
  /* 100 */ ReturnStatus CalRFSPRF10dBAtten_SetCalibData(std::int32_t index, std::int32_t count, const float* gains,
                                                         const double* temps) override;
  /* 101 */ ReturnStatus CalRFSPRF10dBAtten_GetCalibData(std::int32_t index, std::int32_t* count, float** gains,
                                                         double** freqs, double** temps) override;
  /* 102 */ ReturnStatus CalRFSPRF10dBAtten_WriteToDevice() override;
  /* 103 */ ReturnStatus CalRFSPRF10dBAtten_ReadFromDevice() override;
  // The tracking generator's flatness table.  SetupHw: the table's record
  // (not forced to the LF path), then, whatever that returned, the generator
  // switched on when it is off, its attenuator at 0 dB, bridge path 3 and the
  // level DAC at 200; the record's set-up status.
  /* 145 */ ReturnStatus CalTGFlatness_InitCalibData(std::int32_t n, const double* freqs) override;
  /* 146 */ ReturnStatus CalTGFlatness_SetupHw() override;
  /* 147 */ ReturnStatus CalTGFlatness_GetTable(std::int32_t* count, double** freqs, std::int32_t** pwr,
                                                std::int32_t** dac1, std::int32_t** dac2, float* refPower) override;
  /* 148 */ ReturnStatus CalTGFlatness_SetCalibData(std::int32_t count, const double* freqs, const std::int32_t* pwr,
                                                    const std::int32_t* dac1, const std::int32_t* dac2,
                                                    float refPower) override;
  /* 149 */ ReturnStatus CalTGFlatness_GetCalibData(std::int32_t type, std::int32_t* count,
                                                    std::int32_t** values) override;
  /* 150 */ ReturnStatus CalTGFlatness_SetPowerTable(std::int32_t type, std::int32_t count,
                                                     const std::int32_t* values) override;
  /* 151 */ ReturnStatus CalTGFlatness_WriteToDevice() override;
  /* 152 */ ReturnStatus CalTGFlatness_ReadFromDevice() override;
  // The generator's level controls between a flatness set-up and its next
  // tune: the level DAC's code, the synthesizer's output power setting and
  // the attenuator (dB).  The attenuator's is the hardware model's status, so
  // that a setting it refuses is not reported as made.
  /* 153 */ ReturnStatus CalTG_SetLevelDAC(std::uint16_t code) override;
  /* 154 */ ReturnStatus CalTG_SetLOOutputPower(std::int32_t level) override;
  /* 155 */ ReturnStatus CalTG_SetAttenuator(std::int32_t dB) override;
  // The LO1 output level tables.  SetOutputPower: the table answers
  // (powerCode, outIsel) to every LO1 look-up from now on (until its next
  // SetCalibData or load), and LO1 is tuned to freq (Hz) with it, up to six
  // times until it locks; 9001 when it never did (the override stays).  The
  // MFC path's only sets the override (0, no tune).  Both answer 302 for a
  // frequency that is not finite, the override as it was.  SetCalibData stores the
  // entries in the table and, only when that succeeded, in the instrument
  // flash; the first failure.
  /* 156 */ ReturnStatus CalLO1Level_ReplaceLowBandEntries() override;
  /* 157 */ ReturnStatus CalLO1Level_SetOutputPower(double freq, std::int32_t powerCode, std::int32_t outIsel) override;
  /* 158 */ ReturnStatus CalLO1Level_SetCalibData(std::int32_t n, const double* freqs, const std::int32_t* powerCodes,
                                                  const std::int32_t* currentSel) override;
  /* 159 */ ReturnStatus CalLO1Level_GetCalibData(std::int32_t* n, double** freqs, std::int32_t** powerCodes,
                                                  std::int32_t** currentSel) override;
  /* 160 */ ReturnStatus CalLO1Level_GetOutputLevel(double freq, std::int32_t* powerCode,
                                                    std::int32_t* currentSel) override;
  /* 161 */ ReturnStatus CalLO1MFCLevel_SetOutputPower(double freq, std::int32_t powerCode,
                                                       std::int32_t currentSel) override;
  /* 162 */ ReturnStatus CalLO1MFCLevel_SetCalibData(std::int32_t n, const double* freqs,
                                                     const std::int32_t* powerCodes,
                                                     const std::int32_t* currentSel) override;
  /* 163 */ ReturnStatus CalLO1MFCLevel_GetCalibData(std::int32_t* n, double** freqs, std::int32_t** powerCodes,
                                                     std::int32_t** currentSel) override;
  /* 164 */ ReturnStatus CalLO1MFCLevel_GetOutputLevel(double freq, std::int32_t* powerCode,
                                                       std::int32_t* currentSel) override;
  // The LO1 VCO frequency overrides: the CSV form in and out (path: a host
  // file), the entry count (302 for a null pointer) and one entry (the
  // table's 302 beyond the count, nothing written).
  /* 165 */ ReturnStatus CalLO1VcoFreqOverride_ImportCSV(std::string path) override;
  /* 166 */ ReturnStatus CalLO1VcoFreqOverride_ExportCSV(std::string path) override;
  /* 167 */ ReturnStatus CalLO1VcoFreqOverride_GetCount(std::int32_t* count) override;
  /* 168 */ ReturnStatus CalLO1VcoFreqOverride_GetEntry(std::int32_t index, double* core, double* ref, double* range,
                                                        std::int32_t* offset) override;

  // ---- LO1 and TG VCO tuning tables (cCalibrationBexelVcoTables.cpp) --------------------
  // Every candidate tuned lies in the synthesizers' tunable range; at exactly
  // kTgVcoSplitHz the TG sweep tunes no candidate above it (the generator's
  // synthesizer path changes there).
  static constexpr double kVcoTunableLowHz = 3.4e9;
  static constexpr double kVcoTunableHighHz = 13.6e9;
  static constexpr double kTgVcoSplitHz = 6.8e9;
  static constexpr double kVcoSweepStepHz = 1e6;
  static constexpr double kLo1VcoNeighbourHz = 499999.0;
  static constexpr double kTgVcoNeighbourHz = 495000.0;
  static constexpr std::int32_t kVcoAttempts = 5;
  static constexpr std::int32_t kVcoLockTimeoutUs = 20000;
  static constexpr double kVcoLo1RefFrequencyHz = 112e6;
  static constexpr double kVcoRetuneHz = 1e9;
  // Scratch-pad words of one candidate's transaction: the instrument's pause
  // (us) before the LO1 tune, the lock-wait time, time-out and mask.
  static constexpr unsigned kVcoPauseWord = 195;
  static constexpr unsigned kVcoPauseUs = 10;
  static constexpr unsigned kVcoLockWaitTimeWord = 204;
  static constexpr unsigned kVcoLockWaitTimeoutWord = 205;
  static constexpr unsigned kVcoLockWaitMaskWord = 206;
  static constexpr unsigned kTgVcoLockWaitTimeoutUs = 20000;
  static constexpr const char* kLo1VcoReportPath = "c:\\temp\\_pelterra\\qz_LO1_VCO.txt";
  // The sweeps' ranges (Hz; both ends included).  Members, so that a test
  // can run a reduced range; the LO1 sweep ends at lo1StopWithMfcHz when the
  // MFC module is present.
  struct VcoSweepLimits {
    double lo1StartHz = 3.4e9;
    double lo1StopHz = 8.76e9;
    double lo1StopWithMfcHz = 13.6e9;
    double tgStartHz = 3.7e9;
    double tgStopHz = 7.5e9;
  };
  VcoSweepLimits vcoSweepLimits;
  // Sweeps LO1 in 1 MHz steps, each frequency locked with its two
  // neighbours (up to five attempts), and fills the LO1 VCO table in memory
  // with the VCO core, band and bias the driver settled on; writes the text
  // report "qz_LO1_VCO.txt" (best effort).  The instrument is tuned to 1 GHz
  // after the sweep in every case.  3004 without the LO1 chip (or without
  // the LO1 PLL on LO architecture 1) before anything is changed; 3009 when
  // a frequency did not lock, the table then unchanged.
  /*  66 */ ReturnStatus CAL_LO1VCO_DeriveTuningTable() override;
  // *count: on entry the caller's capacity in points (3 bytes each), on
  // success the table's points.  settings: core, band and bias of each point,
  // truncated to whole numbers.  302 for a null pointer, and for a capacity
  // below the table's points, with nothing written (the caller asks the point
  // count first, so a smaller buffer can never be overrun).
  /*  67 */ ReturnStatus CalLO1Vco_GetTable(std::int32_t* count, std::uint8_t* settings) override;
  /*  68 */ ReturnStatus CalLO1Vco_WriteToDevice() override;
  /*  69 */ ReturnStatus CalLO1Vco_ReadFromDevice() override;
  // The TG sweep the same way (3.7 to 7.5 GHz, no text report): the
  // generator is switched on for it when it is off and switched off after it
  // in every case; no re-tune.  3004 without the TG LO chip before anything
  // is changed; 3009 as above.
  /*  70 */ ReturnStatus CAL_TGVCO_DeriveTuningTable() override;
  /*  71 */ ReturnStatus CalTGVco_GetTable(std::int32_t* count, std::uint8_t* settings) override;
  /*  72 */ ReturnStatus CalTGVco_WriteToDevice() override;
  /*  73 */ ReturnStatus CalTGVco_ReadFromDevice() override;
  // Takes from *dB the drift of the internal CW source since calibration
  // (LF normalisation frequency, the preamp state given).  0.
  /*  82 */ ReturnStatus CalGP_AlignCW(bool preamp, float* dB) override;
  /* 114 */ ReturnStatus CalIFChanResp_InitCalibData(std::int32_t count, std::int32_t bins) override;
  /* 115 */ ReturnStatus CalIFChanResp_SetupHw(std::int32_t index) override;
  /* 116 */ ReturnStatus CalIFChanResp_SetCalibData(std::int32_t index, double centre, double firstBin, double step,
                                                    std::int32_t bins, const float* response) override;
  /* 117 */ ReturnStatus CalIFChanResp_GetCalibData(std::int32_t index, double* centre, double* firstBin, double* step,
                                                    std::int32_t* bins, float** response, double* tuningOffset,
                                                    bool* lo1HighSide) override;
  /* 118 */ ReturnStatus CalIFChanResp_WriteToDevice() override;
  /* 119 */ ReturnStatus CalIFChanResp_ReadFromDevice() override;
  /* 120 */ ReturnStatus CalRFChanResp_GetPointCount(std::int32_t* count) override;
  // freqs: new[]-allocated (null when there are none), released by the caller.
  /* 121 */ ReturnStatus CalRFChanResp_GetFreqs(double** freqs) override;
  /* 122 */ ReturnStatus CalRFChanResp_InitCalibData(bool preamp, std::int32_t m, const double* ifOffsets,
                                                     std::int32_t k, const double* rfFreqs) override;
  /* 123 */ ReturnStatus CalRFChanResp_SetCalibData(std::int32_t rfIndex, std::int32_t count,
                                                    const float* values) override;
  /* 124 */ ReturnStatus CalRFChanResp_WriteToDevice() override;
  /* 125 */ ReturnStatus CalRFChanResp_ReadFromDevice() override;

  // ---- IF VGA and IF attenuator normalisation --------------------------------------------
  // Store: the sweep; on success its 32 levels become the table's values (the
  // table's status), otherwise its first failure, the table as it was.
  // Normalize: the same, with the engineering dump (whatever the sweep
  // returned) when dumps are asked for; the attenuator's also checks the
  // attenuator's linearity there.  The others forward to the tables; none
  // of them switches the calibration mode besides the sweeps.
  /* 104 */ ReturnStatus CalRFSPIFVgaNorm_Store() override;
  /* 105 */ ReturnStatus CalRFSPIFVgaNorm_Normalize() override;
  /* 106 */ ReturnStatus CalRFSPIFVgaNorm_GetCalibData(std::int32_t* count, float** values) override;
  /* 107 */ ReturnStatus CalRFSPIFVgaNorm_WriteToDevice() override;
  /* 108 */ ReturnStatus CalRFSPIFVgaNorm_ReadFromDevice() override;
  /* 109 */ ReturnStatus CalRFSPIFAttenNorm_Store() override;
  /* 110 */ ReturnStatus CalRFSPIFAttenNorm_Normalize() override;
  /* 111 */ ReturnStatus CalRFSPIFAttenNorm_GetCalibData(std::int32_t* count, float** values) override;
  /* 112 */ ReturnStatus CalRFSPIFAttenNorm_WriteToDevice() override;
  /* 113 */ ReturnStatus CalRFSPIFAttenNorm_ReadFromDevice() override;

  // ---- RF path gain normalisation ---------------------------------------------------------
  // Factory calibration: the table's start (count must be 2, else the table's
  // 302 and nothing measured), the ADC headroom (slot 169) stored in the
  // table, then calibration mode on; the first failure ends it.
  /* 126 */ ReturnStatus CalRFSPGainNorm_InitCalibData(std::int32_t count) override;
  // The table's set-up for a preamplifier state, at 0 dB RF attenuation
  // when zeroRfAtten, else the table's; SetupHwForCalibration's status.
  /* 127 */ ReturnStatus CalRFSPGainNorm_SetupHw(bool preamp, bool zeroRfAtten) override;
  // The internal source's level (dBm) of the table's measurement record:
  // the first of its reference levels, the 10 MHz point's, as the table's
  // start took it; 302 for a null pointer.
  /* 128 */ ReturnStatus CalRFSPGainNorm_GetInternalLevel(float* dBm) override;
  /* 129 */ ReturnStatus CalRFSPGainNorm_GetCalibData(std::int32_t index, double* freq, float* pm, float* cal,
                                                      float* align) override;
  // The table's SetCalibData(index, freq, dB, a, b): dB the power meter's
  // level of the external signal, a and b the ADC readings (dBm) of that
  // signal and of the internal source, in the whole decibels the slot takes.
  /* 130 */ ReturnStatus CalRFSPGainNorm_SetCalibData(std::int32_t index, double freq, float dB, std::int32_t a,
                                                      std::int32_t b) override;
  // Calibration mode off, then the table's WriteToDevice.
  /* 131 */ ReturnStatus CalRFSPGainNorm_WriteToDevice() override;
  /* 132 */ ReturnStatus CalRFSPGainNorm_ReadFromDevice() override;
  // The alignment step: both preamplifier states measured and each one that
  // succeeded stored as the table's ALIGN row; the engineering dump when
  // dumps are asked for.  The first failure of the two measurements.
  /* 133 */ ReturnStatus CalRFSPGainNormBexel_Normalize() override;

  // ---- PRBS and HDR normalisation ---------------------------------------------------------
  // Factory measurement of the PRBS comb into the PRBS normalisation table
  // (row 0, with its tuning); after a failed measurement nothing is stored
  // and its status is returned, otherwise the table's.
  /* 134 */ ReturnStatus CalPRBSNorm_Measure() override;
  /* 135 */ ReturnStatus CalPRBSNorm_GetCalibData(std::int32_t row, std::int32_t* lines, double** freqs,
                                                  float** magnitude, float** phase) override;
  /* 136 */ ReturnStatus CalPRBSNorm_WriteToDevice() override;
  /* 137 */ ReturnStatus CalPRBSNorm_ReadFromDevice() override;
  // The alignment step: without a valid PRBS table 0 and nothing done;
  // otherwise the present PRBS comb against the factory one into IF
  // normalisation holder 0 (after a successful measurement), and corrections
  // 0 and 1 learn of it and get level correction (so that their phase is
  // corrected).  The first failure.
  /* 138 */ ReturnStatus CalPRBSNormBexel_Normalize() override;
  // The alignment step of the HDR normalisation: the high-resolution comb
  // less the built-in HDR reference into the HDR normalisation holder, and
  // correction 4 learns of it and is switched on (HDR and correction
  // enable).  After a failed measurement its status and nothing changed.
  /* 139 */ ReturnStatus NormHDR_PRBSBexel_Run() override;

  // ---- ADC headroom, high-band phase and the alignment run ----------------------------------
  // The instrument alignment: the ADC headroom and the five normalisation
  // steps through the engine's own slots, each one run whatever the others
  // returned, with the internal reference, the wide IF path and the MFC
  // switches and forced-path options cleared for the run and restored after
  // it (also when a step throws); the host's normalisation cache written only
  // after a run without failure; the instrument tuned and levelled again as
  // it was.  The first failure.  With an external or disabled internal LO1
  // nothing is measured and 0 is returned.
  /*  26 */ ReturnStatus RunAlignment() override;
  // Factory measurement of the high-band PRBS comb into the high-band phase
  // table (row 0, at the table's measurement centre); after a failed
  // measurement nothing is stored and its status is returned, otherwise the
  // table's.  The others forward to the table.
  /* 140 */ ReturnStatus CalHighPhase_Measure() override;
  /* 141 */ ReturnStatus CalHighPhase_GetCalibData(std::int32_t row, std::int32_t* lines, double** freqs,
                                                   float** magnitude, float** phase) override;
  /* 142 */ ReturnStatus CalHighPhase_WriteToDevice() override;
  /* 143 */ ReturnStatus CalHighPhase_ReadFromDevice() override;
  /* 144 */ ReturnStatus CalHighPhase_SetValue(double centre) override;
  // The RF and LF path headrooms from the 112 MHz and 10 MHz alignment tones
  // into the constants container, in calibration mode, the source off and
  // calibration mode off after it.  The first failure; else 3901 or 3902
  // when a tone lies more than 50 dB below full scale.  A headroom whose
  // measurement failed is not stored (the container keeps its previous one).
  /* 169 */ ReturnStatus MeasureADCHeadroom() override;

  // ---- loaders of the stored responses (run at construction) ----------------------------
  // Corrections 0 and 1 from the IF channel-response table (correction 0
  // takes response 1, correction 1 response 0; 0 returned), 2 and 3 from
  // the LF path gain table (preamp on, off; the table's status).  Any other
  // index: 302, nothing done.
  DEVICE_EXPORT ReturnStatus LoadIFChannelResponse(std::int32_t index);
  // The RF channel-response records into correction 0 or 1 when the table is
  // enabled; 0.  Any other index: 302, nothing done.
  DEVICE_EXPORT ReturnStatus LoadRFChannelResponse(std::int32_t index);
  // The factory PRBS measurement into IF normalisation holder 0 (an empty
  // one when the table is not valid); the row reader's status, else 0.
  DEVICE_EXPORT ReturnStatus LoadPrbsNormReference();
  // The high-band phase into corrections 0 and 1 (an empty one when the
  // table is not valid).
  DEVICE_EXPORT void LoadHighBandPhase();

  // ---- the common hardware set-up of the calibration measurements ---------------------
  // span: IQ bandwidth, Hz; samples: ADC capture length; rfAtten, ifVga and
  // ifAtten in dB.  On the RF path at or below 25 MHz the IF attenuator is
  // forced to 31 dB, on the LF path (or forceLF) also the IF gain to -11.5 dB.
  // The device manager's bandwidth status, else 0.
  DEVICE_EXPORT ReturnStatus SetupHwForCalibration(double span, int samples, bool mfc10dB, bool atten20dB,
                                                   bool preamp, bool meAmp, double rfAtten, double ifVga,
                                                   double ifAtten, bool forceLF);

  // ---- ADC captures ---------------------------------------------------------------------
  // One capture of the capture length, scaled to full scale 1.0: the device
  // manager's run is started, waited for (1 s; 303 when no data came) and
  // stopped again in every case once started.  The samples are delivered
  // also with 9000 (ADC overrange) and 9001 (oscillator unlock) from the
  // status word.  The engineering pause options turn the findings into a
  // log line and a message that never blocks.
  DEVICE_EXPORT ReturnStatus CalGP_AcquireADcData(DSPL::VecReal32& samples);
  // The same capture without log lines or messages; timestamp (may be
  // null) receives the first frame's time stamp.
  DEVICE_EXPORT ReturnStatus CalGP_AcquireADcDataEx(DSPL::VecReal32& samples, std::uint64_t* timestamp);

  // ---- the normalisation sweeps and their dumps ---------------------------------------------
  // The 32 IF VGA (setting index i = setting i - 11) or IF attenuator
  // (index i = i dB) levels against the 112 MHz alignment source, in dB less
  // the sweep's offset; a point whose reading failed reads -999 less it.
  // Calibration mode on for the sweep, source off and calibration mode off
  // after it.  Every point is measured; the first failure is returned.  The
  // table is disabled for the sweep and enabled again after a failed one
  // when it was before (a successful one is enabled by the store).
  DEVICE_EXPORT ReturnStatus MeasureIFVgaNorm(DSPL::VecReal32& levels);
  DEVICE_EXPORT ReturnStatus MeasureIFAttenNorm(DSPL::VecReal32& levels);
  // One dump block at path (an engineering path): levels and prior (the
  // table's corrections before the sweep), 32 each; status: the sweep's.
  DEVICE_EXPORT void DumpIFVgaNorm(const char* path, const DSPL::VecReal32& levels, const DSPL::VecReal32& prior,
                                   ReturnStatus status);
  DEVICE_EXPORT void DumpIFAttenNorm(const char* path, const DSPL::VecReal32& levels, const DSPL::VecReal32& prior,
                                     ReturnStatus status);
  // The two levels (dBm at the ADC, no offset) of the internal sources at the
  // table's normalisation frequencies for a preamplifier state: source path
  // 1 at 10 MHz, 2 at 112 MHz, 0 at any other; -999 for a point whose reading
  // failed.  Calibration mode on and the table's row of the preamplifier
  // state selected for it, source and calibration mode off after it; the
  // first failure is returned.
  DEVICE_EXPORT ReturnStatus MeasureGainNorm(bool preamp, DSPL::VecReal32& levels);
  // One dump block at path: the two levels of each preamplifier state (2 each).
  DEVICE_EXPORT void DumpGainNorm(const char* path, const DSPL::VecReal32& preampOff, const DSPL::VecReal32& preampOn,
                                  ReturnStatus status);
  // The PRBS comb about centre (Hz) with the PRBS table's measurement
  // settings and the plan of its version and the board (CombAnalysis
  // ApplyPrbs: freqs, levels, phases; lo1HighSide the tuning's).  The
  // internal source must be routed by the caller.  Calibration mode is on
  // for the measurement and off after it, also after a failure, which is
  // returned (the outputs then as they were).
  DEVICE_EXPORT ReturnStatus MeasurePrbsComb(double centre, DSPL::VecReal64& freqs, DSPL::VecReal32& levels,
                                             DSPL::VecReal32& phases, bool& lo1HighSide);
  // The high-resolution comb about centre (Hz) with the HDR normalisation
  // constant's settings and plan, the hardware model's narrow IF filter
  // selected for each capture (CombAnalysis ApplyHdr against the built-in HDR
  // reference).  Calibration mode and the narrow filter as for the PRBS comb.
  DEVICE_EXPORT ReturnStatus MeasureHdrComb(double centre, DSPL::VecReal64& freqs, DSPL::VecReal64& levels,
                                            DSPL::VecReal64& phases);
  // The PRBS comb through the high-band path: tuned to centre (Hz), the comb
  // line and its offset taken about the high-band table's PRBS centre, its
  // plan by the board, a settling pause after each set-up; otherwise as
  // MeasurePrbsComb (the source routed by the caller).
  DEVICE_EXPORT ReturnStatus MeasureHighPhaseComb(double centre, DSPL::VecReal64& freqs, DSPL::VecReal32& levels,
                                                  DSPL::VecReal32& phases, bool& lo1HighSide);
  // The headroom (dB) of the CW tone at freq (Hz) below the converter's full
  // scale, at rfAtten (dB): tuned there, set up with span (Hz) and samples,
  // the tone read passes times (averaged as watts).  headroom is written in
  // every case, from -999 dBm after a failed reading; the first failure.
  DEVICE_EXPORT ReturnStatus MeasureCWHeadroom(double freq, double span, int samples, int passes, double rfAtten,
                                               double& headroom);
  // The clock of the dumps' time lines (the system's when empty).
  DEVICE_EXPORT void SetDumpClock(WallClock clock);

  // ---- the engine's objects, for its own procedures and for tests --------------------
  CalibrationConstantsBexel& GetConstants() const { return *m_constants; }
  // index 0 .. kChannelCorrectionCount - 1.
  ChannelCorrection& GetCorrection(std::int32_t index) const { return m_channelCorrections[index]; }
  ChannelCorrection& GetPlaybackChannelCorrection() const { return *m_playbackChannelCorrection; }
  IFNormCorrection& GetIFNormCorrection(std::int32_t index) const { return m_ifNormCorrections[index]; }
  HDRNormCorrection& GetHDRNormCorrection() const { return m_hdrNormCorrections[0]; }
  std::int32_t GetAdcCaptureLength() const { return m_adcCaptureLength; }
  NormalizationCache& GetNormalizationCache() { return m_normalizationCache; }

 private:
  // Deletes the owned objects in the order of destruction (what exists of them).
  void ReleaseOwned();
  // Steps 5 to 8 of the construction.
  void LoadStoredResponses();
  // Run, read, stop; report: log lines and messages of the findings.
  ReturnStatus AcquireCapture(DSPL::VecReal32& samples, std::uint64_t* timestamp, bool report);
  ReturnStatus ReadStartedCapture(DSPL::VecReal32& samples, std::uint64_t* timestamp, bool report);
  // The device manager's text of a status ("" when it has none).
  const char* ErrorText(ReturnStatus status) const;
  // The instrument temperature (degC) of RF control's temperature sensor; 0
  // without one.
  double SensorTemperature() const;
  // The record's number of readings of the ADC peak power (at least one),
  // averaged as watts, in dBm; -999 when a reading fails, whose status then
  // becomes *first unless that holds one already.
  double AveragedPeakPower(std::int32_t readings, ReturnStatus* first);
  // One IF stage sweep (both sweeps differ only in what they set).
  template <class Table>
  ReturnStatus MeasureIFStep(Table& table, bool attenuator, DSPL::VecReal32& levels);
  // A Store (normalize false) or Normalize slot of an IF stage.
  template <class Table>
  ReturnStatus RunIFStep(Table& table, bool attenuator, bool normalize);
  // Whether the normalisation steps write their dumps: OPT_DEBUG_FILES or
  // the hardware configuration file's DUMPGAINNORM.
  bool NormalizationDumpsWanted() const;
  // A dump block's opening lines: the dump clock's local time and the serial.
  void BeginDump(NormalizationDump& dump);
  // A dump of the IF stage sweeps: the opening lines, the temperature and,
  // for a failed sweep, its "ERROR! " line.
  void BeginIFDump(NormalizationDump& dump, ReturnStatus status);
  // The attenuator's 0 dB level too far above its 17 dB level on a board of
  // a revision that has the check: a log line and a message that does not wait.
  void CheckIFAttenLinearity(const DSPL::VecReal32& levels);
  // What a comb measurement sets up for its captures.
  struct CombSetup {
    double centreHz;
    double spanHz;
    std::int32_t samples;
    CombHardware hardware;
    bool narrowFilter;  // the hardware model's narrow IF filter selected for each capture
    unsigned settleMs;  // RF control's synchronised pause after each set-up (0: none)
  };
  // The captures of a comb measurement (the attempts and the overrange
  // rule); on success the samples of the last and, in capture, the ADC rate
  // and the tuning it was taken with.  The first status that is not 9000,
  // the set-up's at once; 9000 after the last attempt.
  ReturnStatus AcquireComb(const CombSetup& setup, DSPL::VecReal32& samples, CombAnalysis::Capture& capture);
  // A PRBS comb measurement of setup, analysed with capture's comb (whose
  // centre gives the comb line and its offset), in calibration mode and off
  // after it; lo1HighSide the tuning's after a successful one.
  ReturnStatus MeasurePrbsLines(const CombSetup& setup, CombAnalysis::Capture& capture, DSPL::VecReal64& freqs,
                                DSPL::VecReal32& levels, DSPL::VecReal32& phases, bool& lo1HighSide);

  // One VCO sweep: the synthesizer tuned (and the PLL with it, when one is
  // given), its neighbour offset and which lock it checks.
  struct VcoSweep {
    VYX_API::iLO* lo;
    VYX_API::iLO* pll;
    bool tg;
    double startHz;
    double stopHz;
    double neighbourHz;
  };
  // The frequencies locked and, per frequency, core, band and bias; 3009 at
  // the first frequency that did not lock.
  ReturnStatus SweepVco(const VcoSweep& sweep, std::vector<double>& freqs, std::vector<std::uint8_t>& settings);
  // One step of the MFC data store: the shared log (LOG_ERROR when the
  // message holds "ERROR", else the informational mask) and a line of the
  // dump clock's local time, ": " and the message appended to logFile (a
  // host path; skipped when it cannot be opened).
  void MfcStepLog(const std::string& logFile, const std::string& message);
  // The bits of a field of the register map (0 without a map), for the
  // lock-wait masks of the synthesizer procedures.
  std::uint16_t RegisterFieldMask(int field) const;
  // One candidate in its register transaction, then the lock check.
  bool TuneVcoCandidate(const VcoSweep& sweep, double candidateHz);
  // The sweep's results into the table (rows core, band, bias).
  void StoreVcoTable(DSPL::iVcoCalibConstant& table, const std::vector<double>& freqs,
                     const std::vector<std::uint8_t>& settings);
  static ReturnStatus ReadVcoTable(DSPL::iVcoCalibConstant* table, std::int32_t* count, std::uint8_t* settings);

  // The calibration-constants container's VNA one-port table.
  VNAOnePortCalibConstant& VnaTable() const;
  // The LO1 PLL as the VNA set-up wants it (LO architecture 1 only).
  void SetVnaLo1Pll();
  // One attempt's sequencer program (reference window, switches,
  // reflection window) in one register transaction.
  void WriteVnaSequencerProgram(std::int32_t delay0Us, std::int32_t settleUs);
  // The commands with their own steps: 0, 1, 10, 30, 2000 and 3000.
  ReturnStatus VnaRangeCommand(double startHz, double stopHz, double stepHz);
  ReturnStatus VnaListFileCommand(double fileNumber);
  ReturnStatus VnaLevelZeroCommand(double preamp, double autoAtten, double rfAttenDb);
  ReturnStatus VnaEngineStateCommand(double settleUs, double samples, double windowMode);
  ReturnStatus VnaDUTCommand(double source, double setup, double calFreqs, double kitModels);
  ReturnStatus VnaAmplitudeCommand(double crossover, double reference, double reflection);
  // New lists: both replaced, the table started on the calibration list.
  ReturnStatus StartVnaCalibration(std::vector<double> calFreqs, std::vector<double> userFreqs);
  // The measured reflection (re, im: count values) corrected in place.
  ReturnStatus CorrectVnaDUT(const DSPL::VecReal64& calFreqs, const DSPL::MatReal64& rawRe,
                             const DSPL::MatReal64& rawIm, std::int32_t count, const double* freqs,
                             bool atMeasurementFrequencies, bool kitModels, double* re, double* im);
  // One MATLAB plot: "freqHz" and either "rc" (re + j im) or "adcPwr"
  // (values, when im is null) sent, then the commands.
  void SendVnaPlot(std::int32_t count, const double* freqs, const double* re, const double* im,
                   const std::vector<std::string>& commands);

  template <class... Args>
  static void Log(std::uint64_t mask, const char* format, Args... args) {
    VYX_API::LogIfSet(mask, format, args...);
  }

  std::int32_t m_channelCorrectionCount = kChannelCorrectionCount;
  ChannelCorrection* m_channelCorrections = nullptr;        // owned, array of kChannelCorrectionCount
  ChannelCorrection* m_playbackChannelCorrection = nullptr;  // owned
  ChannelCorrection* m_currentChannelCorrection = nullptr;   // one of the six above, or null
  CalibrationConstantsBexel* m_constants = nullptr;          // owned
  bool m_useSingleCorrection = false;
  std::int32_t m_adcCaptureLength = kInitialAdcCaptureLength;
  IFNormCorrection* m_ifNormCorrections = nullptr;   // owned, array of kIFNormCorrectionCount
  HDRNormCorrection* m_hdrNormCorrections = nullptr;  // owned, array of kHDRNormCorrectionCount
  NormalizationCache m_normalizationCache;
  // Keeps its spectrum between the captures of one length.
  DSPL::CWSignalAmplitudeEstimator m_cwEstimator;
  // Keeps its transform set-ups between the comb measurements.
  CombAnalysis m_combAnalysis;
  WallClock m_dumpClock;
  DSPL::MatlabServerConnector* m_matlab = nullptr;  // null: this platform's
  bool m_vnaMatlabFailureLogged = false;
};

}  // namespace VYXBexel_API
