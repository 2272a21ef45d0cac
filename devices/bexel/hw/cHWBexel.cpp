/*
 * Brings the hardware model from zeroed records to a tuned instrument and answers band look-ups
 * from the table it owns. GetInstrumentLimits stores board revision, module flags and the tuning
 * clamps in m_hwInfo; Initialize reads them to choose the clock plan, gain defaults and band plan,
 * so the limits have to be asked first for them to count. Initialize also resets the LO1 reference
 * map, which LoadCalibrationOverrides may then replace from the constants given to
 * SetCalibrationConstants. GetCenterFreqSettings turns a frequency into band, path and LO1
 * settings.
 */
#include "devices/bexel/hw/cHWBexel.h"

#include <cmath>
#include <cstring>
#include <regex>
#include <string>

#include <unistd.h>

#include "api/hardware/RFControlBase.h"
#include "api/hardware/iAttenuator.h"
#include "api/hardware/iGain.h"
#include "api/hardware/iLO.h"
#include "api/manager/DataManagerBase.h"
#include "devices/bexel/hw/MfcLo1VgaDacTable.h"
#include "devices/common/CalibrationBaseConstants.h"
#include "devices/common/CalibrationTableInterfaces.h"
#include "devices/common/FrequencyUnits.h"
#include "devices/common/TableRows.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"
#include "platform/os/EngineeringDir.h"
#include "platform/os/SafeFs.h"

namespace VYXBexel_API {

using VYX_API::kGHz;

using VYX_API::BandRecord;
using VYX_API::FreqSettings;
using VYX_API::HardwareInfo;
using VYX_API::InstrumentLimits;
using VYX_API::ReturnStatus;

namespace {

bool Option(std::uint64_t mask) { return VYX_API::GLOGGER().isSetCurrentOptionMask(mask); }

// The series' hardware limits that HardwareInfo carries after its six
// identity fields (gain form, dB, read by the gain plan).
constexpr double kGainPlanLimits[VYX_API::kGainPlanLimitCount] = {-51, 0, -10, -31, 0, -31, 0, -11, 20, 0, 0, -11, 34};
// The top code of a 10-bit range; the default below is its middle.
constexpr std::int32_t kMaxRefOscDacCode = 1023;
constexpr std::int32_t kDefaultRefOscDacCode = 512;

// The qualification LO1 clock words: the qualified units, and the forced plan.
constexpr unsigned kQualClockWords[3] = {0x601, 0xC02, 0xE01};
// Differs from the qualified plan in the last word alone.
constexpr unsigned kForcedQualClockWords[3] = {0x601, 0xC02, 0xE02};

// The engineering folder the debug files of the series go to.
constexpr const char* kEngineeringFolder = "c:\\temp\\_pelterra\\";

// Best effort: nothing is returned, and Initialize goes on whether or not the folder exists.
void MakeEngineeringFolder() {
  std::string relative;
  // A folder that cannot be mapped to a path under the engineering root ends the attempt without a
  // log line.
  if (vyx::os::mapEngineeringPath(kEngineeringFolder, relative) != 0) return;
  int rootFd = -1;
  if (vyx::os::openOwnedFolder(vyx::os::engineeringRoot(), rootFd) != 0) {
    VYX_API::LogIfSet(VYX_API::LOG_ERROR, "cHWBexel::Initialize(), cannot open the engineering folder %s",
                      vyx::os::engineeringRoot().c_str());
    return;
  }
  // A failure is logged without returning, because the root descriptor opened above is owned here
  // and has to be closed in both outcomes.
  if (vyx::os::makeFoldersBelow(rootFd, relative) != 0)
    VYX_API::LogIfSet(VYX_API::LOG_ERROR, "cHWBexel::Initialize(), cannot create %s",
                      vyx::os::engineeringFilePath(kEngineeringFolder).c_str());
  ::close(rootFd);
}

// The pattern must cover the whole name, hence the ".*" in the callers' patterns: ".*VYXB00P"
// allows text before the model but none after it.
bool Matches(const std::string& name, const char* pattern) { return std::regex_match(name, std::regex(pattern)); }

}  // namespace

// The copy is taken on the first call. Later changes to the built-in map show up here when it is
// assigned again, as the constructor and Initialize do.
RefClockMap& cHWBexel::WorkingRefClockMap() {
  // Never destroyed: library threads may still tune while the process exits.
  static RefClockMap* const working = new RefClockMap(BuiltInRefClockMap());
  return *working;
}

cHWBexel::cHWBexel(VYX_API::DataManagerBase& manager, VYX_API::RFControlBase& rfControl)
    : cHW(manager),
      m_defaultRefFreq(98e6),
      m_minSpurDistance(22e6),
      m_spurCheckCeiling(2.2e9),
      m_minIntegerDistance(7e6),
      m_bandTable(nullptr),
      m_bandCount(0),
      m_tgFreqResolution(500.0),
      m_vnaBands(),
      m_rfControl(&rfControl),
      m_signalPathMode(0),
      m_freqSettings{},
      m_tgSettings{},
      m_gainSettings{},
      m_hwInfo{},
      m_flag(true),
      m_calibrationConstants(nullptr),
      m_cacheLFPath(false),
      m_cacheFilterBand(0),
      m_cacheRFPathSelected(0),
      m_cacheSwapIQ(false),
      m_cacheLo1RfOutput(0),
      m_prevGainSettings{},
      m_tgLO1DerivedBelow(3.7e9),
      m_tgAbove6800Threshold(6.8e9),
      m_preampRequest(false),
      m_narrowFilterSelect(false),
      m_userRFAttenuation(0.0),
      m_autoAttenuation(true),
      m_signalPathOptimizationMode(0),
      m_tgLevelCorrection(false),
      m_tgRequestedLevel(0.0),
      m_forceSettingsUpdate(false),
      m_pathDelayCorrection(0.0),
      m_refFreqOverride(0.0),
      m_vnaMode(0),
      m_tgHighBand(false),
      m_sweepTuningMode(true),
      m_lastMfcBandAttenuation(0),
      m_externalLO1Reading(0.0) {
  // In a zeroed record BridgePath would select a real path, since 0 to 2 each name one, so None is
  // set explicitly.
  m_tgSettings.BridgePath = VYX_API::TgBridgePath_None;
  m_tgSettings.PfdFreq = 56e6;
  // A provisional ceiling for the tuning clamp, in force until GetInstrumentLimits stores the
  // model's own.
  m_hwInfo.MaxCenterFreq = 3 * kGHz;
  m_hwInfo.MinCenterFreq = kMinCenterFreqHz;
  m_hwInfo.HighFirstIF = kHighFirstIFHz;
  m_hwInfo.LowFirstIF = kLowFirstIFHz;
  m_hwInfo.DigitalIF = kDigitalIFHz;
  std::memcpy(m_hwInfo.GainPlanLimits, kGainPlanLimits, sizeof kGainPlanLimits);
  m_hwInfo.MaxRefOscDacCode = kMaxRefOscDacCode;
  m_hwInfo.DefaultRefOscDacCode = kDefaultRefOscDacCode;

  if (Option(VYX_API::OPT_IGNORE_INTERNAL_REFFREQ_OVERRIDES)) {
    VYX_API::LogIfSet(VYX_API::LOG_LO_DETAIL, "Ignoring internal Reference Frequency overrides...");
    // Has to precede the copy below, so that the working map starts empty too; the copy made in
    // Initialize then stays empty as well.
    ClearBuiltInRefClockMap();
  }
  WorkingRefClockMap() = BuiltInRefClockMap();
  WorkingMfcLo1VgaDacTable() = DefaultMfcLo1VgaDacTable();
  // Gives the look-ups a table from the start; ResetGainState replaces it once the fitted module
  // is known.
  InstallBandPlan(BandPlan::Default);
  m_loOverrideFile.SetEnabled(true);
}

cHWBexel::~cHWBexel() { delete[] m_bandTable; }

// ------------------------------------------------------------ set-up

ReturnStatus cHWBexel::Initialize() {
  // The steps build on each other: ResetGainState supplies the gain record and band table that
  // WriteInitialHardwareState then writes and tunes with. No step's failure is passed on, so the
  // result is noError in every case.
  VYX_API::RFControlBase& rf = *m_rfControl;
  m_vnaMode = 0;
  m_signalPathMode = VYX_API::SignalPathMode_Auto;

  if (rf.GetLOArchitecture() == 1) {
    // Takes over the clock the synthesizer is already running at; without a synthesizer object the
    // stored value stays as it was.
    if (VYX_API::iLO* clock = rf.GetLO1ClockSynth()) m_freqSettings.LO1ClockFreq = clock->GetLOFreq();
    VYX_API::LogIfSet(VYX_API::LOG_HW, "cHWBexel::Initialize(), LO1ClockFreq initialized to %1.3f MHz",
                      m_freqSettings.LO1ClockFreq / 1e6);
  }
  if (Option(VYX_API::OPT_DEBUG_FILES)) MakeEngineeringFolder();

  RunQualificationLO1ClockPlan();
  ResetGainState(false);
  WriteInitialHardwareState();

  m_tgLevelCorrection = true;
  m_tgRequestedLevel = 0.0;
  // The fresh record wipes every generator setting, so the bridge path and the 56 MHz PFD
  // frequency have to be put back after it.
  m_tgSettings = VYX_API::TgSettings{};
  m_tgSettings.BridgePath = VYX_API::TgBridgePath_None;
  m_tgSettings.PfdFreq = 56e6;

  // Both branches rebuild the shared map from the built-in one, which discards entries loaded from
  // calibration. LoadCalibrationOverrides therefore has to run after Initialize.
  if (Option(VYX_API::OPT_USE_LO_OVERRIDES))
    ReadRefOverrideFile();
  else
    WorkingRefClockMap() = BuiltInRefClockMap();
  // The results of both loaders are ignored: a missing override table does not stop the start-up.
  LoadIFGainRules(kIFGainRulesFile, m_hwInfo.PcbRevision);
  LoadMfcBandAttenuationOverrides(kMfcBandAttenuationFile);
  return VYX_API::noError;
}

// Picks one of two three-word plans, or writes nothing when the unit is not qualified and the
// option is off.
void cHWBexel::RunQualificationLO1ClockPlan() {
  VYX_API::RFControlBase& rf = *m_rfControl;
  bool qualified = m_hwInfo.PcbRevision >= 11;
  // The serial number is read from the manager only when the board revision has not settled the
  // question; a failed read counts as not qualified.
  if (!qualified) {
    std::string serial;
    qualified = m_manager->GetSerialNumber(serial) == VYX_API::noError && serial == kQualificationSerial;
  }
  const unsigned* words = nullptr;
  // Qualification is tested before the option, so a qualified unit gets its own words even when
  // the forced plan is requested.
  if (qualified) {
    words = kQualClockWords;
  } else if (Option(VYX_API::OPT_FORCE_QUAL_LO1_CLOCK)) {
    VYX_API::LogIfSet(VYX_API::LOG_INFO_ALL, "*** Forcing qual LO1 clock rates");
    words = kForcedQualClockWords;
  }
  if (words == nullptr) return;
  // All three words go to the same register one after another, so their order is part of the plan.
  for (int i = 0; i < 3; ++i) rf.writeRegister(kLO1ClockPlanRegister, words[i]);
}

// Resets the record and the band plan without writing the gain to the hardware;
// WriteInitialHardwareState does that next from the same record.
void cHWBexel::ResetGainState(bool configLoaded) {
  VYX_API::RFControlBase& rf = *m_rfControl;
  ResetConfigFile(configLoaded);
  VYX_API::GainSettings& g = m_gainSettings;
  g.PreampEnable = false;
  g.Reserved1 = false;
  // The ME amplifier settings are handled for board revisions below 6; WriteInitialHardwareState
  // uses the same limit before writing them, and the two must agree.
  if (m_hwInfo.PcbRevision < 6) {
    g.MEAmpEnable = false;
    g.MEAmpSelect = true;
  }
  g.RF1dBAttenSetting = 0.0;
  g.RF20dBAttenSetting = false;
  // Read back instead of reset, because the start-up writes do not include this attenuator and the
  // record should match what the module has set.
  g.MFC10dBAttenSetting = m_hwInfo.MfcPresent ? rf.GetMFC10dBEnable() : false;
  g.IFVGASetting = 0.0;
  g.IFAttenSetting = 0.0;
  g.Reserved2 = 0.0;
  g.LFVGASetting = false;
  InstallBandPlan(BandPlanForModule(m_hwInfo.MfcPresent, rf.GetMFCBoardRevision()));
}

// SetBandTable keeps its own copy, so the rows need not outlive this call.
void cHWBexel::InstallBandPlan(BandPlan plan) {
  const auto rows = BandPlanRows(plan);
  SetBandTable(rows.data(), static_cast<std::int32_t>(rows.size()));
}

// Puts the path switches into a known state and sets each cache field to match. Later tunes skip a
// switch whose cache already holds the wanted value, so a write added here without its cache
// update would leave that switch wrong.
void cHWBexel::WriteInitialHardwareState() {
  VYX_API::RFControlBase& rf = *m_rfControl;
  const int architecture = rf.GetLOArchitecture();
  // Everything down to closeTransaction belongs to one transaction, so no early return may be
  // added in between.
  rf.openTransaction();
  // Samples divided by the 112 MHz converter rate give seconds: 112 samples are 1 microsecond.
  m_pathDelayCorrection = static_cast<double>(rf.GetDigitalPathDelaySamples()) / kADCSampleRateHz;
  if (VYX_API::iLO* lo1 = rf.GetLO1()) rf.WriteScratchPadU16(kLockWaitTimeWord, lo1->GetLockWaitTime());
  if (architecture == 1) rf.SetLO1ClockBypass(false);

  m_cacheLFPath = false;
  rf.SetLFPathPowerUp(false);
  rf.SetLFPathEnable(false);
  rf.SetLFAmpEnable(false);

  m_cacheFilterBand = 1;
  rf.SetFreqBandSelect(static_cast<std::int32_t>(1));

  // The four switches below are set together for the high first-IF path, which the cache records
  // as one value.
  m_cacheRFPathSelected = VYX_API::FirstIFPath_High;
  rf.SetRFLowPathSelect(true);
  rf.SetLO1RFLowbandSelect(true);
  rf.SetLO2RFHighbandSelect(false);
  rf.SetIF2LowSelect(true);

  m_cacheSwapIQ = true;
  rf.SetDataInv(true);

  m_cacheLo1RfOutput = 0;
  // The output is written on architectures 0 and 1, while the cache takes 0 on any architecture.
  if (architecture == 0 || architecture == 1) rf.SetLO1RfOutput(0);

  rf.SetLO1Clock2Disable(false);
  // By the register map this selection shares its bit with the LO1 clock bypass cleared above. The
  // later write decides the bit, so this call must stay after that one.
  rf.SetLO1ClockInHighFreqPathSelect(true);

  const VYX_API::GainSettings& g = m_gainSettings;
  rf.Set20dBAttenSelect(g.RF20dBAttenSetting);
  // Takes 2 or 1 and not a flag; after ResetGainState the 20 dB setting is off, which gives 1.
  rf.SetMFC20dBThruPreampPath(g.RF20dBAttenSetting ? 2 : 1);
  if (m_hwInfo.PcbRevision < 6) {
    rf.SetMEAmpEnable(g.MEAmpEnable);
    rf.SetMEAmpSelect(g.MEAmpSelect);
  }
  // Each gain element is optional and skipped when RF control has no object for it. The RF and
  // step attenuators receive the same setting.
  if (VYX_API::iAttenuator* a = rf.GetRFAttenuator()) a->SetAttenuation(g.RF1dBAttenSetting, 0);
  if (VYX_API::iAttenuator* a = rf.GetStepAttenuator()) a->SetAttenuation(g.RF1dBAttenSetting);
  if (VYX_API::iAttenuator* a = rf.GetIFAttenuator()) a->SetAttenuation(g.IFAttenSetting);
  if (VYX_API::iGain* gain = rf.GetIFGain()) gain->SetGain(g.IFVGASetting);

  // Needs the band table and the caches set above. The digital IF of -1 is not positive, so the
  // tune keeps the one it computes.
  SetCenterFreq(1 * kGHz, false, -1.0);

  if (m_hwInfo.TgPresent) {
    rf.SetTGEnable(false);
    SetTgBridgeSelect(VYX_API::TgBridgePath_None);
  }
  rf.closeTransaction();
}

// Calibration data replaces the working tables and is not merged into them. Without constants both
// tables stay as they are, and the status returned is that of the VNA table build alone.
ReturnStatus cHWBexel::LoadCalibrationOverrides() {
  if (m_calibrationConstants != nullptr) {
    if (DSPL::iLo1VcoFreqOverrideCalibConstant* overrides = m_calibrationConstants->GetLo1VcoFreqOverrideConstant();
        overrides != nullptr && overrides->IsSupported()) {
      const std::int32_t count = overrides->GetCount();
      // Tested before the clear, so an empty constant leaves the current map in place.
      if (count > 0) {
        VYX_API::LogIfSet(VYX_API::LOG_INFO_ALL, "Loading LO1 VCO overrides");
        RefClockMap& working = WorkingRefClockMap();
        working.clear();
        for (std::int32_t i = 0; i < count; ++i) {
          double core = 0.0, ref = 0.0, range = 0.0;
          std::int32_t offset = 0;
          // An unreadable entry is skipped and the rest still load. The count logged below is the
          // size of the map, which can therefore be smaller than the constant's count.
          if (overrides->GetEntry(i, &core, &ref, &range, &offset) != VYX_API::noError) continue;
          RefClockOverride value;
          value.refFreqMHz = ref;
          value.rangeMHz = range;
          // The override record has no named field for the offset, so it travels in the first
          // reserved slot.
          value.reserved[0] = offset;
          // Keyed by the core frequency: of two entries with the same key the later one stays.
          working[core] = value;
        }
        VYX_API::LogIfSet(VYX_API::LOG_INFO_ALL, "Loading LO1 VCO overrides..done, %d freq.",
                          static_cast<int>(working.size()));
      }
    }

    VYX_API::RFControlBase& rf = *m_rfControl;
    // The DAC settings apply to revision B of the module board; with any other module the working
    // table is left alone.
    if (m_hwInfo.MfcPresent && rf.GetMFCBoardRevision() == VYX_API::Mfc18BoardRevision_RevB) {
      DSPL::iLo1MFCVgaDacSetting* dac = m_calibrationConstants->GetLo1MFCVgaDacSetting();
      if (dac != nullptr && dac->GetEnable()) {
        VYX_API::LogIfSet(VYX_API::LOG_INFO_ALL, "Loading MFC LO1 VGA DAC Settings");
        MfcLo1VgaDacTable& working = WorkingMfcLo1VgaDacTable();
        working.clear();
        const std::int32_t count = dac->GetCount();
        for (std::int32_t i = 0; i < count; ++i) {
          double mhz = 0.0;
          std::uint16_t code = 0;
          if (dac->GetEntry(i, &mhz, &code) != VYX_API::noError) continue;
          working[mhz] = code;
          VYX_API::LogIfSet(VYX_API::LOG_MFCDAC, "Loaded DAC Table pair: %f - %d", mhz, static_cast<int>(code));
        }
        VYX_API::LogIfSet(VYX_API::LOG_INFO_ALL, "Loading MFC LO1 VGA DAC Settings..done, %d freq.",
                          static_cast<int>(working.size()));
      }
    }
  }
  // Comes last because the VNA bands depend on the VCO core look-up, which needs the calibration
  // constants.
  return InitVNAFreqTable();
}

// The pointer is kept without taking ownership, so the constants must outlive their use here. Call
// this before LoadCalibrationOverrides, which reads them through the stored pointer.
void cHWBexel::SetCalibrationConstants(VYX_API::CalibrationBaseConstants* constants) {
  m_calibrationConstants = constants;
  if (VYX_API::iLO* lo1 = m_rfControl->GetLO1()) lo1->LoadVcoTable(constants);
  if (VYX_API::iLO* tg = m_rfControl->GetTGLO()) tg->LoadVcoTable(constants);
}

double cHWBexel::ModelMaxCenterFreq(const char* modelName, const HardwareInfo& hw) {
  const std::string name = modelName != nullptr ? modelName : "";
  if (!hw.Is3GHzBoard || Matches(name, ".*VYX[BC]01.*")) return 3 * kGHz;
  if (!hw.MfcPresent) return 7.5 * kGHz;
  // Stands before the module test, so this model gets 26.5 GHz with either module.
  if (Matches(name, ".*VYXB00P")) return 26.5 * kGHz;
  if (hw.Mfc18GHzModule) return Matches(name, ".*VYX[BC]04.*") ? 18 * kGHz : 13.6 * kGHz;
  return Matches(name, ".*VYX[BC]06.*") ? 31.8 * kGHz : 26.5 * kGHz;
}

// Has a second effect besides filling the record: it refreshes m_hwInfo, including the clamps that
// later tunes use.
void cHWBexel::GetInstrumentLimits(InstrumentLimits* out) {
  if (out == nullptr) return;
  // With this option the hardware is not asked and MaxCenterFreq is not computed. The value the
  // caller left in the record then becomes both the VNA maximum and the tuning clamp.
  if (!Option(VYX_API::OPT_MINIMAL_CONNECT)) {
    VYX_API::RFControlBase& rf = *m_rfControl;
    // Keeps the low byte of the register value as the revision.
    m_hwInfo.PcbRevision = rf.GetPCBRevision() & 0xFF;
    m_hwInfo.Is3GHzBoard = rf.Is3GHzBoard();
    m_hwInfo.TgPresent = rf.IsTGPresent();
    m_hwInfo.MfcPresent = rf.IsMFCPresent();
    m_hwInfo.Mfc18GHzModule = rf.IsMFC18GHzModule();
    m_hwInfo.LOArchitecture = rf.GetLOArchitecture();
    constexpr std::int32_t kNameLength = 20;
    char model[kNameLength] = {}, product[kNameLength] = {}, serial[kNameLength] = {}, option[kNameLength] = {};
    if (m_manager->GetFlashProductInfoData(model, product, serial, option, kNameLength) != VYX_API::noError)
      model[0] = '\0';
    // Guarantees an end to the string when the name fills all 20 characters.
    model[kNameLength - 1] = '\0';
    out->MaxCenterFreq = ModelMaxCenterFreq(model, m_hwInfo);
  }
  out->MaxIQBandwidth = 40e6;
  out->MinIQBandwidth = 100.0;
  out->MinCenterFreq = kMinCenterFreqHz;
  out->ADCSampleRate = kADCSampleRateHz;
  out->PresetCenterFreq = 1.5 * kGHz;
  out->PresetIQBandwidth = 40e6;
  out->PresetRefLevel = 0.0;
  out->PresetIQRecordLength = 1024;
  out->PresetValue15 = 15.0;
  out->MinVNAFreq = 10e6;
  out->MaxVNAFreq = out->MaxCenterFreq;
  // The tuning clamps of this object.
  m_hwInfo.MaxCenterFreq = out->MaxCenterFreq;
  m_hwInfo.MinCenterFreq = kMinCenterFreqHz;
}

// ------------------------------------------------------------ configuration file

// The file object of the interface library (cHW::GetConfigFile) is the only
// way to its entries: with none attached every entry counts as absent and
// there is nothing to reset.
bool cHWBexel::ConfigFileFilterBand(std::int32_t* band) const {
  VYX_API::ConfigFileBase* file = GetConfigFile();
  if (file == nullptr) return false;
  // GetSettings copies the whole record: nothing to clear first (every tune asks).
  VYX_API::HwConfigSettings settings;
  file->GetSettings(&settings);
  // An inactive entry leaves the caller's band untouched.
  if (!settings.FilterBandSet) return false;
  *band = settings.FilterBand;
  return true;
}

void cHWBexel::ResetConfigFile(bool loaded) {
  if (VYX_API::ConfigFileBase* file = GetConfigFile()) file->Reset(loaded);
}

// ------------------------------------------------------------ band plan

void cHWBexel::GetBandTable(std::int32_t* count, BandRecord** table) {
  if (count != nullptr) *count = m_bandCount;
  if (table != nullptr) *table = m_bandTable;
}

// Replaces the rows that GetBandTable hands out, so a pointer fetched earlier must be fetched
// again, also after ResetGainState.
void cHWBexel::SetBandTable(const BandRecord* table, std::int32_t count) {
  VYX_API::ReplaceTableRows(table, count, m_bandTable, m_bandCount);
}

// Works out the settings without touching hardware. Fields not assigned here, such as the digital
// IF, keep what the caller had in them.
ReturnStatus cHWBexel::GetCenterFreqSettings(double cf, FreqSettings* out) {
  if (m_bandTable == nullptr || m_bandCount < 1) return VYX_API::errorFailed;
  if (out == nullptr) return VYX_API::errorParameter;
  // Both ends of the table are included. Inside it, a frequency equal to a row's StartFreq still
  // belongs to the row before.
  if (cf < m_bandTable[0].StartFreq || cf > m_bandTable[m_bandCount - 1].StopFreq) return VYX_API::errorParameter;
  const BandRecord& row = BandRowWithin(cf);

  out->CenterFreq = cf;
  out->FilterBand = row.FilterBand;
  out->SecondLOSetting = row.SecondLOSetting;
  out->Lo1RfOuputSelected = row.Lo1RfOuputSelected;
  out->RFPathSelected = row.RFPathSelected;
  out->LO1HighSide = row.LO1HighSide;
  out->SwapIQ = row.SwapIQ;
  out->IF1Freq = out->RFPathSelected != 0 ? kLowFirstIFHz : kHighFirstIFHz;
  // High bands mix with LO1 above or below the input by the IF: 20 GHz without IQ swap and a 1.26
  // GHz IF needs 18.74 GHz, so the synthesizer is set to 9.37 GHz. The row's SwapIQ decides the
  // side, so this has to come before the forced-path changes below.
  if (IsHighBand(out->FilterBand)) {
    double lo1 = out->SwapIQ ? cf + out->IF1Freq : cf - out->IF1Freq;
    // The synthesizer runs at half the mixing frequency and is doubled, but for band 22.
    if (out->FilterBand != 22) lo1 /= 2.0;
    out->LO1Freq = lo1;
  } else {
    // LO1 lies above the input by the IF: 1 GHz with the 4.62 GHz IF gives 5.62 GHz.
    out->LO1Freq = std::fabs(cf + out->IF1Freq);
  }
  out->LFPath = LFPathUnderMode(row.LFPath);
  // A forced path sets the IQ swap of the path taken.
  if (m_signalPathMode == VYX_API::SignalPathMode_ForceLF) {
    out->SwapIQ = false;
  } else if (m_signalPathMode == VYX_API::SignalPathMode_ForceRF && row.LFPath) {
    out->SwapIQ = true;
  }
  std::int32_t band = 0;
  // Applied last, so the configured band changes the filter choice while LO1, IF and path still
  // follow the table row.
  if (ConfigFileFilterBand(&band)) out->FilterBand = band;
  return VYX_API::noError;
}

// Accepts any frequency up to the end of the first band as row 0, even one below its start, which
// GetCenterFreqSettings refuses.
std::int32_t cHWBexel::BandRow(double hz) const {
  if (m_bandTable == nullptr) return -1;
  return BandHolding(
      hz, m_bandCount, [this](std::int32_t i) { return m_bandTable[i].StartFreq; },
      [this](std::int32_t i) { return m_bandTable[i].StopFreq; });
}

std::int32_t cHWBexel::GetBandIndex(double hz) { return BandRow(hz); }

void cHWBexel::GetBandRange(double hz, double* start, double* stop) {
  const std::int32_t row = BandRow(hz);
  // Outside the bands neither output is written, so callers should preset them.
  if (row < 0) return;
  if (start != nullptr) *start = m_bandTable[row].StartFreq;
  if (stop != nullptr) *stop = m_bandTable[row].StopFreq;
}

bool cHWBexel::IsHighBandIndex(std::int32_t band) { return IsHighBand(band); }

// ------------------------------------------------------------ accessors

ReturnStatus cHWBexel::GetCenterFreq(double* out) {
  if (out != nullptr) *out = m_freqSettings.CenterFreq;
  return VYX_API::noError;
}

ReturnStatus cHWBexel::GetTunedCenterFreq(double* out) {
  if (out != nullptr) *out = m_freqSettings.TunedCenterFreq;
  return VYX_API::noError;
}

double cHWBexel::GetTuningConstant() { return 1e6; }
double cHWBexel::GetTuningOffset() { return m_freqSettings.TuningOffset; }
double cHWBexel::GetDigitalIFFreq() { return m_freqSettings.DigitalIFFreq; }
double cHWBexel::GetLFPathCrossoverFreq() { return kLFPathCrossoverHz; }
bool cHWBexel::GetLFPathSelected() { return m_freqSettings.LFPath; }
// Stored without a re-tune; the mode takes effect when band settings are next worked out.
void cHWBexel::SetSignalPathMode(std::int32_t mode) { m_signalPathMode = mode; }
std::int32_t cHWBexel::GetSignalPathMode() { return m_signalPathMode; }
// Path 0 is the one GetCenterFreqSettings pairs with the 4.62 GHz first IF.
bool cHWBexel::IsRFPathDeselected() { return m_freqSettings.RFPathSelected == 0; }
VYX_API::RFControlBase* cHWBexel::GetRFControl() { return m_rfControl; }
// Points at the live record, whose contents change with later tunes; copy it to keep a snapshot.
const FreqSettings* cHWBexel::GetHWSettings() { return &m_freqSettings; }
const VYX_API::GainSettings* cHWBexel::GetGainSettings() { return &m_gainSettings; }

VYX_API::LevelConstants* cHWBexel::GetLevelConstants(VYX_API::LevelConstants* out) {
  static constexpr double kValues[VYX_API::kLevelConstantCount] = {-5.3, -15.0, 9.7, -14.6, 12.4,
                                                                   14.6, -10.0, 5.3, -10.7, 100000000.0};
  if (out != nullptr) std::memcpy(out->Values, kValues, sizeof kValues);
  return out;
}

const HardwareInfo* cHWBexel::GetHardwareInfo() { return &m_hwInfo; }
bool cHWBexel::Is3GHzBoard() { return m_hwInfo.Is3GHzBoard; }
bool cHWBexel::GetTgInstalled() { return m_hwInfo.TgPresent; }
bool cHWBexel::GetMFCInstalled() { return m_hwInfo.MfcPresent; }
bool cHWBexel::IsMFC18GHzModule() { return m_hwInfo.Mfc18GHzModule; }
// A fixed answer for the series; no hardware is asked.
bool cHWBexel::GetGNSSInstalled() { return true; }

}  // namespace VYXBexel_API
