// The settings dump of the hardware model: the live tuning and gain state,
// one labelled line per item, for engineers watching the gain plan work.
#include <string>

#include "devices/bexel/hw/cHWBexel.h"
#include "devices/common/SettingsDump.h"

namespace VYXBexel_API {

namespace {

// Labels are padded to this many characters.
constexpr int kDumpLabelWidth = 20;

template <class T>
void DumpSettingsLine(std::string& out, const char* label, T value) {
  VYX_API::AppendDumpLine(out, label, value, kDumpLabelWidth);
}

}  // namespace

void cHWBexel::DumpSettings() {
  const VYX_API::FreqSettings& f = m_freqSettings;
  const VYX_API::GainSettings& g = m_gainSettings;
  std::string text;
  DumpSettingsLine(text, "CenterFreq:", f.CenterFreq);
  DumpSettingsLine(text, "TunedCenterFreq:", f.TunedCenterFreq);
  DumpSettingsLine(text, "LFPath:", f.LFPath);
  DumpSettingsLine(text, "FilterBand:", f.FilterBand);
  DumpSettingsLine(text, "Lo1RfOuputSelected:", f.Lo1RfOuputSelected);
  DumpSettingsLine(text, "LO1HighSide:", f.LO1HighSide);
  DumpSettingsLine(text, "RFPathSelected:", f.RFPathSelected);
  DumpSettingsLine(text, "LO1Freq:", f.LO1Freq);
  DumpSettingsLine(text, "IF1Freq:", f.IF1Freq);
  DumpSettingsLine(text, "DigitalIFFreq:", f.DigitalIFFreq);
  text += "\n";
  DumpSettingsLine(text, "RefLevel:", g.RefLevel);
  DumpSettingsLine(text, "20dBAttenEnable:", g.RF20dBAttenSetting);
  DumpSettingsLine(text, "PreampEnable:", g.PreampEnable);
  DumpSettingsLine(text, "MEAmpEnable:", g.MEAmpEnable);
  DumpSettingsLine(text, "RFAttenSetting:", g.RF1dBAttenSetting);
  DumpSettingsLine(text, "MFC10dBAttenEnable:", g.MFC10dBAttenSetting);
  DumpSettingsLine(text, "IFVGASetting:", g.IFVGASetting);
  DumpSettingsLine(text, "LFVGASetting:", g.LFVGASetting);
  VYX_API::WriteSettingsDump(kSettingsDumpFile, text, "cHWBexel::DumpSettings()");
}

}  // namespace VYXBexel_API
