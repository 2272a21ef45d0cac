// The system flash file system an instrument starts with: the cal=nominal option, files a
// test lays, and the nominal calibration set the build places beside the library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/instrument/EmulatedBus.h"
#include "platform/instrument/EmulatorConfig.h"
#include "platform/instrument/ManualClock.h"
#include "platform/instrument/SystemFileSystem.h"
#include "platform/instrument/tests/InstrumentTestBench.h"

namespace VYX_API {
namespace {

// Byte offset of the file system area in the system flash, 1,638,400. Every other offset in these
// tests counts from here.
constexpr std::size_t kArea = std::size_t{1600} * 1024;
constexpr std::uint32_t kMagic = 0xDADADADAu;

// The names the directory at 1,600 KiB lists, in order.
std::vector<std::string> Listed(const std::vector<std::uint8_t>& flash) {
  // The file count is at byte 88 of the area and the entries start at byte 256, 56 bytes each with
  // the name in the last 32. The second name is therefore at 256 + 56 + 24 = 336. The cap of 68
  // ends the walk at byte 4,064 even when the count is garbage, and strnlen stops at the field's
  // end if no terminator is there.
  std::vector<std::string> names;
  const std::uint32_t count = Le32(&flash[kArea + 88]);
  for (std::uint32_t i = 0; i < count && i < 68; ++i) {
    const char* name = reinterpret_cast<const char*>(&flash[kArea + 256 + 56 * i + 24]);
    names.emplace_back(name, strnlen(name, 32));
  }
  return names;
}

TEST(SystemFileSystem, CalNominalIsAnOptionOfTheBexelCazmirAndOrlinKinds) {
  std::vector<InstrumentSpec> s;
  std::string error;
  // The second description spells the option in mixed case, so letter case must not matter.
  // Results come in the order of the descriptions.
  ASSERT_TRUE(EmulatorConfig::Parse("bexel:B0000001,model=VYXB03A,cal=nominal;cazmir,CAL=Nominal;bexel;orlin,cal=nominal",
                                    s, error))
      << error;
  EXPECT_TRUE(s[0].nominalCalibration);
  EXPECT_TRUE(s[1].nominalCalibration);
  EXPECT_FALSE(s[2].nominalCalibration) << "the flash stays as it was without the option";
  EXPECT_TRUE(s[3].nominalCalibration);
  // Another value, a missing value, and two kinds that don't take the option at all. The error has
  // to name the option in each case.
  for (const char* bad : {"bexel,cal=measured", "bexel,cal", "orlin,cal=measured", "fx3,cal=nominal",
                          "bootloader,cal=nominal"}) {
    EXPECT_FALSE(EmulatorConfig::Parse(bad, s, error)) << bad;
    EXPECT_NE(error.find("cal"), std::string::npos) << error;
  }
}

TEST(SystemFileSystem, ATestsFilesAreLaidAsAFormattedFileSystem) {
  std::vector<InstrumentSpec> specs;
  std::string error;
  ASSERT_TRUE(EmulatorConfig::Parse("bexel:B0000001;bexel:B0000002,mfc", specs, error));
  EmulatedBus bus(specs, std::make_shared<ManualClock>());
  // The 300 bytes of b.bin are more than one 256-byte page, so the layout has to handle a file
  // that spans pages.
  const std::vector<FlashImageBuilder::File> files = {{"a.bin", {1, 2, 3}, 0}, {"b.bin", std::vector<std::uint8_t>(300, 7), 0}};
  for (std::size_t place : {0u, 1u}) {
    EmulatedInstrument& instrument = bus.Instrument(place);
    // Held by reference, so the checks after LaySystemFiles see the changed flash.
    const std::vector<std::uint8_t>& flash = instrument.Firmware().SystemFlash().Contents();
    EXPECT_NE(Le32(&flash[kArea + 4]), kMagic) << "erased before";
    ASSERT_TRUE(instrument.LaySystemFiles(files));
    EXPECT_EQ(Le32(&flash[kArea + 4]), kMagic);
    // With 256-byte pages a KiB holds four: 960 * 4 - 32 = 3,808 data pages without the module,
    // 8,192 * 4 - 32 = 32,736 with it.
    EXPECT_EQ(Listed(flash), (std::vector<std::string>{"a.bin", "b.bin"}));
    // Data pages: the area's pages less the 32 of the directory, the larger area with the module.
    EXPECT_EQ(Le32(&flash[kArea + 80]), (place == 0 ? 960u : 8192u) * 4 - 32);
    EXPECT_EQ(flash[kArea + 32 * 256], 1) << "the first file from data page 0";
  }
  // The generation follows the contents: the same files the same, others another.
  const auto generation = [&](std::size_t place) {
    // The generation is the 16 bytes from byte 8 of the area, copied out so that two instruments
    // can be compared.
    const auto& f = bus.Instrument(place).Firmware().SystemFlash().Contents();
    return std::vector<std::uint8_t>(f.begin() + kArea + 8, f.begin() + kArea + 24);
  };
  // The two areas differ in size, so equality here shows that the size doesn't enter the
  // generation.
  EXPECT_EQ(generation(0), generation(1));
  ASSERT_TRUE(bus.Instrument(1).LaySystemFiles({{"a.bin", {1, 2, 4}, 0}}));
  EXPECT_NE(generation(0), generation(1));
  // A 32-character name would fill its field and leave no room for the terminator. The refusal
  // must come before anything is written, as the unchanged listing shows.
  EXPECT_FALSE(bus.Instrument(0).LaySystemFiles({{std::string(32, 'x'), {1}, 0}})) << "a name too long";
  EXPECT_EQ(Listed(bus.Instrument(0).Firmware().SystemFlash().Contents()), (std::vector<std::string>{"a.bin", "b.bin"}))
      << "untouched";
}

TEST(SystemFileSystem, AnInstrumentWithCalNominalStartsWithTheSetOfItsConfiguration) {
  struct Case {
    const char* description;
    std::vector<const char*> parts;
  };
  // The module's set replaces the standard one, while the tracking generator's files come on top
  // of either.
  for (const Case& k : {Case{"bexel:B0000001,model=VYXB03A,cal=nominal", {"standard"}},
                        Case{"bexel:B0000001,model=VYXB06A,mfc,tg=1,cal=nominal", {"module", "tg"}}}) {
    SCOPED_TRACE(k.description);
    std::string error;
    // No files are laid by hand here: creating the bus from the description must already have
    // filled the flash.
    auto bus = EmulatedBus::FromDescription(k.description, std::make_shared<ManualClock>(), error);
    ASSERT_NE(bus, nullptr) << error;
    std::vector<FlashImageBuilder::File> files;
    ASSERT_TRUE(SystemFileSystem::NominalFiles(bus->Instrument(0).Spec(), files, error)) << error;
    std::size_t expected = 0;
    for (const char* part : k.parts) {
      std::vector<FlashImageBuilder::File> only;
      InstrumentSpec spec;
      spec.mfc = std::string(part) == "module";
      if (std::string(part) != "tg") {
        ASSERT_TRUE(SystemFileSystem::NominalFiles(spec, only, error));
      }
      // The generator's share is a fixed three files; the base set is counted from a spec that has
      // only the module flag set.
      expected += std::string(part) == "tg" ? 3 : only.size();
    }
    EXPECT_EQ(files.size(), expected);
    std::vector<std::string> names;
    for (const auto& f : files) names.push_back(f.name);
    EXPECT_EQ(Listed(bus->Instrument(0).Firmware().SystemFlash().Contents()), names);
    EXPECT_NE(std::find(names.begin(), names.end(), "qz_refOscCC.bin"), names.end());
    // Only the case with two parts has the generator, so the part count tells whether its file
    // must be present or absent.
    EXPECT_EQ(std::find(names.begin(), names.end(), "qz_tgVcoCC.bin") != names.end(), k.parts.size() == 2);
  }
}

}  // namespace
}  // namespace VYX_API
