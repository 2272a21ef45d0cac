// The LO1 reference-clock selection of the hardware model: the override,
// the LO override file's "RefFrequency" line, the general search and the
// working map; programming the clock synthesizer; the override table file.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>

#include "api/hardware/RFControlBase.h"
#include "api/hardware/iLO.h"
#include "api/hardware/overrides/EngineeringTextFile.h"
#include "api/hardware/overrides/OverrideFileRules.h"
#include "api/usb/UsbLog.h"
#include "devices/bexel/RefClockSearch.h"
#include "devices/bexel/hw/cHWBexel.h"
#include "devices/common/FrequencyUnits.h"

namespace VYXBexel_API {

using VYX_API::kMHz;

namespace {

// The LO1 synthesizer doubles its VCO above this LO1 frequency.
constexpr double kLO1DoublingHz = 6.8e9;
// The clock of an untuned centre frequency.
constexpr double kZeroCenterFreqRefHz = 112e6;
// The clock synthesizer is left alone for changes up to this.
constexpr double kRefClockChangeHz = 0.1;
// The pause after reprogramming the clock, and without it (us).
constexpr unsigned kRefClockPauseUs = 5;
constexpr unsigned kNoRefClockPauseUs = 1;
constexpr int kRefClockDevice = 2571;

// The search's progress, as the hardware model logs it.
class SearchLog : public RefClockSearchTrace {
 public:
  void IntegerSearchStarted() override {
    VYX_USB_LOG(VYX_API::LOG_REFFREQ_DETAIL, "FindReferenceFrequency: Search for integer multiple Ref Freq...");
  }
  void IntegerCandidateTaken(double refHz) override {
    VYX_USB_LOG(VYX_API::LOG_REFFREQ_DETAIL, "Selected default Integer Multiple Ref freq: %1.3f MHz", refHz / kMHz);
  }
  void IntegerCandidate(double refHz, double distanceHz) override {
    VYX_USB_LOG(VYX_API::LOG_REFFREQ_DETAIL, "Integer Multiple Ref freq: %1.3f MHz, Distance: %.6f MHz", refHz / kMHz,
                distanceHz / kMHz);
  }
  void IntegerSearchEnded(std::optional<double> refHz) override {
    if (refHz)
      VYX_USB_LOG(VYX_API::LOG_REFFREQ_DETAIL, "Final Integer Multiple Ref freq: %1.3f MHz", *refHz / kMHz);
    else
      VYX_USB_LOG(VYX_API::LOG_REFFREQ_DETAIL, "No Integer Multiple Ref freq found");
  }
  void FractionalSearchStarted(bool preferredList) override {
    VYX_USB_LOG(VYX_API::LOG_REFFREQ_DETAIL, "FindReferenceFrequency: Search for %s fractional Ref Freq...",
                preferredList ? "preferred" : "secondary");
  }
  void FractionalCandidate(double refHz, double residualDistanceHz, double integerDistanceHz) override {
    VYX_USB_LOG(VYX_API::LOG_REFFREQ_DETAIL,
                "Fractional Ref freq: %1.3f MHz, Distance to Residual: %.6f MHz, Distance to Integer: %.6f MHz",
                refHz / kMHz, residualDistanceHz / kMHz, integerDistanceHz / kMHz);
  }
  void BadFraction(double fraction, double vcoHz, double refHz) override {
    VYX_USB_LOG(VYX_API::LOG_REFFREQ_DETAIL, "Avoiding bad fraction of %.3f: VCO: %1.6f MHz, Ref Freq: %1.3f MHz",
                fraction, vcoHz / kMHz, refHz / kMHz);
  }
  void FractionalSearchEnded(std::optional<double> refHz) override {
    if (refHz)
      VYX_USB_LOG(VYX_API::LOG_REFFREQ_DETAIL, "Final Fractional Ref freq: %1.3f MHz", *refHz / kMHz);
    else
      VYX_USB_LOG(VYX_API::LOG_REFFREQ_DETAIL, "No Fractional Ref freq found");
  }
};

// One number of an override table line; false when it does not convert
// (out of the double range).
bool ConvertNumber(const std::string& text, double* value) {
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (errno == ERANGE || end == text.c_str() || *end != '\0' || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

}  // namespace

double cHWBexel::FindReferenceFrequency(double lo1Hz, double cfHz) {
  if (m_refFreqOverride > 0.0) {
    VYX_USB_LOG(VYX_API::LOG_LO_DETAIL, "Overriding reference frequency to %1.3f MHz", m_refFreqOverride / kMHz);
    return m_refFreqOverride;
  }
  double result = m_defaultRefFreq;
  const bool doubled = lo1Hz > kLO1DoublingHz;
  const double vcoHz = doubled ? lo1Hz / 2.0 : lo1Hz;
  const double vcoMHz = vcoHz * 1e-6;

  if (VYX_USB_OPTION(VYX_API::OPT_USE_LO_OVERRIDES)) {
    VYX_USB_LOG(VYX_API::LOG_LO_DETAIL, "Checking for Ref Freq override: LO=%1.6f MHz", lo1Hz / kMHz);
    m_loOverrideFile.Load();
    double overrideHz = 0.0;
    if (m_loOverrideFile.GetRefFrequencyOverride(VYX_API::OverrideLOSettingsFile::kModeSA, kRefClockDevice,
                                                 lo1Hz / kMHz, &overrideHz))
      return overrideHz;
  }
  if (m_rfControl->GetLOArchitecture() != 1) return result;
  if (cfHz == 0.0) return kZeroCenterFreqRefHz;

  VYX_USB_LOG(VYX_API::LOG_REFFREQ_DETAIL, "FindReferenceFrequency: CF=%1.6f MHz, LO=%1.6f MHz, VCO=%1.6f MHz",
              cfHz / kMHz, lo1Hz / kMHz, vcoMHz);
  // The search is pure: a re-tune to a recent (VCO, centre) takes its result,
  // unless its progress is being logged.
  const bool traced = VYX_API::UsbLogMaskSet(VYX_API::LOG_REFFREQ_DETAIL);
  const decltype(m_refClockSearches)::Key key{vcoHz, cfHz, m_minSpurDistance, m_spurCheckCeiling, m_minIntegerDistance};
  const std::optional<double>* known = traced ? nullptr : m_refClockSearches.Find(key);
  std::optional<double> found;
  if (known != nullptr) {
    found = *known;
  } else {
    RefClockSearch::Limits limits;
    limits.spurDistanceHz = m_minSpurDistance;
    limits.spurCheckCeilingHz = m_spurCheckCeiling;
    limits.minIntegerDistanceHz = m_minIntegerDistance;
    SearchLog log;
    found = RefClockSearch(limits).Find(vcoHz, cfHz, &log);
    m_refClockSearches.Store(key, found);
  }
  if (found) result = *found;

  // The working map is one object for the process: its address taken once,
  // not asked of the library on every tune.
  static const RefClockMap& map = WorkingRefClockMap();
  if (const RefClockOverride* entry = map.empty() ? nullptr : FindRefClockOverride(map, vcoMHz)) {
    result = entry->refFreqMHz * kMHz;
    VYX_USB_LOG(VYX_API::LOG_REFFREQ_DETAIL | VYX_API::LOG_LO_DETAIL,
                "Matched LMX override, LO1: %1.6f MHz%s, Ref freq: %1.3f MHz", vcoMHz, doubled ? "(doubled)" : "",
                entry->refFreqMHz);
  }
  return result;
}

void cHWBexel::ApplyReferenceClock(double* refHz, bool flag) {
  VYX_API::RFControlBase& rf = *m_rfControl;
  if (refHz == nullptr || rf.GetLOArchitecture() != 1) return;
  VYX_API::iLO* clock = rf.GetLO1ClockSynth();
  if (clock != nullptr && std::fabs(*refHz - m_freqSettings.LO1ClockFreq) > kRefClockChangeHz) {
    clock->SetLOFreq(*refHz, flag);
    *refHz = clock->GetLOFreq();
    m_freqSettings.LO1ClockFreq = *refHz;
    rf.WriteScratchPadU16(kRefClockPauseWord, kRefClockPauseUs);
  } else {
    rf.WriteScratchPadU16(kRefClockPauseWord, kNoRefClockPauseUs);
  }
  rf.WriteScratchPadDoubleQueue(kRefFreqOverrideDouble, m_refFreqOverride);
}

double cHWBexel::GetReferenceFrequencyOverride() {
  m_refFreqOverride = m_rfControl->ReadScratchPadDouble(kRefFreqOverrideDouble);
  return m_refFreqOverride;
}

void cHWBexel::SetReferenceFrequencyOverride(double hz) {
  m_refFreqOverride = hz;
  const double cf = m_rfControl->ReadScratchPadDouble(kCenterFreqDouble);
  SetCenterFreq(cf, false, -1.0);
}

bool cHWBexel::ReadRefOverrideFile() {
  RefClockMap& working = WorkingRefClockMap();
  working = BuiltInRefClockMap();
  std::string content;
  if (!VYX_API::ReadEngineeringTextFile(kRefOverrideTableFile, content)) return false;
  VYX_USB_LOG(VYX_API::LOG_INFO_ALL,
              "cHWBexel::ReadRefOverrideFile() - Found reference frequency override file %s. Parsing overrides...",
              kRefOverrideTableFile);
  // Three numbers, each digits with or without a fraction.  The decimal form
  // is tried first so that the third number keeps its fraction too (the
  // trailing ".*" would otherwise take it).
  // Never destroyed: library threads may still tune while the process exits.
  static const std::regex* const kLine =
      new std::regex(R"(^\s*(\d+\.\d+|\d+)\s+(\d+\.\d+|\d+)\s+(\d+\.\d+|\d+).*$)");
  int parsed = 0;
  bool stopped = false;
  VYX_API::ForEachOverrideLine(content, VYX_API::OverrideLongLines::Split, [&](const std::string& line) {
    std::smatch m;
    if (stopped || !std::regex_match(line, m, *kLine)) return;
    double vcoMHz = 0.0, refMHz = 0.0, rangeMHz = 0.0;
    if (!ConvertNumber(m[1].str(), &vcoMHz) || !ConvertNumber(m[2].str(), &refMHz) ||
        !ConvertNumber(m[3].str(), &rangeMHz)) {
      VYX_USB_LOG(VYX_API::LOG_ERROR, "cHWBexel::ReadRefOverrideFile() - number out of range, parsing ends: [%s]",
                  line.c_str());
      stopped = true;
      return;
    }
    RefClockOverride value;
    value.refFreqMHz = refMHz;
    value.rangeMHz = rangeMHz;
    working[vcoMHz] = value;
    ++parsed;
  });
  VYX_USB_LOG(VYX_API::LOG_INFO_ALL,
              "cHWBexel::ReadRefOverrideFile() - Finished parsing reference frequency override file. %d entries parsed "
              "successfully.",
              parsed);
  VYX_USB_LOG(VYX_API::LOG_INFO_ALL, "cHWBexel::ReadRefOverrideFile() - working reference-clock map holds %d entries",
              static_cast<int>(working.size()));
  return true;
}

}  // namespace VYXBexel_API
