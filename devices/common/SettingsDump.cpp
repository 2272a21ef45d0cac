/*
 * Formats labelled values as text lines and writes the collected text to an engineering file. A
 * caller builds one std::string through the AppendDumpLine overloads, which only append, then
 * hands it to WriteSettingsDump in one call. Nothing is kept between calls, and neither step
 * reports a failure to the caller.
 */
#include "devices/common/SettingsDump.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "api/usb/UsbLog.h"
#include "platform/os/EngineeringDir.h"
#include "platform/os/ErrorText.h"
#include "platform/os/SafeFs.h"

namespace VYX_API {

// The '*' in the format takes labelWidth as a minimum: "Gain" with width 8 and 2.5 gives "Gain",
// four blanks, then "2.5". A longer label is not cut to the width.
void AppendDumpLine(std::string& out, const char* label, double value, int labelWidth) {
  char text[128];
  std::snprintf(text, sizeof text, "%-*s%.10g\n", labelWidth, label, value);
  out += text;
}

void AppendDumpLine(std::string& out, const char* label, std::int32_t value, int labelWidth) {
  char text[128];
  std::snprintf(text, sizeof text, "%-*s%d\n", labelWidth, label, static_cast<int>(value));
  out += text;
}

// The cast selects the 32-bit overload, so switches share its layout.
void AppendDumpLine(std::string& out, const char* label, bool value, int labelWidth) {
  AppendDumpLine(out, label, static_cast<std::int32_t>(value ? 1 : 0), labelWidth);
}

// O_TRUNC makes each dump replace the previous one. A failed write is logged with the mapped path,
// not windowsPath, and still reaches the close, so the descriptor is released either way.
void WriteSettingsDump(const char* windowsPath, const std::string& text, const char* who) {
  int fd = -1;
  if (vyx::os::openEngineeringFile(windowsPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, false, fd) != 0) return;
  if (const int error = vyx::os::writeAll(fd, text.data(), text.size()); error != 0) {
    VYX_USB_LOG(LOG_ERROR, "%s cannot write %s: %s", who, vyx::os::engineeringFilePath(windowsPath).c_str(),
                vyx::os::errorText(error).c_str());
  }
  ::close(fd);
}

}  // namespace VYX_API
