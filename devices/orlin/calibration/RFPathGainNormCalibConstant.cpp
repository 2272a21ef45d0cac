/*
 * Keeps a matrix of normalisation gains with one column per band centre, and separately works out
 * how far the path gain has drifted with temperature. Reset derives the band centres from the
 * hardware's band table, and SetNormData ties its columns to those centres and their band records,
 * so Reset has to run first. Serialize and Deserialize carry the same three arrays (frequencies,
 * records, gains) through one payload. SetNormData and Deserialize set the loaded flag that
 * reading the table, saving it and writing it to the device depend on. The temperature correction
 * does not look at that flag: it rests on the temperatures and validity flags set through the
 * setters, SetAlignGains and Reset.
 */
#include "devices/orlin/calibration/RFPathGainNormCalibConstant.h"

#include <cmath>
#include <cstddef>
#include <new>

#include "api/hardware/ConfigFileBase.h"
#include "devices/common/PayloadBytes.h"
#include "devices/orlin/cHWOrlin.h"
#include "devices/orlin/calibration/CalibArrays.h"
#include "sigcore/infra/DSPLException.h"

namespace VYXOrlin_API {

template class CalibTable<DSPL::iRFPathGainNormCalibConstant>;

namespace {

using namespace VYX_API::PayloadBytes;

// Header words of block 7.
constexpr std::int32_t kNormRowsWord = 4;
// These are byte offsets into the payload, not word indices: the version fills bytes 0 to 3, the
// rows bytes 4 to 7, and the points start at byte 8.
constexpr std::int32_t kNormPointsWord = 8;
// The three offset words hold positions counted from the start of the payload.
constexpr std::int32_t kNormFreqsOffsetWord = 12;
constexpr std::int32_t kNormBandsOffsetWord = 16;
constexpr std::int32_t kNormGainsOffsetWord = 20;

// Places in a 48-byte band record (the in-memory layout of BandRecord).
static_assert(sizeof(VYX_API::BandRecord) == RFPathGainNormCalibConstant::kBandRecordBytes);
// Taking the places from the struct ties the stored format to its member order. The size check
// above does not notice two members of equal size being swapped, yet that would change how
// existing payloads are read.
constexpr std::size_t kNormLFPath = offsetof(VYX_API::BandRecord, LFPath);
constexpr std::size_t kNormFilterBand = offsetof(VYX_API::BandRecord, FilterBand);
// The member called Reserved carries data in this format: it is written and read back like the
// others, so it must not be treated as padding.
constexpr std::size_t kNormFirstIF = offsetof(VYX_API::BandRecord, Reserved);
constexpr std::size_t kNormSecondLO = offsetof(VYX_API::BandRecord, SecondLOSetting);
constexpr std::size_t kNormLo1RfOutput = offsetof(VYX_API::BandRecord, Lo1RfOuputSelected);
constexpr std::size_t kNormRFPath = offsetof(VYX_API::BandRecord, RFPathSelected);
constexpr std::size_t kNormLO1HighSide = offsetof(VYX_API::BandRecord, LO1HighSide);
constexpr std::size_t kNormSwapIQ = offsetof(VYX_API::BandRecord, SwapIQ);

// The record field by field, its padding zero (p: 48 zeroed bytes).
void PutNormBandRecord(std::uint8_t* p, const VYX_API::BandRecord& r) {
  PutF64(p, r.StartFreq);
  PutF64(p + 8, r.StopFreq);
  // Flags go out as exactly 0 or 1 in a single byte; the bytes after them are not written, which
  // is why the caller has to supply zeroed memory.
  p[kNormLFPath] = r.LFPath ? 1 : 0;
  PutI32(p + kNormFilterBand, r.FilterBand);
  PutI32(p + kNormFirstIF, r.Reserved);
  PutI32(p + kNormSecondLO, r.SecondLOSetting);
  PutI32(p + kNormLo1RfOutput, r.Lo1RfOuputSelected);
  PutI32(p + kNormRFPath, r.RFPathSelected);
  p[kNormLO1HighSide] = r.LO1HighSide ? 1 : 0;
  p[kNormSwapIQ] = r.SwapIQ ? 1 : 0;
}

// Any non-zero flag byte reads as true (a stored byte is never copied into a bool).
VYX_API::BandRecord GetNormBandRecord(const std::uint8_t* p) {
  VYX_API::BandRecord r{};
  r.StartFreq = GetF64(p);
  r.StopFreq = GetF64(p + 8);
  r.LFPath = p[kNormLFPath] != 0;
  r.FilterBand = GetI32(p + kNormFilterBand);
  r.Reserved = GetI32(p + kNormFirstIF);
  r.SecondLOSetting = GetI32(p + kNormSecondLO);
  r.Lo1RfOuputSelected = GetI32(p + kNormLo1RfOutput);
  r.RFPathSelected = GetI32(p + kNormRFPath);
  r.LO1HighSide = p[kNormLO1HighSide] != 0;
  r.SwapIQ = p[kNormSwapIQ] != 0;
  return r;
}

// Reads the whole matrix as one run from row 0, so it relies on contiguous rows, as Serialize and
// Deserialize also do. SetNormData tests the dimensions first, so an empty matrix never gets here.
bool AllGainsFinite(const DSPL::MatReal32& gains) {
  const std::int32_t n = gains.GetRows() * gains.GetCols();
  return CalibArrays::AllFinite(gains.GetPtr(0), n);
}

}  // namespace

// Sets only the identity of the block. The band centres are not filled in here but by Reset.
RFPathGainNormCalibConstant::RFPathGainNormCalibConstant(cHWOrlin* hardware, VYX_API::cUSBControlBase* usb)
    : CalibTable(hardware, usb) {
  m_formatVersion = kVersion;
  m_name = "RF signal path gain normalization calibration constants";
  m_blockId = kBlock;
}

RFPathGainNormCalibConstant::~RFPathGainNormCalibConstant() = default;

void RFPathGainNormCalibConstant::SetAuxValue(double) {}

// NaN is ignored and the previous temperature stays. An infinite value is stored, but the range
// test in GetTemperatureCorrection then gives 0.
void RFPathGainNormCalibConstant::SetCurrentTemperature(double degC) {
  if (std::isnan(degC)) return;
  m_currentTemperature = degC;
  m_temperatureGiven = true;
  m_temperatureValid = true;
}

// The value matters only on boards with a PCB revision above 6, and Reset discards it, so it has
// to be given again after each Reset.
void RFPathGainNormCalibConstant::SetCalibrationTemperature(double degC) {
  // An infinite reference would make the correction infinite.
  if (!std::isfinite(degC)) return;
  m_calTemperature = degC;
  m_calTemperatureValid = true;
}

// Prepares the set-up for the present hardware and invalidates the temperature state. The gains,
// their frequencies and records, the loaded flag and the last temperature given all stay.
void RFPathGainNormCalibConstant::Reset() {
  m_pcbRevAbove6 = m_hw != nullptr && m_hw->IsPCBRevisionAbove6();
  std::int32_t rows = 0;
  VYX_API::BandRecord* table = nullptr;
  if (m_hw != nullptr) m_hw->GetBandTable(&rows, &table);
  if (table == nullptr) rows = 0;
  // Row 0 of the band table is left out, so a table of 9 rows gives at most 8 bands, and band i
  // comes from row i + 1.
  std::int32_t bands = rows > 1 ? rows - 1 : 0;
  if (bands > GainNormCalSetup::kMaxBands) bands = GainNormCalSetup::kMaxBands;
  for (std::int32_t i = 0; i < GainNormCalSetup::kMaxBands; ++i) {
    // The centre is the arithmetic mean of the edges: 1 GHz to 2 GHz gives 1.5 GHz. Entries past
    // the last band are zeroed so that none survive from an earlier plan.
    m_calSetup.BandCenters[i] = i < bands ? (table[i + 1].StartFreq + table[i + 1].StopFreq) / 2.0 : 0.0;
  }
  m_calSetup.BandCount = bands;
  m_temperatureValid = false;
  m_legacyBandPlan = false;
  m_calTemperature = 0.0;
  m_calTemperatureValid = false;
}

ReturnStatus RFPathGainNormCalibConstant::GetCalSetup(GainNormCalSetup* out) const {
  return CalibArrays::CopyTo(m_calSetup, out);
}

// ------------------------------------------------------------ calibration data

ReturnStatus RFPathGainNormCalibConstant::SetNormData(const DSPL::MatReal32& gains) {
  const std::int32_t cols = gains.GetCols();
  if (gains.GetRows() < 1 || cols < 1 || cols > m_calSetup.BandCount || !AllGainsFinite(gains) ||
      m_hw == nullptr) {
    return VYX_API::errorParameter;
  }
  std::vector<VYX_API::BandRecord> bands;
  const bool imported = CalibArrays::Imported([&] {
    bands.reserve(static_cast<std::size_t>(cols));
    for (std::int32_t j = 0; j < cols; ++j) {
      const std::int32_t index = m_hw->GetBandIndex(m_calSetup.BandCenters[j]);
      // Leaving early makes the list shorter than the columns, which the size test after the
      // import turns into errorParameter.
      if (index < 0) return;
      bands.push_back(m_hw->GetBandRecord(index));
    }
  });
  if (!imported || static_cast<std::int32_t>(bands.size()) != cols) return VYX_API::errorParameter;
  const bool stored = CalibArrays::Imported([&] {
    // The copies are built before the first member is assigned, so a failure while building them
    // leaves the earlier table in place.
    DSPL::VecReal64 freqs(cols);
    for (std::int32_t j = 0; j < cols; ++j) freqs[j] = m_calSetup.BandCenters[j];
    DSPL::MatReal32 copy(gains);
    m_normFreqs = freqs;
    m_normGains = copy;
    m_normBands = std::move(bands);
  });
  if (!stored) return VYX_API::errorParameter;
  m_loaded = true;
  return VYX_API::noError;
}

// Only the dimensions of the matrix are looked at. Success makes the correction available again
// after a Reset, provided a temperature has been given at some time, because
// GetTemperatureCorrection wants both flags.
ReturnStatus RFPathGainNormCalibConstant::SetAlignGains(const DSPL::MatReal32& gains) {
  if (gains.GetRows() < 1 || gains.GetCols() < 1) return VYX_API::errorParameter;
  m_temperatureValid = true;
  return VYX_API::noError;
}

ReturnStatus RFPathGainNormCalibConstant::GetNormData(DSPL::VecReal64& freqs, DSPL::MatReal32& gains) const {
  if (!IsLoaded()) return VYX_API::errorFailed;
  freqs = m_normFreqs;
  gains = m_normGains;
  return VYX_API::noError;
}

ReturnStatus RFPathGainNormCalibConstant::GetCalibData(std::int32_t row, std::int32_t* count, double** freqs,
                                                       float** values) const {
  if (row < 0 || count == nullptr || freqs == nullptr || values == nullptr) return VYX_API::errorParameter;
  if (!IsLoaded()) return VYX_API::errorFailed;
  // A row beyond the levels: 302.
  return CalibArrays::NewRowAndFreqs(m_normGains, row, m_normFreqs, count, values, freqs);
}

// ------------------------------------------------------------ temperature correction

double RFPathGainNormCalibConstant::Drift(std::int32_t band, double degC, std::int32_t combination) const {
  const TemperatureDrift::Set set = DriftSet();
  if (band < 0 || band >= TemperatureDrift::BandCount(set) || combination < 0 ||
      combination >= TemperatureDrift::kCombinations) {
    return 0.0;
  }
  // Finds the segment lo..hi around degC. Were the breakpoints 0, 20 and 40, then 20 would select
  // 20..40, since a value equal to a breakpoint belongs to the segment above it. 50 would run off
  // the end and be brought back to 20..40, and -5 would use 0..20.
  int hi = 1;
  while (hi < TemperatureDrift::kBreakpoints && !(degC < TemperatureDrift::Breakpoint(set, hi))) ++hi;
  if (hi == TemperatureDrift::kBreakpoints) hi = TemperatureDrift::kBreakpoints - 1;
  const int lo = hi - 1;
  const double bLo = TemperatureDrift::Breakpoint(set, lo);
  double bHi = TemperatureDrift::Breakpoint(set, hi);
  // Two equal breakpoints would give a segment of zero width, so the upper one is moved by 0.001
  // before interpolating.
  if (bLo == bHi) bHi += 0.001;
  double value = 0.0;
  try {
    value = Interpolate2Point(bLo, bHi, TemperatureDrift::Coefficient(set, combination, band, lo),
                              TemperatureDrift::Coefficient(set, combination, band, hi), degC);
  } catch (const DSPL::DSPLException&) {
    value = 0.0;
  } catch (const std::bad_alloc&) {
    value = 0.0;
  }
  return value - TemperatureDrift::Coefficient(set, combination, band, TemperatureDrift::kReferenceBreakpoint);
}

// Answers 0 whenever a condition for correcting is not met, so a caller cannot tell "no
// correction" from a correction of 0 dB.
double RFPathGainNormCalibConstant::GetTemperatureCorrection(double freq, std::int32_t combination) const {
  if (combination < 0 || combination >= TemperatureDrift::kCombinations || !m_temperatureValid ||
      !m_temperatureGiven) {
    return 0.0;
  }
  const TemperatureDrift::Set set = DriftSet();
  const double t = m_currentTemperature;
  VYX_API::ConfigFileBase* file = m_hw != nullptr ? m_hw->GetConfigFile() : nullptr;
  if (file == nullptr) return 0.0;
  VYX_API::HwConfigSettings config{};
  // The correction is switched off only when the setting is present and false; a configuration
  // without the setting leaves it on.
  if (file->GetSettings(&config) != nullptr && config.ApplyGainAlignSet && !config.ApplyGainAlign) return 0.0;
  // Both limits are themselves accepted.
  if (t < kMinTemperatureC || t > kMaxTemperatureC) return 0.0;
  const int band = TemperatureDrift::BandOf(set, freq);
  if (band < 0) return 0.0;
  const double present = Drift(band, t, combination);
  // With a usable calibration temperature the result is the change since calibration: a drift of
  // 0.8 dB now and 0.3 dB then gives 0.8 - 0.3 = 0.5 dB, and the reference breakpoint's
  // coefficient cancels out. Otherwise the fixed fallback of the drift set takes the place of the
  // second term.
  const double reference =
      m_pcbRevAbove6 && m_calTemperatureValid ? -Drift(band, m_calTemperature, combination) : TemperatureDrift::FallbackDb(set);
  return present + reference;
}

// ------------------------------------------------------------ payload and writes

ReturnStatus RFPathGainNormCalibConstant::WriteToDevice() {
  // Tested before the loaded flag, so old firmware is reported even when there is no table to
  // write.
  if (FirmwareTooOldForNormalisation()) return kIncompatibleFirmware;
  if (!IsLoaded()) return VYX_API::errorFailed;
  return CalibConstantBase::WriteToDevice();
}

ReturnStatus RFPathGainNormCalibConstant::SaveToFile(const char* path) {
  if (!IsLoaded()) return VYX_API::errorFailed;
  return CalibConstantBase::SaveToFile(path);
}

// On success the caller receives a new[] buffer; on an error return neither output is touched.
ReturnStatus RFPathGainNormCalibConstant::Serialize(std::uint8_t** bytes, std::int32_t* length) {
  if (bytes == nullptr || length == nullptr) return VYX_API::errorParameter;
  if (!IsLoaded()) return VYX_API::errorFailed;
  const std::int32_t n = m_normFreqs.GetSize();
  const std::int32_t r = m_normGains.GetRows();
  // Each frequency needs one record and, when there are gain rows, one column; the reader takes
  // all three from the single point count.
  if (static_cast<std::int32_t>(m_normBands.size()) != n || (r > 0 && m_normGains.GetCols() != n)) {
    return kMismatchedSize;
  }
  // Computed in 64 bits so that the limit is tested before the 32-bit offsets are formed. With 10
  // points and 3 rows this is the header plus 56 * 10 + 4 * 30 = 680 bytes; the records then start
  // 80 bytes after the header and the gains 560.
  const std::int64_t size = kHeaderBytes + std::int64_t{8 + kBandRecordBytes} * n + std::int64_t{4} * r * n;
  if (size > m_maxPayloadBytes) return kMismatchedSize;
  const std::int32_t freqsOffset = kHeaderBytes;
  const std::int32_t bandsOffset = freqsOffset + 8 * n;
  const std::int32_t gainsOffset = bandsOffset + kBandRecordBytes * n;
  // The trailing parentheses zero the buffer, which PutNormBandRecord needs for its padding and
  // which also clears header bytes not written below.
  std::uint8_t* out = new std::uint8_t[static_cast<std::size_t>(size)]();
  PutI32(out, kVersion);
  PutI32(out + kNormRowsWord, r);
  PutI32(out + kNormPointsWord, n);
  PutI32(out + kNormFreqsOffsetWord, freqsOffset);
  PutI32(out + kNormBandsOffsetWord, bandsOffset);
  PutI32(out + kNormGainsOffsetWord, gainsOffset);
  CalibArrays::WriteF64s(out + freqsOffset, m_normFreqs.GetPtr(), n);
  for (std::int32_t i = 0; i < n; ++i) {
    PutNormBandRecord(out + bandsOffset + kBandRecordBytes * i, m_normBands[static_cast<std::size_t>(i)]);
  }
  if (r > 0 && n > 0) CalibArrays::WriteF32s(out + gainsOffset, m_normGains.GetPtr(0), r * n);
  *bytes = out;
  *length = static_cast<std::int32_t>(size);
  return VYX_API::noError;
}

ReturnStatus RFPathGainNormCalibConstant::Deserialize(const std::uint8_t* bytes, std::int32_t length) {
  if (bytes == nullptr || length < 4) return kInvalidFormat;
  // Stored before the remaining checks, so a payload refused for its version still leaves that
  // version in m_storedVersion.
  m_storedVersion = GetI32(bytes);
  if (m_storedVersion != kVersion || length < kHeaderBytes) return kInvalidFormat;
  const std::int32_t r = GetI32(bytes + kNormRowsWord);
  const std::int32_t n = GetI32(bytes + kNormPointsWord);
  const std::int32_t freqsOffset = GetI32(bytes + kNormFreqsOffsetWord);
  const std::int32_t bandsOffset = GetI32(bytes + kNormBandsOffsetWord);
  const std::int32_t gainsOffset = GetI32(bytes + kNormGainsOffsetWord);
  // The counts and offsets come from the payload itself, so all three arrays have to fit within
  // length before anything is read through them.
  if (!BlockInside(freqsOffset, n, 1, sizeof(double), length) ||
      !BlockInside(bandsOffset, n, 1, kBandRecordBytes, length) ||
      !BlockInside(gainsOffset, r, n, sizeof(float), length)) {
    return kInvalidFormat;
  }
  // Refusals above this point leave the table and its loaded flag as they were. From here on a
  // failed import leaves the table marked as not loaded.
  m_loaded = false;
  const bool imported = CalibArrays::Imported([&] {
    DSPL::VecReal64 freqs;
    CalibArrays::ReadF64s(bytes + freqsOffset, n, freqs);
    std::vector<VYX_API::BandRecord> bands;
    bands.reserve(static_cast<std::size_t>(n));
    // The records are those stored with the gains; they are not compared with the band plan of the
    // connected hardware.
    for (std::int32_t i = 0; i < n; ++i) bands.push_back(GetNormBandRecord(bytes + bandsOffset + kBandRecordBytes * i));
    DSPL::MatReal32 gains(r, n);
    if (r > 0 && n > 0) CalibArrays::ReadF32Into(bytes + gainsOffset, r * n, gains.GetPtr(0));
    m_normFreqs = freqs;
    m_normBands = std::move(bands);
    m_normGains = gains;
  });
  if (!imported) return kInvalidFormat;
  m_loaded = true;
  return VYX_API::noError;
}

}  // namespace VYXOrlin_API
