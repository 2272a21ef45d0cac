/*
 * Keeps the RF path gain of each amplifier combination over frequency, answers gain look-ups from
 * it and converts it to and from the calibration payload. A look-up asks the hardware for the
 * frequency's band settings, finds the matching band record, narrows the shared frequency vector
 * to a few points inside that band and interpolates there; where a step fails, it returns the
 * default gain that Reset worked out. SetFreqs and SetCalibData replace the vectors one at a time,
 * and Serialize refuses them until their lengths agree. Records looked up are those last loaded,
 * while records written come from the hardware's present plan.
 */
#include "devices/orlin/calibration/RFPathGainCalibConstant.h"

#include <cmath>
#include <new>

#include "devices/common/PayloadBytes.h"
#include "devices/orlin/cHWOrlin.h"
#include "devices/orlin/calibration/CalibArrays.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"
#include "sigcore/infra/DSPLException.h"

namespace VYXOrlin_API {

// Pairs with the class's base: the members of this CalibTable specialisation are instantiated in
// this unit.
template class CalibTable<DSPL::iRFPathGainCalibConstant>;

namespace {

using namespace VYX_API::PayloadBytes;

// Places in the payload header and in a packed band record.
constexpr std::int32_t kGainRecordsOffsetWord = 4;
constexpr std::int32_t kGainRecordCountWord = 8;
constexpr std::int32_t kGainFreqsOffsetWord = 12;
constexpr std::int32_t kGainFreqCountWord = 16;
constexpr std::int32_t kGainGainsOffsetWord = 20;
constexpr std::int32_t kGainVectorCountWord = 24;
constexpr std::int32_t kGainVectorLengthWord = 28;
constexpr std::int32_t kPackedLO1HighSide = 28;
constexpr std::int32_t kPackedSwapIQ = 36;

// No record is this far from any frequency.
constexpr double kNoRecordDistanceHz = 1e50;

// The start frequency is a separate argument because Serialize stores another value than the
// plan's for the first record.
void PackBandRecord(std::uint8_t* p, const VYX_API::BandRecord& r, double startFreq) {
  PutF64(p, startFreq);
  PutF64(p + 8, r.StopFreq);
  PutI32(p + 16, r.LFPath ? 1 : 0);
  PutI32(p + 20, r.FilterBand);
  PutI32(p + 24, r.Reserved);  // the first-IF path
  p[kPackedLO1HighSide] = r.LO1HighSide ? 1 : 0;
  // Each flag takes one byte of a four-byte slot; the other three are written as zeros so that
  // equal plans give equal bytes.
  p[kPackedLO1HighSide + 1] = p[kPackedLO1HighSide + 2] = p[kPackedLO1HighSide + 3] = 0;
  PutI32(p + 32, r.SecondLOSetting);
  p[kPackedSwapIQ] = r.SwapIQ ? 1 : 0;
  p[kPackedSwapIQ + 1] = p[kPackedSwapIQ + 2] = p[kPackedSwapIQ + 3] = 0;
}

VYX_API::BandRecord UnpackBandRecord(const std::uint8_t* p) {
  VYX_API::BandRecord r{};
  r.StartFreq = GetF64(p);
  r.StopFreq = GetF64(p + 8);
  // Just the low byte of the word decides, so a stored 0x100 reads as false and 0x101 as true.
  r.LFPath = (GetI32(p + 16) & 0xFF) != 0;
  r.FilterBand = GetI32(p + 20);
  r.Reserved = GetI32(p + 24);
  r.LO1HighSide = p[kPackedLO1HighSide] != 0;
  r.SecondLOSetting = GetI32(p + 32);
  r.SwapIQ = p[kPackedSwapIQ] != 0;
  return r;  // the two words the tuning does not read stay 0
}

// The hardware's band plan in use without its leading LF rows.
std::vector<VYX_API::BandRecord> RFRowsOfPlan(cHWOrlin* hw) {
  std::vector<VYX_API::BandRecord> rows;
  if (hw == nullptr) return rows;
  std::int32_t count = 0;
  VYX_API::BandRecord* table = nullptr;
  hw->GetBandTable(&count, &table);
  if (table == nullptr) return rows;
  // Leading LF rows are skipped; an LF row after the first RF row would be kept. A plan of LF rows
  // alone, or no hardware, gives an empty list.
  std::int32_t first = 0;
  while (first < count && table[first].LFPath) ++first;
  if (first < count) rows.assign(table + first, table + count);
  return rows;
}

}  // namespace

RFPathGainCalibConstant::RFPathGainCalibConstant(cHWOrlin* hardware, VYX_API::cUSBControlBase* usb)
    : CalibTable(hardware, usb) {
  m_formatVersion = kVersion;
  m_name = "RF signal path gain calibration constants";
  m_blockId = kBlock;
}

RFPathGainCalibConstant::~RFPathGainCalibConstant() = default;

double RFPathGainCalibConstant::LevelConstant(int index) const {
  // Without hardware a constant counts as 0 dB. The index is not checked here, so callers must
  // pass one of the cHWOrlin constants.
  if (m_hw == nullptr) return 0.0;
  VYX_API::LevelConstants constants{};
  m_hw->GetLevelConstants(&constants);
  return constants.Values[index];
}

void RFPathGainCalibConstant::Reset() {
  const double extra = CalLevelDropDb();
  VYX_API::LevelConstants c{};
  if (m_hw != nullptr) m_hw->GetLevelConstants(&c);
  const double nominal = c.Values[cHWOrlin::kNominalPathGain];
  const double twentyDb = c.Values[cHWOrlin::kTwentyDbLoss];
  const double meAmp = c.Values[cHWOrlin::kMEAmpGain];
  const double preamp = c.Values[cHWOrlin::kPreampGain];
  RFPathGainCalSetup& s = m_calSetup;
  s = RFPathGainCalSetup{};
  // The twenty-dB value is added here and subtracted in the level below, so it has to carry a
  // negative sign to act as a loss: -20 lowers the default gain by 20 dB and raises the
  // calibration level by 20 dB.
  s.DefaultGain[cHWOrlin::kCombinationInputAtten] = nominal + twentyDb;
  s.DefaultGain[cHWOrlin::kCombinationAllOff] = nominal;
  s.DefaultGain[cHWOrlin::kCombinationMEAmp] = nominal + meAmp;
  s.DefaultGain[cHWOrlin::kCombinationPreampMEAmp] = nominal + meAmp + preamp;
  // The all-off path is calibrated at the gain plan's mixer level.
  const double t = cHWOrlin::kMixerLevelDbm - extra;
  s.CalLevel[cHWOrlin::kCombinationAllOff] = t;
  s.CalLevel[cHWOrlin::kCombinationInputAtten] = std::trunc(t - twentyDb);
  // The level drops by the gain in front, so the signal after the amplifier stays near t.
  // Truncation is towards zero: t = -8 and a gain of 12.5 dB give -20.5, stored as -20 dBm.
  s.CalLevel[cHWOrlin::kCombinationMEAmp] = std::trunc(t - meAmp);
  s.CalLevel[cHWOrlin::kCombinationPreampMEAmp] = std::trunc(t - meAmp - preamp);
  // The level constant serves as the starting value until UpdateLowIFPathDelta finds a measured
  // step.
  m_lowIFPathDelta = c.Values[cHWOrlin::kLowIFPathDelta];
}

ReturnStatus RFPathGainCalibConstant::GetCalSetup(RFPathGainCalSetup* out) const {
  return CalibArrays::CopyTo(m_calSetup, out);
}

// ------------------------------------------------------------ look-ups

VYX_API::FreqSettings RFPathGainCalibConstant::BandSettingsOf(double freq, bool* inPlan) const {
  // A frequency outside the plan keeps the zeroed record: filter band 0,
  // which no RF record has, on the IF1-low path, as the gain plan's nominal
  // formulas take it.
  VYX_API::FreqSettings settings{};
  const bool found = m_hw != nullptr && m_hw->GetCenterFreqSettings(freq, &settings) == VYX_API::noError;
  // A failed call may have filled part of the record, so it is zeroed again before the formulas
  // below depend on it.
  if (!found) settings = VYX_API::FreqSettings{};
  if (inPlan != nullptr) *inPlan = found;
  return settings;
}

double RFPathGainCalibConstant::DefaultGainAt(std::int32_t combination, const VYX_API::FreqSettings& settings) {
  if (!IsCombinationValid(combination)) {
    // The flag is set before the log mask is tested, so a first bad state met while error logging
    // is off uses up the one message.
    if (!m_noCombinationLogged) {
      m_noCombinationLogged = true;
      if (VYX_API::GLOGGER().isSetCurrentLogMask(VYX_API::LOG_ERROR)) {
        VYX_API::GLOGGER().logMessage(VYX_API::LOG_ERROR,
                                      "ERROR: RFPathGainCalibConstant::GetGain_dB: state %d is no amplifier "
                                      "combination, answered with the all-off path's default gain (logged once)",
                                      static_cast<int>(combination));
      }
    }
    combination = cHWOrlin::kCombinationAllOff;
  }
  // The IF1-low step is added on path 0, which includes frequencies outside the plan because their
  // settings are zeroed. It comes from the level constant and not from the measured
  // m_lowIFPathDelta.
  const double ifStep = settings.Reserved == 0 ? LevelConstant(cHWOrlin::kLowIFPathDelta) : 0.0;
  return m_calSetup.DefaultGain[combination] + ifStep;
}

double RFPathGainCalibConstant::GetGain_dB(std::int32_t combination, double freq) {
  bool inPlan = false;
  const VYX_API::FreqSettings settings = BandSettingsOf(freq, &inPlan);
  // All three conditions are needed: the combination indexes m_gains in InterpolateInWindow, and a
  // frequency outside the plan has no band settings to match a record with.
  if (IsValid() && IsCombinationValid(combination) && inPlan) {
    std::int32_t lo = 0, hi = -1;
    WindowOf(freq, settings, &lo, &hi);
    double gain = 0.0;
    // An empty window (hi below lo) or a failed interpolation falls through to the default gain.
    if (hi >= lo && InterpolateInWindow(lo, hi, combination, freq, &gain)) return gain;
  }
  return DefaultGainAt(combination, settings);
}

double RFPathGainCalibConstant::GetGainForSettings_dB(bool inputAttenEnable, bool preampEnable, bool meAmpEnable,
                                                      double freq) {
  return GetGain_dB(GetCombination(inputAttenEnable, preampEnable, meAmpEnable), freq);
}

bool RFPathGainCalibConstant::FindBand(double freq, double* start, double* end) {
  // The record may be the nearest one and not contain freq. Without records both ends are 0 and
  // the result is still true.
  const VYX_API::BandRecord* r = RecordFor(freq, BandSettingsOf(freq, nullptr));
  if (start != nullptr) *start = r != nullptr ? r->StartFreq : 0.0;
  if (end != nullptr) *end = r != nullptr ? r->StopFreq : 0.0;
  return true;
}

const VYX_API::BandRecord* RFPathGainCalibConstant::RecordFor(double freq, const VYX_API::FreqSettings& s) const {
  const VYX_API::BandRecord* nearest = nullptr;
  double best = kNoRecordDistanceHz;
  for (const VYX_API::BandRecord& r : m_bandRecords) {
    // Filter band, IF path and LO side must all agree, because a record with other settings
    // describes another signal path even where the frequencies overlap.
    if (r.FilterBand != s.FilterBand || r.Reserved != s.Reserved || r.LO1HighSide != s.LO1HighSide) continue;
    // The range is half open, so a frequency on the border of two records belongs to the upper
    // one.
    if (r.StartFreq <= freq && freq < r.StopFreq) return &r;
    const double toStart = std::fabs(freq - r.StartFreq);
    const double toEnd = std::fabs(freq - r.StopFreq);
    const double distance = toStart < toEnd ? toStart : toEnd;
    // With matching records at 1 to 2 GHz and 4 to 5 GHz, 2.5 GHz is 0.5 GHz from the first and
    // 1.5 GHz from the second, so the first is taken. The strict comparison keeps the earlier
    // record on a tie.
    if (distance < best) {
      best = distance;
      nearest = &r;
    }
  }
  if (nearest != nullptr) return nearest;
  // When no record has the settings, the first record stands in. The pointer refers into
  // m_bandRecords and is invalid once Deserialize replaces them.
  return m_bandRecords.empty() ? nullptr : &m_bandRecords.front();
}

void RFPathGainCalibConstant::FindPointWindow(double freq, std::int32_t* lo, std::int32_t* hi) {
  // Locals take the result because WindowOf writes through both pointers without a check, while
  // here either may be null.
  std::int32_t first = 0, last = -1;
  WindowOf(freq, BandSettingsOf(freq, nullptr), &first, &last);
  if (lo != nullptr) *lo = first;
  if (hi != nullptr) *hi = last;
}

void RFPathGainCalibConstant::WindowOf(double freq, const VYX_API::FreqSettings& settings, std::int32_t* lo,
                                       std::int32_t* hi) const {
  const std::int32_t n = m_freqs.GetSize();
  // An empty table is reported as 0 to -1, which GetGain_dB recognises by hi being below lo.
  if (n == 0) {
    *lo = 0;
    *hi = -1;
    return;
  }
  // The last point at or below freq (0 below the second point).
  std::int32_t k = 1;
  while (k < n && m_freqs[k] <= freq) ++k;
  // The scan stopped at the first point above freq, so one step back gives the last point at or
  // below it.
  --k;
  const VYX_API::BandRecord* band = RecordFor(freq, settings);
  const double bs = band != nullptr ? band->StartFreq : 0.0;
  const double be = band != nullptr ? band->StopFreq : 0.0;
  // The band's points, from the second point of the table on.
  std::int32_t first = 1;
  while (first < n && !(m_freqs[first] >= bs)) ++first;
  // When no point from index 1 on reaches the band's start, the table's last point stands in,
  // which also keeps the index valid for a table of one point.
  if (first >= n) first = n - 1;
  std::int32_t last = first;
  while (last < n && !(m_freqs[last] >= be)) ++last;
  // The point that ended the scan is at or above the band's end and is left out. A band that falls
  // between two neighbouring points thus gets last = first - 1, an empty window.
  last = last < n ? last - 1 : n - 1;
  // If the band holds points 10 to 20 and freq lies between points 14 and 15, k is 14 and the
  // window becomes 13 to 16. Near a band edge it is shorter, so points of a neighbouring band are
  // not mixed in.
  if (bs <= freq && freq < be) {
    // Up to four points around freq.
    if (k - 1 > first) first = k - 1;
    if (k + 2 < last) last = k + 2;
  } else if (freq < bs) {
    // For a frequency below the band, its first two points at most are kept.
    if (first + 1 < last) last = first + 1;
  } else if (last - 1 > first) {
    // For a frequency at or above the band's end, its last two points at most are kept.
    first = last - 1;
  }
  *lo = first;
  *hi = last;
}

bool RFPathGainCalibConstant::InterpolateInWindow(std::int32_t lo, std::int32_t hi, std::int32_t combination,
                                                  double freq, double* gain) {
  const DSPL::VecReal64& gains = m_gains[combination];
  // The gains are checked apart from the frequencies because SetFreqs and SetCalibData can leave
  // the two with different lengths. The combination must already be valid, since it has indexed
  // m_gains above.
  if (lo < 0 || hi >= m_freqs.GetSize() || hi >= gains.GetSize()) return false;
  return m_window.At(m_freqs.GetPtr(), gains.GetPtr(), lo, hi, freq, gain);
}

ReturnStatus RFPathGainCalibConstant::UpdateLowIFPathDelta() {
  // This value stands when there is no valid table or when no neighbouring records switch the IF
  // path.
  m_lowIFPathDelta = LevelConstant(cHWOrlin::kLowIFPathDelta);
  if (!IsValid()) return VYX_API::noError;
  for (std::size_t i = 1; i < m_bandRecords.size(); ++i) {
    const VYX_API::BandRecord& before = m_bandRecords[i - 1];
    const VYX_API::BandRecord& at = m_bandRecords[i];
    // Within one filter band a change of IF path is the remaining difference looked for, so the
    // gain step across the border is taken as that of the IF paths. The search ends at the first
    // such border.
    if (at.FilterBand != before.FilterBand || at.Reserved == before.Reserved) continue;
    const double x = at.StartFreq;
    // The two probes lie on either side of the border, so the look-ups use different records. If
    // the upper side is IF1-low with -10 dB and the lower side gives -12 dB, the step is +2 dB;
    // with the paths exchanged the sign is turned, giving -2 dB.
    const double gainBelow = GetGain_dB(cHWOrlin::kCombinationAllOff, x - kIFSwitchProbeHz);
    const double gainAt = GetGain_dB(cHWOrlin::kCombinationAllOff, x);
    // The IF1-low path's gain over the IF1-high path's.
    m_lowIFPathDelta = at.Reserved == 0 ? gainAt - gainBelow : gainBelow - gainAt;
    break;
  }
  return VYX_API::noError;
}

// ------------------------------------------------------------ combinations and calibration data

std::int32_t RFPathGainCalibConstant::GetCombination(bool inputAttenEnable, bool preampEnable, bool meAmpEnable) {
  for (std::int32_t k = 0; k < kGainVectors; ++k) {
    const cHWOrlin::CombinationStates& s = cHWOrlin::kCombinations[k];
    if (s.inputAttenEnable == inputAttenEnable && s.preampEnable == preampEnable && s.meAmpEnable == meAmpEnable) {
      return k;
    }
  }
  // GetGain_dB accepts this value and answers it with the all-off path's default gain, so
  // GetGainForSettings_dB passes it on unchecked.
  return kNoCombination;
}

ReturnStatus RFPathGainCalibConstant::GetCombinationSettings(std::int32_t combination, bool* inputAttenEnable,
                                                             bool* preampEnable, bool* meAmpEnable) {
  // The checks come before the first output is written, so a refusal changes none of them.
  if (!IsCombinationValid(combination) || inputAttenEnable == nullptr || preampEnable == nullptr ||
      meAmpEnable == nullptr) {
    return VYX_API::errorParameter;
  }
  const cHWOrlin::CombinationStates& s = cHWOrlin::kCombinations[combination];
  *inputAttenEnable = s.inputAttenEnable;
  *preampEnable = s.preampEnable;
  *meAmpEnable = s.meAmpEnable;
  return VYX_API::noError;
}

ReturnStatus RFPathGainCalibConstant::GetCalLevel(std::int32_t combination, float* level) {
  return CalibArrays::LevelAt(m_calSetup.CalLevel, kGainVectors, combination, level);
}

bool RFPathGainCalibConstant::PayloadFits(std::int32_t n) const {
  // The records are counted from the hardware's plan, as Serialize does, and not from those
  // loaded; otherwise data accepted here could be too large to write.
  const std::int64_t records = static_cast<std::int64_t>(RFRowsOfPlan(m_hw).size());
  // A frequency costs 24 bytes: 8 as float64 and 4 x 4 for its float32 gain in the four
  // combinations.
  const std::int64_t size = kHeaderBytes + kPackedRecordBytes * records + std::int64_t{24} * n;
  return n > 0 && size <= m_maxPayloadBytes;
}

ReturnStatus RFPathGainCalibConstant::SetFreqs(std::int32_t count, const double* freqs) {
  // The count is judged first, so the values are not read for a count that no payload could hold.
  if (!PayloadFits(count) || !CalibArrays::AllFinite(freqs, count)) return VYX_API::errorParameter;
  // The gain vectors keep their old lengths, so after a change of count a new SetCalibData is
  // needed for the combinations before Serialize accepts the table.
  return CalibArrays::Assign(m_freqs, freqs, count) ? VYX_API::noError : VYX_API::errorParameter;
}

ReturnStatus RFPathGainCalibConstant::SetCalibData(std::int32_t combination, std::int32_t count,
                                                   const float* gains) {
  if (!IsCombinationValid(combination) || !PayloadFits(count) || !CalibArrays::AllFinite(gains, count)) {
    return VYX_API::errorParameter;
  }
  // The count is not compared with the frequencies, which lets the vectors be set in either order;
  // Serialize makes that comparison.
  return CalibArrays::Assign(m_gains[combination], gains, count) ? VYX_API::noError : VYX_API::errorParameter;
}

ReturnStatus RFPathGainCalibConstant::GetCalibData(std::int32_t combination, std::int32_t* count, float** gains,
                                                   double** freqs) {
  if (!IsCombinationValid(combination) || count == nullptr || gains == nullptr) return VYX_API::errorParameter;
  const DSPL::VecReal64& g = m_gains[combination];
  const std::int32_t n = g.GetSize();
  // The lengths matter here just when the frequencies are requested too; gains alone can be read
  // before SetFreqs has matched them.
  if (freqs != nullptr && m_freqs.GetSize() != n) return kMismatchedSize;
  *gains = CalibArrays::NewCopy<float>(g);
  if (freqs != nullptr) *freqs = CalibArrays::NewCopy<double>(m_freqs);
  *count = n;
  return VYX_API::noError;
}

// ------------------------------------------------------------ payload

ReturnStatus RFPathGainCalibConstant::Serialize(std::uint8_t** bytes, std::int32_t* length) {
  if (bytes == nullptr || length == nullptr) return VYX_API::errorParameter;
  const std::int32_t n = m_freqs.GetSize();
  // The payload stores one vector length for all combinations, so a single vector of another
  // length makes the table impossible to write.
  for (const DSPL::VecReal64& g : m_gains) {
    if (g.GetSize() != n) return kMismatchedSize;
  }
  const std::vector<VYX_API::BandRecord> records = RFRowsOfPlan(m_hw);
  const auto r = static_cast<std::int32_t>(records.size());
  const std::int64_t size = kHeaderBytes + std::int64_t{kPackedRecordBytes} * r + std::int64_t{24} * n;
  if (size > m_maxPayloadBytes) return kMismatchedSize;
  const std::int32_t recordsOffset = kHeaderBytes;
  // Records, frequencies and gains follow one another without gaps; the size check above keeps
  // these 32-bit sums within the payload limit.
  const std::int32_t freqsOffset = recordsOffset + kPackedRecordBytes * r;
  const std::int32_t gainsOffset = freqsOffset + 8 * n;
  std::uint8_t* out = new std::uint8_t[static_cast<std::size_t>(size)]();
  PutI32(out, kVersion);
  PutI32(out + kGainRecordsOffsetWord, recordsOffset);
  PutI32(out + kGainRecordCountWord, r);
  PutI32(out + kGainFreqsOffsetWord, freqsOffset);
  PutI32(out + kGainFreqCountWord, n);
  PutI32(out + kGainGainsOffsetWord, gainsOffset);
  PutI32(out + kGainVectorCountWord, kGainVectors);
  PutI32(out + kGainVectorLengthWord, n);
  // The first record's start is written as 0, so once reloaded it covers frequencies below the
  // plan's first RF row too. If that row starts at 100 MHz, RecordFor still finds 50 MHz inside it
  // when the settings match.
  for (std::int32_t i = 0; i < r; ++i) {
    PackBandRecord(out + recordsOffset + kPackedRecordBytes * i, records[static_cast<std::size_t>(i)],
                   i == 0 ? 0.0 : records[static_cast<std::size_t>(i)].StartFreq);
  }
  CalibArrays::WriteF64s(out + freqsOffset, m_freqs.GetPtr(), n);
  // The gain vectors lie end to end: with n = 100 each takes 400 bytes, so vector 2 begins 800
  // bytes after gainsOffset.
  for (std::int32_t j = 0; j < kGainVectors; ++j) CalibArrays::WriteF32s(out + gainsOffset + 4 * j * n, m_gains[j].GetPtr(), n);
  *bytes = out;
  *length = static_cast<std::int32_t>(size);
  return VYX_API::noError;
}

ReturnStatus RFPathGainCalibConstant::Deserialize(const std::uint8_t* bytes, std::int32_t length) {
  if (bytes == nullptr || length < 4) return kInvalidFormat;
  m_storedVersion = GetI32(bytes);
  // The version and the legacy flag are set before the payload is judged, so they describe the
  // last payload offered, even a refused one.
  m_legacyFormat = m_storedVersion == kLegacyVersion;
  // Both versions are read by the same layout below. The length test precedes the vector count,
  // which lies deeper in the header than the four bytes checked so far.
  if ((m_storedVersion != kVersion && m_storedVersion != kLegacyVersion) || length < kHeaderBytes ||
      GetI32(bytes + kGainVectorCountWord) != kGainVectors) {
    return kInvalidFormat;
  }
  const std::int32_t recordsOffset = GetI32(bytes + kGainRecordsOffsetWord);
  const std::int32_t r = GetI32(bytes + kGainRecordCountWord);
  const std::int32_t freqsOffset = GetI32(bytes + kGainFreqsOffsetWord);
  const std::int32_t n = GetI32(bytes + kGainFreqCountWord);
  const std::int32_t gainsOffset = GetI32(bytes + kGainGainsOffsetWord);
  const std::int32_t m = GetI32(bytes + kGainVectorLengthWord);
  // Gains that do not match the frequencies one to one would be read beyond
  // their end by the look-ups.
  if (m != n || !BlockInside(recordsOffset, r, 1, kPackedRecordBytes, length) ||
      !BlockInside(freqsOffset, n, 1, sizeof(double), length) ||
      !BlockInside(gainsOffset, kGainVectors, m, sizeof(float), length)) {
    return kInvalidFormat;
  }
  // Up to here a refusal leaves the former table in use; a failure after this point leaves it not
  // loaded.
  m_loaded = false;
  // The whole payload is decoded into locals before a member changes, so a failure while decoding
  // cannot leave new records beside old gains.
  const bool imported = CalibArrays::Imported([&] {
    std::vector<VYX_API::BandRecord> records;
    records.reserve(static_cast<std::size_t>(r));
    for (std::int32_t i = 0; i < r; ++i) records.push_back(UnpackBandRecord(bytes + recordsOffset + kPackedRecordBytes * i));
    DSPL::VecReal64 freqs;
    CalibArrays::ReadF64s(bytes + freqsOffset, n, freqs);
    DSPL::VecReal64 gains[kGainVectors];
    for (std::int32_t j = 0; j < kGainVectors; ++j) {
      CalibArrays::ReadF32s(bytes + gainsOffset + 4 * static_cast<std::size_t>(j) * m, m, gains[j]);
    }
    m_bandRecords = std::move(records);
    m_freqs = freqs;
    for (std::int32_t j = 0; j < kGainVectors; ++j) m_gains[j] = gains[j];
  });
  if (!imported) return kInvalidFormat;
  m_loaded = true;
  // This must follow the loaded flag, because it measures the step through IsValid and GetGain_dB,
  // which have to see the new table.
  UpdateLowIFPathDelta();
  return VYX_API::noError;
}

}  // namespace VYXOrlin_API
