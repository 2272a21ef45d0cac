// The settings dump of the hardware model: the live tuning and gain state,
// one labelled line per item, for engineers watching the gain plan work.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "api/usb/UsbLog.h"
#include "devices/bexel/hw/cHWBexel.h"
#include "platform/os/EngineeringDir.h"
#include "platform/os/ErrorText.h"
#include "platform/os/SafeFs.h"

namespace VYXBexel_API {

namespace {

// Labels are padded to this many characters.
constexpr int kLabelWidth = 20;

void Line(std::string& out, const char* label, double value) {
  char text[96];
  std::snprintf(text, sizeof text, "%-*s%.10g\n", kLabelWidth, label, value);
  out += text;
}

void Line(std::string& out, const char* label, std::int32_t value) {
  char text[96];
  std::snprintf(text, sizeof text, "%-*s%d\n", kLabelWidth, label, static_cast<int>(value));
  out += text;
}

void Line(std::string& out, const char* label, bool value) { Line(out, label, static_cast<std::int32_t>(value)); }

}  // namespace

void cHWBexel::DumpSettings() {
  const VYX_API::FreqSettings& f = m_freqSettings;
  const VYX_API::GainSettings& g = m_gainSettings;
  std::string text;
  Line(text, "CenterFreq:", f.CenterFreq);
  Line(text, "TunedCenterFreq:", f.TunedCenterFreq);
  Line(text, "LFPath:", f.LFPath);
  Line(text, "FilterBand:", f.FilterBand);
  Line(text, "Lo1RfOuputSelected:", f.Lo1RfOuputSelected);
  Line(text, "LO1HighSide:", f.LO1HighSide);
  Line(text, "RFPathSelected:", f.RFPathSelected);
  Line(text, "LO1Freq:", f.LO1Freq);
  Line(text, "IF1Freq:", f.IF1Freq);
  Line(text, "DigitalIFFreq:", f.DigitalIFFreq);
  text += "\n";
  Line(text, "RefLevel:", g.RefLevel);
  Line(text, "20dBAttenEnable:", g.RF20dBAttenSetting);
  Line(text, "PreampEnable:", g.PreampEnable);
  Line(text, "MEAmpEnable:", g.MEAmpEnable);
  Line(text, "RFAttenSetting:", g.RF1dBAttenSetting);
  Line(text, "MFC10dBAttenEnable:", g.MFC10dBAttenSetting);
  Line(text, "IFVGASetting:", g.IFVGASetting);
  Line(text, "LFVGASetting:", g.LFVGASetting);

  int fd = -1;
  if (vyx::os::openEngineeringFile(kSettingsDumpFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, false, fd) != 0)
    return;
  if (const int error = vyx::os::writeAll(fd, text.data(), text.size()); error != 0)
    VYX_USB_LOG(VYX_API::LOG_ERROR, "cHWBexel::DumpSettings() cannot write %s: %s",
                vyx::os::engineeringFilePath(kSettingsDumpFile).c_str(), vyx::os::errorText(error).c_str());
  ::close(fd);
}

}  // namespace VYXBexel_API
