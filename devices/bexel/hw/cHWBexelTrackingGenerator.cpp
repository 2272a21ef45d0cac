// The tracking generator of the Bexel/Cazmir hardware model and the VNA band
// table it sweeps over.  The generator has a synthesizer of its own (RF
// control's TG LO), an output attenuator, a level DAC and a reflection
// bridge; up to 3.7 GHz its output is the difference between LO1 and its
// synthesizer, above it the synthesizer itself (from 6.8 GHz through the
// upper source).  The interface library asks GetTgInstalled and GetTgEnable
// before every generator operation, wraps every generator frequency change
// in a register transaction and checks its lock afterwards; the VNA and
// sweep code steps the generator and the analyzer together through
// SetTgSweepPoint and reads the band table, which LoadCalibrationOverrides
// builds once the calibration constants are loaded.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

#include "api/hardware/RFControlBase.h"
#include "api/hardware/iAttenuator.h"
#include "api/hardware/iDAC.h"
#include "api/hardware/iLO.h"
#include "api/manager/DataManagerBase.h"
#include "api/usb/UsbLog.h"
#include "devices/bexel/hw/cHWBexel.h"
#include "devices/common/CalibrationBaseConstants.h"
#include "devices/common/CalibrationTableInterfaces.h"
#include "devices/common/FrequencyUnits.h"
#include "sigcore/infra/MatReal64.h"
#include "sigcore/infra/VecReal64.h"

namespace VYXBexel_API {

using VYX_API::kMHz;

using VYX_API::ReturnStatus;
using VYX_API::TgBridgePath;

namespace {

// The PFD frequency the generator's record carries until it is tuned (Hz).
constexpr double kTgIdlePfdHz = 56e6;
// The VNA band table starts just below 10 MHz, where the VNA range begins.
constexpr double kVnaLowestHz = 10e6;
constexpr double kVnaFirstPointHz = 9999999.0;
// The fixed band edges move up to 1 Hz below the next step of the 500 Hz
// grid, so that the edges in range lie one step inside each side of them.
constexpr double kVnaEdgeShiftHz = 499999.0;
// The level DAC's normal operating mode.
constexpr unsigned kTgLevelDacMode = 0;
// The generator attenuator's channel argument.
constexpr std::uint8_t kTgAttenuatorChannel = 1;

}  // namespace

// ------------------------------------------------------------ switching on and off

ReturnStatus cHWBexel::SetTgEnable(bool on) {
  WriteIfChanged(on, m_tgSettings.Enabled, [this](bool enable) {
    VYX_API::RFControlBase& rf = *m_rfControl;
    rf.SetTGEnable(enable);
    if (!enable) SetLoRfOutput(0);
    const bool clockSynthesizer = rf.GetLOArchitecture() == 1;
    // LO1 runs from a fixed reference while the generator derives its output
    // from it: its clock synthesizer (LO architecture 1) is held at 112 MHz.
    // Without one LO1 has the board's own reference, and an override would
    // only make LO1's words assume a reference it does not get.
    if (!enable) {
      m_refFreqOverride = 0.0;
    } else if (clockSynthesizer) {
      m_refFreqOverride = kTgReferenceOverrideHz;
    }
    if (clockSynthesizer) {
      // The LO1 PLL without its frequency offset, so that LO1 is where the generator expects it.
      if (VYX_API::iLO* pll = rf.GetLO1Pll()) pll->SetFreqOffsetDisable(enable);
    }
    VYX_API::TgSettings& tg = m_tgSettings;
    if (enable && !tg.Enabled) {
      rf.WriteScratchPadU16(kRelayPulseWord, 100);
      const VYX_API::DataManagerBase& manager = *m_manager;
      if (VYX_API::iLO* synth = rf.GetTGLO()) synth->Initialize(manager.GetCalibration());
      rf.SetTGBridgeEnable(0);
      rf.SetTGBridgeSelect(VYX_API::TgBridgePath_None);
      rf.SetTGLockEn(true);
      tg.Enabled = true;
      // The tune sets the generator's frequency with the analyzer's.
      SetCenterFreq(m_freqSettings.CenterFreq, false, -1.0);
      return;
    }
    tg.Enabled = false;
    tg.RequestedFreq = 0.0;
    tg.RoundedFreq = 0.0;
    tg.ActualFreq = 0.0;
    tg.FreqOffset = 0.0;
    tg.OutputLevel = 0.0;
    m_tgRequestedLevel = 0.0;
    tg.BridgePath = VYX_API::TgBridgePath_None;
    tg.IntegerBoundaryOffset = 0.0;
    tg.PfdFreq = kTgIdlePfdHz;
    rf.SetTGLockEn(false);
  });
  return VYX_API::noError;
}

bool cHWBexel::GetTgEnable() {
  VYX_API::RFControlBase& rf = *m_rfControl;
  if (rf.IsSPIReadbackEnabled()) {
    m_tgSettings.Enabled = m_hwInfo.TgPresent && rf.GetTGEnable();
    return m_tgSettings.Enabled;
  }
  return m_hwInfo.TgPresent && m_tgSettings.Enabled;
}

const VYX_API::TgSettings* cHWBexel::GetTgSettings() { return &m_tgSettings; }

// ------------------------------------------------------------ level

ReturnStatus cHWBexel::SetTgOutputLevelInternal(double dBm) {
  if (std::isnan(dBm)) {
    VYX_USB_LOG(VYX_API::LOG_ERROR, "ERROR: cHWBexel::SetTgOutputLevelInternal: the level is not a number");
    return VYX_API::errorParameter;
  }
  WriteIfChanged(dBm, m_tgRequestedLevel, [this](double level) { SetTgOutputLevel(level); });
  return VYX_API::noError;
}

ReturnStatus cHWBexel::SetTgOutputLevel(double dBm) {
  if (std::isnan(dBm)) {
    VYX_USB_LOG(VYX_API::LOG_ERROR, "ERROR: cHWBexel::SetTgOutputLevel: the level is not a number");
    return VYX_API::errorParameter;
  }
  VYX_API::RFControlBase& rf = *m_rfControl;
  const double level = std::max(std::min(dBm, kTgMaxLevelDbm), kTgMinLevelDbm);
  ReturnStatus status = VYX_API::noError;
  DSPL::iTGFlatnessCalibConstant* flatness =
      m_calibrationConstants != nullptr ? m_calibrationConstants->GetTGFlatnessConstant() : nullptr;
  bool valid = false;
  if (m_tgLevelCorrection && flatness != nullptr && flatness->GetEnable(&valid) == VYX_API::noError && valid) {
    int power = 0, attenuation = 0, dac = 0;
    m_calibrationConstants->GetTgFlatnessGain(m_tgSettings.RoundedFreq, level, &power, &attenuation, &dac);
    if (VYX_API::iLO* synth = rf.GetTGLO()) synth->SetOutputPower(power);
    status = SetTgAttenuator(attenuation);
    if (VYX_API::iDAC* levelDac = rf.GetAuxDAC1()) levelDac->SetValue(static_cast<unsigned>(dac), kTgLevelDacMode);
  }
  m_tgSettings.OutputLevel = level;
  m_tgRequestedLevel = level;
  // The attenuation below 0 dBm in hundredths of a dB, as the instrument keeps it.
  rf.WriteScratchPadU16(kTgLevelWord, static_cast<std::uint16_t>(static_cast<std::int32_t>(level * -100.0 + 0.5)));
  return status;
}

ReturnStatus cHWBexel::GetTgOutputLevel(double* out) {
  if (out != nullptr) *out = m_tgSettings.OutputLevel;
  return VYX_API::noError;
}

// ------------------------------------------------------------ frequency

double cHWBexel::RoundToTgStep(double hz) const {
  // The quotient as a whole number of steps, halves away from zero; kept in
  // double so that no frequency overflows an integer.
  return std::trunc(hz / m_tgFreqResolution + 0.5) * m_tgFreqResolution;
}

double cHWBexel::RoundToTgFreqResolution(double hz) { return RoundToTgStep(hz); }

ReturnStatus cHWBexel::SetTgFreq(double hz) {
  if (std::isnan(hz)) {
    VYX_USB_LOG(VYX_API::LOG_ERROR, "ERROR: cHWBexel::SetTgFreq: the frequency is not a number");
    return VYX_API::errorParameter;
  }
  VYX_API::RFControlBase& rf = *m_rfControl;
  VYX_API::TgSettings& tg = m_tgSettings;
  const double f = std::max(std::min(hz, m_hwInfo.MaxCenterFreq), m_hwInfo.MinCenterFreq);
  const double c = RoundToTgStep(f);
  m_tgHighBand = c > m_tgLO1DerivedBelow;
  rf.SetTGBandHighbandSelect(m_tgHighBand);
  if (m_tgHighBand) rf.SetTGMBHBSourceHighbandSelect(c > m_tgAbove6800Threshold ? 1 : 0);
  tg.RequestedFreq = f;
  tg.RoundedFreq = c;
  // The level's correction depends on the frequency.
  SetTgOutputLevel(tg.OutputLevel);

  const double lo1 = ReadBackLO1Freq(m_freqSettings.LO1Freq, rf.GetLOArchitecture());
  VYX_API::iLO* synth = rf.GetTGLO();
  if (synth != nullptr) synth->SetLOFreq(m_tgHighBand ? c : std::fabs(lo1 - c), c, false);
  double actual = synth != nullptr ? synth->GetLOFreq() : 0.0;
  if (!m_tgHighBand) actual = lo1 - actual;
  tg.ActualFreq = actual;
  tg.FreqOffset = actual - f;
  tg.LO1Freq = lo1;
  tg.DerivedFromLO1 = !m_tgHighBand;
  tg.Above6800MHz = c > m_tgAbove6800Threshold ? 1 : 0;
  tg.IntegerBoundaryOffset = synth != nullptr ? synth->GetIntegerBoundaryOffset() : 0.0;
  tg.PfdFreq = synth != nullptr ? synth->GetPfdFreq() : kTgIdlePfdHz;
  rf.WriteScratchPadDouble(kTgFreqDouble, c);
  return VYX_API::noError;
}

ReturnStatus cHWBexel::GetTgFreq(double* out) {
  VYX_API::RFControlBase& rf = *m_rfControl;
  VYX_API::iLO* synth = rf.GetTGLO();
  double hz = synth != nullptr ? synth->GetLOFreq() : 0.0;
  if (!m_tgHighBand) hz = std::fabs(ReadBackLO1Freq(m_freqSettings.LO1Freq, rf.GetLOArchitecture()) - hz);
  if (out != nullptr) *out = hz;
  return VYX_API::noError;
}

double cHWBexel::GetTgFreqResolution() { return m_tgFreqResolution; }

void cHWBexel::SetTgFreqResolution(double hz) {
  // Every rounding divides by it.
  if (!(hz > 0.0) || !std::isfinite(hz)) {
    VYX_USB_LOG(VYX_API::LOG_ERROR, "ERROR: cHWBexel::SetTgFreqResolution(%g): not a positive frequency", hz);
    return;
  }
  m_tgFreqResolution = hz;
}

ReturnStatus cHWBexel::CheckTgLockStatus(bool* locked, std::int32_t timeoutUsec) {
  VYX_API::RFControlBase& rf = *m_rfControl;
  VYX_USB_LOG(VYX_API::LOG_LO_DETAIL, "Entered cHWBexel::CheckTgLockStatus() - timeoutUsec = %d us", timeoutUsec);
  // The instrument answered the tune's lock wait with the write command.
  const bool ok = rf.GetLastLockWaitResult();
  if (VYX_API::iLO* synth = rf.GetTGLO()) {
    if (ok) {
      synth->CacheVcoSettings();
    } else {
      // Drop the VCO setting of the frequency so that the next tune recalibrates it.
      const double hz = synth->GetLOFreq();
      std::int32_t coreBand = 0, bias = 0;
      synth->RemoveVcoCacheEntry(hz);
      synth->ReadbackVcoSettings(&coreBand, &bias);
      VYX_USB_LOG(VYX_API::LOG_LOLOCK | VYX_API::LOG_LO_DETAIL,
                  "ERROR: VYXBexelHw::CheckTgLockStatus lock failure (%1.6f MHz)", hz / kMHz);
    }
  }
  if (locked != nullptr) *locked = ok;
  return VYX_API::noError;
}

// ------------------------------------------------------------ attenuator, bridge, correction

ReturnStatus cHWBexel::GetTgAttenuator(double* out) {
  VYX_API::iAttenuator* attenuator = m_rfControl->GetRFAttenuator2();
  if (out != nullptr) *out = attenuator != nullptr ? std::fabs(attenuator->ReadAttenuation(kTgAttenuatorChannel)) : 0.0;
  return VYX_API::noError;
}

ReturnStatus cHWBexel::SetTgAttenuator(double dB) {
  if (std::isnan(dB)) {
    VYX_USB_LOG(VYX_API::LOG_ERROR, "ERROR: cHWBexel::SetTgAttenuator: the attenuation is not a number");
    return VYX_API::errorParameter;
  }
  if (VYX_API::iAttenuator* attenuator = m_rfControl->GetRFAttenuator2())
    attenuator->SetAttenuation(dB, kTgAttenuatorChannel);
  return VYX_API::noError;
}

ReturnStatus cHWBexel::GetTgBridgeEnable(bool* out) {
  const bool on = m_rfControl->GetTGBridgeEnable();
  if (out != nullptr) *out = on;
  return VYX_API::noError;
}

ReturnStatus cHWBexel::SetTgBridgeEnable(bool on) {
  m_rfControl->SetTGBridgeEnable(on ? 1u : 0u);
  return VYX_API::noError;
}

ReturnStatus cHWBexel::SetTgBridgeSelect(TgBridgePath path) {
  // A path from a client: only the four the bridge has reach its field.
  if (path < VYX_API::TgBridgePath_0 || path > VYX_API::TgBridgePath_None) {
    VYX_USB_LOG(VYX_API::LOG_ERROR, "ERROR: cHWBexel::SetTgBridgeSelect(%d): no such bridge path",
                static_cast<int>(path));
    return VYX_API::errorParameter;
  }
  WriteIfChanged(static_cast<std::int32_t>(path), m_tgSettings.BridgePath, [this](std::int32_t p) {
    m_rfControl->SetTGBridgeSelect(static_cast<unsigned>(p));
    m_rfControl->SetTGBridgeEnable(p != VYX_API::TgBridgePath_None ? 1u : 0u);
  });
  return VYX_API::noError;
}

ReturnStatus cHWBexel::GetTgBridgeSelect(TgBridgePath* out) {
  const unsigned path = m_rfControl->GetTGBridgeSelect();
  if (out != nullptr) *out = static_cast<TgBridgePath>(path);
  return VYX_API::noError;
}

void cHWBexel::SetTgLevelCorrectionEnable(bool on) { m_tgLevelCorrection = on; }
bool cHWBexel::GetTgLevelCorrectionEnable() { return m_tgLevelCorrection; }

// ------------------------------------------------------------ the VNA band table

ReturnStatus cHWBexel::VcoCoreEdges(std::vector<double>* edges) const {
  edges->clear();
  if (m_calibrationConstants == nullptr) return VYX_API::errorParameter;
  DSPL::iVcoCalibConstant* table = m_calibrationConstants->GetTgVcoConstant();
  if (table == nullptr) return VYX_API::errorParameter;
  const std::int32_t count = table->GetPointCount();
  const std::int32_t rows = table->GetRowCount();
  if (count < 1 || rows < 1) return VYX_API::noError;
  // The table copies three rows whatever it reports.
  std::vector<float> settings(static_cast<std::size_t>(std::max(rows, 3)) * static_cast<std::size_t>(count));
  std::vector<double> freqs(static_cast<std::size_t>(count));
  std::int32_t n = 0;
  if (const ReturnStatus status = table->GetTable(&n, settings.data(), freqs.data())) return status;
  n = std::min(n, count);
  // Row 0 holds the cores (whole numbers kept as floats).
  for (std::int32_t i = 1; i < n; ++i) {
    if (std::trunc(settings[static_cast<std::size_t>(i)]) != std::trunc(settings[static_cast<std::size_t>(i - 1)]))
      edges->push_back(RoundToTgStep(freqs[static_cast<std::size_t>(i - 1)]));
  }
  return VYX_API::noError;
}

ReturnStatus cHWBexel::InitVNAFreqTable() {
  std::vector<VnaPoint> points;
  const VnaBand& first = kVnaBandEdges.front();
  points.push_back(first.start.freqHz <= kVnaLowestHz ? VnaPoint{kVnaFirstPointHz, kVnaOriginBandEdge} : first.start);
  for (std::size_t b = 0; b + 1 < kVnaBandEdges.size(); ++b) {
    const VnaPoint& end = kVnaBandEdges[b].stop;
    if (end.freqHz > kVnaLowestHz) points.push_back({end.freqHz + kVnaEdgeShiftHz, end.origin});
  }
  points.push_back(kVnaBandEdges.back().stop);
  for (const double hz : {m_tgLO1DerivedBelow, m_tgAbove6800Threshold}) {
    if (hz > kVnaLowestHz) points.push_back({hz, kVnaOriginTgSwitch});
  }

  std::vector<double> edges;
  const ReturnStatus status = VcoCoreEdges(&edges);
  if (status != VYX_API::noError) {
    VYX_USB_LOG(VYX_API::LOG_ERROR, "HWBexel::InitVNAFreqTable() error retrieving VNA core band edges.");
    edges.clear();
  }
  const double nearHz = 2.0 * m_tgFreqResolution;
  for (const double c : edges) {
    // (A table's frequency that is not a number is no edge.)
    if (!std::isfinite(c) || c <= kVnaLowestHz) continue;
    const bool nearPoint = std::any_of(points.begin(), points.end(), [&](const VnaPoint& p) {
      return std::fabs(RoundToTgStep(p.freqHz) - c) < nearHz;
    });
    if (!nearPoint) points.push_back({c, kVnaOriginVcoCore});
  }
  std::stable_sort(points.begin(), points.end(),
                   [](const VnaPoint& a, const VnaPoint& b) { return a.freqHz < b.freqHz; });

  m_vnaBands.clear();
  for (std::size_t i = 1; i < points.size(); ++i) m_vnaBands.push_back({points[i - 1], points[i]});
  return status;
}

std::int32_t cHWBexel::GetVNABandIndex(double hz) {
  return BandHolding(
      hz, static_cast<std::int32_t>(m_vnaBands.size()),
      [this](std::int32_t i) { return m_vnaBands[static_cast<std::size_t>(i)].start.freqHz; },
      [this](std::int32_t i) { return m_vnaBands[static_cast<std::size_t>(i)].stop.freqHz; });
}

ReturnStatus cHWBexel::GetVNABandEdgesInRange(double start, double stop, DSPL::VecReal64& edges) {
  const double s = m_tgFreqResolution;
  std::vector<double> found;
  for (const VnaBand& band : m_vnaBands) {
    // One step inside each edge: a start off the grid moves up onto it, an
    // end off the grid down onto it; a start on the grid moves up a step.
    const double a = band.start.freqHz;
    const double b = band.stop.freqHz;
    const double first = std::fmod(a, s) != 0.0 ? a + 1.0 : a + s;
    const double last = std::fmod(b, s) != 0.0 ? b - (s - 1.0) : b;
    if (start < first && first < stop) found.push_back(first);
    if (start < last && last <= stop) found.push_back(last);
  }
  edges.Resize(static_cast<int>(found.size()));
  for (std::size_t i = 0; i < found.size(); ++i) edges[static_cast<int>(i)] = found[i];
  return VYX_API::noError;
}

ReturnStatus cHWBexel::GetVNAFreqList(std::int32_t count, double* freqs, DSPL::VecReal64& out) {
  if (count <= 0) return VYX_API::noError;
  if (freqs == nullptr) return VYX_API::errorParameter;
  if (count == 1) {
    out.Resize(1);
    out[0] = freqs[0];
    return VYX_API::noError;
  }
  DSPL::VecReal64 edges;
  GetVNABandEdgesInRange(freqs[0], freqs[count - 1], edges);
  const int room = count + edges.GetSize();
  out.Resize(room);
  int written = 0;
  int e = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    const double v = freqs[i];
    while (e < edges.GetSize() && edges[e] < v) out[written++] = edges[e++];
    out[written++] = v;
    if (e < edges.GetSize() && edges[e] == v) ++e;
  }
  while (e < edges.GetSize() && written < room) out[written++] = edges[e++];
  out.Resize(written);
  return VYX_API::noError;
}

ReturnStatus cHWBexel::GetVNAFreqBandRange(DSPL::MatReal64& out, DSPL::VecReal64& freqs) {
  if (m_vnaBands.empty()) return VYX_API::errorFailed;
  const int bandCount = static_cast<int>(m_vnaBands.size());

  // The core edges a caller straddles with two points at most a step apart
  // ask to be ignored.  Only edges the table holds count: another one would
  // take a row away without merging any.
  std::set<double> removed;
  if (freqs.GetSize() > 1) {
    std::vector<double> edges;
    VcoCoreEdges(&edges);
    for (int i = 0; i + 1 < freqs.GetSize(); ++i) {
      const double f = freqs[i];
      if (!(freqs[i + 1] - f <= m_tgFreqResolution)) continue;
      if (std::find(edges.begin(), edges.end(), f) == edges.end()) continue;
      const bool inTable = m_vnaBands.front().start.freqHz == f ||
                           std::any_of(m_vnaBands.begin(), m_vnaBands.end(),
                                       [f](const VnaBand& band) { return band.stop.freqHz == f; });
      if (inTable) removed.insert(f);
    }
  }

  // Each row runs from a start that is kept to the next end that is kept,
  // so the bands on both sides of a removed edge become one.
  const int rows = bandCount - static_cast<int>(removed.size());
  const auto isRemoved = [&removed](double hz) { return removed.count(hz) != 0; };
  const auto band = [this](int k) -> const VnaBand& { return m_vnaBands[static_cast<std::size_t>(k)]; };
  bool complete = rows > 0;
  if (complete) out.Resize(rows, 2);
  int k = 0;
  for (int row = 0; row < rows && complete; ++row) {
    complete = k < bandCount;
    double start = complete ? band(k).start.freqHz : 0.0;
    while (complete && isRemoved(start)) {
      complete = ++k < bandCount;
      if (complete) start = band(k).start.freqHz;
    }
    double end = complete ? band(k).stop.freqHz : 0.0;
    while (complete && isRemoved(end)) {
      complete = ++k < bandCount;
      if (complete) end = band(k).stop.freqHz;
    }
    if (!complete) break;
    out[row][0] = start;
    out[row][1] = end;
    ++k;
  }
  // A removed edge with no band beyond it (the table's last end) merges
  // nothing: the rows would stop short of the table's end.
  if (k != bandCount) complete = false;
  if (!complete) {
    VYX_USB_LOG(VYX_API::LOG_ERROR,
                "HWBexel::GetVNAFreqBandRange() : Failed to build VNA band edge table with VCO bands removed");
    out.Resize(bandCount, 2);
    for (int b = 0; b < bandCount; ++b) {
      out[b][0] = band(b).start.freqHz;
      out[b][1] = band(b).stop.freqHz;
    }
  }
  return VYX_API::noError;
}

ReturnStatus cHWBexel::ValidateVNAFreqBandRange(DSPL::MatReal64& bands) {
  DSPL::VecReal64 none;
  return GetVNAFreqBandRange(bands, none);
}

// ------------------------------------------------------------ sweep points and levels

ReturnStatus cHWBexel::SetTgSweepPoint(double hz, TgBridgePath path) {
  const ReturnStatus tuned = SetCenterFreq(hz, false, -1.0);
  if (tuned != VYX_API::noError) return tuned;
  return SetTgBridgeSequence(path);
}

ReturnStatus cHWBexel::SetTgBridgeSequence(TgBridgePath path) {
  VYX_API::RFControlBase& rf = *m_rfControl;
  rf.SetTGCrossover(false);
  ReturnStatus status = SetTgBridgeSelect(path);
  if (status == VYX_API::noError) status = SetTgBridgeEnable(true);
  if (status == VYX_API::noError) rf.SetInputSwitchSelect(false);
  return status;
}

ReturnStatus cHWBexel::GetTgLevelLimits(std::int32_t mode, VYX_API::TgLevelLimits* out) {
  // Reference level, generator level, auto attenuation, RF attenuation, preamplifier.
  static constexpr VYX_API::TgLevelLimits kModes[2] = {{-20.0, -10.0, true, -10.0, false},
                                                       {-44.0, -30.0, false, 0.0, false}};
  if (out == nullptr || mode < 0 || mode > 1) return VYX_API::errorParameter;
  *out = kModes[mode];
  return VYX_API::noError;
}

bool cHWBexel::GetVNAIFBandwidth(double hz, double* out) {
  const double step = std::fabs(hz);
  double bw = -1.0;
  if (step > m_tgFreqResolution / 2.0) {
    if (step <= 1000.0) {
      bw = 100.0;
    } else if (step <= 2000.0) {
      bw = 200.0;
    } else if (step <= 10000.0) {
      bw = 1000.0;
    }
  }
  if (out != nullptr) *out = bw;
  return bw > 0.0;
}

}  // namespace VYXBexel_API
