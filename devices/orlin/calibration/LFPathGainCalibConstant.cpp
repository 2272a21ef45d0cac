/*
 * Keeps the LF path's gain table, answers gain look-ups from it and converts it to and from the
 * calibration payload. A new calibration starts with InitCalibData, which fixes the array sizes;
 * SetVGACalibData and SetPathCalibData then fill those arrays and refuse data that does not fit
 * them, and Serialize writes the result whether or not the table counts as loaded. Deserialize
 * replaces the arrays from a payload and sets the loaded flag. Look-ups fall back to the gain chip
 * or the level constants whenever the table cannot answer.
 */
#include "devices/orlin/calibration/LFPathGainCalibConstant.h"

#include <cmath>
#include <cstring>
#include <new>

#include "api/hardware/RFControlBase.h"
#include "api/hardware/iGain.h"
#include "devices/common/HardwareRecords.h"
#include "devices/common/PayloadBytes.h"
#include "devices/orlin/cHWOrlin.h"
#include "devices/orlin/calibration/CalibArrays.h"
#include "sigcore/infra/DSPLException.h"

namespace VYXOrlin_API {

// Pairs with the extern template declaration in the header: the base's members are instantiated
// here, and other units that include the header link against them.
template class CalibTable<DSPL::iLFPathGainCalibConstant>;

namespace {

using namespace VYX_API::PayloadBytes;

// Places in the payload header.
constexpr std::int32_t kLFSettingCountWord = 4;
constexpr std::int32_t kLFRowCountWord = 8;
constexpr std::int32_t kLFFreqCountWord = 12;
constexpr std::int32_t kLFNominalOffsetWord = 16;
constexpr std::int32_t kLFGainOffsetWord = 20;
constexpr std::int32_t kLFRangeIdsOffsetWord = 24;
constexpr std::int32_t kLFFreqsOffsetWord = 28;
constexpr std::int32_t kLFPathGainOffsetWord = 32;

// The calibration levels: 12 dB below the ADC's full scale (dBm) at the
// output of the path, less its level constant's gain, plus 2 dB, for the
// first decade of settings; 10 dB less for each further ten settings.
constexpr double kLFAdcFullScaleDbm = 10.0;
constexpr double kLFCalLevelBelowFullScaleDb = 12.0;
constexpr double kLFCalLevelRaiseDb = 2.0;
constexpr std::int32_t kLFSettingsPerDecade = 10;
constexpr double kLFDecadeStepDb = 10.0;

}  // namespace

LFPathGainCalibConstant::LFPathGainCalibConstant(cHWOrlin* hardware, VYX_API::cUSBControlBase* usb)
    : CalibTable(hardware, usb) {
  m_formatVersion = kVersion;
  m_name = "LF signal path gain calibration constants";
  m_blockId = kBlock;
}

LFPathGainCalibConstant::~LFPathGainCalibConstant() = default;

VYX_API::iGain* LFPathGainCalibConstant::LFGainChip() const {
  VYX_API::RFControlBase* rf = m_hw != nullptr ? m_hw->GetRFControl() : nullptr;
  return rf != nullptr ? rf->GetLFGain() : nullptr;
}

void LFPathGainCalibConstant::Reset() {
  m_calSetup = LFPathGainCalSetup{};
  VYX_API::LevelConstants c{};
  // The constants start zeroed, so without hardware the path gain counts as 0 dB.
  if (m_hw != nullptr) m_hw->GetLevelConstants(&c);
  // A path gain of 20 dB gives trunc(10 - 12 - 20 + 2) = -20 dBm for the first decade.
  const double start = std::trunc(kLFAdcFullScaleDbm - kLFCalLevelBelowFullScaleDb - c.Values[cHWOrlin::kLFPathGain] +
                                  kLFCalLevelRaiseDb);
  for (std::int32_t i = 0; i < kVGASettings; ++i) {
    // The integer division groups the settings by ten: with a start of -20 dBm, indices 0 to 9 get
    // -20, 10 to 19 get -30, and 40 to 45 get -60.
    m_calSetup.CalLevel[i] = start - kLFDecadeStepDb * (i / kLFSettingsPerDecade);
  }
  // One row can never equal kRows, so HasResponse refuses this matrix and InterpolateGain does not
  // index its second row.
  m_pathGain.Resize(1, 1);
  m_pathGain.SetZero();
}

// ------------------------------------------------------------ look-ups

double LFPathGainCalibConstant::GetVGAGain_dB(double setting) {
  VYX_API::iGain* chip = LFGainChip();
  // The realised gain is narrowed to float just as SetVGACalibData narrows the nominal gains it
  // stores, so equal chip gains compare equal below.
  const float nominal = static_cast<float>(chip != nullptr ? chip->ComputeGain(setting) : setting);
  if (!IsValid()) return nominal;
  // The two vectors can differ in length, because RebuildRelative empties the relative gains when
  // there are too few settings. The shorter one bounds the search.
  const std::int32_t n = m_vgaNominal.GetSize() < m_vgaGainRel.GetSize() ? m_vgaNominal.GetSize() : m_vgaGainRel.GetSize();
  for (std::int32_t i = 0; i < n; ++i) {
    // The first entry within the tolerance wins, so where the chip realises two settings with the
    // same gain, the lower index answers for both.
    if (std::fabs(m_vgaNominal[i] - nominal) <= kNominalMatchDb) return m_vgaGainRel[i];
  }
  return nominal;
}

bool LFPathGainCalibConstant::HasResponse() const {
  // The test for an empty frequency vector matters as well: InterpolateGain reads m_freqs[0] right
  // after this check.
  return m_pathGain.GetRows() == kRows && m_pathGain.GetCols() == m_freqs.GetSize() && m_freqs.GetSize() > 0;
}

double LFPathGainCalibConstant::InterpolateGain(double setting, double frequency) {
  VYX_API::iGain* chip = LFGainChip();
  // The row is chosen by position, 0 for the low and 1 for the high gain range; the stored range
  // identifiers are not consulted. Without a chip it is row 0.
  const std::int32_t row = chip != nullptr && chip->IsHighGainModeFor(setting) ? 1 : 0;
  VYX_API::LevelConstants c{};
  if (m_hw != nullptr) m_hw->GetLevelConstants(&c);
  const double fallback = c.Values[cHWOrlin::kLFPathGain];
  // A reset after loading leaves a 1 x 1 response beside the frequencies.
  if (!IsValid() || !HasResponse()) return fallback;
  const std::int32_t m = m_freqs.GetSize();
  const float* gains = m_pathGain[row];
  if (m_freqs[0] > frequency) return gains[0];
  // The scan ends at the first frequency above the requested one, so i - 1 is the last point at or
  // below it. Starting at 1 is sound because the case below the first point has already returned.
  std::int32_t i = 1;
  while (i < m && m_freqs[i] <= frequency) ++i;
  const std::int32_t j = i - 1;
  // The window runs from one point before j to two after it, cut at the table's ends. With 10
  // points and j = 4 it is 3 to 6, with j = 0 it is 0 to 2, and with j = 9 it is 8 to 9.
  const std::int32_t lo = j - 1 > 0 ? j - 1 : 0;
  const std::int32_t hi = j + 2 < m - 1 ? j + 2 : m - 1;
  double gain = fallback;
  // When the window cannot deliver a value, the level constant's gain is returned and not a
  // partial result.
  return m_window.At(m_freqs.GetPtr(), gains, lo, hi, frequency, &gain) ? gain : fallback;
}

// ------------------------------------------------------------ calibration data

std::int64_t LFPathGainCalibConstant::PayloadSize(std::int64_t n, std::int64_t rows, std::int64_t m) const {
  // Negative counts and counts beyond the payload limit are refused before the products below are
  // formed.
  if (n < 0 || rows < 0 || m < 0 || n > m_maxPayloadBytes || rows > m_maxPayloadBytes || m > m_maxPayloadBytes) {
    return -1;
  }
  // The 8 * n covers two float32 vectors, nominal and measured. For n = 46, 2 rows and m = 100 the
  // size is 36 + 368 + 8 + 800 + 800 = 2012 bytes.
  const std::int64_t size = kHeaderBytes + 8 * n + 4 * rows + 8 * m + 4 * rows * m;
  return size <= m_maxPayloadBytes ? size : -1;
}

ReturnStatus LFPathGainCalibConstant::InitCalibData(std::int32_t n, std::int32_t rows, const std::int32_t* rangeIds,
                                                    std::int32_t m, const double* freqs) {
  // The shape first: the values are read only when it is one a block holds.
  if (n < 1 || rows != kRows || rangeIds == nullptr || m < 1 || PayloadSize(n, rows, m) < 0 ||
      !CalibArrays::AllFinite(freqs, m)) {
    return VYX_API::errorParameter;
  }
  DSPL::VecReal64 f;
  if (!CalibArrays::Assign(f, freqs, m)) return VYX_API::errorParameter;
  // The new arrays are built as locals before the first member is assigned, so a failure while
  // building them leaves the former table in place.
  const bool imported = CalibArrays::Imported([&] {
    DSPL::VecReal32 settings(n);
    DSPL::MatReal32 response(rows, m);
    response.SetZero();
    DSPL::VecInt32 ids(rows);
    for (std::int32_t r = 0; r < rows; ++r) ids[r] = rangeIds[r];
    m_vgaNominal = settings;
    m_vgaGain = settings;
    m_vgaGainRel = settings;
    m_freqs = f;
    m_pathGain = response;
    m_rangeIds = ids;
  });
  if (!imported) return VYX_API::errorParameter;
  // The old measurements are gone, so the look-ups must use their fallbacks until a payload is
  // loaded.
  m_loaded = false;
  return VYX_API::noError;
}

ReturnStatus LFPathGainCalibConstant::SetVGACalibData(std::int32_t count, const float* values) {
  // The count must match the size InitCalibData or Deserialize gave the nominal vector, so a
  // measurement cannot resize the table here.
  if (count < kMinVGASettings || count != m_vgaNominal.GetSize() || !CalibArrays::AllFinite(values, count)) {
    return VYX_API::errorParameter;
  }
  DSPL::VecReal32 gains;
  // The measured values go into a local first, so a failed copy returns before the nominal gains
  // are touched.
  if (!CalibArrays::Assign(gains, values, count)) return VYX_API::errorParameter;
  VYX_API::iGain* chip = LFGainChip();
  for (std::int32_t i = 0; i < count; ++i) {
    const double setting = SettingForIndex(i);
    // The nominal gains are taken anew from the present chip, since GetVGAGain_dB later compares
    // against what that chip realises. Without a chip the setting itself is the nominal gain.
    m_vgaNominal[i] = static_cast<float>(chip != nullptr ? chip->ComputeGain(setting) : setting);
  }
  m_vgaGain = gains;
  RebuildRelative();
  return VYX_API::noError;
}

void LFPathGainCalibConstant::RebuildRelative() {
  const std::int32_t n = m_vgaGain.GetSize();
  // With fewer than 12 settings index 11 does not exist, so there is no reference to subtract.
  if (n < kMinVGASettings) {
    m_vgaGainRel.Resize(0);
    return;
  }
  m_vgaGainRel.Resize(n);
  // A reference of 0.4 dB at index 11 turns 5.3 dB measured at index 16 (the +5 dB setting) into
  // 4.9 dB relative.
  const float reference = m_vgaGain[kZeroDbIndex];
  for (std::int32_t i = 0; i < n; ++i) m_vgaGainRel[i] = m_vgaGain[i] - reference;
}

std::int32_t LFPathGainCalibConstant::RowOfRange(std::int32_t rangeId) const {
  // Reset shrinks the response but keeps the identifiers, so the shorter count bounds the search
  // and the returned row exists in both.
  const std::int32_t rows = m_rangeIds.GetSize() < m_pathGain.GetRows() ? m_rangeIds.GetSize() : m_pathGain.GetRows();
  for (std::int32_t r = 0; r < rows; ++r) {
    // Among duplicate identifiers the first row wins.
    if (m_rangeIds[r] == rangeId) return r;
  }
  return -1;
}

ReturnStatus LFPathGainCalibConstant::SetPathCalibData(std::int32_t rangeId, std::int32_t count,
                                                       const float* values) {
  const std::int32_t row = RowOfRange(rangeId);
  // A negative identifier is refused even if a stored row carries it. The count is held to the
  // frequencies and to the matrix columns, which differ after Reset.
  if (rangeId < 0 || count < 0 || count > m_freqs.GetSize() || count > m_pathGain.GetCols() ||
      !CalibArrays::AllFinite(values, count) || row < 0) {
    return VYX_API::errorParameter;
  }
  // A count below the number of frequencies leaves the rest of the row at its former values, which
  // are zeros straight after InitCalibData.
  if (count > 0) std::memcpy(m_pathGain[row], values, sizeof(float) * static_cast<std::size_t>(count));
  return VYX_API::noError;
}

ReturnStatus LFPathGainCalibConstant::GetRangeIds(std::int32_t* rows, std::int32_t** ids) {
  if (rows == nullptr || ids == nullptr) return VYX_API::errorParameter;
  *ids = CalibArrays::NewCopy<std::int32_t>(m_rangeIds);
  *rows = m_rangeIds.GetSize();
  return VYX_API::noError;
}

ReturnStatus LFPathGainCalibConstant::ReadRow(std::int32_t row, std::int32_t* count, float** gains,
                                              double** freqs) const {
  return CalibArrays::NewRowAndFreqs(m_pathGain, row, m_freqs, count, gains, freqs);
}

ReturnStatus LFPathGainCalibConstant::GetPathCalibData(std::int32_t rangeId, std::int32_t* count, float** gains,
                                                       double** freqs) {
  // A -1 from RowOfRange is passed on as it is; ReadRow adds no check and leaves the refusal to
  // CalibArrays::NewRowAndFreqs.
  return ReadRow(RowOfRange(rangeId), count, gains, freqs);
}

ReturnStatus LFPathGainCalibConstant::GetPathCalibDataForRange(bool first, std::int32_t* count, float** gains,
                                                               double** freqs) {
  // Row positions follow the same convention as InterpolateGain, so first selects the low gain
  // range's response.
  return ReadRow(first ? 0 : 1, count, gains, freqs);
}

namespace {

ReturnStatus NewVGACopy(const DSPL::VecReal32& vec, std::int32_t* count, float** values) {
  // Both outputs are checked before the copy is allocated, so a refusal leaves nothing to release.
  if (count == nullptr || values == nullptr) return VYX_API::errorParameter;
  *values = CalibArrays::NewCopy<float>(vec);
  *count = vec.GetSize();
  return VYX_API::noError;
}

}  // namespace

ReturnStatus LFPathGainCalibConstant::GetVGANominal(std::int32_t* count, float** values) const {
  return NewVGACopy(m_vgaNominal, count, values);
}

ReturnStatus LFPathGainCalibConstant::GetVGAGains(std::int32_t* count, float** values) const {
  return NewVGACopy(m_vgaGain, count, values);
}

ReturnStatus LFPathGainCalibConstant::GetCalSetup(LFPathGainCalSetup* out) const {
  return CalibArrays::CopyTo(m_calSetup, out);
}

ReturnStatus LFPathGainCalibConstant::GetCalLevel(std::int32_t index, float* level) const {
  return CalibArrays::LevelAt(m_calSetup.CalLevel, kVGASettings, index, level);
}

// ------------------------------------------------------------ payload

ReturnStatus LFPathGainCalibConstant::Serialize(std::uint8_t** bytes, std::int32_t* length) {
  if (bytes == nullptr || length == nullptr) return VYX_API::errorParameter;
  const std::int32_t n = m_vgaNominal.GetSize();
  const std::int32_t rows = m_pathGain.GetRows();
  const std::int32_t m = m_freqs.GetSize();
  // The payload states n and m once for all arrays, so arrays of unequal length could not be
  // described. After Reset the 1 x 1 response normally fails this test until it is replaced.
  if (m_vgaGain.GetSize() != n || m_pathGain.GetCols() != m || m_rangeIds.GetSize() != rows) {
    return kMismatchedSize;
  }
  const std::int64_t size = PayloadSize(n, rows, m);
  if (size < 0) return kMismatchedSize;
  // Each section begins where the one before it ends. With n = 46, 2 rows and m = 100 the offsets
  // are 36, 220, 404, 412 and 1212, and the last section ends at 2012. The relative gains are not
  // stored, because Deserialize rebuilds them.
  const std::int32_t nominalOffset = kHeaderBytes;
  const std::int32_t gainOffset = nominalOffset + 4 * n;
  const std::int32_t idsOffset = gainOffset + 4 * n;
  const std::int32_t freqsOffset = idsOffset + 4 * rows;
  const std::int32_t pathOffset = freqsOffset + 8 * m;
  std::uint8_t* out = new std::uint8_t[static_cast<std::size_t>(size)];
  PutI32(out, kVersion);
  PutI32(out + kLFSettingCountWord, n);
  PutI32(out + kLFRowCountWord, rows);
  PutI32(out + kLFFreqCountWord, m);
  PutI32(out + kLFNominalOffsetWord, nominalOffset);
  PutI32(out + kLFGainOffsetWord, gainOffset);
  PutI32(out + kLFRangeIdsOffsetWord, idsOffset);
  PutI32(out + kLFFreqsOffsetWord, freqsOffset);
  PutI32(out + kLFPathGainOffsetWord, pathOffset);
  CalibArrays::WriteF32s(out + nominalOffset, m_vgaNominal.GetPtr(), n);
  CalibArrays::WriteF32s(out + gainOffset, m_vgaGain.GetPtr(), n);
  for (std::int32_t r = 0; r < rows; ++r) PutI32(out + idsOffset + 4 * r, m_rangeIds[r]);
  CalibArrays::WriteF64s(out + freqsOffset, m_freqs.GetPtr(), m);
  CalibArrays::WriteF32s(out + pathOffset, m_pathGain.GetPtr(0), rows * m);
  *bytes = out;
  *length = static_cast<std::int32_t>(size);
  return VYX_API::noError;
}

ReturnStatus LFPathGainCalibConstant::Deserialize(const std::uint8_t* bytes, std::int32_t length) {
  if (bytes == nullptr || length < 4) return kInvalidFormat;
  // The stored version is recorded before it is judged, so it stays readable after a refusal.
  m_storedVersion = GetI32(bytes);
  // The length test must come before the row count is read, since that word may lie beyond a short
  // payload.
  if (m_storedVersion != kVersion || length < kHeaderBytes || GetI32(bytes + kLFRowCountWord) != kRows) {
    return kInvalidFormat;
  }
  const std::int32_t n = GetI32(bytes + kLFSettingCountWord);
  const std::int32_t rows = kRows;
  const std::int32_t m = GetI32(bytes + kLFFreqCountWord);
  const std::int32_t nominalOffset = GetI32(bytes + kLFNominalOffsetWord);
  const std::int32_t gainOffset = GetI32(bytes + kLFGainOffsetWord);
  const std::int32_t idsOffset = GetI32(bytes + kLFRangeIdsOffsetWord);
  const std::int32_t freqsOffset = GetI32(bytes + kLFFreqsOffsetWord);
  const std::int32_t pathOffset = GetI32(bytes + kLFPathGainOffsetWord);
  // No 0 dB reference below 12 settings; every section inside the payload,
  // the identifiers one per row.
  if (n < kMinVGASettings || !BlockInside(nominalOffset, n, 1, sizeof(float), length) ||
      !BlockInside(gainOffset, n, 1, sizeof(float), length) ||
      !BlockInside(idsOffset, rows, 1, sizeof(std::int32_t), length) ||
      !BlockInside(freqsOffset, m, 1, sizeof(double), length) ||
      !BlockInside(pathOffset, rows, m, sizeof(float), length)) {
    return kInvalidFormat;
  }
  // A payload refused above leaves a loaded table in use; from here on, a failed import ends with
  // the table not loaded.
  m_loaded = false;
  const bool imported = CalibArrays::Imported([&] {
    DSPL::VecReal32 nominal, gain;
    CalibArrays::ReadF32s(bytes + nominalOffset, n, nominal);
    CalibArrays::ReadF32s(bytes + gainOffset, n, gain);
    DSPL::VecInt32 ids(rows);
    for (std::int32_t r = 0; r < rows; ++r) ids[r] = GetI32(bytes + idsOffset + 4 * r);
    DSPL::VecReal64 freqs;
    CalibArrays::ReadF64s(bytes + freqsOffset, m, freqs);
    DSPL::MatReal32 response(rows, m);
    CalibArrays::ReadF32Into(bytes + pathOffset, rows * m, response.GetPtr(0));
    m_vgaNominal = nominal;
    m_vgaGain = gain;
    m_rangeIds = ids;
    m_freqs = freqs;
    m_pathGain = response;
    // The relative gains must be rebuilt before the loaded flag is set, or a look-up would pair
    // the new nominal gains with the old relative ones.
    RebuildRelative();
  });
  if (!imported) return kInvalidFormat;
  m_loaded = true;
  return VYX_API::noError;
}

}  // namespace VYXOrlin_API
