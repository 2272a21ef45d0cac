// The Orlin hardware model: construction, Initialize (hardware information,
// band tables by PCB revision, the initial path state), the instrument
// limits, the level constants, the tables and the small slots.
#include "devices/orlin/cHWOrlin.h"

#include <cstring>
#include <vector>

#include "api/hardware/RFControlBase.h"
#include "api/hardware/iLO.h"
#include "devices/common/TableRows.h"
#include "devices/orlin/BandTablesOrlin.h"

namespace VYXOrlin_API {

using VYX_API::BandRecord;
using VYX_API::FreqGridRecord;
using VYX_API::ReturnStatus;

namespace {

// Holds the state of the hardware model: the owned band and grid tables, the current frequency and
// gain settings, and a cache of values for the path elements. The constructor only fills members;
// Initialize then reads the PCB revision, chooses the first IF and band table by it, loads the
// grid and writes the starting path to the RF control. The getters mostly hand out pointers to
// this live state, while the table setters replace the owned arrays. Until a band table is set,
// GetBandIndex finds no band.
constexpr std::int32_t kOrlinMaxRefOscDacCode = 1023;
constexpr std::int32_t kOrlinDefaultRefOscDacCode = 512;

// The level constants on PCB revisions 1 and 2 and on the later ones.
constexpr double kOrlinEarlyLevelConstants[VYX_API::kLevelConstantCount] = {-8.5, -15.0, 6.5,  -14.4, 12.4,
                                                                            8.4,  0.0,   -1.3, -7.5,  100e6};
// GetLevelConstants copies these by position, so both arrays must keep the same order of values.
constexpr double kOrlinLevelConstants[VYX_API::kLevelConstantCount] = {-5.3, -15.0, 9.7, -14.6, 12.4,
                                                                       14.6, 0.0,   5.3, -10.7, 100e6};

// A cache start value that no setting has, so that the first update writes it.
constexpr double kOrlinUnwrittenDb = 1e6;

}  // namespace

// Nothing is written to the hardware here. The on/off and path caches start at the same values
// that WriteInitialPathState writes later, and the tables start null with a count of zero.
cHWOrlin::cHWOrlin(VYX_API::DataManagerBase& manager, VYX_API::RFControlBase& rfControl)
    : cHW(manager),
      m_digitalPathDelay(kDigitalPathDelaySamples),
      m_bandTable(nullptr),
      m_bandCount(0),
      m_gridTable(nullptr),
      m_gridCount(0),
      m_rfControl(&rfControl),
      m_signalPathMode(0),
      m_freqSettings{},
      m_gainSettings{},
      m_hwInfo{},
      m_calibrationConstants(nullptr),
      m_cacheLFPath(false),
      m_cacheFilterBand(1),
      m_cacheFirstIFPath(0),
      m_cacheSecondLOSetting(0),
      m_cacheSwapIQ(false),
      m_cachePreampEnable(false),
      m_cacheInputAttenEnable(true),
      m_cacheMEAmpEnable(false),
      m_cacheRFAttenSetting(kOrlinUnwrittenDb),
      m_cacheIFVGASetting(kOrlinUnwrittenDb),
      m_cacheLFVGASetting(kOrlinUnwrittenDb),
      m_lfPathCrossover(kLFPathCrossoverHz),
      m_forceSettingsUpdate(false) {}

// Both tables must be null or come from new[]. The RF control and the calibration constants are
// only pointed to, so they are not deleted.
cHWOrlin::~cHWOrlin() {
  delete[] m_bandTable;
  delete[] m_gridTable;
}

// ------------------------------------------------------------ set-up

ReturnStatus cHWOrlin::Initialize() {
  VYX_API::RFControlBase& rf = *m_rfControl;
  m_signalPathMode = VYX_API::SignalPathMode_Auto;

  // Starting from a fresh structure keeps values of an earlier Initialize from surviving in fields
  // that are not set below.
  m_hwInfo = VYX_API::HardwareInfo{};
  // Stored ahead of the IsEarlyPCBRevision calls that choose the first IF here and the band table
  // further down.
  m_hwInfo.PcbRevision = rf.GetPCBRevision();
  m_hwInfo.LowFirstIF = IsEarlyPCBRevision() ? kLowFirstIFEarlyHz : kLowFirstIFHz;
  m_hwInfo.HighFirstIF = kHighFirstIFHz;
  m_hwInfo.DigitalIF = kDigitalIFHz;
  m_hwInfo.GainPlanLimits[kRFAttenMaxLimit] = kRFAttenMaxDb;
  m_hwInfo.GainPlanLimits[kIFVGAMinLimit] = kIFVGAMinDb;
  m_hwInfo.GainPlanLimits[kIFVGAMaxLimit] = kIFVGAMaxDb;
  m_hwInfo.GainPlanLimits[kLFVGAMinLimit] = kLFVGAMinDb;
  m_hwInfo.GainPlanLimits[kLFVGAMaxLimit] = kLFVGAMaxDb;
  m_hwInfo.MaxRefOscDacCode = kOrlinMaxRefOscDacCode;
  m_hwInfo.DefaultRefOscDacCode = kOrlinDefaultRefOscDacCode;

  // The file's overrides are forgotten and it reads itself again at the next reload.
  if (VYX_API::ConfigFileBase* file = GetConfigFile()) file->Reset(false);
  if (IsEarlyPCBRevision()) {
    const auto rows = OrlinBandTableRows(OrlinBandTable::A);
    SetBandTable(rows.data(), static_cast<std::int32_t>(rows.size()));
  } else {
    SelectDefaultBandPlan();
  }
  const std::vector<FreqGridRecord> grid = MakeOrlinFreqGrid();
  SetFreqGridTable(grid.data(), static_cast<std::int32_t>(grid.size()));

  WriteInitialPathState();
  return VYX_API::noError;
}

// Each switch is set in three places together: the settings, the cache and the hardware. A change
// to one must be made in the others, or the cache no longer tells what was written. The tuning
// path and the gain path each have their own transaction, and every openTransaction needs its
// closeTransaction.
void cHWOrlin::WriteInitialPathState() {
  VYX_API::RFControlBase& rf = *m_rfControl;
  VYX_API::FreqSettings& fs = m_freqSettings;
  rf.openTransaction();
  fs.LFPath = false;
  m_cacheLFPath = false;
  rf.SetLFPathPowerUp(false);
  rf.SetIFPathSelect(true);
  fs.FilterBand = 1;
  m_cacheFilterBand = 1;
  rf.SetFreqBandSelect(static_cast<std::uint8_t>(1));
  fs.Reserved = 0;  // the first-IF path: IF1 low
  m_cacheFirstIFPath = 0;
  rf.SetFirstIFSelect(false);
  fs.SecondLOSetting = 0;
  m_cacheSecondLOSetting = 0;
  // Without an LO2 object only the setting and its cache are set.
  if (VYX_API::iLO* lo2 = rf.GetLO2()) lo2->SetToLowFreq();
  fs.SwapIQ = false;
  m_cacheSwapIQ = false;
  rf.SetDataInv(false);
  // No attenuation or gain in dB is written here, so these caches go back to the unwritten mark,
  // also when Initialize runs again.
  m_cacheRFAttenSetting = kOrlinUnwrittenDb;
  m_cacheIFVGASetting = kOrlinUnwrittenDb;
  m_cacheLFVGASetting = kOrlinUnwrittenDb;
  rf.closeTransaction();

  VYX_API::GainSettings& g = m_gainSettings;
  rf.openTransaction();
  g.PreampEnable = false;
  m_cachePreampEnable = false;
  rf.SetPreampSelect(false);
  g.MEAmpEnable = false;
  m_cacheMEAmpEnable = false;
  rf.SetMEAmpSelect(false);
  g.RF20dBAttenSetting = true;  // the 20 dB input attenuator in the path
  m_cacheInputAttenEnable = true;
  rf.Set20dBAttenEnable(true);
  rf.closeTransaction();
}

// Keeps the pointer, not a copy, so the constants must outlive their use by this object.
void cHWOrlin::SetCalibrationConstants(VYX_API::CalibrationBaseConstants* constants) {
  m_calibrationConstants = constants;
}

// Fills in constants only, so the answer does not depend on Initialize or on the PCB revision. A
// null pointer is ignored.
void cHWOrlin::GetInstrumentLimits(VYX_API::InstrumentLimits* out) {
  if (out == nullptr) return;
  out->MaxIQBandwidth = 40e6;
  out->MinIQBandwidth = 100.0;
  out->MaxCenterFreq = 6.2e9;
  out->MinCenterFreq = 9e3;
  out->ADCSampleRate = kADCSampleRateHz;
  out->PresetCenterFreq = 1.5e9;
  out->PresetIQBandwidth = 40e6;
  out->PresetRefLevel = 0.0;
  out->PresetIQRecordLength = 1024;
  out->PresetValue15 = 15.0;
}

const double* cHWOrlin::LevelConstantValues() const {
  return IsEarlyPCBRevision() ? kOrlinEarlyLevelConstants : kOrlinLevelConstants;
}

VYX_API::LevelConstants* cHWOrlin::GetLevelConstants(VYX_API::LevelConstants* out) {
  if (out == nullptr) return nullptr;
  // The length comes from the destination, so Values must not be larger than the source arrays of
  // kLevelConstantCount doubles.
  std::memcpy(out->Values, LevelConstantValues(), sizeof out->Values);
  return out;
}

// ------------------------------------------------------------ tables

void cHWOrlin::GetFreqGridTable(std::int32_t* count, FreqGridRecord** table) {
  if (count != nullptr) *count = m_gridCount;
  if (table != nullptr) *table = m_gridTable;
}

// Either pointer may be null when the caller wants only the other value. The table handed out is
// the object's own array, so fetch it again after a band table has been set.
void cHWOrlin::GetBandTable(std::int32_t* count, BandRecord** table) {
  if (count != nullptr) *count = m_bandCount;
  if (table != nullptr) *table = m_bandTable;
}

void cHWOrlin::SetFreqGridTable(const FreqGridRecord* table, std::int32_t count) {
  VYX_API::ReplaceTableRows(table, count, m_gridTable, m_gridCount);
}

// Callers pass rows from local containers, so m_bandTable must end up as a separate array that the
// destructor can free.
void cHWOrlin::SetBandTable(const BandRecord* table, std::int32_t count) {
  VYX_API::ReplaceTableRows(table, count, m_bandTable, m_bandCount);
}

void cHWOrlin::SelectSpurFixBandPlan() {
  const auto rows = OrlinBandTableRows(OrlinBandTable::B);
  SetBandTable(rows.data(), static_cast<std::int32_t>(rows.size()));
}

// Does not look at the PCB revision: it selects table C even on an early board, where Initialize
// chose table A.
void cHWOrlin::SelectDefaultBandPlan() {
  const auto rows = OrlinBandTableRows(OrlinBandTable::C);
  SetBandTable(rows.data(), static_cast<std::int32_t>(rows.size()));
}

// A band includes its start and excludes its stop, so with bands of 1 to 2 GHz and 2 to 3 GHz, 2
// GHz belongs to the second. If bands overlap, the first in table order wins. The answer is -1
// outside every band or with an empty table, so check it before using it as an index.
std::int32_t cHWOrlin::GetBandIndex(double hz) {
  for (std::int32_t i = 0; i < m_bandCount; ++i) {
    if (m_bandTable[i].StartFreq <= hz && hz < m_bandTable[i].StopFreq) return i;
  }
  return -1;
}

// ------------------------------------------------------------ small slots

ReturnStatus cHWOrlin::GetCenterFreq(double* out) {
  if (out == nullptr) return VYX_API::errorParameter;
  *out = m_freqSettings.CenterFreq;
  return VYX_API::noError;
}

ReturnStatus cHWOrlin::GetTunedCenterFreq(double* out) {
  if (out == nullptr) return VYX_API::errorParameter;
  *out = m_freqSettings.TunedCenterFreq;
  return VYX_API::noError;
}

double cHWOrlin::GetTuningOffset() { return m_freqSettings.TuningOffset; }
double cHWOrlin::GetDigitalIFFreq() { return m_freqSettings.DigitalIFFreq; }
double cHWOrlin::GetLFPathCrossoverFreq() { return m_lfPathCrossover; }
bool cHWOrlin::GetLFPathSelected() { return m_freqSettings.LFPath; }
// Stores the mode without checking it or touching the hardware; Initialize sets it back to
// automatic.
void cHWOrlin::SetSignalPathMode(std::int32_t mode) { m_signalPathMode = mode; }
std::int32_t cHWOrlin::GetSignalPathMode() { return m_signalPathMode; }
void cHWOrlin::SetFrameDescriptor(std::uint16_t descriptor) { m_rfControl->SetFrameDescriptor(descriptor); }
// The Orlin tuning never sets the RF-path word: it stays 0.
bool cHWOrlin::IsRFPathDeselected() { return m_freqSettings.RFPathSelected == 0; }
VYX_API::RFControlBase* cHWOrlin::GetRFControl() { return m_rfControl; }
// This and the next two getters return pointers to live members: the contents change with later
// settings, and the pointers last only as long as this object.
const VYX_API::FreqSettings* cHWOrlin::GetHWSettings() { return &m_freqSettings; }
const VYX_API::GainSettings* cHWOrlin::GetGainSettings() { return &m_gainSettings; }
const VYX_API::HardwareInfo* cHWOrlin::GetHardwareInfo() { return &m_hwInfo; }
void cHWOrlin::SetForceSettingsUpdate(bool force) { m_forceSettingsUpdate = force; }

}  // namespace VYXOrlin_API
