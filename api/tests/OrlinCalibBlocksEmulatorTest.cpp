// The Orlin calibration tables of blocks 1 to 6 and 8 over the real RF
// control, the live USB controller and the emulated Orlin instrument, which
// insists on flash mode for its block commands: loading block 1 brackets the
// block read in flash mode on the wire and puts the calibrated code on the
// reference-oscillator DAC (the LTC1661 word on its chip select, the
// emulator's DAC at the code); each table written to the instrument is its
// golden block there and reads back into a fresh table unchanged (the RF
// path gain table with the band plan the emulated board runs); blocks 2, 3
// and 4 read from the instrument are their debug files byte for byte; a
// block whose stored checksum does not match is refused and the table kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "api/hardware/DAC_LTC1661.h"
#include "api/hardware/RFControl.h"
#include "api/tests/GoldenPackets.h"
#include "api/tests/OrlinCalibEmulatorFixture.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/support/CalibratedManager.h"
#include "api/usb/cUSBController.h"
#include "devices/common/cHW.h"
#include "devices/common/iRefOscCalibConstant.h"
#include "devices/orlin/cHWOrlin.h"
#include "devices/orlin/calibration/IFChanRespCalibConstant.h"
#include "devices/orlin/calibration/IFChanRespNormCalibConstant.h"
#include "devices/orlin/calibration/LFPathGainCalibConstant.h"
#include "devices/orlin/calibration/RFPathGainCalibConstant.h"
#include "devices/orlin/calibration/RFPathIFVGACalibConstant.h"
#include "devices/orlin/calibration/RFPathRFAttenCalibConstant.h"
#include "devices/orlin/calibration/RefOscCalibConstant.h"
#include "devices/orlin/tests/OrlinCalibBench.h"
#include "devices/orlin/tests/OrlinCalibGolden.h"
#include "platform/os/EngineeringDir.h"

namespace VYX_API::test {
namespace {

using VYXOrlin_API::CalibConstantBase;
using VYXOrlin_API::IFChanRespCalibConstant;
using VYXOrlin_API::IFChanRespNormCalibConstant;
using VYXOrlin_API::LFPathGainCalibConstant;
using VYXOrlin_API::RFPathGainCalibConstant;
using VYXOrlin_API::RFPathIFVGACalibConstant;
using VYXOrlin_API::RFPathRFAttenCalibConstant;
using OrlinRefOscTable = VYXOrlin_API::RefOscCalibConstant;
using VYXOrlin_API::cHWOrlin;
using VYXOrlin_API::test::CalibBytes;
using VYXOrlin_API::test::DeserializeExact;
using VYXOrlin_API::test::SerializedBytes;

// The chip select of the Orlin reference-oscillator DAC.
constexpr std::uint16_t kOrlinRefOscDacSelect = 0x20;

// Both helpers work on a mark: a test notes a count before it acts and passes it in afterwards, so
// traffic from SetUp or from earlier steps stays out of the comparison. Their results are copies,
// so later traffic does not change them.
class OrlinCalibBlocksEmulatorTest : public OrlinCalibEmulatorFixture {
 protected:
  // The mode commands (11) sent since packet first, as "11 <mode> FFFF".
  std::vector<std::string> ModeLines(std::size_t first) {
    std::vector<std::string> lines = PacketLines(bench.Wire(), first);
    // rfind with position 0 can only match at the start of a line, so this is a prefix test. The
    // space after 11 keeps out longer command numbers such as "110".
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("11 ", 0) != 0; }),
                lines.end());
    return lines;
  }
  std::vector<std::uint32_t> DacWordsSince(std::size_t first) {
    const std::vector<std::uint32_t>& all = bench.Firmware().SpiTransfers(kOrlinRefOscDacSelect);
    // The mark is clamped to the log's size, so one beyond the end gives an empty result rather
    // than an iterator out of range.
    return std::vector<std::uint32_t>(all.begin() + static_cast<std::ptrdiff_t>(std::min(first, all.size())),
                                      all.end());
  }
};

TEST_F(OrlinCalibBlocksEmulatorTest, LoadingBlockOneProgramsTheReferenceOscillator) {
  ASSERT_TRUE(bench.Firmware().Blocks().Store(1, VYXOrlin_API::test::kGoldenRefOscV0));  // code 530
  OrlinRefOscTable table(Orlin(), usb.get());
  table.Reset();
  DSPL::iRefOscCalibConstant& face = table;
  // Both marks are taken after the block is stored and the table reset, so whatever follows them
  // comes from the one read below.
  const std::size_t packets = bench.Wire().Count();
  const std::size_t dacWords = bench.Firmware().SpiTransfers(kOrlinRefOscDacSelect).size();

  ASSERT_EQ(face.ReadFromDevice(), 0);
  // Whole vectors are compared, so a missing, repeated or swapped mode command fails as well as a
  // wrong one.
  EXPECT_EQ(ModeLines(packets), (std::vector<std::string>{"11 0001 FFFF", "11 0000 FFFF"}))
      << "flash mode on for the block and off again";
  // 530 is 0x212; shifted left by two bits it is 0x848, and with 0xF in the top four bits the word
  // is 0xF848. The literal stands beside the SpiWord check because a mistake inside SpiWord could
  // otherwise appear on both sides and go unnoticed.
  EXPECT_EQ(DacWordsSince(dacWords), (std::vector<std::uint32_t>{0xF848})) << "the LTC1661 word of code 530";
  EXPECT_EQ(DacWordsSince(dacWords), (std::vector<std::uint32_t>{DAC_LTC1661::SpiWord(530)}));
  EXPECT_EQ(bench.Firmware().RefOscillator().DacCode(), 530u);
  // The RF control's DAC object has to agree with the emulated chip, and the table's own answer
  // below with both. The code variable starts at 0, so 530 can only come from the table.
  EXPECT_EQ(rf->GetRefOscDAC()->GetValue(), 530u);
  std::int32_t code = 0;
  ASSERT_EQ(face.GetDAC(&code), 0);
  EXPECT_EQ(code, 530);
}

TEST_F(OrlinCalibBlocksEmulatorTest, EveryTableWrittenIsItsGoldenBlockAndReadsBackUnchanged) {
  // In each pair, element 0 is filled and written while element 1 does nothing but read back, so
  // data left in the writing object cannot make the read look right.
  std::unique_ptr<OrlinRefOscTable> refOsc[2] = {std::make_unique<OrlinRefOscTable>(Orlin(), usb.get()),
                                                    std::make_unique<OrlinRefOscTable>(Orlin(), usb.get())};
  std::unique_ptr<IFChanRespCalibConstant> chanResp[2] = {
      std::make_unique<IFChanRespCalibConstant>(Orlin(), usb.get()),
      std::make_unique<IFChanRespCalibConstant>(Orlin(), usb.get())};
  std::unique_ptr<IFChanRespNormCalibConstant> chanRespNorm[2] = {
      std::make_unique<IFChanRespNormCalibConstant>(Orlin(), usb.get()),
      std::make_unique<IFChanRespNormCalibConstant>(Orlin(), usb.get())};
  LFPathGainCalibConstant lfPath[2] = {{Orlin(), usb.get()}, {Orlin(), usb.get()}};
  RFPathIFVGACalibConstant ifVGA[2] = {{Orlin(), usb.get()}, {Orlin(), usb.get()}};
  RFPathRFAttenCalibConstant rfAtten[2] = {{Orlin(), usb.get()}, {Orlin(), usb.get()}};
  for (auto& t : refOsc) t->Reset();
  for (int i = 0; i < 2; ++i) {
    lfPath[i].Reset();
    ifVGA[i].Reset();
    rfAtten[i].Reset();
  }
  ASSERT_EQ(Orlin()->GetHardwareInfo()->PcbRevision, 3) << "the emulated board writes block 1's short form";
  // The rows only borrow the tables and golden blocks, so the arrays above must outlive this list.
  // Each row is independent: no block relies on another having been written first.
  const struct {
    const char* what;
    CalibConstantBase* written;
    CalibConstantBase* read;
    const CalibBytes& golden;
  } cases[] = {
      {"block 1", refOsc[0].get(), refOsc[1].get(), VYXOrlin_API::test::kGoldenRefOscV0},
      {"block 6", chanResp[0].get(), chanResp[1].get(), VYXOrlin_API::test::kGoldenIFChanResp},
      {"block 8", chanRespNorm[0].get(), chanRespNorm[1].get(), VYXOrlin_API::test::kGoldenIFChanRespNorm},
      {"block 2", &lfPath[0], &lfPath[1], VYXOrlin_API::test::kGoldenLFPathGain},
      {"block 3", &ifVGA[0], &ifVGA[1], VYXOrlin_API::test::kGoldenIFVGA},
      {"block 4", &rfAtten[0], &rfAtten[1], VYXOrlin_API::test::kGoldenRFAtten},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The golden bytes are the input as well as the expected result: golden block to table, table
    // to instrument, instrument to second table, and back to bytes.
    ASSERT_EQ(DeserializeExact(*c.written, c.golden), 0);
    const std::size_t packets = bench.Wire().Count();
    ASSERT_EQ(c.written->WriteToDevice(), 0);
    // This check has to come before the read below, because a read brackets itself in flash mode
    // too and would add a second pair of lines after the same mark.
    EXPECT_EQ(ModeLines(packets), (std::vector<std::string>{"11 0001 FFFF", "11 0000 FFFF"}));
    EXPECT_EQ(bench.Firmware().Blocks().Contents(c.written->GetBlockId()), c.golden);
    ASSERT_EQ(c.read->ReadFromDevice(), 0);
    EXPECT_TRUE(c.read->IsLoaded());
    EXPECT_EQ(SerializedBytes(*c.read), c.golden);
  }
}

// The golden block holds two band records; written back it holds the plan
// of the emulated board (its default plan's twelve RF rows) with the same
// frequencies and gains.
TEST_F(OrlinCalibBlocksEmulatorTest, TheRFPathGainBlockReadsAndWritesBackWithThePlanInUse) {
  const CalibBytes& golden = VYXOrlin_API::test::kGoldenRFPathGain;
  ASSERT_TRUE(bench.Firmware().Blocks().Store(5, golden));
  RFPathGainCalibConstant table(Orlin(), usb.get());
  table.Reset();
  DSPL::iRFPathGainCalibConstant& face = table;
  ASSERT_EQ(face.ReadFromDevice(), 0);
  EXPECT_TRUE(face.IsLoaded());
  EXPECT_EQ(table.GetBandRecords().size(), 2u);
  // Exact comparison works here because -6.75 is a whole number of quarters and so has an exact
  // binary form.
  EXPECT_EQ(face.GetGain_dB(1, 2.5e9), -6.75) << "the one point of the IF1-low band";

  ASSERT_EQ(face.WriteToDevice(), 0);
  const CalibBytes written = bench.Firmware().Blocks().Contents(5);
  // The sizes add up to 40 + 480 + 72 = 592 bytes. The assertion also guards the next line, which
  // steps back 72 bytes from the end.
  ASSERT_EQ(written.size(), 40u + 12u * 40u + 3u * 24u);
  // Only the last 3 * 24 = 72 bytes can be compared with the golden block, since the band records
  // before them grow from two to twelve.
  EXPECT_EQ(CalibBytes(written.end() - 72, written.end()), CalibBytes(golden.end() - 72, golden.end()));
  RFPathGainCalibConstant back(Orlin(), usb.get());
  back.Reset();
  ASSERT_EQ(back.ReadFromDevice(), 0);
  EXPECT_EQ(back.GetBandRecords().size(), 12u);
  // The reference is now the block as written, not the golden one, which still has two band
  // records.
  EXPECT_EQ(SerializedBytes(back), written);
}

TEST_F(OrlinCalibBlocksEmulatorTest, BlocksTwoToFourReadFromTheInstrumentAreTheirDebugFiles) {
  // The folder has to exist before a debug file can be opened in it; the call does no harm if it
  // is already there.
  std::filesystem::create_directories(vyx::os::engineeringRoot());
  LFPathGainCalibConstant lfPath(Orlin(), usb.get());
  RFPathIFVGACalibConstant ifVGA(Orlin(), usb.get());
  RFPathRFAttenCalibConstant rfAtten(Orlin(), usb.get());
  lfPath.Reset();
  ifVGA.Reset();
  rfAtten.Reset();
  const struct {
    CalibConstantBase* table;
    const char* file;
    const CalibBytes& block;
  } cases[] = {{&lfPath, "c:\\temp\\qx_lfspGainCC.bin", VYXOrlin_API::test::kGoldenLFPathGain},
               {&ifVGA, "c:\\temp\\qx_rfspIFVGACC.bin", VYXOrlin_API::test::kGoldenIFVGA},
               {&rfAtten, "c:\\temp\\qx_rfspRFAttenCC.bin", VYXOrlin_API::test::kGoldenRFAtten}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(bench.Firmware().Blocks().Store(c.table->GetBlockId(), c.block));
    ASSERT_EQ(c.table->ReadFromDevice(), 0);
    EXPECT_TRUE(c.table->IsLoaded());
    const std::string path = vyx::os::engineeringFilePath(c.file);
    // A file left by an earlier run could satisfy the comparison even if nothing were saved, so it
    // goes first. Removing a file that does not exist is not an error.
    std::filesystem::remove(path);
    ASSERT_EQ(c.table->SaveDebugFile(), 0);
    std::ifstream in(path, std::ios::binary);
    // Stream-buffer iterators take every byte, including those that formatted input would skip as
    // white space. A file that could not be opened gives an empty vector and fails the comparison.
    EXPECT_EQ(CalibBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), c.block);
    std::filesystem::remove(path);
  }
}

TEST_F(OrlinCalibBlocksEmulatorTest, ABlockWhoseChecksumDoesNotMatchIsRefusedAndTheTableKept) {
  IFChanRespNormCalibConstant table(Orlin(), usb.get());
  // The table starts out loaded with the golden data, so there is something for the refused read
  // to damage.
  ASSERT_EQ(DeserializeExact(table, VYXOrlin_API::test::kGoldenIFChanRespNorm), 0);
  // The block holds other references under a header whose checksum is not theirs.
  CalibBytes other = VYXOrlin_API::test::kGoldenIFChanRespNorm;
  // One flipped bit makes the stored payload differ from the table's contents; without it, a read
  // that wrongly accepted the block would leave the same bytes and pass unseen.
  other.back() ^= 0x40;
  ASSERT_TRUE(bench.Firmware().Blocks().Store(8, other));
  std::uint16_t crc = 0;
  std::uint32_t size = 0;
  ASSERT_TRUE(bench.Firmware().Blocks().ReadHeader(8, crc, size));
  // The header is changed after Store, which leaves one that fits its payload. XOR with a nonzero
  // value is certain to give another checksum, and the size is kept so that the checksum alone is
  // wrong.
  ASSERT_TRUE(bench.Firmware().Blocks().WriteHeader(8, static_cast<std::uint16_t>(crc ^ 0x0101), size));

  EXPECT_EQ(table.ReadFromDevice(), 3005);
  EXPECT_TRUE(table.IsLoaded());
  EXPECT_EQ(SerializedBytes(table), VYXOrlin_API::test::kGoldenIFChanRespNorm) << "the table as it was";

  // The second half covers the opposite start: a table that was never loaded must stay unloaded
  // after the refusal.
  OrlinRefOscTable refOsc(Orlin(), usb.get());
  refOsc.Reset();
  ASSERT_TRUE(bench.Firmware().Blocks().Store(1, VYXOrlin_API::test::kGoldenRefOscV0));
  ASSERT_TRUE(bench.Firmware().Blocks().ReadHeader(1, crc, size));
  ASSERT_TRUE(bench.Firmware().Blocks().WriteHeader(1, static_cast<std::uint16_t>(crc ^ 0x8000), size));
  const std::size_t dacWords = bench.Firmware().SpiTransfers(kOrlinRefOscDacSelect).size();
  EXPECT_EQ(refOsc.ReadFromDevice(), 3005);
  EXPECT_FALSE(refOsc.IsLoaded());
  // The checksum has to be judged before the DAC is touched, or a damaged block could move the
  // reference oscillator even though the read reports failure.
  EXPECT_TRUE(DacWordsSince(dacWords).empty()) << "nothing programmed";
}

}  // namespace
}  // namespace VYX_API::test
