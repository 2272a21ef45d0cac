// The controller's flash, calibration-block and diagnostic commands against
// the emulated instrument (which insists on flash mode for page and block
// commands), and the flash device above them: page CRCs, calibration blocks
// of one and two pages, refused headers and mode switches, erased pages
// never sent, multi-page reads and their byte order, the module's serial
// number, the controller log, inline time stamps, the ADC capture, byte runs
// split into pages, the protected start, simulated images, and the device a
// connect makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "api/flash/FlashDevice.h"
#include "api/tests/ManagerTestBench.h"
#include "api/tests/USBTestBench.h"
#include "api/usb/BlockCrc16.h"
#include "hostutil/Checksum.h"
#include "platform/os/EngineeringDir.h"

namespace VYX_API::test {
namespace {

// Commands are checked from two sides: by what the controller or flash device returns, and by what
// the emulated firmware has stored or noted in its command history. These constants are the
// command codes counted in that history. Page commands need flash mode, so tests enter it with
// ChangeControllerMode(1) first, while the calibration block calls switch into it and back by
// themselves. FlashDevice tests run on the same connected controller, except for simulated images,
// which need none, and the last test, which connects through the DEVICE_ functions.
constexpr std::uint16_t kWrBkDta = 18, kRdBkHdr = 17, kRdBkDta = 19, kRdFlash = 7, kMfcRdFl = 28, kRdPages = 29;

// Values wrap after 255, so within one page each byte differs from the others and a shifted or
// swapped byte shows up.
std::vector<std::uint8_t> ByteRamp(std::size_t n, std::uint8_t start = 0) {
  std::vector<std::uint8_t> v(n);
  std::iota(v.begin(), v.end(), start);
  return v;
}

// Tests note the history's size before a call and pass it as from, so that only the commands added
// by that call are counted.
std::size_t Count(const std::vector<std::uint16_t>& history, std::uint16_t command, std::size_t from = 0) {
  return static_cast<std::size_t>(std::count(history.begin() + static_cast<std::ptrdiff_t>(from), history.end(), command));
}

// Hands each test a controller already connected to the instrument at index 0. The bench is
// declared before usb, so it is built first and destroyed last, and the controller never outlives
// the bus it uses.
struct FlashBench {
  explicit FlashBench(const std::string& description = "bexel:B0000001,large=1") : bench(description) {
    usb = bench.MakeController();
    EXPECT_EQ(usb->Connect(0), 0);
  }
  std::vector<std::uint16_t> History() { return bench.Firmware().CommandHistory(); }
  USBTestBench bench;
  std::unique_ptr<cUSBController> usb;
};

TEST(USBFlash, PageCrcMatchesItsDefinitionAndTheInstrumentsCheck) {
  struct Case {
    std::vector<std::uint8_t> page;
    std::uint16_t crc;
  };
  // Nine digits followed by 247 zeros. The CRC covers the whole page, which is why this value
  // differs from the one for the nine characters alone further down.
  std::vector<std::uint8_t> digits(256, 0);
  std::memcpy(digits.data(), "123456789", 9);
  // The all-zero page gives 0, which fixes the start value at zero with no final inversion.
  const Case cases[] = {{std::vector<std::uint8_t>(256, 0), 0x0000},
                        {ByteRamp(256), 0xAAD8},
                        {std::vector<std::uint8_t>(256, 0xFF), 0xCD20},
                        {digits, 0xF450}};
  for (const Case& c : cases) EXPECT_EQ(cUSBController::PageCrc(c.page.data()), c.crc);

  const char* check = "123456789";
  EXPECT_EQ(BlockCrc16::Compute(reinterpret_cast<const std::uint8_t*>(check), 9), 0xBB3D) << "CRC-16/ARC";

  FlashBench f;
  ASSERT_TRUE(f.usb->ChangeControllerMode(1));
  const std::vector<std::uint8_t> page = ByteRamp(256, 7);
  ASSERT_EQ(f.usb->WriteFlashPage(300, page.data(), cUSBController::FLASH_SYSTEM), 0) << "the instrument took its CRC";
  std::uint8_t stored[256];
  // Read straight from the emulated flash, so the check does not depend on the controller's own
  // read path.
  ASSERT_TRUE(f.bench.Firmware().SystemFlash().ReadPage(300, stored));
  EXPECT_TRUE(std::equal(page.begin(), page.end(), stored));
}

TEST(USBFlash, CalibrationBlocksAreWrittenInWholePagesPaddedWithFF) {
  FlashBench f;
  // The two sizes on either side of a page boundary: 256 bytes fill one page, while 257 need a
  // second one holding a single data byte and 255 bytes of 0xFF.
  for (const std::size_t size : {std::size_t{256}, std::size_t{257}}) {
    SCOPED_TRACE(size);
    const std::vector<std::uint8_t> data = ByteRamp(size, 3);
    const std::size_t from = f.History().size();
    ASSERT_EQ(f.usb->CalConfigWrite(5, static_cast<std::int32_t>(size), data.data()), 0);
    EXPECT_EQ(Count(f.History(), kWrBkDta, from), size == 256 ? 1u : 2u);
    if (size == 257) {
      std::uint8_t second[256];
      ASSERT_TRUE(f.bench.Firmware().Blocks().ReadPage(5, 1, second));
      EXPECT_EQ(second[0], data[256]);
      EXPECT_TRUE(std::all_of(second + 1, second + 256, [](std::uint8_t b) { return b == 0xFF; }));
    }
    std::vector<std::uint8_t> back(512, 0);
    // The length goes in as the buffer's capacity and comes back as the block's true size, so 257
    // returns as 257 and not as the padded 512.
    std::int32_t length = 512;
    ASSERT_EQ(f.usb->CalConfigRead(5, &length, back.data()), 0);
    EXPECT_EQ(static_cast<std::size_t>(length), size);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin()));
  }
  // Block number 20, a length of 0 and a null buffer are each refused with 302.
  EXPECT_EQ(f.usb->CalConfigWrite(20, 4, ByteRamp(4).data()), 302);
  EXPECT_EQ(f.usb->CalConfigWrite(1, 0, ByteRamp(4).data()), 302);
  EXPECT_EQ(f.usb->CalConfigWrite(1, 4, nullptr), 302);
}

TEST(USBFlash, BadHeadersAbsentBlocksAndRefusedModeSwitches) {
  FlashBench f;
  std::vector<std::uint8_t> buffer(1024);
  for (const std::uint32_t bad : {0u, 10000001u}) {
    // The header is planted directly in the emulated store, as CalConfigWrite refuses a length of
    // 0. Both values lie outside the lengths the controller accepts, and the header must be judged
    // before its length is used to read data.
    ASSERT_TRUE(f.bench.Firmware().Blocks().WriteHeader(3, 0, bad));
    const std::size_t from = f.History().size();
    std::int32_t length = 1024;
    EXPECT_EQ(f.usb->CalConfigRead(3, &length, buffer.data()), 3306) << bad;
    EXPECT_EQ(Count(f.History(), kRdBkHdr, from), 1u);
    EXPECT_EQ(Count(f.History(), kRdBkDta, from), 0u) << "refused before any data is read";
  }
  std::int32_t length = 1024;
  EXPECT_EQ(f.usb->CalConfigRead(7, &length, buffer.data()), 3303) << "no such block";

  // Entering flash mode refused; leaving it refused after a block that went through.
  f.bench.Instrument().ForceStatus(11, 2, 0, 1);
  EXPECT_EQ(f.usb->CalConfigWrite(4, 4, ByteRamp(4).data()), 3006);
  // The extra last argument lets one mode switch pass first, so entering works and leaving fails.
  // The code tells the two apart: 3006 means nothing was written, 3007 that the block is already
  // stored.
  f.bench.Instrument().ForceStatus(11, 2, 0, 1, 1);
  EXPECT_EQ(f.usb->CalConfigWrite(4, 4, ByteRamp(4).data()), 3007);
  EXPECT_EQ(f.bench.Firmware().Blocks().Contents(4), ByteRamp(4)) << "the block itself was written";
  f.bench.Instrument().ForceStatus(11, 2, 0, 1, 1);
  // The length is both input and output, so it is set back to the buffer's capacity before the
  // next read.
  length = 1024;
  EXPECT_EQ(f.usb->CalConfigRead(4, &length, buffer.data()), 3007);
  f.bench.Instrument().ClearForcedStatus();
}

TEST(USBFlash, ErasedPagesAreNotSent) {
  FlashBench f;
  ASSERT_TRUE(f.usb->ChangeControllerMode(1));
  // Counted after the mode switch, whose own packets would otherwise spoil the comparison.
  const std::size_t packets = f.bench.Wire().Count();
  // Erased flash already reads 0xFF, so skipping such a page leaves the same content and the write
  // still reports 0.
  const std::vector<std::uint8_t> erased(256, 0xFF);
  EXPECT_EQ(f.usb->WriteFlashPage(12, erased.data(), cUSBController::FLASH_SYSTEM), 0);
  EXPECT_EQ(f.bench.Wire().Count(), packets) << "nothing on the wire";
}

TEST(USBFlash, MultiPageReadsNeedLargePacketsAndAtMostElevenPages) {
  FlashBench f;
  ASSERT_TRUE(f.usb->ChangeControllerMode(1));
  // Twelve pages are loaded, one more than a single read may fetch, so the refusal of 12 is due to
  // the limit and not to absent data.
  std::vector<std::uint8_t> image = ByteRamp(12 * 256, 1);
  ASSERT_TRUE(f.bench.Firmware().SystemFlash().Load(40 * 256, image));
  // A page is 256 bytes, or 128 words of 16 bits.
  std::vector<std::uint16_t> words(12 * 128);
  ASSERT_EQ(f.usb->ReadFlashPages(40, words.data(), 11), 0);
  std::vector<std::uint8_t> bytes(11 * 256);
  std::memcpy(bytes.data(), words.data(), bytes.size());
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), image.begin()));
  EXPECT_EQ(f.usb->ReadFlashPages(40, words.data(), 12), 302);

  // The byte-order flag: every 32-bit word arrives reversed and is turned back.
  f.bench.Firmware().SetRdPagesByteSwap(true);
  // Clears the result of the first read, which holds the same bytes and would let a read that
  // delivers nothing pass.
  std::fill(words.begin(), words.end(), 0);
  ASSERT_EQ(f.usb->ReadFlashPages(40, words.data(), 2), 0);
  std::memcpy(bytes.data(), words.data(), 512);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 512, image.begin()));

  FlashBench small("bexel:B0000002,large=0");
  EXPECT_EQ(small.usb->ReadFlashPages(0, words.data(), 2), 302) << "not without large packets";
}

TEST(USBFlash, ModuleSerialNumberGoesToPage2048WithItsCrc32) {
  FlashBench f("bexel:B0000001,large=1,mfc");
  ASSERT_TRUE(f.usb->ChangeControllerMode(1));
  // The longest serial number that fits: 127 characters and the closing zero fill bytes 0 to 127,
  // bytes 128 to 251 stay 0xFF, and the CRC takes bytes 252 to 255.
  const std::string serial(127, 'M');
  ASSERT_EQ(f.usb->SetMFCSerialNumber(serial), 0);
  std::uint8_t page[256];
  ASSERT_NE(f.bench.Firmware().MfcFlash(), nullptr);
  ASSERT_TRUE(f.bench.Firmware().MfcFlash()->ReadPage(2048, page));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(page)), serial);
  EXPECT_TRUE(std::all_of(page + 128, page + 252, [](std::uint8_t b) { return b == 0xFF; }));
  // The CRC covers the 0xFF filler as well as the text, 252 bytes in all.
  const std::uint32_t crc = Checksum::ComputeCRC32(252, page, 0);
  std::uint32_t stored = 0;
  std::memcpy(&stored, page + 252, 4);
  EXPECT_EQ(stored, crc);
  // One more character would leave no room for the closing zero.
  EXPECT_EQ(f.usb->SetMFCSerialNumber(std::string(128, 'M')), 302);
}

TEST(USBFlash, ControllerLogIsReadBlockByBlockAndSaved) {
  FlashBench f;
  std::string text;
  // Ten lines of 29 bytes and thirty of 30 make 1,190 bytes, enough to need several block reads.
  for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i) + " of the controller log\n";
  f.bench.Firmware().AppendLog(text);
  const std::size_t from = f.History().size();
  std::string log;
  ASSERT_TRUE(f.usb->GetLog(log));
  // This has to hold before the next line, where a shorter log would make the unsigned subtraction
  // wrap.
  ASSERT_GT(log.size(), text.size());
  EXPECT_EQ(log.substr(log.size() - text.size()), text) << "the boot lines, then ours";
  EXPECT_GE(Count(f.History(), 25, from), 3u) << "several blocks and the empty one that ends the log";

  // The "x" is only a placeholder file name: the path is mapped to its place on this host, and its
  // parent is the folder the log is saved in.
  const std::string folder = vyx::os::engineeringFilePath("c:\\temp\\_pelterra\\x");
  const std::filesystem::path dir = std::filesystem::path(folder).parent_path();
  // Logs left by earlier runs would break the check for exactly one saved file.
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(f.usb->SaveFX3Log());
  std::vector<std::filesystem::path> saved;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().filename().string().rfind("FX3LOG_", 0) == 0) saved.push_back(e.path());
  }
  ASSERT_EQ(saved.size(), 1u);
  std::ifstream in(saved[0]);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), log);

  FlashBench orlin("orlin:O0000001");
  // The string still holds the first instrument's log, so finding it empty shows that GetLog
  // clears it even when there is nothing to read.
  EXPECT_TRUE(orlin.usb->GetLog(log));
  EXPECT_TRUE(log.empty()) << "the Orlin controller keeps no log";
}

TEST(USBFlash, InlineTimeStampsAreAssembledFromFourRegistersEach) {
  FlashBench f;
  f.bench.clock->AdvanceUs(5000);
  std::vector<std::uint64_t> stamps;
  ASSERT_EQ(f.usb->ReadInlineTimestamps(stamps), 0);
  ASSERT_EQ(stamps.size(), 10u);
  RegisterFile& regs = f.bench.Firmware().Registers();
  for (int k = 0; k < 10; ++k) {
    std::uint64_t expected = 0;
    // Each stamp takes four 16-bit registers, lowest part first, so the loop runs from the top one
    // down. Stamp 1 lies in 0x1104 to 0x1107, with 0x1107 as its upper 16 bits; the ten stamps end
    // at 0x1127.
    for (int i = 3; i >= 0; --i) expected = (expected << 16) | regs.Read(static_cast<std::uint16_t>(0x1100 + 4 * k + i));
    EXPECT_EQ(stamps[k], expected) << k;
  }
  EXPECT_NE(stamps[0], 0u) << "the arrival of the read itself";
  // With the register read, command 4, forced to fail, the call must return its error code instead
  // of stamps.
  f.bench.Instrument().ForceStatus(4, 2, 0, 1);
  EXPECT_EQ(f.usb->ReadInlineTimestamps(stamps), 3004);
}

TEST(USBFlash, AdcCaptureArmsWithTheSizeCodeWaitsForItsTriggerAndReadsChunks) {
  // The code rises by 16 for each doubling of the sample count, starting from 4 for 1,024 samples.
  const struct {
    std::int32_t samples;
    std::uint16_t code;
  } sizes[] = {{1024, 4}, {2048, 20}, {4096, 36}, {8192, 52}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(s.samples);
    FlashBench f;
    // The first call must find the trigger still outstanding, so the second one, which no longer
    // arms, is the one that collects the samples.
    f.bench.Firmware().SetAdcTriggerPolls(1);
    // The fill value shows whether the waiting call touched the buffer.
    std::vector<std::int16_t> buffer(static_cast<std::size_t>(s.samples), 0x7777);
    std::uint16_t status = 0;
    const std::size_t packets = f.bench.Wire().Count();
    ASSERT_EQ(f.usb->GetCaptureADCData(buffer.data(), s.samples, &status, false, true), 0);
    EXPECT_EQ(status & 1, 1) << "waiting for the trigger";
    EXPECT_EQ(buffer[0], 0x7777) << "no samples yet";
    // The arming packet: the size code, then the code plus one.
    const std::vector<std::uint16_t> arm = f.bench.Wire().Words(packets);
    // Guards the indexing below, which reaches word 7.
    ASSERT_GE(arm.size(), 8u);
    EXPECT_TRUE(arm[2] == 5 || arm[2] == 30) << "a write packet";
    // Two registers follow as address and value pairs. Both address 0x71, first with the code and
    // then with bit 0 set as well: for 1,024 samples 4, then 5.
    EXPECT_EQ(arm[3], 2);
    EXPECT_EQ(arm[4], 0x71);
    EXPECT_EQ(arm[5], s.code);
    EXPECT_EQ(arm[6], 0x71);
    EXPECT_EQ(arm[7], s.code + 1);

    const std::size_t from = f.History().size();
    ASSERT_EQ(f.usb->GetCaptureADCData(buffer.data(), s.samples, &status, false, false), 0);
    // Rounded up: 1,024 samples take 3 chunks and 8,192 take 17.
    EXPECT_EQ(Count(f.History(), 25, from), static_cast<std::size_t>((s.samples + 499) / 500)) << "chunks of 500";
    for (std::size_t i = from; i < f.bench.Wire().Count(); ++i) {
      const auto w = f.bench.Wire().Words(i);
      if (w.size() > 5 && w[2] == 25) {
        EXPECT_LE(w[5], 500);
      }
    }
  }
  FlashBench f;
  std::int16_t one[4];
  std::uint16_t status = 0;
  // Only the four sizes in the table above have a code, so 1,000 is refused although it is a
  // plausible count.
  EXPECT_EQ(f.usb->GetCaptureADCData(one, 1000, &status, true, false), 302);
}

// ------------------------------------------------------------ the flash device

TEST(FlashDevice, ByteRunsAreSplitIntoPages) {
  FlashBench f;
  ASSERT_TRUE(f.usb->ChangeControllerMode(1));
  // The size is given in MiB: 16 MiB are 65,536 pages of 256 bytes, or 4,096 sub-sectors of 16
  // pages.
  FlashDevice device(FlashDevice::KIND_SYSTEM, f.usb.get(), 16, false);
  EXPECT_EQ(device.Pages(), 65536u);
  EXPECT_EQ(device.SubSectors(), 4096u);
  const std::vector<std::uint8_t> data = ByteRamp(400, 9);
  // The start is a page number while the length is in bytes: page 10 takes 256 bytes and page 11
  // the other 144.
  ASSERT_EQ(device.WriteBytes(10, data.data(), 400), 0);
  std::uint8_t page11[256];
  ASSERT_TRUE(f.bench.Firmware().SystemFlash().ReadPage(11, page11));
  EXPECT_TRUE(std::equal(data.begin() + 256, data.end(), page11));
  EXPECT_TRUE(std::all_of(page11 + 144, page11 + 256, [](std::uint8_t b) { return b == 0xFF; })) << "112 bytes 0xFF";
  std::vector<std::uint8_t> back(400, 0);
  ASSERT_EQ(device.ReadBytes(10, back.data(), 400), 0);
  EXPECT_EQ(back, data);
}

TEST(FlashDevice, TheSystemFlashReadsElevenPagesAtOnceTheModuleFlashOneByOne) {
  FlashBench f("bexel:B0000001,large=1,mfc");
  ASSERT_TRUE(f.usb->ChangeControllerMode(1));
  std::vector<std::uint8_t> out(3000);
  FlashDevice system(FlashDevice::KIND_SYSTEM, f.usb.get(), 16, false);
  std::size_t from = f.History().size();
  // Eleven pages give 2,816 bytes in one command, and the remaining 184 need only a single-page
  // read.
  ASSERT_EQ(system.ReadBytes(0, out.data(), 3000), 0);
  EXPECT_EQ(Count(f.History(), kRdPages, from), 1u);
  EXPECT_EQ(Count(f.History(), kRdFlash, from), 1u) << "the last 184 bytes from page 11";

  FlashDevice mfc(FlashDevice::KIND_MFC, f.usb.get(), 2, false);
  from = f.History().size();
  // 3,000 bytes touch 12 pages, the last one in part, and each costs a command of its own.
  ASSERT_EQ(mfc.ReadBytes(0, out.data(), 3000), 0);
  EXPECT_EQ(Count(f.History(), kMfcRdFl, from), 12u);
  EXPECT_EQ(Count(f.History(), kRdPages, from), 0u);
}

TEST(FlashDevice, NothingBelowTheProtectedStartOrPastTheEndIsWritten) {
  FlashBench f;
  ASSERT_TRUE(f.usb->ChangeControllerMode(1));
  FlashDevice device(FlashDevice::KIND_SYSTEM, f.usb.get(), 16, false);
  // Both numbers name the same place, first as a sub-sector and then as a page: 400 sub-sectors of
  // 16 pages are 6,400 pages. Erasing is checked against the first and writing against the second.
  device.SetProtectedStart(400, 6400);
  const std::vector<std::uint8_t> page = ByteRamp(256);
  EXPECT_EQ(device.EraseSubSectors(399, 1), 3403);
  EXPECT_EQ(device.WritePage(6399, page.data()), 3403);
  EXPECT_EQ(device.EraseSubSectors(400, 1), 0);
  EXPECT_EQ(device.WritePage(6400, page.data()), 0);
  // Pages count from 0, so 65,535 is the last one and reads are bounded too.
  EXPECT_EQ(device.ReadPage(65536, std::vector<std::uint8_t>(256).data()), 3403);

  // The size comes from the argument and not from the connected instrument. 4 MiB hold 1,024
  // sub-sectors, so 1,023 is the last: one may be erased there, two would run past the end, and a
  // count of 0 is refused as well.
  FlashDevice orlin(FlashDevice::KIND_SYSTEM, f.usb.get(), 4, false);
  EXPECT_EQ(orlin.EraseSubSectors(1023, 2), 3403);
  EXPECT_EQ(orlin.EraseSubSectors(1023, 1), 0);
  EXPECT_EQ(orlin.EraseSubSectors(1023, 0), 3403);
}

TEST(FlashDevice, ASimulatedImageSurvivesInItsFile) {
  const std::string file = vyx::os::engineeringFilePath("c:\\temp\\_pelterra\\VYXBexel_MFCFlash.bin");
  // An image from an earlier run would be loaded, and the check for an erased start would fail.
  std::filesystem::remove(file);
  {
    // A simulated device works without a controller. The inner scope destroys it before the second
    // one is made, so the data read back later can come only from the file.
    FlashDevice device(FlashDevice::KIND_MFC, nullptr, 2, true);
    std::vector<std::uint8_t> page(256);
    ASSERT_EQ(device.ReadPage(5, page.data()), 0);
    EXPECT_TRUE(std::all_of(page.begin(), page.end(), [](std::uint8_t b) { return b == 0xFF; })) << "starts erased";
    ASSERT_EQ(device.WriteBytes(5, ByteRamp(300).data(), 300), 0);
    ASSERT_TRUE(device.SaveImage());
  }
  // The file holds the whole 2 MiB, not just the two pages written.
  EXPECT_EQ(std::filesystem::file_size(file), 2u * 1024 * 1024);
  FlashDevice again(FlashDevice::KIND_MFC, nullptr, 2, true);
  std::vector<std::uint8_t> back(300);
  ASSERT_EQ(again.ReadBytes(5, back.data(), 300), 0);
  EXPECT_EQ(back, ByteRamp(300));
  // Sub-sector 0 spans pages 0 to 15 and so covers pages 5 and 6, where the 300 bytes lie.
  ASSERT_EQ(again.EraseSubSectors(0, 1), 0);
  ASSERT_EQ(again.ReadBytes(5, back.data(), 300), 0);
  EXPECT_TRUE(std::all_of(back.begin(), back.end(), [](std::uint8_t b) { return b == 0xFF; }));
  // Only a simulated device has an image to save.
  FlashDevice real(FlashDevice::KIND_SYSTEM, nullptr, 4, false);
  EXPECT_FALSE(real.SaveImage());
  std::filesystem::remove(file);
}

TEST(FlashDevice, AConnectMakesTheSystemFlashOfTheFamilysSize) {
  // The second value is the expected flash size in MiB, which depends on the instrument family.
  for (const auto& c : {std::make_pair("bexel:B0000001", 16u), std::make_pair("orlin:O0000001", 4u)}) {
    SCOPED_TRACE(c.first);
    ManagerTestBench bench(c.first);
    ASSERT_EQ(DEVICE_Connect(0), 0);
    FlashDevice* flash = cDataManager::Current()->SystemFlash();
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->SizeBytes(), c.second * 1024u * 1024u);
    EXPECT_EQ(flash->Kind(), FlashDevice::KIND_SYSTEM);
    EXPECT_FALSE(flash->IsSimulated());
    EXPECT_EQ(DEVICE_Disconnect(), 0);
  }
  ASSERT_EQ(SetSimMode(), 0);
  // The flash made by the earlier connects must not linger once simulation is on.
  EXPECT_EQ(cDataManager::Current()->SystemFlash(), nullptr) << "no flash in simulation";
  DEVICE_Disconnect();
}

}  // namespace
}  // namespace VYX_API::test
