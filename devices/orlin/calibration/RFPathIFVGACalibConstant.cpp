/*
 * Keeps one gain per IF VGA setting and answers the gain of any setting relative to 0 dB by a
 * straight line between neighbours. Gains arrive through SetCalibData or Deserialize, and both end
 * in RebuildRelative, which derives the vector that GetGainCorrection_dB reads. The payload holds
 * the settings and the measured gains but not the relative ones, so these are derived again after
 * a load. Reset supplies the default settings and zeroed gains beforehand.
 */
#include "devices/orlin/calibration/RFPathIFVGACalibConstant.h"

#include <new>

#include "devices/common/PayloadBytes.h"
#include "devices/orlin/calibration/CalibArrays.h"
#include "sigcore/infra/DSPLException.h"

namespace VYXOrlin_API {

template class CalibTable<DSPL::iRFPathIFVGACalibConstant>;

namespace {

using namespace VYX_API::PayloadBytes;

// Byte positions of the header words after the version at 0; Serialize and Deserialize must agree
// on them.
constexpr std::int32_t kIFVGACountWord = 4;
constexpr std::int32_t kIFVGASettingsOffsetWord = 8;
constexpr std::int32_t kIFVGAGainsOffsetWord = 12;

}  // namespace

RFPathIFVGACalibConstant::RFPathIFVGACalibConstant(cHWOrlin* hardware, VYX_API::cUSBControlBase* usb)
    : CalibTable(hardware, usb) {
  m_formatVersion = kVersion;
  m_name = "RF signal path IF-VGA calibration constants";
  m_blockId = kBlock;
}

RFPathIFVGACalibConstant::~RFPathIFVGACalibConstant() = default;

void RFPathIFVGACalibConstant::Reset() {
  m_calSetup = IFVGACalSetup{};
  // Subtracted from the default record assigned just above, so repeated resets do not lower the
  // levels twice.
  const double drop = CalLevelDropDb();
  for (double& level : m_calSetup.CalLevel) level -= drop;
  m_settings.Resize(kSettings);
  m_gains.Resize(kSettings);
  m_gains.SetZero();
  m_gainsRel.Resize(kSettings);
  m_gainsRel.SetZero();
  for (std::int32_t i = 0; i < kSettings; ++i) m_settings[i] = static_cast<float>(m_calSetup.SettingValue[i]);
}

std::int32_t RFPathIFVGACalibConstant::FindSetting(double x) const {
  const std::int32_t n = m_settings.GetSize();
  // Starting at 1 makes the result 0 even for an x below the first setting or an empty vector, so
  // callers check the size before they index. With the 32 default settings, x = 3.4 stops at i =
  // 15 (4 dB) and gives 14 (3 dB).
  std::int32_t i = 1;
  while (i < n && m_settings[i] <= x) ++i;
  return i - 1;
}

void RFPathIFVGACalibConstant::RebuildRelative() {
  const std::int32_t n = m_gains.GetSize();
  if (n == 0 || m_settings.GetSize() != n) {
    // An empty relative vector makes GetGainCorrection_dB fall back to returning the setting.
    m_gainsRel.Resize(0);
    return;
  }
  m_gainsRel.Resize(n);
  // The settings index both vectors alike, so FindSetting's index is a gain's.
  const float reference = m_gains[FindSetting(0.0)];
  for (std::int32_t i = 0; i < n; ++i) m_gainsRel[i] = m_gains[FindSetting(m_settings[i])] - reference;
}

double RFPathIFVGACalibConstant::GetGainCorrection_dB(double setting) {
  const std::int32_t n = m_gainsRel.GetSize();
  if (!IsValid() || n < 2 || m_settings.GetSize() != n) return setting;
  std::int32_t a = FindSetting(setting);
  // Keeps a right-hand neighbour in range: 25 dB finds index 31, which becomes 30, so the segment
  // from 19 to 20 dB is extended.
  if (a > n - 2) a = n - 2;
  const std::int32_t b = a + 1;
  return Interpolate2Point(m_settings[a], m_settings[b], m_gainsRel[a], m_gainsRel[b], static_cast<float>(setting));
}

VYX_API::ReturnStatus RFPathIFVGACalibConstant::InitCalibData(std::int32_t count) {
  m_loaded = false;
  return VYX_API::noError;
}

VYX_API::ReturnStatus RFPathIFVGACalibConstant::SetCalibData(std::int32_t count, const float* gains) {
  if (count != kSettings || !CalibArrays::AllFinite(gains, count)) return VYX_API::errorParameter;
  DSPL::VecReal32 g, settings;
  // Both copies are made in locals first, so a refused call leaves the members as they were.
  if (!CalibArrays::Assign(g, gains, count) || !CalibArrays::Assign(settings, m_calSetup.SettingValue, kSettings)) {
    return VYX_API::errorParameter;
  }
  m_gains = g;
  m_settings = settings;
  RebuildRelative();
  m_loaded = true;
  return VYX_API::noError;
}

VYX_API::ReturnStatus RFPathIFVGACalibConstant::GetCalibData(std::int32_t* count, float** gains) {
  if (count == nullptr || gains == nullptr) return VYX_API::errorParameter;
  *gains = CalibArrays::NewCopy<float>(m_gains);
  *count = m_gains.GetSize();
  return VYX_API::noError;
}

ReturnStatus RFPathIFVGACalibConstant::GetCalSetup(IFVGACalSetup* out) const {
  return CalibArrays::CopyTo(m_calSetup, out);
}

ReturnStatus RFPathIFVGACalibConstant::GetCalLevel(std::int32_t index, float* level) const {
  return CalibArrays::LevelAt(m_calSetup.CalLevel, kSettings, index, level);
}

ReturnStatus RFPathIFVGACalibConstant::Serialize(std::uint8_t** bytes, std::int32_t* length) {
  if (bytes == nullptr || length == nullptr) return VYX_API::errorParameter;
  const std::int32_t n = m_settings.GetSize();
  if (m_gains.GetSize() != n) return kMismatchedSize;
  // With 32 settings the blocks start at 16 and 144 and the payload ends at 272.
  const std::int32_t settingsOffset = kHeaderBytes;
  const std::int32_t gainsOffset = settingsOffset + 4 * n;
  const std::int32_t size = gainsOffset + 4 * n;
  std::uint8_t* out = new std::uint8_t[static_cast<std::size_t>(size)];
  PutI32(out, kVersion);
  PutI32(out + kIFVGACountWord, n);
  PutI32(out + kIFVGASettingsOffsetWord, settingsOffset);
  PutI32(out + kIFVGAGainsOffsetWord, gainsOffset);
  CalibArrays::WriteF32s(out + settingsOffset, m_settings.GetPtr(), n);
  CalibArrays::WriteF32s(out + gainsOffset, m_gains.GetPtr(), n);
  *bytes = out;
  *length = size;
  return VYX_API::noError;
}

ReturnStatus RFPathIFVGACalibConstant::Deserialize(const std::uint8_t* bytes, std::int32_t length) {
  if (bytes == nullptr || length < 4) return kInvalidFormat;
  m_storedVersion = GetI32(bytes);
  // The count is pinned to 32 here, so the reads below can use kSettings; the offsets come from
  // the payload and need not be the ones Serialize writes.
  if (m_storedVersion != kVersion || length < kHeaderBytes || GetI32(bytes + kIFVGACountWord) != kSettings) {
    return kInvalidFormat;
  }
  const std::int32_t settingsOffset = GetI32(bytes + kIFVGASettingsOffsetWord);
  const std::int32_t gainsOffset = GetI32(bytes + kIFVGAGainsOffsetWord);
  if (!BlockInside(settingsOffset, kSettings, 1, sizeof(float), length) ||
      !BlockInside(gainsOffset, kSettings, 1, sizeof(float), length)) {
    return kInvalidFormat;
  }
  // Cleared before the import, so a failed one leaves the table not loaded.
  m_loaded = false;
  const bool imported = CalibArrays::Imported([&] {
    DSPL::VecReal32 settings, gains;
    CalibArrays::ReadF32s(bytes + settingsOffset, kSettings, settings);
    CalibArrays::ReadF32s(bytes + gainsOffset, kSettings, gains);
    m_settings = settings;
    m_gains = gains;
    RebuildRelative();
  });
  if (!imported) return kInvalidFormat;
  m_loaded = true;
  return VYX_API::noError;
}

}  // namespace VYXOrlin_API
