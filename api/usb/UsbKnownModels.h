#pragma once
// The instrument models the host accepts: the known models that the device
// search lists, and the high-band models (with the frequency-converter
// module) that set the controller's high-band flag.  Names are compared
// upper-cased.
#include <string>

#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT UsbKnownModels {
 public:
  // ASCII letters upper-cased, other bytes unchanged.
  static std::string UpperCase(const std::string& text);
  // nomenclature: narrow text, upper-cased here.
  static bool IsKnownModel(const std::string& nomenclature);
  static bool IsHighBandModel(const std::string& nomenclature);
};

}  // namespace VYX_API
