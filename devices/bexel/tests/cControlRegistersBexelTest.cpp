// The Bexel/Cazmir register map word by word against the published word
// lists (data/BexelRegisterMap.txt), every named register and field against
// the map, and what RF control makes of the entries: a field of width 0 and
// one- and three-bit writes through the set and clear aliases.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "api/hardware/RegisterMapWords.h"
#include "api/tests/support/FakeRFControl.h"
#include "devices/bexel/hw/cControlRegistersBexel.h"
#include "devices/common/cControlRegisters.h"

namespace {

using VYX_API::cControlRegisters;
using VYX_API::FieldDescriptor;
using VYX_API::RegisterMapWords;
using VYXBexel_API::cControlRegistersBexel;

// The environment variable wins when it is set and names the source root. Otherwise the folder
// comes from __FILE__, cut at its last slash, so a relative path there is resolved against the
// working directory of the test run.
std::string FixturePath() {
  const char* root = std::getenv("VYX_TEST_SOURCE_DIR");
  const std::string base = root != nullptr ? std::string(root) + "/devices/bexel/tests" : [] {
    const std::string file = __FILE__;
    return file.substr(0, file.find_last_of('/'));
  }();
  return base + "/data/BexelRegisterMap.txt";
}

// The 1,004 words as the fixture lists them; false when it cannot be read.
bool LoadFixture(std::array<std::int32_t, cControlRegisters::kWordCount>& words, std::string& error) {
  // Words that no line of the fixture mentions stay 0, and the map is expected to hold 0 there as
  // well.
  words.fill(0);
  std::ifstream in(FixturePath());
  if (!in) {
    error = "cannot open " + FixturePath();
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    // Blank lines and lines that start with # carry no words.
    if (line.empty() || line[0] == '#') continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) {
      error = "no colon: " + line;
      return false;
    }
    // The key is taken exactly as written, with no trimming, so the two named keys must stand
    // directly before the colon.
    const std::string key = line.substr(0, colon);
    int position = 0;
    if (key == "aliases") {
      position = 0;
    } else if (key == "registers") {
      position = cControlRegisters::kFirstRegisterWord;
    } else {
      // Any other key is the decimal position of the line's first word; std::stoi throws when it
      // is not a number.
      position = std::stoi(key);
    }
    std::istringstream values(line.substr(colon + 1));
    std::string token;
    // The values of a line fill consecutive words from its position on. A line with key 97 and
    // three values, for example, sets words 97, 98 and 99.
    while (values >> token) {
      // Checked before each store, since a line that is too long would otherwise write past the
      // array.
      if (position >= cControlRegisters::kWordCount) {
        error = "past word 1003: " + line;
        return false;
      }
      // Base 0 lets the fixture mix notations: 0x2D00 is read as hexadecimal and 8 as decimal. A
      // leading zero would make a number octal.
      words[static_cast<std::size_t>(position++)] = static_cast<std::int32_t>(std::stol(token, nullptr, 0));
    }
  }
  return true;
}

class BexelRegisterMap : public ::testing::Test {
 protected:
  // Held through the base class, so that the lookups go the way common code makes them. GoogleTest
  // makes a new fixture object, and with it a new map, for each test.
  std::unique_ptr<cControlRegisters> map = std::make_unique<cControlRegistersBexel>();
};

TEST_F(BexelRegisterMap, EveryWordIsTheListedOne) {
  std::array<std::int32_t, cControlRegisters::kWordCount> expected{};
  std::string error;
  ASSERT_TRUE(LoadFixture(expected, error)) << error;
  // This and the next check look at the fixture, not at the map. The registers are given as one
  // run, so a value dropped or added in it would shift all that follow; word 96 is the last before
  // the descriptors, which start at 97.
  EXPECT_EQ(expected[96], 0x2D00) << "the register list ends at word 96";
  EXPECT_EQ(expected[1000], 8);
  // The checks do not stop at the first difference, so one run lists every word that is wrong.
  for (int w = 0; w < cControlRegisters::kWordCount; ++w) {
    EXPECT_EQ(map->Word(w), expected[static_cast<std::size_t>(w)]) << "word " << w;
  }
}

// One row ties two places of the table together: registerWord is the position that holds the
// register number reg, and position is where the field's descriptor starts. FreqBandSelect, for
// instance, has its register number 0x36 in word 41 and its descriptor at 513, with 5 bits from
// bit 8.
struct NamedField {
  const char* name;
  int registerWord;
  int reg;
  int position;
  int lsb;
  int width;
};

// Every named register and field of the series: register word and number,
// descriptor word, lsb and width.
constexpr NamedField kNamedFields[] = {
    {"ProjectCode", 2, 0x0, 97, 0, 16},
    {"PCBRevision", 3, 0x1, 100, 0, 4},
    {"Is3GHzBoard", 3, 0x1, 103, 8, 1},
    {"TGPresent", 3, 0x1, 106, 9, 1},
    {"module interface presence 10", 3, 0x1, 109, 10, 1},
    {"2-bit field 12-13", 3, 0x1, 112, 12, 2},
    {"module interface presence 15", 3, 0x1, 115, 15, 1},
    {"FWMajorRev", 4, 0x2, 118, 8, 8},
    {"FWMinorRev", 4, 0x2, 121, 0, 8},
    {"FPGASerial0", 5, 0x4, 124, 0, 16},
    {"FPGASerial1", 6, 0x5, 127, 0, 16},
    {"FPGASerial2", 7, 0x6, 130, 0, 16},
    {"FPGASerial3", 8, 0x7, 133, 0, 9},
    {"ExtRefSelect", 14, 0x14, 160, 0, 1},
    {"RefClkLockEn", 15, 0x15, 175, 0, 1},
    {"LO1LockEn", 15, 0x15, 172, 1, 1},
    {"LO2LockEn", 15, 0x15, 169, 2, 1},
    {"TGLockEn", 15, 0x15, 166, 3, 1},
    {"LO1ClockLockEn", 15, 0x15, 163, 4, 1},
    {"RefClkLocked", 16, 0x16, 205, 0, 1},
    {"LO1Locked", 16, 0x16, 202, 1, 1},
    {"LO2Locked", 16, 0x16, 199, 2, 1},
    {"TGLocked", 16, 0x16, 196, 3, 1},
    {"LO1VcoLocked", 16, 0x16, 193, 4, 1},
    {"LO1LockedSticky", 16, 0x16, 190, 5, 1},
    {"LO2LockedSticky", 16, 0x16, 187, 6, 1},
    {"TGLockedSticky", 16, 0x16, 184, 7, 1},
    {"LO1ClockLocked", 16, 0x16, 181, 10, 1},
    {"LO1ClockLockedSticky", 16, 0x16, 178, 11, 1},
    {"ReferenceCountOverflow", 18, 0x18, 208, 7, 1},
    {"ReferenceCountDone", 18, 0x18, 211, 6, 1},
    {"ReferenceCountStart", 18, 0x18, 214, 5, 1},
    {"ReferenceCountEnable", 18, 0x18, 217, 4, 1},
    {"0x18 bit 3", 18, 0x18, 220, 3, 1},
    {"28VoltOutputEnable", 18, 0x18, 223, 2, 1},
    {"28VoltPowerEnable", 18, 0x18, 226, 1, 1},
    {"0x18 bit 0", 18, 0x18, 229, 0, 1},
    {"RefClkLockedSticky", 20, 0x1B, 232, 0, 1},
    {"ADC select", 21, 0x20, 238, 11, 1},
    {"LO2 synthesizer select", 21, 0x20, 259, 13, 1},
    {"LO1 synthesizer select", 21, 0x20, 262, 6, 1},
    {"clock generator select", 21, 0x20, 268, 5, 1},
    {"IF attenuator select", 21, 0x20, 277, 4, 1},
    {"LF gain select", 21, 0x20, 286, 1, 1},
    {"IF gain select", 21, 0x20, 289, 0, 1},
    {"select 235", 21, 0x20, 235, 12, 1},
    {"select 247", 21, 0x20, 247, 10, 1},
    {"select 250", 21, 0x20, 250, 9, 1},
    {"select 253", 21, 0x20, 253, 8, 1},
    {"select 256", 21, 0x20, 256, 14, 1},
    {"select 280", 21, 0x20, 280, 3, 1},
    {"select 283", 21, 0x20, 283, 2, 1},
    {"MfcInterfaceControl bit 15", 30, 0x28, 307, 15, 1},
    {"MfcInterfaceControl bit 14", 30, 0x28, 310, 14, 1},
    {"MfcInterfaceControl bit 13", 30, 0x28, 313, 13, 1},
    {"MfcInterfaceControl bit 12", 30, 0x28, 316, 12, 1},
    {"HBAmpEnable", 33, 0x30, 327, 7, 1},
    {"0x30 bit 6", 33, 0x30, 330, 6, 1},
    {"MEAmpEnable", 33, 0x30, 333, 5, 1},
    {"PreampEnable", 33, 0x30, 339, 4, 1},
    {"PreampSelect", 33, 0x30, 342, 3, 1},
    {"NrmSourceSelect", 33, 0x30, 345, 2, 1},
    {"NrmSourceEnable", 33, 0x30, 348, 1, 1},
    {"20dBAttenSelect", 33, 0x30, 354, 0, 1},
    {"LFAmpEnable", 35, 0x31, 357, 2, 1},
    {"LFPathPowerUp", 35, 0x31, 360, 1, 1},
    {"LFPathEnable", 35, 0x31, 363, 0, 1},
    {"DisableRefToLO1", 37, 0x32, 405, 4, 1},
    {"LO2Enable", 37, 0x32, 408, 3, 1},
    {"HighIFEnable", 37, 0x32, 411, 2, 1},
    {"LowIFEnable", 37, 0x32, 414, 1, 1},
    {"LO1SynthEnable", 37, 0x32, 417, 0, 1},
    {"0x32 bit 5", 37, 0x32, 402, 5, 1},
    {"LO2LowFreqPowerEnable", 38, 0x33, 420, 4, 1},
    {"IFAmp3Enable", 38, 0x33, 423, 3, 1},
    {"LO2HighFreqPowerEnable", 38, 0x33, 426, 2, 1},
    {"IFAmpLowPowerMode", 38, 0x33, 429, 1, 1},
    {"IFAmpEnable", 38, 0x33, 432, 0, 1},
    {"LO1OutMFCPathSelect", 39, 0x34, 435, 5, 1},
    {"NarrowIFFilterInputSelectNarrow", 39, 0x34, 438, 4, 1},
    {"NarrowIFFilterOutputSelectWide", 39, 0x34, 441, 3, 1},
    {"0x34 bit 2", 39, 0x34, 444, 2, 1},
    {"MFCIFSW2SelectMFC", 39, 0x34, 447, 1, 1},
    {"0x34 bit 0", 39, 0x34, 450, 0, 1},
    {"NarrowTGLoopBWFilterEnable", 40, 0x35, 453, 11, 1},
    {"TGCrossover", 40, 0x35, 456, 10, 1},
    {"TGBridgeSelect", 40, 0x35, 459, 8, 2},
    {"TGMBHBSourceHighbandSelect", 40, 0x35, 462, 7, 1},
    {"TGBridgeEnable second", 40, 0x35, 465, 6, 1},
    {"0x35 bit 5", 40, 0x35, 468, 5, 1},
    {"TGBandHighbandSelect", 40, 0x35, 471, 4, 1},
    {"0x35 bit 3", 40, 0x35, 474, 3, 1},
    {"TGVNASelect", 40, 0x35, 477, 2, 1},
    {"TGBridgeEnable", 40, 0x35, 480, 1, 1},
    {"TGEnable", 40, 0x35, 483, 0, 1},
    {"LO1Clock2Disable", 41, 0x36, 486, 15, 1},
    {"LO1ClockInHighFreqPathSelect", 41, 0x36, 489, 14, 1},
    {"LO1ClockBypass", 41, 0x36, 492, 14, 1},
    {"IF2LowSelect", 41, 0x36, 495, 13, 1},
    {"FilterSelect2_4", 41, 0x36, 498, 12, 1},
    {"Filter2_4OutSelect4", 41, 0x36, 501, 11, 1},
    {"Filter2_4InSelect2", 41, 0x36, 504, 10, 1},
    {"Filter1_3OutSelect1", 41, 0x36, 507, 9, 1},
    {"Filter1_3InSelect3", 41, 0x36, 510, 8, 1},
    {"FreqBandSelect", 41, 0x36, 513, 8, 5},
    {"LO2RFHighbandSelect", 41, 0x36, 516, 7, 1},
    {"LO1OutFilteredPathSelect", 41, 0x36, 519, 6, 1},
    {"LO1RFLowbandSelect", 41, 0x36, 522, 5, 1},
    {"RFLowPathSelect", 41, 0x36, 525, 4, 1},
    {"MEAmpSelect", 41, 0x36, 528, 3, 1},
    {"0x36 bit 2", 41, 0x36, 531, 2, 1},
    {"BridgeSwitchSelect", 41, 0x36, 534, 1, 1},
    {"InputSwitchSelect", 41, 0x36, 537, 0, 1},
    {"LO1ClockEnable", 42, 0x37, 540, 9, 1},
    {"PRBSOutputDisable", 42, 0x37, 543, 8, 1},
    {"PRBSHiResEnable", 42, 0x37, 546, 7, 1},
    {"PRBSEnable", 42, 0x37, 549, 6, 1},
    {"StartTGVcoReadback", 42, 0x37, 555, 5, 1},
    {"StartLO1VcoReadback", 42, 0x37, 552, 4, 1},
    {"Norm125MHzSelect", 42, 0x37, 558, 3, 1},
    {"Norm10MHzEnable", 42, 0x37, 561, 2, 1},
    {"InternalReferenceOut", 42, 0x37, 564, 1, 1},
    {"NormPRBSReset", 42, 0x37, 567, 0, 1},
    // The four read-back words' descriptors follow NormPRBSReset at the
    // three-word stride (570 to 579).
    {"LO1 VCO read-back low", 43, 0x38, 570, 0, 16},
    {"LO1 VCO read-back high", 44, 0x39, 573, 0, 16},
    {"TG VCO read-back low", 45, 0x3A, 576, 0, 16},
    {"TG VCO read-back high", 46, 0x3B, 579, 0, 16},
    {"SelGps1PpsMode", 47, 0x40, 582, 7, 1},
    {"TriggerMode", 47, 0x40, 585, 6, 1},
    {"IFPowerComputation", 47, 0x40, 588, 5, 1},
    {"TriggerTransition", 47, 0x40, 591, 3, 2},
    {"TriggerSource", 47, 0x40, 594, 2, 1},
    {"1PPsEnable", 47, 0x40, 597, 1, 1},
    {"DataInv", 47, 0x40, 600, 0, 1},
    {"FPGaTimeStamp latch", 48, 0x41, 603, 15, 1},
    {"FrameID latch", 48, 0x41, 606, 14, 1},
    {"0x41 bit 13", 48, 0x41, 609, 13, 1},
    {"frame descriptor", 50, 0x43, 612, 0, 16},
    {"DigitalPathDelaySamples", 51, 0x44, 615, 0, 8},
    {"GNSS enable", 65, 0x60, 618, 0, 1},
    {"GNSS antenna power", 65, 0x60, 621, 1, 1},
    {"GNSS I/O reset", 65, 0x60, 624, 2, 1},
    {"GNSS control bit 3", 65, 0x60, 627, 3, 1},
    {"GNSS control bit 4", 65, 0x60, 630, 4, 1},
    {"GNSS control bit 5", 65, 0x60, 633, 5, 1},
    {"GNSS control bit 8", 65, 0x60, 636, 8, 1},
    {"GNSS control bit 9", 65, 0x60, 639, 9, 1},
    {"GNSS control bit 10", 65, 0x60, 642, 10, 1},
    {"GNSS control bit 11", 65, 0x60, 645, 11, 1},
    {"data-path status", 68, 0x70, 648, 1, 2},
    {"MFCBoardRevision", 77, 0x2802, 794, 0, 4},
    {"18 GHz module bit", 77, 0x2802, 797, 8, 1},
    {"MFCFPGAVersion", 78, 0x2804, 803, 0, 16},
    {"MFCPreampEnable", 81, 0x280A, 830, 3, 1},
    {"MFCMEAmpEnable", 81, 0x280A, 845, 5, 3},
    {"MFCLOAmpEnable", 81, 0x280A, 848, 8, 1},
    {"10 dB relay bit 0", 84, 0x2820, 869, 0, 1},
    {"10 dB relay bit 1", 84, 0x2820, 872, 1, 1},
    {"10 dB relay bit 2", 84, 0x2820, 875, 2, 1},
    {"10 dB relay bit 3", 84, 0x2820, 878, 3, 1},
    {"10 dB relay bit 2 again", 84, 0x2820, 881, 2, 1},
    {"MFCHighBandSelect", 84, 0x2820, 886, 4, 2},
    {"MFCHighBandSelect other module", 84, 0x2820, 889, 3, 1},
    {"MFC20dBSwitchEnable", 84, 0x2820, 895, 6, 2},
    {"MFCPreampSwitchEnable", 84, 0x2820, 900, 8, 2},
    {"MFC20dBThruPreampSwitchOut", 84, 0x2820, 905, 10, 3},
    {"MFC20dBThruPreampPath", 84, 0x2820, 911, 6, 7},
    {"MFC20dBThruPreampPath other module", 84, 0x2820, 926, 8, 7},
    {"MFCRFAttenuatorLevel", 85, 0x2822, 939, 0, 5},
    {"MFCMidEngineAmpFilterBandSelect", 87, 0x2826, 970, 10, 6},
    {"MFCMidEngineAmpFilterBandSelect 0x2824", 86, 0x2824, 976, 8, 3},
    {"MfcLO1InputBandPath", 88, 0x2828, 982, 0, 6},
    {"MfcLO1X2BandPath", 88, 0x2828, 988, 6, 9},
};

TEST_F(BexelRegisterMap, NamedFieldsSitInTheirRegisters) {
  // Rows may overlap. FreqBandSelect covers bits 8 to 12 of 0x36, which are also listed one by one
  // as the filter switches, and MFC20dBThruPreampPath spans the 2, 2 and 3 bits of three switch
  // fields in 0x2820. Writing the wide field therefore changes the narrow ones.
  for (const NamedField& row : kNamedFields) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(map->Word(row.registerWord), row.reg);
    const FieldDescriptor field = map->Field(row.position);
    EXPECT_EQ(field.lsb, row.lsb);
    EXPECT_EQ(field.width, row.width);
    // The mask is width ones moved up to the lowest bit: 3 bits from bit 5 give 7 << 5 = 0xE0. The
    // widest field here has 16 bits, so the shift stays within an unsigned int.
    EXPECT_EQ(map->BitFieldMask(row.position), ((1u << row.width) - 1u) << row.lsb);
  }
}

TEST_F(BexelRegisterMap, AbsentFieldsAndValueWords) {
  // A field that this series lacks keeps its place in the table with width 0. Its mask is then (1
  // << 0) - 1 = 0, so a caller that masks with it touches no bit.
  for (int position : {241, 244, 265, 271, 351, 369, 372, 375, 378, 381, 384, 387, 393}) {
    SCOPED_TRACE(position);
    EXPECT_EQ(map->Field(position).width, 0);
    EXPECT_EQ(map->BitFieldMask(position), 0u);
  }
  // The flag word is set on four descriptors only; no reader interprets it.
  EXPECT_EQ(map->Field(402).reserved, 1);
  // 596 is off the three-word stride of its neighbours: the table above has descriptors at 594 and
  // 597. A position must therefore not be rounded to the stride before it is looked up.
  EXPECT_EQ(map->Field(596).reserved, 1);
  EXPECT_EQ(map->Field(596).width, 1) << "the clock generator's second select, bit 0";
  EXPECT_EQ(map->Field(869).reserved, 1);
  EXPECT_EQ(map->Field(872).reserved, 1);
  EXPECT_EQ(map->Word(cControlRegistersBexel::kMfcStartupWord1), 0x8000);
  EXPECT_EQ(map->Word(cControlRegistersBexel::kMfcStartupWord2), 0x1280);
  EXPECT_EQ(map->Word(793), 0xA526) << "module identity pattern";
  EXPECT_EQ(map->Word(651), 0x3000);
  EXPECT_EQ(map->Word(1000), 8);
  // kWordCount is the first index past the end, so this pins the bounds check in Word.
  EXPECT_EQ(map->Word(cControlRegisters::kWordCount), 0) << "past the table reads 0";
}

// RegisterMapWords names positions in the table, and this pins the register number found at each
// one. If an entry moved, a caller that goes by position would address a different register
// without any error.
TEST_F(BexelRegisterMap, RFControlPositionsHoldThisSeriesRegisters) {
  // The two aliases are single bits, 15 and 14, which the register numbers checked in this test
  // leave clear, so an alias cannot be mistaken for part of a number.
  EXPECT_EQ(map->Word(RegisterMapWords::kSetAlias), 0x8000);
  EXPECT_EQ(map->Word(RegisterMapWords::kClearAlias), 0x4000);
  EXPECT_EQ(map->Word(RegisterMapWords::kPauseRegister), 0x00);
  EXPECT_EQ(map->Word(RegisterMapWords::kTestRegister), 0x12);
  EXPECT_EQ(map->Word(RegisterMapWords::kSpiControl), 0x20);
  EXPECT_EQ(map->Word(RegisterMapWords::kSpiDataLow), 0x22);
  EXPECT_EQ(map->Word(RegisterMapWords::kSpiDataHigh), 0x23);
  EXPECT_EQ(map->Word(RegisterMapWords::kSpiReadbackLow), 0x24);
  EXPECT_EQ(map->Word(RegisterMapWords::kSpiReadbackHigh), 0x25);
  EXPECT_EQ(map->Word(RegisterMapWords::kFrameIdLow), 0x4A);
  EXPECT_EQ(map->Word(RegisterMapWords::kTimeStampWord0), 0x4C);
  EXPECT_EQ(map->Word(RegisterMapWords::kMfcPowerControl), 0x280A);
  EXPECT_EQ(map->Word(RegisterMapWords::kMfcStatus), 0x280C);
  EXPECT_EQ(map->Word(RegisterMapWords::kMfcSwitchControl), 0x2820);
  EXPECT_EQ(map->Word(RegisterMapWords::kMfcRFAttenuator), 0x2822);
  EXPECT_EQ(map->Word(RegisterMapWords::kMfcPreselectorControl), 0x2824);
  EXPECT_EQ(map->Word(RegisterMapWords::kMfcMidEngineControl), 0x2826);
  EXPECT_EQ(map->Word(RegisterMapWords::kMfcLO1PathControl), 0x2828);
  EXPECT_EQ(map->Word(93), 0x2900) << "dual DAC";
}

// A field write as RF control sends it, on the recording RF control's
// register file: zero, all ones and any other value of a one- and a three-bit
// field, and a field of width 0.
TEST_F(BexelRegisterMap, FieldWritesThroughTheMap) {
  VYX_API::test::FakeRFControl rf;
  // The register number is taken from the map and not written out, so the write below also depends
  // on the map giving 0x30 here.
  const unsigned frontEnd = static_cast<unsigned>(map->Word(cControlRegistersBexel::kFrontEndRegister));
  FieldDescriptor preamp = map->Field(cControlRegistersBexel::kPreampEnableField);
  // PreampEnable is one bit at position 4, so writing 1 is the all-ones case and leaves 0x10.
  rf.writeRegisterField(frontEnd, &preamp, 1);
  EXPECT_EQ(rf.registers[0x30], 0x10u);
  FieldDescriptor mfcMEAmp = map->Field(845);  // 3 bits from bit 5
  // 5 is 101 in binary, neither zero nor all ones, so some bits of the field have to be set and
  // another cleared. The result is 5 << 5 = 0xA0, inside the field's mask 0xE0.
  rf.writeRegisterField(0x280A, &mfcMEAmp, 5);
  EXPECT_EQ(rf.registers[0x280A], 5u << 5);
  // The zero case starts from 0xA0, so both bits that were set must really be cleared.
  rf.writeRegisterField(0x280A, &mfcMEAmp, 0);
  EXPECT_EQ(rf.registers[0x280A], 0u);
  FieldDescriptor absent = map->Field(351);  // 20dBAttenEnable: none on this series
  // All ones beforehand, so that a bit cleared by the write would show, and so that the 0 read
  // back at the end comes from the width of 0 and not from an empty register.
  rf.registers[0x30] = 0xFFFF;
  rf.writeRegisterField(frontEnd, &absent, 1);
  EXPECT_EQ(rf.registers[0x30], 0xFFFFu);
  EXPECT_EQ(rf.readRegisterField(frontEnd, &absent), 0u);
}

}  // namespace
