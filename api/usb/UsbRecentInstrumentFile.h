#pragma once
// The most-recently-used instrument file of the engineering folder,
// "c:\temp\_pelterra\qz_most_recent_connected_instrument.txt": two lines,
// the nomenclature and then the serial number.  The device search reads it
// and the controller writes it at disconnect, both only while the option
// OPT_LIMIT_USB_SEARCH_MRU is set.
#include <string>

#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT UsbRecentInstrumentFile {
 public:
  static constexpr const char* kPath = "c:\\temp\\_pelterra\\qz_most_recent_connected_instrument.txt";
  // Longest line taken from the file; the rest of a longer line is dropped.
  static constexpr std::size_t kMaxLine = 255;

  // True when the file exists and holds both lines (a missing line break
  // after the second line is accepted); carriage returns are dropped.
  static bool Read(std::string& nomenclature, std::string& serial);
  // Replaces the file (created 0600, folders 0700).
  static bool Write(const std::string& nomenclature, const std::string& serial);
  // The file's path in the engineering folder, for messages.
  static std::string DisplayPath();
};

}  // namespace VYX_API
