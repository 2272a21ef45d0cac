/*
 * Answers hardware calls from plain members that a test sets and inspects, with no device behind
 * them. Setters store their values in the live records and many also append their name to calls,
 * so a test can check both the resulting state and the order of the steps. Tunes, frame
 * descriptors and bridge sequences are also passed on to RF control when a pointer was given.
 * Status members script failures, but methods differ in whether a failing call still changes
 * state.
 */
#include "api/tests/support/FakeHW.h"

#include <cmath>

#include "api/hardware/ConfigFile.h"
#include "api/hardware/RFControlBase.h"
#include "sigcore/infra/MatReal64.h"

namespace VYX_API::test {

FakeHW::FakeHW(DataManagerBase& manager, RFControlBase* rf) : cHW(manager), rfControl(rf) {
  // Seeded here because a tune given a negative digital IF keeps the value already stored.
  freqSettings.DigitalIFFreq = kDigitalIFHz;
}

ReturnStatus FakeHW::Initialize() {
  calls.emplace_back("Initialize");
  return noError;
}

ReturnStatus FakeHW::LoadCalibrationOverrides() {
  calls.emplace_back("LoadCalibrationOverrides");
  return noError;
}

void FakeHW::SetCalibrationConstants(CalibrationBaseConstants* constants) {
  calls.emplace_back("SetCalibrationConstants");
  calibrationConstants = constants;
}

void FakeHW::GetInstrumentLimits(InstrumentLimits* out) {
  calls.emplace_back("GetInstrumentLimits");
  if (out) *out = limits;
}

// The attempt is recorded before tuneStatus is looked at, so a failing tune still appears in
// centreTunes, the count and forcedWrites, but leaves the frequency settings, the scratch pad and
// the configuration file alone.
ReturnStatus FakeHW::SetCenterFreq(double cf, bool donotSwapIQ, double digitalIF) {
  calls.emplace_back("SetCenterFreq");
  centreTunes.push_back(cf);
  centreTuneThreads.push_back(std::this_thread::get_id());
  centreTuneCount.fetch_add(1);
  if (forceSettingsUpdate) ++forcedWrites;
  if (tuneStatus != noError) return tuneStatus;
  freqSettings.CenterFreq = cf;
  // With a TuningOffset of 1 MHz, a tune to 1000 MHz gives a CenterFreq of 1000 MHz and a
  // TunedCenterFreq of 1001 MHz.
  freqSettings.TunedCenterFreq = cf + freqSettings.TuningOffset;
  if (rfControl != nullptr) rfControl->WriteScratchPadDouble(kCentreFrequencyMailbox, cf);
  // Zero counts as a real digital IF; only a negative value means keep the present one.
  if (digitalIF >= 0.0) freqSettings.DigitalIFFreq = digitalIF;
  ReloadConfigFile();
  return noError;
}

ReturnStatus FakeHW::CheckLo1LockStatus(bool* locked, std::int32_t timeoutUsec) {
  calls.emplace_back("CheckLo1LockStatus");
  if (locked == nullptr) return errorParameter;
  // With answers {false, true} and lo1Locked true, the checks give false, true, then true from the
  // flag. A null pointer returns earlier and uses up no answer.
  if (!lo1LockAnswers.empty()) {
    *locked = lo1LockAnswers.front();
    lo1LockAnswers.erase(lo1LockAnswers.begin());
  } else {
    *locked = lo1Locked;
  }
  return noError;
}

void FakeHW::SetFrameDescriptor(std::uint16_t descriptor) {
  frameDescriptors.push_back(descriptor);
  if (rfControl != nullptr) rfControl->SetFrameDescriptor(descriptor);
}

double FakeHW::RoundToTgFreqResolution(double hz) {
  if (!(tgFreqResolution > 0.0)) return cHW::RoundToTgFreqResolution(hz);
  // Floor after adding a half sends halves upwards for negative values too: with a step of 10, 25
  // gives 30 and -25 gives -20, where std::round would give -30.
  return std::floor(hz / tgFreqResolution + 0.5) * tgFreqResolution;
}

ReturnStatus FakeHW::SetReferenceLevel(double dBm) {
  calls.emplace_back("SetReferenceLevel");
  ReloadConfigFile();
  if (forceSettingsUpdate) ++forcedWrites;
  gainSettings.RefLevel = dBm;
  // The gain record takes up the preamplifier switch only here, so SetPreampEnable shows in
  // GetGainSettings after the next level change.
  gainSettings.PreampEnable = preampEnable;
  return noError;
}

ReturnStatus FakeHW::GetCenterFreq(double* out) {
  if (out == nullptr) return errorParameter;
  *out = freqSettings.CenterFreq;
  return noError;
}

ReturnStatus FakeHW::GetTunedCenterFreq(double* out) {
  if (out == nullptr) return errorParameter;
  *out = freqSettings.TunedCenterFreq;
  return noError;
}

void FakeHW::SetPreampEnable(bool on) {
  calls.emplace_back("SetPreampEnable");
  preampEnable = on;
}

void FakeHW::SetRFAttenuator(double dB) {
  calls.emplace_back("SetRFAttenuator");
  rfAttenuatorSetting = dB;
  // In automatic mode only the requested setting is kept. Turning automatic mode off later does
  // not apply it; that takes another SetRFAttenuator call.
  if (!autoAttenuation) rfAttenuator = dB;
}

void FakeHW::SetAutoAttenuationMode(bool on) {
  calls.emplace_back("SetAutoAttenuationMode");
  autoAttenuation = on;
}

void FakeHW::SetSignalPathOptimizationMode(std::int32_t mode) {
  calls.emplace_back("SetSignalPathOptimizationMode");
  optimizationMode = mode;
}

void FakeHW::ReloadConfigFile() {
  if (ConfigFileBase* file = GetConfigFile()) configReloads.push_back(file->Reload());
}

// Hands out a pointer into the vector itself, not a copy, so it is good only until the table is
// next replaced. An empty table gives a null pointer and a count of zero.
void FakeHW::GetFreqGridTable(std::int32_t* count, FreqGridRecord** table) {
  if (count == nullptr || table == nullptr) return;
  *count = static_cast<std::int32_t>(freqGridTable.size());
  *table = freqGridTable.empty() ? nullptr : freqGridTable.data();
}

void FakeHW::GetBandTable(std::int32_t* count, BandRecord** table) {
  if (count == nullptr || table == nullptr) return;
  *count = static_cast<std::int32_t>(bandTable.size());
  *table = bandTable.empty() ? nullptr : bandTable.data();
}

void FakeHW::GetBandRange(double hz, double* start, double* stop) {
  calls.emplace_back("GetBandRange");
  for (std::size_t i = 0; i < bandTable.size(); ++i) {
    const BandRecord& b = bandTable[i];
    // With bands 0 to 100 and 100 to 200, 100 belongs to the first band and 0 is accepted only
    // because that band is first.
    if (hz <= b.StopFreq && (hz > b.StartFreq || (i == 0 && hz >= b.StartFreq))) {
      if (start) *start = b.StartFreq;
      if (stop) *stop = b.StopFreq;
      return;
    }
  }
}

void FakeHW::SetSignalPathMode(std::int32_t mode) {
  calls.emplace_back("SetSignalPathMode");
  signalPathMode = mode;
}

void FakeHW::SetFreqGridTable(const FreqGridRecord* table, std::int32_t count) {
  calls.emplace_back("SetFreqGridTable");
  // A null table or a count of zero or less empties the stored table. The source must not point
  // into freqGridTable itself, which vector assign does not allow.
  freqGridTable.assign(table, table + (table != nullptr && count > 0 ? count : 0));
}

void FakeHW::SetBandTable(const BandRecord* table, std::int32_t count) {
  calls.emplace_back("SetBandTable");
  bandTable.assign(table, table + (table != nullptr && count > 0 ? count : 0));
}

ReturnStatus FakeHW::GetVNAFreqList(std::int32_t count, double* freqs, DSPL::VecReal64& out) {
  calls.emplace_back("GetVNAFreqList");
  vnaFreqListRequest.assign(freqs, freqs + (freqs != nullptr && count > 0 ? count : 0));
  // The request is stored first because, when echoing, the answer is a reference to it. The list
  // is filled in even when the status returned is a failure.
  const std::vector<double>& answer = vnaFreqListEchoes ? vnaFreqListRequest : vnaFreqList;
  out.Resize(static_cast<int>(answer.size()));
  for (std::size_t i = 0; i < answer.size(); ++i) out[static_cast<int>(i)] = answer[i];
  return vnaFreqListStatus;
}

void FakeHW::SetNarrowFilterSelect(bool on) {
  narrowFilter = on;
  if (journal != nullptr) journal->Add(on ? "SetNarrowFilterSelect(1)" : "SetNarrowFilterSelect(0)");
}

ReturnStatus FakeHW::GetTgLevelLimits(std::int32_t level, TgLevelLimits* out) {
  if (out == nullptr || level < 0 || level > 1) return errorParameter;
  *out = tgLevelLimits[level];
  return tgLevelLimitsStatus;
}

// Only the band edges are written; freqs is left as it came. A failing status still comes with the
// rows filled.
ReturnStatus FakeHW::GetVNAFreqBandRange(DSPL::MatReal64& out, DSPL::VecReal64& freqs) {
  out.Resize(static_cast<int>(vnaBandRange.size()), 2);
  for (std::size_t r = 0; r < vnaBandRange.size(); ++r) {
    out[static_cast<int>(r)][0] = vnaBandRange[r].first;
    out[static_cast<int>(r)][1] = vnaBandRange[r].second;
  }
  return vnaBandRangeStatus;
}

ReturnStatus FakeHW::ValidateVNAFreqBandRange(DSPL::MatReal64& out) {
  DSPL::VecReal64 none;
  return GetVNAFreqBandRange(out, none);
}

LevelConstants* FakeHW::GetLevelConstants(LevelConstants* out) {
  if (out == nullptr) return nullptr;
  *out = levelConstants;
  return out;
}

// ------------------------------------------------------------ tracking generator

ReturnStatus FakeHW::SetTgEnable(bool on) {
  tgSettings.Enabled = on;
  calls.push_back(on ? "SetTgEnable(1)" : "SetTgEnable(0)");
  return noError;
}

ReturnStatus FakeHW::SetTgOutputLevel(double dBm) {
  calls.push_back("SetTgOutputLevel");
  tgOutputLevel = dBm;
  tgSettings.OutputLevel = dBm;
  return noError;
}

// Leaves tgOutputLevel and calls alone, so the two levels can differ: SetTgOutputLevel(-20)
// followed by -25 here leaves tgOutputLevel at -20 while GetTgOutputLevel answers -25.
ReturnStatus FakeHW::SetTgOutputLevelInternal(double dBm) {
  tgSettings.OutputLevel = dBm;
  return noError;
}

ReturnStatus FakeHW::GetTgOutputLevel(double* out) {
  if (out != nullptr) *out = tgSettings.OutputLevel;
  return noError;
}

// Unlike SetCenterFreq, a tune that answers a failing tgTuneStatus has still changed the stored
// frequency.
ReturnStatus FakeHW::SetTgFreq(double hz) {
  tgTunes.push_back(hz);
  tgFreq = hz;
  tgSettings.RequestedFreq = hz;
  return tgTuneStatus;
}

ReturnStatus FakeHW::CheckTgLockStatus(bool* locked, std::int32_t) {
  ++tgLockChecks;
  bool answer = tgLocked;
  // A scripted answer outranks the wire and the flag, and is used up even when locked is null,
  // unlike in CheckLo1LockStatus.
  if (!tgLockAnswers.empty()) {
    answer = tgLockAnswers.front();
    tgLockAnswers.erase(tgLockAnswers.begin());
  } else if (tgLockFromWire && rfControl != nullptr) {
    answer = rfControl->GetLastLockWaitResult();
  }
  if (locked != nullptr) *locked = answer;
  return noError;
}

ReturnStatus FakeHW::GetTgAttenuator(double* out) {
  if (out != nullptr) *out = tgAttenuator;
  return noError;
}

ReturnStatus FakeHW::SetTgAttenuator(double dB) {
  tgAttenuator = dB;
  return noError;
}

ReturnStatus FakeHW::GetTgBridgeEnable(bool* out) {
  if (out != nullptr) *out = tgBridgeEnable;
  return noError;
}

ReturnStatus FakeHW::SetTgBridgeEnable(bool on) {
  tgBridgeEnable = on;
  return noError;
}

ReturnStatus FakeHW::SetTgBridgeSelect(TgBridgePath path) {
  tgSettings.BridgePath = path;
  return noError;
}

ReturnStatus FakeHW::GetTgBridgeSelect(TgBridgePath* out) {
  if (out != nullptr) *out = static_cast<TgBridgePath>(tgSettings.BridgePath);
  return noError;
}

ReturnStatus FakeHW::SetTgBridgeSequence(TgBridgePath path) {
  tgBridgeSequences.push_back(path);
  tgSettings.BridgePath = path;
  if (rfControl != nullptr) rfControl->SetTGBridgeSelect(static_cast<unsigned>(path));
  return noError;
}

// The frequency is only noted: tgFreq and tgTunes do not change. The path goes through the full
// bridge sequence, so each point also adds an entry to tgBridgeSequences.
ReturnStatus FakeHW::SetTgSweepPoint(double hz, TgBridgePath path) {
  tgSweepPoints.emplace_back(hz, path);
  return SetTgBridgeSequence(path);
}

}  // namespace VYX_API::test
