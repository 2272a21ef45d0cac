/*
 * Keeps a grid of measured gains, one row per RF attenuator setting and one column per frequency,
 * and answers the gain relative to the first setting by interpolating in frequency and then in
 * attenuation. A calibration calls InitCalibData to size and zero the grid, then SetCalibData for
 * the rows; WriteToDevice and SaveToFile bring the relative gains up to date before they hand over
 * to the base class. Deserialize fills the same members from a payload and rebuilds the relative
 * gains itself. Look-ups read the relative gains, while the payload carries the measured ones.
 */
#include "devices/orlin/calibration/RFPathRFAttenCalibConstant.h"

#include <cstring>
#include <new>

#include "devices/common/PayloadBytes.h"
#include "devices/orlin/cHWOrlin.h"
#include "devices/orlin/calibration/CalibArrays.h"
#include "sigcore/infra/DSPLException.h"

namespace VYXOrlin_API {

template class CalibTable<DSPL::iRFPathRFAttenCalibConstant>;

namespace {

using namespace VYX_API::PayloadBytes;

// Byte positions of the header words; the version sits at 0 ahead of them.
constexpr std::int32_t kAttenSettingCountWord = 4;
constexpr std::int32_t kAttenFreqCountWord = 8;
constexpr std::int32_t kAttenSettingsOffsetWord = 12;
constexpr std::int32_t kAttenFreqsOffsetWord = 16;
constexpr std::int32_t kAttenGainsOffsetWord = 20;

}  // namespace

RFPathRFAttenCalibConstant::RFPathRFAttenCalibConstant(cHWOrlin* hardware, VYX_API::cUSBControlBase* usb)
    : CalibTable(hardware, usb) {
  m_formatVersion = kVersion;
  m_name = "RF signal path RF attenuator calibration constants";
  m_blockId = kBlock;
}

RFPathRFAttenCalibConstant::~RFPathRFAttenCalibConstant() = default;

void RFPathRFAttenCalibConstant::Reset() {
  // A single frequency fails HasGrid, so after a reset the look-up returns the ideal -atten until
  // a wider grid is set up.
  m_freqs.Resize(1);
  m_freqs.SetZero();
  m_attenSettings.Resize(kSettings);
  m_attenSettings.SetZero();
  m_gains.Resize(kSettings, 1);
  m_gains.SetZero();
  m_gainsRel.Resize(kSettings, 1);
  m_gainsRel.SetZero();
  const double extra = CalLevelDropDb();
  m_calSetup = RFAttenCalSetup{};
  for (double& level : m_calSetup.CalLevel) level -= extra;
}

// ------------------------------------------------------------ look-up

bool RFPathRFAttenCalibConstant::HasGrid() const {
  const std::int32_t s = m_attenSettings.GetSize();
  const std::int32_t m = m_freqs.GetSize();
  // Interpolation needs a pair of points in each direction, and the relative matrix must match
  // both axes because the look-up indexes it with positions found in them.
  return s >= 2 && m >= 2 && m_gainsRel.GetRows() == s && m_gainsRel.GetCols() == m;
}

double RFPathRFAttenCalibConstant::GetAttenGain_dB(double atten, double freq) {
  // The answer of an ideal attenuator: 10 dB of attenuation gives -10 dB.
  if (!IsValid() || !HasGrid()) return -atten;
  const std::int32_t s = m_attenSettings.GetSize();
  const std::int32_t m = m_freqs.GetSize();
  // The two settings around atten (the end pairs beyond them).
  std::int32_t i0 = s - 2;
  if (atten < m_attenSettings[0]) {
    i0 = 0;
  } else {
    // A value equal to an inner setting takes the pair below it. A value above the last setting
    // matches no pair, so i0 keeps s - 2 and the last pair is extended.
    for (std::int32_t i = 1; i < s; ++i) {
      if (m_attenSettings[i - 1] <= atten && atten <= m_attenSettings[i]) {
        i0 = i - 1;
        break;
      }
    }
  }
  const std::int32_t i1 = i0 + 1;
  // The two frequencies around freq.
  std::int32_t k = 1;
  while (k < m && m_freqs[k] <= freq) ++k;
  // Now k is the last frequency at or below freq, or 0 when freq is below the second one.
  --k;
  // The last frequency has no right-hand neighbour: with m = 4 and freq at or above the last, k =
  // 3 gives the pair 2 and 3.
  const std::int32_t j0 = k == m - 1 ? k - 1 : k;
  const std::int32_t j1 = j0 + 1;
  const double f0 = m_freqs[j0], f1 = m_freqs[j1];
  // Frequency is interpolated first, once on each of the two setting rows; the final step joins h0
  // and h1 along the attenuation.
  const double h0 = Interpolate2Point(f0, f1, static_cast<double>(m_gainsRel[i0][j0]),
                                      static_cast<double>(m_gainsRel[i0][j1]), freq);
  const double h1 = Interpolate2Point(f0, f1, static_cast<double>(m_gainsRel[i1][j0]),
                                      static_cast<double>(m_gainsRel[i1][j1]), freq);
  return Interpolate2Point(static_cast<double>(m_attenSettings[i0]), static_cast<double>(m_attenSettings[i1]), h0,
                           h1, atten);
}

void RFPathRFAttenCalibConstant::RebuildRelative() {
  const std::int32_t rows = m_gains.GetRows();
  const std::int32_t cols = m_gains.GetCols();
  m_gainsRel.Resize(rows, cols);
  for (std::int32_t i = 0; i < rows; ++i) {
    // Row 0 is the reference at each frequency: -1.0 dB there and -11.2 dB in row i give -10.2 dB.
    // Row 0 itself becomes 0.
    for (std::int32_t j = 0; j < cols; ++j) m_gainsRel[i][j] = m_gains[i][j] - m_gains[0][j];
  }
}

VYX_API::ReturnStatus RFPathRFAttenCalibConstant::WriteToDevice() {
  // SetCalibData changes the measured gains only, so the relative ones are brought up to date
  // here. Serialize does not read them; the look-up does.
  RebuildRelative();
  return CalibConstantBase::WriteToDevice();
}

VYX_API::ReturnStatus RFPathRFAttenCalibConstant::SaveToFile(const char* path) {
  RebuildRelative();
  return CalibConstantBase::SaveToFile(path);
}

// ------------------------------------------------------------ calibration data

std::int64_t RFPathRFAttenCalibConstant::PayloadSize(std::int64_t s, std::int64_t m) const {
  // The result -1 marks a size that cannot be stored. Each count is bounded before the product is
  // formed.
  if (s < 0 || m < 0 || s > m_maxPayloadBytes || m > m_maxPayloadBytes) return -1;
  // For s = 2 and m = 3 this is 8 + 24 + 24 = 56 bytes after the header.
  const std::int64_t size = kHeaderBytes + 4 * s + 8 * m + 4 * s * m;
  return size <= m_maxPayloadBytes ? size : -1;
}

ReturnStatus RFPathRFAttenCalibConstant::InitCalibData(std::int32_t m, const double* freqs) {
  // PayloadSize is asked now so that a frequency count too large to serialise is refused before
  // anything is measured into the grid.
  if (m < 1 || PayloadSize(kSettings, m) < 0 || !CalibArrays::AllFinite(freqs, m)) return VYX_API::errorParameter;
  DSPL::VecReal64 f;
  DSPL::VecReal32 settings;
  if (!CalibArrays::Assign(f, freqs, m) || !CalibArrays::Assign(settings, m_calSetup.AttenSetting, kSettings)) {
    return VYX_API::errorParameter;
  }
  const bool imported = CalibArrays::Imported([&] {
    // The new grid is zeroed, so rows or columns that SetCalibData does not fill stay at 0 dB.
    DSPL::MatReal32 gains(kSettings, m);
    gains.SetZero();
    m_gainsRel = gains;
    m_gains = gains;
    m_freqs = f;
    m_attenSettings = settings;
  });
  if (!imported) return VYX_API::errorParameter;
  // Dropped only once the new grid is in place; a refused call keeps the flag.
  m_loaded = false;
  return VYX_API::noError;
}

ReturnStatus RFPathRFAttenCalibConstant::SetCalibData(std::int32_t row, std::int32_t count, const float* gains) {
  // A count below the number of frequencies is accepted and leaves the rest of the row as it was.
  if (row < 0 || row >= kSettings || row >= m_gains.GetRows() || count < 1 || count > m_freqs.GetSize() ||
      count > m_gains.GetCols() || !CalibArrays::AllFinite(gains, count)) {
    return VYX_API::errorParameter;
  }
  std::memcpy(m_gains[row], gains, sizeof(float) * static_cast<std::size_t>(count));
  return VYX_API::noError;
}

ReturnStatus RFPathRFAttenCalibConstant::GetCalibData(std::int32_t row, std::int32_t* count, float** gains,
                                                      double** freqs) const {
  if (row >= kSettings) return VYX_API::errorParameter;
  return CalibArrays::NewRowAndFreqs(m_gains, row, m_freqs, count, gains, freqs);
}

ReturnStatus RFPathRFAttenCalibConstant::GetCalSetup(RFAttenCalSetup* out) const {
  return CalibArrays::CopyTo(m_calSetup, out);
}

ReturnStatus RFPathRFAttenCalibConstant::GetCalLevel(std::int32_t index, float* level) const {
  return CalibArrays::LevelAt(m_calSetup.CalLevel, kSettings, index, level);
}

// ------------------------------------------------------------ payload

ReturnStatus RFPathRFAttenCalibConstant::Serialize(std::uint8_t** bytes, std::int32_t* length) {
  if (bytes == nullptr || length == nullptr) return VYX_API::errorParameter;
  const std::int32_t s = m_attenSettings.GetSize();
  const std::int32_t m = m_freqs.GetSize();
  const std::int64_t size = PayloadSize(s, m);
  // A size of -1 (over the payload limit) is refused here, before the int32 offsets below are
  // computed from s and m.
  if (m_gains.GetRows() != s || m_gains.GetCols() != m || size < 0) return kMismatchedSize;
  const std::int32_t settingsOffset = kHeaderBytes;
  const std::int32_t freqsOffset = settingsOffset + 4 * s;
  const std::int32_t gainsOffset = freqsOffset + 8 * m;
  std::uint8_t* out = new std::uint8_t[static_cast<std::size_t>(size)];
  PutI32(out, kVersion);
  PutI32(out + kAttenSettingCountWord, s);
  PutI32(out + kAttenFreqCountWord, m);
  PutI32(out + kAttenSettingsOffsetWord, settingsOffset);
  PutI32(out + kAttenFreqsOffsetWord, freqsOffset);
  PutI32(out + kAttenGainsOffsetWord, gainsOffset);
  CalibArrays::WriteF32s(out + settingsOffset, m_attenSettings.GetPtr(), s);
  CalibArrays::WriteF64s(out + freqsOffset, m_freqs.GetPtr(), m);
  CalibArrays::WriteF32s(out + gainsOffset, m_gains.GetPtr(0), s * m);
  *bytes = out;
  *length = static_cast<std::int32_t>(size);
  return VYX_API::noError;
}

ReturnStatus RFPathRFAttenCalibConstant::Deserialize(const std::uint8_t* bytes, std::int32_t length) {
  if (bytes == nullptr || length < 4) return kInvalidFormat;
  // Taken before it is checked, so the stored version changes even when the payload is then
  // refused.
  m_storedVersion = GetI32(bytes);
  if (m_storedVersion != kVersion || length < kHeaderBytes) return kInvalidFormat;
  const std::int32_t s = GetI32(bytes + kAttenSettingCountWord);
  const std::int32_t m = GetI32(bytes + kAttenFreqCountWord);
  const std::int32_t settingsOffset = GetI32(bytes + kAttenSettingsOffsetWord);
  const std::int32_t freqsOffset = GetI32(bytes + kAttenFreqsOffsetWord);
  const std::int32_t gainsOffset = GetI32(bytes + kAttenGainsOffsetWord);
  // The counts and offsets come from the payload, so the three blocks must lie inside it before an
  // array is sized or read from them.
  if (!BlockInside(settingsOffset, s, 1, sizeof(float), length) ||
      !BlockInside(freqsOffset, m, 1, sizeof(double), length) ||
      !BlockInside(gainsOffset, s, m, sizeof(float), length)) {
    return kInvalidFormat;
  }
  // From here on a failed import leaves the table not loaded.
  m_loaded = false;
  const bool imported = CalibArrays::Imported([&] {
    DSPL::VecReal32 settings;
    CalibArrays::ReadF32s(bytes + settingsOffset, s, settings);
    DSPL::VecReal64 freqs;
    CalibArrays::ReadF64s(bytes + freqsOffset, m, freqs);
    DSPL::MatReal32 gains(s, m);
    CalibArrays::ReadF32Into(bytes + gainsOffset, s * m, gains.GetPtr(0));
    // The members are assigned after the three arrays have been read into locals; RebuildRelative
    // comes last because it works from m_gains.
    m_attenSettings = settings;
    m_freqs = freqs;
    m_gains = gains;
    RebuildRelative();
  });
  if (!imported) return kInvalidFormat;
  m_loaded = true;
  return VYX_API::noError;
}

}  // namespace VYXOrlin_API
