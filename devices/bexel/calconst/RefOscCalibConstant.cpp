/*
 * Keeps one DAC code for the reference oscillator and writes it to the hardware whenever SetDAC or
 * an accepted payload brings one in. Both paths store the code and enable the table before
 * ApplyToHardware sends it. GetDAC answers from the stored code and does not read the DAC, while
 * Serialize and ParsePayload share the 8-byte layout.
 */
#include "devices/bexel/calconst/RefOscCalibConstant.h"

#include "api/hardware/RFControlBase.h"
#include "api/hardware/iDAC.h"
#include "devices/bexel/calconst/CalibStatus.h"
#include "devices/common/PayloadBytes.h"
#include "devices/common/HardwareRecords.h"
#include "devices/common/cHW.h"

namespace VYXBexel_API {

using namespace VYX_API::PayloadBytes;

RefOscCalibConstant::RefOscCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw)
    : CalibTable(manager, hw, kVersion, "Reference Oscillator calibration constants", kFlashFileName, kDebugPath) {}

RefOscCalibConstant::~RefOscCalibConstant() = default;

ReturnStatus RefOscCalibConstant::SetDAC(std::int32_t code) {
    m_code = code;
    RecordStartTemp();
    BuildHeader();
    SetEnable(true);
    ApplyToHardware();
    return VYX_API::noError;
}

ReturnStatus RefOscCalibConstant::GetDAC(std::int32_t* code) {
    if (!code) return VYX_API::errorParameter;
    if (IsValid()) {
        *code = m_code;
        return VYX_API::noError;
    }
    // Without a hardware record the fallback is the fixed code 512, so the caller still gets a
    // code and noError.
    const VYX_API::HardwareInfo* info = m_hw.GetHardwareInfo();
    *code = info ? info->DefaultRefOscDacCode : 512;
    return VYX_API::noError;
}

ReturnStatus RefOscCalibConstant::Serialize(std::uint8_t** payload, std::int32_t* size) {
    if (!payload || !size) return VYX_API::errorParameter;
    std::uint8_t* buffer = new std::uint8_t[kPayloadSize];
    PutI32(buffer, m_expectedVersion);
    PutI32(buffer + 4, m_code);
    *payload = buffer;
    *size = kPayloadSize;
    return VYX_API::noError;
}

ReturnStatus RefOscCalibConstant::ParsePayload(const std::uint8_t* payload, std::int32_t size) {
    // Disabling comes first, so a rejected payload leaves the table disabled while m_code and the
    // DAC keep their earlier values.
    SetEnable(false);
    if (!payload || size < 4) return kMismatchedSize;
    m_versionRead = GetI32(payload);
    // The version is tested before the full length: 6 bytes with version 1 give kInvalidFormat,
    // with version 0 kMismatchedSize.
    if (m_versionRead != kVersion) return kInvalidFormat;
    if (size < kPayloadSize) return kMismatchedSize;
    m_code = GetI32(payload + 4);
    SetEnable(true);
    ApplyToHardware();
    return VYX_API::noError;
}

void RefOscCalibConstant::ApplyToHardware() {
    VYX_API::RFControlBase* rf = m_hw.GetRFControl();
    VYX_API::iDAC* dac = rf ? rf->GetRefOscDAC() : nullptr;
    if (dac) dac->SetValue(static_cast<unsigned>(m_code), 0u);
}

}  // namespace VYXBexel_API
