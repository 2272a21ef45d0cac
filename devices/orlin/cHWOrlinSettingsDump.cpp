// The settings dump of the Orlin hardware model: the live tuning and gain
// records, one labelled line per item.  The hardware configuration file's
// DUMPSETTINGS switch asks for it after every tune and reference-level change.
#include <string>

#include "devices/common/SettingsDump.h"
#include "devices/orlin/cHWOrlin.h"

namespace VYXOrlin_API {

void cHWOrlin::DumpSettings() {
  using VYX_API::AppendDumpLine;
  const VYX_API::FreqSettings& f = m_freqSettings;
  const VYX_API::GainSettings& g = m_gainSettings;
  std::string text;
  // The labels carry their own padding.
  AppendDumpLine(text, "CenterFreq:      ", f.CenterFreq);
  AppendDumpLine(text, "TunedCenterFreq: ", f.TunedCenterFreq);
  AppendDumpLine(text, "LFPath:          ", f.LFPath);
  AppendDumpLine(text, "FilterBand:      ", f.FilterBand);
  AppendDumpLine(text, "FirstIFPath:     ", f.Reserved);
  AppendDumpLine(text, "LO1HighSide:     ", f.LO1HighSide);
  AppendDumpLine(text, "SecondLOSetting: ", f.SecondLOSetting);
  AppendDumpLine(text, "SwapIQ:          ", f.SwapIQ);
  AppendDumpLine(text, "LO1Freq:         ", f.LO1Freq);
  AppendDumpLine(text, "IF1Freq:         ", f.IF1Freq);
  AppendDumpLine(text, "DigitalIFFreq:   ", f.DigitalIFFreq);
  text += "\n";
  AppendDumpLine(text, "RefLevel:         ", g.RefLevel);
  AppendDumpLine(text, "InputAttenEnable: ", g.RF20dBAttenSetting);
  AppendDumpLine(text, "PreampEnable:     ", g.PreampEnable);
  AppendDumpLine(text, "MEAmpEnable:      ", g.MEAmpEnable);
  AppendDumpLine(text, "RFAttenSetting:   ", g.RF1dBAttenSetting);
  AppendDumpLine(text, "IFVGASetting:     ", g.IFVGASetting);
  AppendDumpLine(text, "LFVGASetting:     ", g.Reserved2);
  VYX_API::WriteSettingsDump(kSettingsDumpFile, text, "cHWOrlin::DumpSettings()");
}

}  // namespace VYXOrlin_API
