// The nominal calibration set of the emulated instrument: every part loads
// through the container over the recording device manager with every
// expected table enabled, a second run writes the same files but for the
// header's time line, every header names the set as nominal, the payloads
// are the stated values, and the container's path-gain normalisation removes
// exactly the emulator's front-end model at every setting.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeRFControl.h"
#include "devices/bexel/calconst/CalibrationConstantsBexel.h"
#include "devices/bexel/nominal/NominalCalibrationSet.h"
#include "devices/bexel/tests/BandHW.h"
#include "devices/bexel/tests/CalibTableFixture.h"
#include "devices/bexel/tests/PayloadTestBytes.h"

namespace VYX_API::test {
namespace {

using VYXBexel_API::CalibrationConstantsBexel;
using VYXBexel_API::nominal::Part;
namespace fs = std::filesystem;
namespace nominal = VYXBexel_API::nominal;

Bytes ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::int32_t Word(const Bytes& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t{b[at + i]} << (8 * i);
  return static_cast<std::int32_t>(v);
}

bool IsTableFile(const std::string& name) { return name.rfind(".csv") == std::string::npos; }

// A table file's header text and payload.
struct TableFile {
  std::string header;
  Bytes payload;
};
TableFile Split(const Bytes& b) {
  const std::int32_t h = Word(b, 0);
  return {std::string(b.begin() + 8, b.begin() + h), Bytes(b.begin() + h, b.end())};
}

// The emulator's front-end model, the contract the set describes: gain (dB)
// from the input to the ADC.
double Model(bool lf, double rfAtten, bool pad, bool preamp, bool module10, double ifGain, double ifAtten) {
  double g = lf ? 18.1 : 17.3;
  g += -rfAtten - (pad ? 20 : 0) + (preamp ? 25 : 0) - (module10 ? 10 : 0);
  if (!lf) g += (ifGain - 12) - (ifAtten - 17);
  return g;
}

class NominalCalibrationSet : public CalibTableFixture {
 protected:
  // Writes a part into the engineering folder under `folder`; its files by name.
  std::map<std::string, Bytes> Write(Part part, const std::string& folder) {
    fs::create_directories(root / folder);
    EXPECT_EQ(nominal::WritePart(part, "c:\\temp\\" + folder), 0);
    std::map<std::string, Bytes> files;
    for (const std::string& name : nominal::FileNames(part)) {
      files[name] = ReadFile(root / folder / name);
      EXPECT_FALSE(files[name].empty()) << name;
    }
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(root / folder)) ++count;
    EXPECT_EQ(count, files.size()) << "nothing but the set's files is left in " << folder;
    return files;
  }
  // An instrument of a board revision, with or without the module and the
  // tracking generator, whose flash holds the parts.
  struct Instrument {
    Instrument(std::uint8_t pcb, bool module, bool tg) {
      rf.pcbRevision = pcb;
      rf.mfcPresent = module;
      hw.hardwareInfo.PcbRevision = pcb;
      hw.hardwareInfo.MfcPresent = module;
      hw.hardwareInfo.TgPresent = tg;
      hw.hardwareInfo.MaxCenterFreq = module ? 31.8e9 : 7.5e9;
    }
    void Put(const std::map<std::string, Bytes>& files) {
      for (const auto& [name, bytes] : files) manager.PutFlashFile(0, name, bytes);
    }
    FakeDataManager manager;
    FakeRFControl rf;
    BandHW hw{manager, &rf};
  };
  static std::string ErrorText(CalibrationConstantsBexel& c) {
    char text[2000] = "unset";
    EXPECT_EQ(c.GetCalibConstantFilesErrorString(text, sizeof text), 0);
    return text;
  }
  static std::vector<std::string> Versions(CalibrationConstantsBexel& c) {
    char names[20][200] = {}, versions[20][100] = {};
    char* n[20];
    char* v[20];
    for (int i = 0; i < 20; ++i) n[i] = names[i], v[i] = versions[i];
    std::int32_t count = 0;
    EXPECT_EQ(c.GetCalibConstantFilesVersion(n, v, &count), 0);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(std::string(names[i]) + ": " + versions[i]);
    return out;
  }
};

TEST_F(NominalCalibrationSet, EveryPartLoadsWithEveryExpectedTableEnabled) {
  const auto standard = Write(Part::Standard, "standard");
  const auto module = Write(Part::Module, "module");
  const auto tg = Write(Part::TrackingGenerator, "tg");
  struct Case {
    const char* what;
    std::uint8_t pcb;
    bool module, tg;
    std::size_t listed;
  };
  // pcb 3 is the emulated default; 9 lists the module's LO1 level table, 11 the override.
  for (const Case& k : {Case{"default instrument", 3, false, false, 12}, Case{"with the module", 9, true, false, 16},
                        Case{"with a tracking generator", 11, false, true, 17}}) {
    SCOPED_TRACE(k.what);
    Instrument in(k.pcb, k.module, k.tg);
    in.Put(k.module ? module : standard);
    if (k.tg) in.Put(tg);
    CalibrationConstantsBexel c(in.manager, in.hw);
    EXPECT_EQ(ErrorText(c), "");
    const std::vector<std::string> versions = Versions(c);
    EXPECT_EQ(versions.size(), k.listed);
    for (const std::string& v : versions) {
      EXPECT_EQ(v.find("MISSING"), std::string::npos) << v;
      EXPECT_EQ(v.find("INVALID"), std::string::npos) << v;
    }
    EXPECT_TRUE(c.GetMFCGainConfig().IsAllLoaded() == k.module);
  }
}

TEST_F(NominalCalibrationSet, ASecondRunDiffersOnlyInTheHeaderTimeLine) {
  for (Part part : {Part::Standard, Part::Module, Part::TrackingGenerator}) {
    const std::string name = nominal::FolderName(part);
    const auto first = Write(part, name + "-1");
    const auto second = Write(part, name + "-2");
    for (const auto& [file, bytes] : first) {
      SCOPED_TRACE(file);
      const Bytes& again = second.at(file);
      if (!IsTableFile(file)) {
        EXPECT_EQ(bytes, again);
        continue;
      }
      TableFile a = Split(bytes), b = Split(again);
      EXPECT_EQ(a.payload, b.payload);
      EXPECT_EQ(Word(bytes, 4), Word(again, 4)) << "checksum";
      // The first line, "\nDate-Time: yyyy-mm-dd-hh-mm-ss\n", is the only one allowed to differ.
      ASSERT_EQ(a.header.rfind("\nDate-Time: ", 0), 0u);
      ASSERT_EQ(b.header.rfind("\nDate-Time: ", 0), 0u);
      EXPECT_EQ(a.header.substr(a.header.find('\n', 1)), b.header.substr(b.header.find('\n', 1)));
    }
  }
}

TEST_F(NominalCalibrationSet, EveryFileSaysItIsNominal) {
  for (Part part : {Part::Standard, Part::Module, Part::TrackingGenerator}) {
    for (const auto& [file, bytes] : Write(part, nominal::FolderName(part))) {
      SCOPED_TRACE(file);
      const std::string text = IsTableFile(file) ? Split(bytes).header : std::string(bytes.begin(), bytes.end());
      EXPECT_NE(text.find(IsTableFile(file) ? "Test Station Version: nominal, not measured\n"
                                            : "# nominal, not measured\n"),
                std::string::npos)
          << text;
      if (IsTableFile(file)) {
        EXPECT_NE(text.find("Stop Temp: 25.00\n"), std::string::npos);
      }
    }
  }
}

// The payloads of the small tables, written from the stated values
// independently of the table classes.
TEST_F(NominalCalibrationSet, PayloadsHoldTheStatedValues) {
  const auto standard = Write(Part::Standard, "standard");
  const auto tg = Write(Part::TrackingGenerator, "tg");
  auto payload = [&](const std::map<std::string, Bytes>& part, const char* name) { return Split(part.at(name)).payload; };

  EXPECT_EQ(payload(standard, "qz_refOscCC.bin"), PayloadBuilder().I32(0).I32(512).bytes);
  const Bytes vco = PayloadBuilder().I32(0).I32(3).I32(1).I32(20).I32(28).F64(0.0).F32(0).F32(0).F32(0).bytes;
  EXPECT_EQ(payload(standard, "qz_lo1VcoCC.bin"), vco);
  EXPECT_EQ(payload(tg, "qz_tgVcoCC.bin"), vco);
  EXPECT_EQ(payload(standard, "qz_lo1OutputPowerCC.qzt"),
            PayloadBuilder().I32(1).I32(1).I32(20).I32(28).I32(32).F64(0.0).I32(-1).I32(0).bytes);

  // Gain normalisation: PM = the sources, CAL = ALIGN = their ADC levels in
  // the table's set-up (RF attenuation 20 dB; preamp on with the pad in).
  PayloadBuilder norm;
  norm.I32(2).I32(2).I32(28).I32(44).I32(60).I32(76).I32(92);
  const double source[2] = {-10.8, -11.2};
  for (int block = 0; block < 3; ++block)
    for (bool preamp : {false, true})
      for (int p = 0; p < 2; ++p) {
        const double adc = source[p] + Model(p == 0, 20, preamp, preamp, false, 12, 17);
        norm.F32(static_cast<float>(block == 0 ? source[p] : adc));
      }
  for (int row = 0; row < 2; ++row)
    for (int p = 0; p < 2; ++p) norm.F32(static_cast<float>(source[p]));  // internal level, both rows
  norm.F32(2.7f).F32(3.9f).F32(0).F32(0);                // headroom, row 0 only
  EXPECT_EQ(payload(standard, "qz_rfspGainNormCC.bin"), norm.bytes);

  // IF attenuator: settings 0..31, the sweep's levels at RF attenuation
  // 17 dB less its 14 dB offset.
  PayloadBuilder atten;
  atten.I32(0).I32(32).I32(16).I32(144);
  for (int i = 0; i < 32; ++i) atten.F32(static_cast<float>(i));
  for (int i = 0; i < 32; ++i) atten.F32(static_cast<float>(-11.2 + Model(false, 17, false, false, false, 12, i) - 14));
  EXPECT_EQ(payload(standard, "qz_rfspIFAttenCC.bin"), atten.bytes);

  // 20 dB pad: absolute gain out and in at every frequency, PAOFF then PAON.
  const std::vector<double> f = {10e6, 100e6, 1e9, 3e9, 6e9, 7.5e9, 10e9, 18e9, 26.5e9, 32e9};
  const int m = static_cast<int>(f.size());
  PayloadBuilder pad;
  pad.I32(0).I32(2).I32(m).I32(32).I32(32 + 8 * m).I32(32 + 16 * m).I32(32 + 24 * m).I32(32 + 40 * m);
  for (double x : f) pad.F64(x);
  for (bool preamp : {false, true})
    for (bool in : {false, true})
      for (int c = 0; c < m; ++c) pad.F32(static_cast<float>(Model(false, 0, in, preamp, false, 12, 17)));
  for (int t = 0; t < 4 * m; ++t) pad.F64(25.0);
  EXPECT_EQ(payload(standard, "qz_rfspRF20dBAttenCC.bin"), pad.bytes);
}

// The container over the set: its path-gain normalisation is minus the
// model's gain at every setting, so a level reading through the emulator
// comes out at the input level.
TEST_F(NominalCalibrationSet, PathGainNormalisationRemovesTheModelGain) {
  const auto standard = Write(Part::Standard, "standard");
  const auto module = Write(Part::Module, "module");
  struct Case {
    bool module, highBand, lf, preamp, pad, in10;
    double atten, ifGain, ifAtten;
  };
  const std::vector<Case> cases = {
      // RF path without the module: reference settings, attenuator steps between and beyond the
      // calibrated ones, the pad, the preamplifier, IF gain and attenuation off the reference.
      {false, false, false, false, false, false, 0, 12, 17},
      {false, false, false, false, false, false, 5, 12, 17},
      {false, false, false, false, true, false, 13, 12, 14},
      {false, false, false, true, false, false, 0, 20, 11},
      {false, false, false, true, true, false, 30, -11, 31},
      // LF path: IF settings play no part.
      {false, false, true, false, false, false, 0, 12, 17},
      {false, false, true, true, true, false, 8, 0, 30},
      // With the module, below its bands and in them.
      {true, false, false, false, false, false, 0, 12, 17},
      {true, false, false, true, false, true, 6, 12, 17},
      {true, false, false, false, true, true, 3, 14, 13},
      {true, false, true, false, false, true, 7, 12, 17},
      {true, true, false, false, false, false, 4, 12, 17},
      {true, true, false, false, true, true, 15, 12, 17},
      {true, true, false, true, false, true, 12, 18, 9},
      {true, true, false, true, false, false, 0, 12, 17},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "module " << k.module << " high " << k.highBand << " lf " << k.lf
                                      << " preamp " << k.preamp << " pad " << k.pad << " 10dB " << k.in10
                                      << " atten " << k.atten << " if " << k.ifGain << "/" << k.ifAtten);
    Instrument in(3, k.module, false);
    in.Put(k.module ? module : standard);
    in.hw.firstHighBand = 8;
    CalibrationConstantsBexel c(in.manager, in.hw);
    in.hw.freqSettings.LFPath = k.lf;
    in.hw.freqSettings.FilterBand = k.highBand ? 9 : k.lf ? 0 : 2;
    in.hw.freqSettings.CenterFreq = in.hw.freqSettings.TunedCenterFreq = k.highBand ? 12e9 : k.lf ? 5e6 : 2.4e9;
    GainSettings& g = in.hw.gainSettings;
    g.PreampEnable = k.preamp;
    g.RF20dBAttenSetting = k.pad;
    g.MFC10dBAttenSetting = k.in10;
    g.RF1dBAttenSetting = k.atten;
    g.IFVGASetting = k.ifGain;
    g.IFAttenSetting = k.ifAtten;
    EXPECT_NEAR(c.GetPathGainNorm(), -Model(k.lf, k.atten, k.pad, k.preamp, k.in10, k.ifGain, k.ifAtten), 1e-4);
  }
}

TEST_F(NominalCalibrationSet, AlignmentReferencesAreTheModelsSources) {
  Instrument in(3, false, false);
  in.Put(Write(Part::Standard, "standard"));
  CalibrationConstantsBexel c(in.manager, in.hw);
  EXPECT_FLOAT_EQ(c.GetPathHeadroom(true), 2.7f);
  EXPECT_FLOAT_EQ(c.GetPathHeadroom(false), 3.9f);
  DSPL::iRFPathGainNormCalibConstant& norm = *c.GetRFPathGainNormConstant();
  for (bool preamp : {false, true}) {
    EXPECT_FLOAT_EQ(norm.GetInternalAlignmentAbsoluteLevel_dBm(true, preamp), -10.8f);
    EXPECT_FLOAT_EQ(norm.GetInternalAlignmentAbsoluteLevel_dBm(false, preamp), -11.2f);
    EXPECT_EQ(c.GetRFPathGainNormCalibConstant().AlignCW(preamp, 0), 0.0);
    EXPECT_EQ(c.GetRFPathGainNormCalibConstant().AlignCW(preamp, 1), 0.0);
  }
  double diff = -1.0;
  ASSERT_EQ(c.GetIFChanRespConstant()->GetIFChRespCalDiffMaxToCenter(0, &diff), 0);
  EXPECT_EQ(diff, 0.0) << "a flat IF response";
  std::int32_t code = 0;
  ASSERT_EQ(c.GetRefOscConstant()->GetDAC(&code), 0);
  EXPECT_EQ(code, 512);
}

}  // namespace
}  // namespace VYX_API::test
