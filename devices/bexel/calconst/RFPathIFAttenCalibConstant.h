#pragma once
// The IF attenuator table of the Bexel/Cazmir series: the level measured at
// each IF attenuator setting 0..31 dB and the corrections relative to the
// 17 dB setting (17 - x while the table is not valid).  The
// calibration-constants container loads it at connect and hands it out as
// DSPL::iRFPathIFAttenCalibConstant; the path-gain normalisation asks it for
// the correction of the current attenuation.  Data, file layout and
// operations: RFPathIFStepCalibConstant.
#include "devices/bexel/calconst/RFPathIFStepCalibConstant.h"
#include "devices/common/DeviceExport.h"
#include "devices/common/iRFPathIFAttenCalibConstant.h"

namespace VYXBexel_API {

class DEVICE_EXPORT RFPathIFAttenCalibConstant : public RFPathIFStepCalibConstant<DSPL::iRFPathIFAttenCalibConstant> {
public:
    static constexpr float kReferenceSetting = 17.0f;
    static constexpr const char* kFlashFileName = "qz_rfspIFAttenCC.bin";
    static constexpr const char* kDebugPath = "c:\\temp\\_pelterra\\qz_rfspIFAttenCC.bin";

    RFPathIFAttenCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw);
    ~RFPathIFAttenCalibConstant() override;

    // Correction (dB) at attenuation setting (dB), interpolated.
    double GetAttenCorrection_dB(double setting) override;
    // Correction (dB) of the setting at or below `setting`, stepped.
    double GetAttenCorrectionRelative_dB(double setting) override;
};

}  // namespace VYXBexel_API
