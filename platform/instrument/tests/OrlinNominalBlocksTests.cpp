// The nominal calibration set of an emulated Orlin instrument (cal=nominal): at
// instrument start calibration blocks 1 to 8 hold the files the build placed for the
// board's class, byte for byte (the files read here on their own); without the option the
// blocks are absent; a set whose folder is missing is refused with a message naming it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/instrument/EmulatedBus.h"
#include "platform/instrument/ManualClock.h"
#include "platform/instrument/OrlinNominalBlocks.h"
#include "platform/instrument/SystemFileSystem.h"

namespace VYX_API {
namespace {

// Reads one block file straight from disk, so the expected bytes do not pass through the loader
// under test. A file that cannot be opened gives an empty vector, the same as an empty file, so
// callers check for emptiness before comparing.
std::vector<std::uint8_t> OrlinSetFile(const char* classFolder, int block) {
  const std::filesystem::path path = std::filesystem::path(SystemFileSystem::NominalFolder()) / classFolder /
                                     ("block" + std::to_string(block) + ".bin");
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(OrlinNominalBlocks, AnInstrumentStartsWithTheBlocksOfItsBoardClass) {
  // The first case gives no pcb and lands in the class of revisions 3 to 6; the other two put pcb
  // after and before cal, so the options must work in either order.
  const struct {
    const char* description;
    const char* classFolder;
    std::size_t block1Bytes;  // the short form up to revision 6, the long one above
  } cases[] = {{"orlin:O0000001,cal=nominal", "orlin-pcb3-6", 8},
               {"orlin:O0000001,cal=nominal,pcb=2", "orlin-pcb1-2", 8},
               {"orlin:O0000001,pcb=7,cal=nominal", "orlin-pcb7-up", 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    std::string error;
    auto bus = EmulatedBus::FromDescription(c.description, std::make_shared<ManualClock>(), error);
    ASSERT_NE(bus, nullptr) << error;
    // The folder follows from the revision parsed out of the description. The std::string makes
    // this a comparison of text, not of pointers.
    EXPECT_EQ(OrlinNominalBlocks::ClassFolder(bus->Instrument(0).Spec().pcbRevision), std::string(c.classFolder));
    const CalibrationBlocks& blocks = bus->Instrument(0).Firmware().Blocks();
    for (int block = 1; block <= 8; ++block) {
      const std::vector<std::uint8_t> file = OrlinSetFile(c.classFolder, block);
      // Stops here on a missing file, since the comparison below would otherwise run against an
      // empty vector.
      ASSERT_FALSE(file.empty()) << "block " << block;
      EXPECT_EQ(blocks.Contents(block), file) << "block " << block;
    }
    EXPECT_EQ(blocks.Contents(1).size(), c.block1Bytes);
    std::uint16_t crc = 0;
    std::uint32_t size = 0;
    EXPECT_FALSE(blocks.ReadHeader(9, crc, size)) << "only blocks 1 to 8";
  }
  std::string error;
  auto plain = EmulatedBus::FromDescription("orlin:O0000001", std::make_shared<ManualClock>(), error);
  ASSERT_NE(plain, nullptr) << error;
  std::uint16_t crc = 0;
  std::uint32_t size = 0;
  for (int block = 1; block <= 8; ++block) {
    EXPECT_FALSE(plain->Instrument(0).Firmware().Blocks().ReadHeader(block, crc, size)) << block;
  }
}

TEST(OrlinNominalBlocks, TheRevisionsPickTheirClasses) {
  // The cases sit on the class edges: 2 and 3, then 6 and 7. Revision 0 goes with 3 to 6, not with
  // 1 and 2.
  const struct {
    std::uint8_t pcb;
    const char* folder;
  } cases[] = {{0, "orlin-pcb3-6"}, {1, "orlin-pcb1-2"}, {2, "orlin-pcb1-2"}, {3, "orlin-pcb3-6"},
               {6, "orlin-pcb3-6"}, {7, "orlin-pcb7-up"}, {15, "orlin-pcb7-up"}};
  for (const auto& c : cases) EXPECT_EQ(OrlinNominalBlocks::ClassFolder(c.pcb), std::string(c.folder)) << int(c.pcb);
}

TEST(OrlinNominalBlocks, AMissingOrIncompleteSetIsRefusedNamingWhatIsMissing) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("vyx-orlin-nominal-" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  // The revision stays at the spec's default, which the folder name expected below relies on.
  InstrumentSpec spec;
  spec.kind = InstrumentKind::Orlin;
  std::vector<std::vector<std::uint8_t>> blocks;
  std::string error;
  EXPECT_FALSE(OrlinNominalBlocks::Read(root.string(), spec, blocks, error));
  EXPECT_NE(error.find((root / "orlin-pcb3-6").string()), std::string::npos) << error;

  std::filesystem::create_directories(root / "orlin-pcb3-6");
  for (int block = 1; block <= 8; ++block) {
    // Leaves a gap in the middle, so the error has to name the absent file and not just the first
    // or last one.
    if (block == 5) continue;
    std::ofstream(root / "orlin-pcb3-6" / ("block" + std::to_string(block) + ".bin")) << "x";
  }
  EXPECT_FALSE(OrlinNominalBlocks::Read(root.string(), spec, blocks, error));
  EXPECT_NE(error.find("block5.bin"), std::string::npos) << error;
  // Blocks 1 to 4 were there to be read, yet a refused set must leave no partial result.
  EXPECT_TRUE(blocks.empty());
  // The temporary stream creates a file of zero length and closes it at the end of the statement,
  // before Read looks at it.
  std::ofstream(root / "orlin-pcb3-6" / "block5.bin");  // empty
  EXPECT_FALSE(OrlinNominalBlocks::Read(root.string(), spec, blocks, error));
  EXPECT_NE(error.find("block5.bin"), std::string::npos) << error;
  std::ofstream(root / "orlin-pcb3-6" / "block5.bin") << "y";
  ASSERT_TRUE(OrlinNominalBlocks::Read(root.string(), spec, blocks, error)) << error;
  // Block n sits at index n - 1, so block 5 is at 4. Its 'y' differs from the 'x' of the others,
  // which would expose a shifted order.
  EXPECT_EQ(blocks[4], std::vector<std::uint8_t>{'y'});
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace VYX_API
