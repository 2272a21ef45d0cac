/*
 * Keeps one DAC code and, where known, the temperature at which it was found. Both ways in, a new
 * calibration through SetDAC and a stored payload through Deserialize, end alike: the members are
 * filled, the loaded flag is set and ApplyDAC programs the converter. Reset has to run before
 * Serialize, because it records the board class that picks the payload form. The temperature has
 * its own validity flag, so a loaded table may lack one.
 */
#include "devices/orlin/calibration/RefOscCalibConstant.h"

#include <cmath>

#include "api/hardware/RFControlBase.h"
#include "api/hardware/iDAC.h"
#include "api/hardware/iTempSense.h"
#include "devices/common/HardwareRecords.h"
#include "devices/common/PayloadBytes.h"
#include "devices/orlin/cHWOrlin.h"

namespace VYXOrlin_API {

// The header declares this instantiation extern, so its definition has to be emitted here for
// users of the base class to link.
template class CalibTable<DSPL::iRefOscCalibConstant>;

namespace {

constexpr std::int32_t kRefOscVersionWithoutTemperature = 0;
constexpr std::int32_t kRefOscVersionWithTemperature = 1;

}  // namespace

RefOscCalibConstant::RefOscCalibConstant(cHWOrlin* hardware, VYX_API::cUSBControlBase* usb)
    : CalibTable(hardware, usb) {
  m_name = "Reference Oscillator calibration constants";
  m_blockId = kBlock;
  // The longer form sets the limit on every board, since an older one also accepts 16 bytes.
  m_maxPayloadBytes = kLongPayloadBytes;
}

RefOscCalibConstant::~RefOscCalibConstant() = default;

void RefOscCalibConstant::Reset() {
  // Without hardware the board counts as an older one, which selects version 0.
  m_pcbRevAbove6 = m_hw != nullptr && m_hw->IsPCBRevisionAbove6();
  m_formatVersion = m_pcbRevAbove6 ? kRefOscVersionWithTemperature : kRefOscVersionWithoutTemperature;
  m_calTemperature = 0.0;
  m_calTemperatureValid = false;
}

ReturnStatus RefOscCalibConstant::SetDAC(std::int32_t code) {
  m_dacValue = code;
  VYX_API::RFControlBase* rf = m_hw != nullptr ? m_hw->GetRFControl() : nullptr;
  VYX_API::iTempSense* sensor = rf != nullptr ? rf->GetTempSensor() : nullptr;
  if (sensor == nullptr) return VYX_API::errorFailed;
  // The first plausible reading ends the loop, so the DAC is programmed at most once per call.
  for (int attempt = 0; attempt < kTemperatureAttempts; ++attempt) {
    const double degC = sensor->ReadTemperature();
    // A sensor that does not answer reads far outside (-273, or not a number).
    if (degC >= kMinPlausibleTempC && degC <= kMaxPlausibleTempC) {
      m_calTemperature = degC;
      m_calTemperatureValid = true;
      m_loaded = true;
      ApplyDAC();
      return VYX_API::noError;
    }
  }
  return VYX_API::errorFailed;
}

ReturnStatus RefOscCalibConstant::GetDAC(std::int32_t* code) {
  if (code == nullptr) return VYX_API::errorParameter;
  if (IsValid()) {
    *code = m_dacValue;
    return VYX_API::noError;
  }
  // Without a valid table the call still succeeds, with 0 when no hardware record can be reached.
  const VYX_API::HardwareInfo* info = m_hw != nullptr ? m_hw->GetHardwareInfo() : nullptr;
  *code = info != nullptr ? info->DefaultRefOscDacCode : 0;
  return VYX_API::noError;
}

ReturnStatus RefOscCalibConstant::GetCalibrationTemperature(double* degC) const {
  if (degC == nullptr) return VYX_API::errorParameter;
  // A table loaded from version 0 fails on the second test, as that form carries no temperature.
  if (!IsValid() || !m_calTemperatureValid) return VYX_API::errorFailed;
  *degC = m_calTemperature;
  return VYX_API::noError;
}

void RefOscCalibConstant::ApplyDAC() {
  VYX_API::RFControlBase* rf = m_hw != nullptr ? m_hw->GetRFControl() : nullptr;
  VYX_API::iDAC* dac = rf != nullptr ? rf->GetRefOscDAC() : nullptr;
  if (dac != nullptr) dac->SetValue(static_cast<unsigned>(m_dacValue));
}

ReturnStatus RefOscCalibConstant::Serialize(std::uint8_t** bytes, std::int32_t* length) {
  if (bytes == nullptr || length == nullptr) return VYX_API::errorParameter;
  // The size follows the board class, not the version last read. The caller releases the array
  // with delete[].
  const std::int32_t size = m_pcbRevAbove6 ? kLongPayloadBytes : kShortPayloadBytes;
  std::uint8_t* out = new std::uint8_t[static_cast<std::size_t>(size)];
  VYX_API::PayloadBytes::PutI32(out, m_pcbRevAbove6 ? kRefOscVersionWithTemperature : kRefOscVersionWithoutTemperature);
  VYX_API::PayloadBytes::PutI32(out + 4, m_dacValue);
  if (m_pcbRevAbove6) VYX_API::PayloadBytes::PutF64(out + 8, m_calTemperature);
  *bytes = out;
  *length = size;
  return VYX_API::noError;
}

ReturnStatus RefOscCalibConstant::Deserialize(const std::uint8_t* bytes, std::int32_t length) {
  if (bytes == nullptr || length < 4) return kInvalidFormat;
  m_storedVersion = VYX_API::PayloadBytes::GetI32(bytes);
  // Version and length are tested together, so a version 1 payload of 8 bytes is refused before
  // the code or temperature changes; bytes beyond the form are ignored.
  if (m_storedVersion == kRefOscVersionWithoutTemperature && length >= kShortPayloadBytes) {
    m_dacValue = VYX_API::PayloadBytes::GetI32(bytes + 4);
    m_calTemperature = 0.0;
    m_calTemperatureValid = false;
  } else if (m_storedVersion == kRefOscVersionWithTemperature && length >= kLongPayloadBytes) {
    m_dacValue = VYX_API::PayloadBytes::GetI32(bytes + 4);
    m_calTemperature = VYX_API::PayloadBytes::GetF64(bytes + 8);
    // A temperature that is no number is kept (it is written back as read)
    // but never handed on: the gain correction would turn it into every level.
    m_calTemperatureValid = std::isfinite(m_calTemperature);
  } else {
    return kInvalidFormat;
  }
  m_loaded = true;
  ApplyDAC();
  return VYX_API::noError;
}

}  // namespace VYXOrlin_API
