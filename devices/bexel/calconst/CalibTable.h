#pragma once
// What every table class of this folder adds to CalibConstantBase besides its
// data: its identity (the format version it writes, its display name, its
// flash file and engineering copy), the framework operations that its DSPL
// interface forwards (the enable flag, the flash load and store) filled from
// the framework, and the load and save of its engineering copy.  A table
// derives from CalibTable<its interface>, so CalibConstantBase stays its
// primary base and the interface its second.  Also the status codes the
// table loaders and writers answer.
#include <cstdint>

#include "devices/bexel/calconst/CalibConstantBase.h"
#include "devices/bexel/calconst/CalibStatus.h"
#include "devices/bexel/calconst/InterfaceGetEnable.h"
#include "devices/bexel/calconst/InterfaceSetEnable.h"
#include "devices/common/DeviceExport.h"
#include "devices/common/iHighPhaseCalibConstant.h"
#include "devices/common/iIFChanRespCalibConstant.h"
#include "devices/common/iLo1MFCOutputPowerCalibConstant.h"
#include "devices/common/iLo1MFCVgaDacSetting.h"
#include "devices/common/iLo1OutputPowerCalibConstant.h"
#include "devices/common/iLo1VcoFreqOverrideCalibConstant.h"
#include "devices/common/iPRBSNormCalibConstant.h"
#include "devices/common/iRFChanRespCalibConstant.h"
#include "devices/common/iRFPathGainNormCalibConstant.h"
#include "devices/common/iRFPathIFAttenCalibConstant.h"
#include "devices/common/iRFPathIFVGACalibConstant.h"
#include "devices/common/iRefOscCalibConstant.h"
#include "devices/common/iRFPathRF10dBAttenCalibConstant.h"
#include "devices/common/iRFPathRF1dBAttenCalibConstant.h"
#include "devices/common/iRFPathRF20dBAttenCalibConstant.h"
#include "devices/common/iTGFlatnessCalibConstant.h"
#include "devices/common/iVNAOnePortCalibConstant.h"

namespace VYXBexel_API {

template <class Interface>
class DEVICE_EXPORT CalibTable : public CalibConstantBase, public Interface {
public:
    using Interface::GetEnable;

    // Both bases have these; one body serves both slots.
    bool GetEnable() override;
    ReturnStatus ReadFromDevice() override;
    ReturnStatus WriteToDevice() override;
    // The table's engineering copy.
    ReturnStatus LoadDebugFile() override;
    ReturnStatus SaveDebugFile() override;

protected:
    // debugPath: Windows path of the engineering copy (c:\temp\_pelterra\...).
    CalibTable(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw, std::int32_t version, const char* description,
               const char* fileName, const char* debugPath);

private:
    const char* m_debugPath;
};

// The tables of this library (defined in CalibTable.cpp).
extern template class DEVICE_EXPORT CalibTable<DSPL::iIFChanRespCalibConstant>;
extern template class DEVICE_EXPORT CalibTable<DSPL::iPRBSNormCalibConstant>;
extern template class DEVICE_EXPORT CalibTable<DSPL::iHighPhaseCalibConstant>;
extern template class DEVICE_EXPORT InterfaceSetEnable<DSPL::iLo1OutputPowerCalibConstant>;
extern template class DEVICE_EXPORT InterfaceSetEnable<DSPL::iLo1MFCOutputPowerCalibConstant>;
extern template class DEVICE_EXPORT InterfaceSetEnable<DSPL::iLo1MFCVgaDacSetting>;
extern template class DEVICE_EXPORT InterfaceSetEnable<DSPL::iLo1VcoFreqOverrideCalibConstant>;
extern template class DEVICE_EXPORT CalibTable<InterfaceSetEnable<DSPL::iLo1OutputPowerCalibConstant>>;
extern template class DEVICE_EXPORT CalibTable<InterfaceSetEnable<DSPL::iLo1MFCOutputPowerCalibConstant>>;
extern template class DEVICE_EXPORT CalibTable<InterfaceSetEnable<DSPL::iLo1MFCVgaDacSetting>>;
// The reference-oscillator, RF channel-response, RF path gain
// normalisation, IF attenuator and IF VGA tables.
extern template class DEVICE_EXPORT CalibTable<DSPL::iRFChanRespCalibConstant>;
extern template class DEVICE_EXPORT CalibTable<InterfaceGetEnable<DSPL::iRefOscCalibConstant>>;
extern template class DEVICE_EXPORT CalibTable<InterfaceGetEnable<DSPL::iRFPathGainNormCalibConstant>>;
extern template class DEVICE_EXPORT CalibTable<InterfaceGetEnable<DSPL::iRFPathIFAttenCalibConstant>>;
extern template class DEVICE_EXPORT CalibTable<InterfaceGetEnable<DSPL::iRFPathIFVGACalibConstant>>;
extern template class DEVICE_EXPORT CalibTable<DSPL::iRFPathRF1dBAttenCalibConstant>;
extern template class DEVICE_EXPORT CalibTable<InterfaceGetEnable<DSPL::iRFPathRF10dBAttenCalibConstant>>;
extern template class DEVICE_EXPORT CalibTable<InterfaceGetEnable<DSPL::iRFPathRF20dBAttenCalibConstant>>;
extern template class DEVICE_EXPORT InterfaceSetEnable<DSPL::iTGFlatnessCalibConstant>;
extern template class DEVICE_EXPORT InterfaceSetEnable<DSPL::iVNAOnePortCalibConstant>;
extern template class DEVICE_EXPORT CalibTable<InterfaceSetEnable<DSPL::iTGFlatnessCalibConstant>>;
extern template class DEVICE_EXPORT CalibTable<InterfaceSetEnable<DSPL::iVNAOnePortCalibConstant>>;

}  // namespace VYXBexel_API
