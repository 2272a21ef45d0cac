// The Orlin register map word by word: every named field with its register,
// bit and width, the fields this series lacks, the chip selects, the MAX2870
// block, the differences from the Bexel/Cazmir map, and nothing else set.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/tests/support/BexelTestRegisterMap.h"
#include "devices/common/cControlRegisters.h"
#include "devices/orlin/cControlRegistersOrlin.h"

namespace {

using VYX_API::cControlRegisters;
using VYXOrlin_API::cControlRegistersOrlin;

// Each row ties together two separate parts of the map: the word that holds a register number, and
// the three-word descriptor (lsb, width, reserved) that starts at position. For LO2LockEn, word 15
// must hold 0x15, word 169 the lsb 2, word 170 the width 1 and word 171 a 0.
struct FieldRow {
  const char* name;
  int registerWord;   // position of the field's register number
  int reg;            // the register number stored there
  int position;       // first word of the descriptor
  int lsb;
  int width;
};

// The named fields of the series with the words that hold them.
constexpr FieldRow kFieldRows[] = {
    {"ProjectCode", 2, 0x00, 97, 0, 16},
    {"PCBRevision", 3, 0x01, 100, 0, 4},
    {"FWMajorRev", 4, 0x02, 118, 8, 8},
    {"FWMinorRev", 4, 0x02, 121, 0, 8},
    {"FPGASerial0", 5, 0x04, 124, 0, 16},
    {"FPGASerial1", 6, 0x05, 127, 0, 16},
    {"FPGASerial2", 7, 0x06, 130, 0, 16},
    {"FPGASerial3", 8, 0x07, 133, 0, 9},
    {"5VEn", 11, 0x12, 151, 0, 1},
    {"ExtRefSelect", 14, 0x14, 160, 0, 1},
    {"LO2LockEn", 15, 0x15, 169, 2, 1},
    {"LO1LockEn", 15, 0x15, 172, 1, 1},
    {"RefClkLockEn", 15, 0x15, 175, 0, 1},
    {"LO2Locked", 16, 0x16, 199, 2, 1},
    {"LO1Locked", 16, 0x16, 202, 1, 1},
    {"RefClkLocked", 16, 0x16, 205, 0, 1},
    {"MEAmpEnable", 33, 0x30, 333, 6, 1},
    {"MEAmpSelect", 33, 0x30, 336, 5, 1},
    {"PreampEnable", 33, 0x30, 339, 4, 1},
    {"PreampSelect", 33, 0x30, 342, 3, 1},
    {"NrmSourceSelect", 33, 0x30, 345, 2, 1},
    {"NrmSourceEnable", 33, 0x30, 348, 1, 1},
    {"20dBAttenEnable", 33, 0x30, 351, 0, 1},
    {"LFPathPowerUp", 35, 0x32, 360, 0, 1},
    {"FreqBandSelect", 36, 0x33, 366, 0, 3},
    {"FirstMixerEnable", 37, 0x34, 369, 3, 1},
    {"FirstIFSelect", 37, 0x34, 372, 2, 1},
    {"LO1OutEnable", 37, 0x34, 375, 1, 1},
    {"LO1Power", 37, 0x34, 378, 0, 1},
    {"IFPathSelect", 38, 0x35, 381, 4, 1},
    {"IFPowerMode", 38, 0x35, 384, 3, 1},
    {"IFPathEnable", 38, 0x35, 387, 2, 1},
    {"LO2Enable", 38, 0x35, 390, 1, 1},
    {"SecondMixerEnable", 38, 0x35, 393, 0, 1},
    {"SelGps1PpsMode", 47, 0x40, 582, 7, 1},
    {"TriggerMode", 47, 0x40, 585, 6, 1},
    {"IFPowerComputation", 47, 0x40, 588, 5, 1},
    {"TriggerTransition", 47, 0x40, 591, 3, 2},
    {"TriggerSource", 47, 0x40, 594, 2, 1},
    {"1PPsEnable", 47, 0x40, 597, 1, 1},
    {"DataInv", 47, 0x40, 600, 0, 1},
    {"FPGaTimeStamp", 48, 0x41, 603, 15, 1},
    {"FrameID", 48, 0x41, 606, 14, 1},
};

// Chip selects: one-bit fields of the SPI control word 0x20 (word 21).
struct SelectRow {
  // Used only for the trace, so a failing row can be told from the others; the map itself stores
  // no names.
  const char* chip;
  // First word of the chip's descriptor, the same meaning as FieldRow::position.
  int position;
  int bit;
};
// The ten rows take bits 0 to 9 once each. No width is listed, because the tests below expect
// width 1 for every row.
constexpr SelectRow kSelectRows[] = {
    {"LF gain AD8370", 286, 0},       {"RF attenuator HMC624", 280, 1}, {"LO1 MAX2870", 262, 2},
    {"LO2 ADF4360", 259, 3},          {"IF gain ADL5201", 289, 4},      {"reference DAC LTC1661", 283, 5},
    {"clock generator ADF4001", 268, 6}, {"voltage monitor AD7888", 241, 7}, {"temperature sensor DS1722", 244, 8},
    {"ADC LT2261", 238, 9},
};

// Fields the series lacks, at their positions in the shared layout.
struct AbsentRow {
  // Names that begin with "Bexel" have a namesake in kFieldRows at another position: LO2Enable is
  // expected at 390 and absent at 408, FreqBandSelect at 366 and 513, MEAmpSelect at 336 and 528.
  const char* name;
  int position;
};
// A position listed here must not appear in kFieldRows or kSelectRows as well, since the tests
// would then demand both a zero and a nonzero width from the same descriptor.
constexpr AbsentRow kAbsentRows[] = {
    {"Is3GHzBoard", 103}, {"TGPresent", 106}, {"ModulePresent", 109}, {"ModulePresent2", 115},
    {"LO1ClockLockEn", 163}, {"TGLockEn", 166}, {"LO1ClockLockedSticky", 178}, {"LO1ClockLocked", 181},
    {"LO1VcoLocked", 193}, {"TGLocked", 196}, {"ReferenceCountOverflow", 208}, {"ReferenceCountDone", 211},
    {"ReferenceCountStart", 214}, {"ReferenceCountEnable", 217}, {"28VoltOutputEnable", 223},
    {"28VoltPowerEnable", 226}, {"RefClkLockedSticky", 232}, {"HBAmpEnable", 327}, {"20dBAttenSelect", 354},
    {"LFAmpEnable", 357}, {"LFPathEnable", 363}, {"DisableRefToLO1", 405}, {"Bexel LO2Enable", 408},
    {"HighIFEnable", 411}, {"LowIFEnable", 414}, {"LO1SynthEnable", 417}, {"LO2LowFreqPowerEnable", 420},
    {"IFAmp3Enable", 423}, {"LO2HighFreqPowerEnable", 426}, {"IFAmpLowPowerMode", 429}, {"IFAmpEnable", 432},
    {"LO1OutMFCPathSelect", 435}, {"NarrowIFFilterInputSelectNarrow", 438},
    {"NarrowIFFilterOutputSelectWide", 441}, {"MFCIFSW2SelectMFC", 447}, {"NarrowTGLoopBWFilterEnable", 453},
    {"TGCrossover", 456}, {"TGBridgeSelect", 459}, {"TGMBHBSourceHighbandSelect", 462},
    {"TGBandHighbandSelect", 471}, {"TGVNASelect", 477}, {"TGBridgeEnable", 480}, {"TGEnable", 483},
    {"LO1Clock2Disable", 486}, {"LO1ClockInHighFreqPathSelect", 489}, {"LO1ClockBypass", 492},
    {"IF2LowSelect", 495}, {"FilterSelect2_4", 498}, {"Filter2_4OutSelect4", 501}, {"Filter2_4InSelect2", 504},
    {"Filter1_3OutSelect1", 507}, {"Filter1_3InSelect3", 510}, {"Bexel FreqBandSelect", 513},
    {"LO2RFHighbandSelect", 516}, {"LO1RfOutput", 519}, {"LO1RFLowbandSelect", 522}, {"RFLowPathSelect", 525},
    {"Bexel MEAmpSelect", 528}, {"BridgeSwitchSelect", 534}, {"InputSwitchSelect", 537},
    {"LO1ClockEnable", 540}, {"PRBSOutputDisable", 543}, {"PRBSHiResEnable", 546}, {"PRBSEnable", 549},
    {"StartLO1VcoReadback", 552}, {"StartTGVcoReadback", 555}, {"Norm125MHzSelect", 558},
    {"Norm10MHzEnable", 561}, {"InternalReferenceOut", 564}, {"NormPRBSReset", 567}, {"GnssEnable", 618},
    {"MFCBoardRevision", 794}, {"MFCFPGAVersion", 803}, {"MFCPreampEnable", 830}, {"MFCMEAmpEnable", 845},
    {"MFCLOAmpEnable", 848}, {"MFCHighBandSelect", 886}, {"MFC20dBSwitchEnable", 895},
    {"MFCPreampSwitchEnable", 900}, {"MFC20dBThruPreampSwitchOut", 905}, {"MFC20dBThruPreampPath", 911},
    {"MFCRFAttenuatorLevel", 939}, {"MFCMidEngineAmpFilterBandSelect", 970}, {"MfcLO1InputBandPath", 982},
    {"MfcLO1X2BandPath", 988},
};

// The MAX2870 descriptors {lsb, width} from word 652 on, register-address field first.
constexpr int kMax2870[46][2] = {
    {0, 3},
    {31, 1}, {15, 16}, {3, 16},
    {31, 1}, {29, 2}, {27, 2}, {15, 12}, {3, 12},
    {31, 1}, {29, 2}, {26, 3}, {25, 1}, {24, 1}, {14, 10}, {13, 1}, {9, 4}, {8, 1}, {7, 1}, {6, 1}, {5, 1},
    {4, 1}, {3, 1},
    {26, 7}, {25, 1}, {24, 1}, {17, 7}, {15, 2}, {3, 12},
    {26, 7}, {24, 2}, {23, 1}, {20, 3}, {12, 7}, {10, 2}, {9, 1}, {8, 1}, {6, 2}, {5, 1}, {3, 2},
    {25, 7}, {24, 1}, {22, 2}, {19, 3}, {18, 1}, {3, 15},
};

// Register words the series fills (every other word from 2 to 96 is 0).
constexpr std::pair<int, int> kRegisterWords[] = {
    {2, 0x00},  {3, 0x01},  {4, 0x02},  {5, 0x04},  {6, 0x05},  {7, 0x06},  {8, 0x07},  {9, 0x10},  {10, 0x11},
    {11, 0x12}, {13, 0x13}, {14, 0x14}, {15, 0x15}, {16, 0x16}, {17, 0x17}, {21, 0x20}, {22, 0x21}, {23, 0x22},
    {24, 0x23}, {25, 0x24}, {26, 0x24}, {32, 0x26}, {33, 0x30}, {34, 0x31}, {35, 0x32}, {36, 0x33}, {37, 0x34},
    {38, 0x35}, {47, 0x40}, {48, 0x41}, {49, 0x42}, {50, 0x43}, {52, 0x47}, {53, 0x4A}, {54, 0x4B}, {55, 0x4C},
    {56, 0x4D}, {57, 0x4E}, {58, 0x4F}, {59, 0x50}, {60, 0x51}, {61, 0x52}, {62, 0x53}, {63, 0x54}, {64, 0x55},
    {68, 0x70}, {69, 0x71}, {70, 0x72}, {71, 0x73}, {72, 0x74},
};

// Builds a new Orlin map for each test, so no test sees state left by another.
class OrlinRegisterMap : public ::testing::Test {
 protected:
  // Held through the base type, so the checks go through the accessors that code written against
  // cControlRegisters uses.
  std::unique_ptr<cControlRegisters> map = std::make_unique<cControlRegistersOrlin>();
};

// Checks both halves of each row. Rows that share a register, such as the seven of word 33, check
// the same register word again, which keeps every row complete by itself.
TEST_F(OrlinRegisterMap, NamedFieldsSitInTheirRegisters) {
  for (const FieldRow& row : kFieldRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(map->Word(row.registerWord), row.reg);
    const VYX_API::FieldDescriptor field = map->Field(row.position);
    EXPECT_EQ(field.lsb, row.lsb);
    EXPECT_EQ(field.width, row.width);
    // The third word of a descriptor stays 0 in every named field.
    EXPECT_EQ(field.reserved, 0);
  }
}

// An absent field is marked by its width, not by a missing entry: its position can still be looked
// up. The mask of such a field must be 0, so combining a register value with it selects no bit.
// That the other descriptor words are 0 too is left to EveryOtherWordIsZero.
TEST_F(OrlinRegisterMap, FieldsTheSeriesLacksHaveWidthZero) {
  for (const AbsentRow& row : kAbsentRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(map->Field(row.position).width, 0);
    EXPECT_EQ(map->BitFieldMask(row.position), 0u);
  }
}

TEST_F(OrlinRegisterMap, ChipSelectsAreBitsOfTheSpiControlWord) {
  EXPECT_EQ(map->Word(21), 0x20);
  for (const SelectRow& row : kSelectRows) {
    SCOPED_TRACE(row.chip);
    // One comparison covers both lsb and width. The RF attenuator at bit 1 must give 0x2; a
    // descriptor two bits wide would give 0x6 and fail.
    EXPECT_EQ(map->BitFieldMask(row.position), 1u << row.bit);
  }
  // Words 25 and 26 both hold 0x24, the only register number that kRegisterWords lists twice.
  EXPECT_EQ(map->Word(25), 0x24) << "the sensors read their SPI results from 0x24";
  EXPECT_EQ(map->Word(27), 0) << "no readback-high register";
}

TEST_F(OrlinRegisterMap, Max2870BlockStartsWithTheRegisterAddressField) {
  for (int i = 0; i < 46; ++i) {
    SCOPED_TRACE(i);
    // Descriptors are three words apart, so entry i starts 3 * i words after the first. The last
    // one, i = 45, starts at 652 + 135 = 787 and ends at word 789, which is why word 790 is
    // checked below.
    const VYX_API::FieldDescriptor field = map->Field(cControlRegistersOrlin::kMax2870First + 3 * i);
    EXPECT_EQ(field.lsb, kMax2870[i][0]);
    EXPECT_EQ(field.width, kMax2870[i][1]);
    EXPECT_EQ(field.reserved, 0);
  }
  EXPECT_EQ(map->Word(790), 0) << "the block ends with register 5's last field";
}

// Rebuilds the complete map from the tables above and compares it word by word, so a value that no
// table accounts for fails here even if no other test looks at that word. A field added to the map
// therefore needs its table row as well.
TEST_F(OrlinRegisterMap, EveryOtherWordIsZero) {
  // The empty braces set every word to 0; only what the tables name is filled in afterwards.
  std::array<std::int32_t, cControlRegisters::kWordCount> expected{};
  // Words 0 and 1 are set by hand because kRegisterWords starts at word 2.
  expected[0] = 0x8000;
  expected[1] = 0x4000;
  // Word 2 holds register 0x00, so its entry leaves the same 0 that an unused word has.
  for (const auto& [word, reg] : kRegisterWords) expected[word] = reg;
  // Writes two of the three descriptor words; the reserved third keeps its 0.
  auto put = [&expected](int position, int lsb, int width) {
    expected[position] = lsb;
    expected[position + 1] = width;
  };
  for (const FieldRow& row : kFieldRows) put(row.position, row.lsb, row.width);
  for (const SelectRow& row : kSelectRows) put(row.position, row.bit, 1);
  // Uses the literal 652 where the block test uses kMax2870First, so moving the constant alone
  // makes the tests disagree.
  for (int i = 0; i < 46; ++i) put(652 + 3 * i, kMax2870[i][0], kMax2870[i][1]);
  for (int w = 0; w < cControlRegisters::kWordCount; ++w) {
    EXPECT_EQ(map->Word(w), expected[w]) << "word " << w;
  }
}

// The Bexel/Cazmir map shares the trigger and capture fields and the
// registers both series have; it keeps other registers where this one has 0
// and puts the LF path and the first mixer / IF groups elsewhere.
TEST_F(OrlinRegisterMap, DiffersFromTheBexelMapWhereTheSeriesDiffer) {
  const VYX_API::test::BexelTestRegisterMap bexel;
  // Six fields of words 47 and 48. All three descriptor words are compared, so lsb, width and the
  // reserved word must agree between the two series.
  for (int position : {585, 588, 591, 594, 603, 606}) {
    SCOPED_TRACE(position);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(map->Word(position + k), bexel.Word(position + k));
  }
  for (int word : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 14, 15, 16, 17, 21, 22, 23, 24, 26, 33, 47, 48, 49, 50, 52, 53,
                   54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 68, 69, 70, 71, 72}) {
    EXPECT_EQ(map->Word(word), bexel.Word(word)) << "shared register word " << word;
  }
  // Registers 0x18, 0x19, 0x1B, 0x25 to 0x29, 0x36 to 0x3B, 0x44, 0x60 to 0x62 and the module's.
  for (int word : {18, 19, 20, 27, 28, 29, 30, 31, 41, 42, 43, 44, 45, 46, 51, 65, 66, 67, 73, 74, 75, 76, 77, 78,
                   79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89}) {
    // Shows first that the Bexel map really uses the word. Without this check, a 0 in both maps
    // would pass as a difference.
    EXPECT_NE(bexel.Word(word), 0) << "word " << word;
    EXPECT_EQ(map->Word(word), 0) << "word " << word;
  }
  EXPECT_EQ(bexel.Word(11), 0) << "no 5 V enable register there";
  EXPECT_EQ(map->Word(11), 0x12);
  // The same word index can lead to different registers, and the same register number can sit at
  // different indexes: 0x32 is in word 35 here but in word 37 of the Bexel map. Code shared by
  // both series has to go by the word index, not by the register number.
  EXPECT_EQ(bexel.Word(35), 0x31) << "LF path";
  EXPECT_EQ(map->Word(35), 0x32);
  EXPECT_EQ(bexel.Word(37), 0x32) << "first mixer group";
  EXPECT_EQ(map->Word(37), 0x34);
  EXPECT_EQ(bexel.Word(38), 0x33) << "IF group";
  EXPECT_EQ(map->Word(38), 0x35);
}

}  // namespace
