#pragma once
// The LO1 output power table of the RF section's LO1 path
// ("qz_lo1OutputPowerCC.qzt"), handed out by the calibration-constants
// container as DSPL::iLo1OutputPowerCalibConstant.  Beyond the shared body
// (Lo1OutputPowerTable) it logs every entry SetCalibData takes and can
// replace its low-band entries.
#include <cstdint>

#include "devices/bexel/calconst/Lo1OutputPowerTable.h"
#include "devices/common/DeviceExport.h"
#include "devices/common/iLo1OutputPowerCalibConstant.h"

namespace VYXBexel_API {

class DEVICE_EXPORT Lo1OutputPowerCalibConstant : public Lo1OutputPowerTable<DSPL::iLo1OutputPowerCalibConstant> {
public:
    static constexpr const char* kFlashFileName = "qz_lo1OutputPowerCC.qzt";
    static constexpr const char* kDebugPath = "c:\\temp\\_pelterra\\qz_lo1OutputPowerCC.qzt";
    // Below kLowBandEdge_Hz every LO1 frequency gets kLowBandPowerCode.
    static constexpr double kLowBandStart_Hz = 4.62e9;
    static constexpr double kLowBandEdge_Hz = 4.701e9;
    static constexpr std::int32_t kLowBandPowerCode = -4;

    Lo1OutputPowerCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw);
    ~Lo1OutputPowerCalibConstant() override;

    // Replaces the entries at and below 4.701 GHz by (4.62 GHz, -4) and
    // (4.701 GHz, the code the table answers there), keeps the entries above,
    // drops the current selection column and stores the table in flash
    // (format version 0).  3309 while the table is not enabled, nothing
    // changed; 301 when the new entries cannot be held; else the status of
    // the look-up, of SetCalibData or of WriteToDevice.
    ReturnStatus ReplaceLowBandEntries();
};

}  // namespace VYXBexel_API
