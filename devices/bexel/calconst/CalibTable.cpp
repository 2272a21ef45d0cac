/*
 * Holds the bodies of the members that the calibration tables share, compiled once here for a
 * fixed set of interfaces. The enable query and the flash operations go straight to
 * CalibConstantBase, while the engineering copy uses the path given at construction.
 * InterfaceSetEnable adds status-returning forms of the enable flag on top of the plain ones. The
 * explicit instantiations at the end produce the code that other files link against.
 */
#include "devices/bexel/calconst/CalibTable.h"

namespace VYXBexel_API {

// The inner call is the overload without arguments, so in a table it reaches the CalibTable
// override and reports the flag kept by CalibConstantBase. A null pointer is refused before
// anything is read.
template <class Interface>
VYX_API::ReturnStatus InterfaceSetEnable<Interface>::GetEnable(bool* enabled) {
    if (!enabled) return VYX_API::errorParameter;
    *enabled = GetEnable();
    return VYX_API::noError;
}

template <class Interface>
VYX_API::ReturnStatus InterfaceSetEnable<Interface>::SetEnable(bool enable) {
    SetTableEnable(enable);
    return VYX_API::noError;
}

// Only the pointer debugPath is kept, so the text must outlive the table; a string literal does.
template <class Interface>
CalibTable<Interface>::CalibTable(VYX_API::DataManagerBase& manager, VYX_API::cHW& hw, std::int32_t version,
                                  const char* description, const char* fileName, const char* debugPath)
    : CalibConstantBase(manager, hw), m_debugPath(debugPath) {
    m_expectedVersion = version;
    m_description = description;
    SetFileName(fileName);
}

// The base name in front of the call switches off virtual dispatch. Without it the override would
// call itself without end.
template <class Interface>
bool CalibTable<Interface>::GetEnable() {
    return CalibConstantBase::GetEnable();
}

template <class Interface>
ReturnStatus CalibTable<Interface>::ReadFromDevice() {
    return CalibConstantBase::ReadFromDevice();
}

template <class Interface>
ReturnStatus CalibTable<Interface>::WriteToDevice() {
    return CalibConstantBase::WriteToDevice();
}

template <class Interface>
ReturnStatus CalibTable<Interface>::LoadDebugFile() {
    return CalibConstantBase::LoadFromFile(m_debugPath);
}

template <class Interface>
ReturnStatus CalibTable<Interface>::SaveDebugFile() {
    return CalibConstantBase::SaveToFile(m_debugPath);
}

// The instantiations the library exports; the export mark is on their extern
// declarations in the header, where it takes effect.
template class CalibTable<DSPL::iIFChanRespCalibConstant>;
template class CalibTable<DSPL::iPRBSNormCalibConstant>;
template class CalibTable<DSPL::iHighPhaseCalibConstant>;
template class InterfaceSetEnable<DSPL::iLo1OutputPowerCalibConstant>;
template class InterfaceSetEnable<DSPL::iLo1MFCOutputPowerCalibConstant>;
template class InterfaceSetEnable<DSPL::iLo1MFCVgaDacSetting>;
// Only the interface layer is instantiated for this one; no CalibTable line goes with it.
template class InterfaceSetEnable<DSPL::iLo1VcoFreqOverrideCalibConstant>;
template class CalibTable<InterfaceSetEnable<DSPL::iLo1OutputPowerCalibConstant>>;
template class CalibTable<InterfaceSetEnable<DSPL::iLo1MFCOutputPowerCalibConstant>>;
template class CalibTable<InterfaceSetEnable<DSPL::iLo1MFCVgaDacSetting>>;
template class CalibTable<DSPL::iRFChanRespCalibConstant>;
template class CalibTable<InterfaceGetEnable<DSPL::iRefOscCalibConstant>>;
template class CalibTable<InterfaceGetEnable<DSPL::iRFPathGainNormCalibConstant>>;
template class CalibTable<InterfaceGetEnable<DSPL::iRFPathIFAttenCalibConstant>>;
template class CalibTable<InterfaceGetEnable<DSPL::iRFPathIFVGACalibConstant>>;
template class CalibTable<DSPL::iRFPathRF1dBAttenCalibConstant>;
template class CalibTable<InterfaceGetEnable<DSPL::iRFPathRF10dBAttenCalibConstant>>;
template class CalibTable<InterfaceGetEnable<DSPL::iRFPathRF20dBAttenCalibConstant>>;
template class InterfaceSetEnable<DSPL::iTGFlatnessCalibConstant>;
template class InterfaceSetEnable<DSPL::iVNAOnePortCalibConstant>;
template class CalibTable<InterfaceSetEnable<DSPL::iTGFlatnessCalibConstant>>;
template class CalibTable<InterfaceSetEnable<DSPL::iVNAOnePortCalibConstant>>;

}  // namespace VYXBexel_API
