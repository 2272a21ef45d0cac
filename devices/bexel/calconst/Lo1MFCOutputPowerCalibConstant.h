#pragma once
// The LO1 output power table of the LO1 path into the MFC high-band module
// ("qz_lo1MFCOutputPowerCC.qzt"), handed out by the calibration-constants
// container as DSPL::iLo1MFCOutputPowerCalibConstant.  Data, file layout and
// operations: Lo1OutputPowerTable.
#include "devices/bexel/calconst/Lo1OutputPowerTable.h"
#include "devices/common/DeviceExport.h"
#include "devices/common/iLo1MFCOutputPowerCalibConstant.h"

namespace VYXBexel_API {

class DEVICE_EXPORT Lo1MFCOutputPowerCalibConstant
    : public Lo1OutputPowerTable<DSPL::iLo1MFCOutputPowerCalibConstant> {
public:
    static constexpr const char* kFlashFileName = "qz_lo1MFCOutputPowerCC.qzt";
    static constexpr const char* kDebugPath = "c:\\temp\\_pelterra\\qz_lo1MFCOutputPowerCC.qzt";

    Lo1MFCOutputPowerCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw);
    ~Lo1MFCOutputPowerCalibConstant() override;
};

}  // namespace VYXBexel_API
