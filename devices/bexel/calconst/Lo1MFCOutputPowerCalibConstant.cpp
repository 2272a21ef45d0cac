/*
 * Binds the shared LO1 output power table to the MFC path's file name and log word, with
 * SetCalibData's per-entry logging switched off.
 */
#include "devices/bexel/calconst/Lo1MFCOutputPowerCalibConstant.h"

namespace VYXBexel_API {

Lo1MFCOutputPowerCalibConstant::Lo1MFCOutputPowerCalibConstant(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw)
    : Lo1OutputPowerTable(manager, hw, "LO1 MFC Output Power calibration constants", kFlashFileName, kDebugPath,
                          "LO1 MFC", false) {}

Lo1MFCOutputPowerCalibConstant::~Lo1MFCOutputPowerCalibConstant() = default;

}  // namespace VYXBexel_API
