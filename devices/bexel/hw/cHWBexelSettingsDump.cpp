// The settings dump of the hardware model: the live tuning and gain state,
// one labelled line per item, for engineers watching the gain plan work.
#include <string>

#include "devices/bexel/hw/cHWBexel.h"
#include "devices/common/SettingsDump.h"

namespace VYXBexel_API {

namespace {

// Labels are padded to this many characters.
constexpr int kLabelWidth = 20;

template <class T>
void Line(std::string& out, const char* label, T value) {
  VYX_API::AppendDumpLine(out, label, value, kLabelWidth);
}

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
  VYX_API::WriteSettingsDump(kSettingsDumpFile, text, "cHWBexel::DumpSettings()");
}

}  // namespace VYXBexel_API
