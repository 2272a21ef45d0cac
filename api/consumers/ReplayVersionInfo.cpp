/*
 * Answers version queries during playback from a recording's header items, and passes the
 * calibration-file query on to the manager's calibration constants. Header and manager may both be
 * null; they are checked before use, and a default is answered instead.
 */
#include "api/consumers/ReplayVersionInfo.h"

#include "api/consumers/VersionedHeaderFile.h"
#include "api/manager/DataManagerBase.h"
#include "devices/common/CalibrationBase.h"
#include "devices/common/CalibrationBaseConstants.h"
#include "hostutil/StringConversion.h"

namespace VYX_API {


std::wstring ReplayVersionInfo::GetSerialNumber() {
  std::string serial;
  if (!m_header || !m_header->GetStringItem("VersionInfo", "Device_SN", serial)) return std::wstring();
  return string2wstring(serial);
}

std::wstring ReplayVersionInfo::GetNomenclature() {
  if (!m_header) return std::wstring();
  std::string name;
  // This default is for a header without the item; having no header at all gives the empty text
  // above.
  if (!m_header->GetStringItem("VersionInfo", "Device_Nomenclature", name)) return L"VYXOrlin";
  return string2wstring(name);
}

std::uint16_t ReplayVersionInfo::TripleWord(const char* item) {
  VersionTriple v;
  if (!m_header || !m_header->GetVersionInfoTriple(item, v)) return 0;
  // Major goes in the high byte and minor in the low one, and the build is dropped: 1.5.1281 gives
  // 0x0105.
  return std::uint16_t(v.major << 8 | v.minor);
}

std::uint16_t ReplayVersionInfo::GetFX3Version() { return TripleWord("FX3_SW_Version"); }
std::uint16_t ReplayVersionInfo::GetFPGAVersion() { return TripleWord("FPGA_FW_Version"); }

std::uint8_t ReplayVersionInfo::GetHWVersion() {
  VersionTriple v;
  if (!m_header || !m_header->GetVersionInfoTriple("HW_Version", v)) return 0;
  return v.major;
}

ReturnStatus ReplayVersionInfo::GetCalibConstantFilesVersion(char** names, char** versions, std::int32_t* count) {
  CalibrationBase* calibration = m_manager != nullptr ? m_manager->GetCalibration() : nullptr;
  // Missing calibration counts as success here, with names, versions and count left untouched.
  if (calibration == nullptr) return noError;
  CalibrationBaseConstants* constants = calibration->GetCalibrationConstants();
  if (constants == nullptr) return noError;
  return constants->GetCalibConstantFilesVersion(names, versions, count);
}

}  // namespace VYX_API
