#pragma once
// The IF VGA table of the Bexel/Cazmir series: the level measured at each IF
// VGA setting -11..20 dB and the corrections relative to the 12 dB setting
// (12 - x while the table is not valid).  The calibration-constants
// container loads it at connect and hands it out as
// DSPL::iRFPathIFVGACalibConstant; the path-gain normalisation asks it for
// the correction of the current IF gain.  Data, file layout and operations:
// RFPathIFStepCalibConstant.
#include <cstdint>

#include "devices/bexel/calconst/RFPathIFStepCalibConstant.h"
#include "devices/common/DeviceExport.h"
#include "devices/common/iRFPathIFVGACalibConstant.h"

namespace VYXBexel_API {

class DEVICE_EXPORT RFPathIFVGACalibConstant : public RFPathIFStepCalibConstant<DSPL::iRFPathIFVGACalibConstant> {
public:
    static constexpr float kReferenceSetting = 12.0f;
    static constexpr float kFirstSetting = -11.0f;
    static constexpr const char* kFlashFileName = "qz_rfspIFVGACC.bin";
    static constexpr const char* kDebugPath = "c:\\temp\\_pelterra\\qz_rfspIFVGACC.bin";

    RFPathIFVGACalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw);
    ~RFPathIFVGACalibConstant() override;

    // Correction (dB) at IF gain setting (dB), interpolated.
    double GetGainCorrection_dB(double setting) override;
    // index is a setting index: 0..31.
    bool IsSettingValid(std::int32_t index) override;
};

}  // namespace VYXBexel_API
