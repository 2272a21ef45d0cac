// The two HMC second-LO drivers: the HMC704's park frequencies and band
// switch, the HMC833's output factor, VCO sub-registers and N, the R/REG9
// override file, the engineering register files and the shadow read-back.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "api/hardware/LO2_HMC704LP4E.h"
#include "api/hardware/LO2_HMC833LP6GE.h"
#include "api/tests/RFControlTestBench.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/WritePacketEvents.h"
#include "api/tests/support/LoOverrideFiles.h"
#include "platform/os/EngineeringDir.h"

namespace VYX_API::test {
namespace {

// Drives two synthesizer drivers against a recording USB controller and checks what they send,
// what they log and what state they keep. A test builds a driver on the fixture's RF control,
// passes its calls to Run, and compares the returned event lines with lines packed by HmcSpi, Vco
// and Mailbox18, which do their own bit arithmetic instead of asking the driver. Frequency, image
// words, R and N are then read from the driver itself. A driver carries state from one call to the
// next, so the order of calls inside a test matters. Engineering files on disk outlive the driver,
// so TearDown deletes them.
constexpr std::uint16_t kHmcLO2Select = 0x2000;  // bit 13 of the Bexel/Cazmir map

// The event line of one register write of an HMC chip.
std::string HmcSpi(std::uint8_t reg, std::uint32_t data) {
  // The register number sits from bit 25 up and the data is shifted by one, leaving bit 0 clear.
  // Register 3 with data 0x14 gives 0x06000000 | 0x28 = 0x06000028.
  return SpiEvent("LO2", (data << 1) | (static_cast<std::uint32_t>(reg) << 25));
}
// A VCO sub-register is reached through register 5: its number goes in from bit 3 and its value
// from bit 7. Vco(3, 64) is therefore register 5 with 0x18 | 0x2000 = 0x2018, the same data the
// register file test writes by hand.
std::string Vco(std::uint8_t reg, std::uint32_t data) {
  return HmcSpi(5, (static_cast<std::uint32_t>(reg) << 3) | data << 7);
}
// The value is the frequency in units of 100 kHz, so 4.48 GHz is expected as 44800.
std::string Mailbox18(unsigned value) { return "reg 0x1012=" + std::to_string(value); }

// Maps the Windows-style path to the one the host uses and creates its folder first, since opening
// an output stream does not create folders. The temporary stream closes at the end of its
// statement, so the text is on file before a driver opens it.
void WriteEngineeringFile(const char* windowsPath, const std::string& text) {
  const std::string path = vyx::os::engineeringFilePath(windowsPath);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::trunc) << text;
}
// A file that does not exist is no error for std::filesystem::remove, so TearDown can call this
// after tests that wrote nothing.
void RemoveEngineeringFile(const std::string& windowsPath) {
  std::filesystem::remove(vyx::os::engineeringFilePath(windowsPath));
}

class HmcSecondLOTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rf.InstallFamily(1);
    StartLog(LOG_ERROR | LOG_LO2 | LOG_HW);
  }
  // Only the override file and the 4.48 GHz register file are deleted here. A test that writes a
  // register file for another frequency has to remove it itself, or a later test with the file
  // option on would read it.
  void TearDown() override {
    ResetLoOverrides();
    RemoveEngineeringFile(LO2_HMC833LP6GE::kOverrideFile);
    RemoveEngineeringFile(HmcSecondLO::RegisterFilePath(4.48e9));
  }
  // The events of f() run inside a register transaction.
  template <class F>
  std::vector<std::string> Run(F f) {
    // A select mask other than bit 13 is named "?", so a word sent to the wrong chip fails the
    // comparison with the expected "LO2" lines.
    return TransactionEvents(
        usb, rf, [](unsigned mask) { return std::string(mask == kHmcLO2Select ? "LO2" : "?"); }, f);
  }
  // Only the SPI words and the frequency mailbox among events.
  static std::vector<std::string> SpiAndMailbox(const std::vector<std::string>& events) {
    // Keeps the order of the events and drops the rest, such as pauses. rfind with position 0
    // matches only at the start of the line, so it works as a prefix test.
    std::vector<std::string> out;
    for (const std::string& e : events) {
      if (e.rfind("spi", 0) == 0 || e.rfind("reg 0x1012=", 0) == 0) out.push_back(e);
    }
    return out;
  }

  // Declared before rf because rf is given its address: members are built in this order and
  // destroyed in reverse, so the controller outlives its user.
  RecordingUSBController usb;
  TestRFControl rf{nullptr, &usb};
};

TEST_F(HmcSecondLOTest, Hmc704InitializeWritesThePowerOnRegistersThenParksHigh) {
  LO2_HMC704LP4E lo2(&rf);
  // Restarts the log with LOG_LO_DETAIL added, for the per-register line checked at the end. That
  // line shows 0.00 MHz because register 6 is written before the driver has taken a frequency.
  StartLog(LOG_ERROR | LOG_LO2 | LOG_HW | LOG_LO_DETAIL);
  const std::vector<std::string> events = Run([&] { lo2.Initialize(nullptr); });
  EXPECT_EQ(SpiAndMailbox(events),
            (std::vector<std::string>{HmcSpi(0, 0x20), HmcSpi(0, 0x0), HmcSpi(1, 0x2), HmcSpi(2, 0x2),
                                      HmcSpi(6, 0x307CA), HmcSpi(7, 0x14D), HmcSpi(8, 0x1BEFF), HmcSpi(9, 0x3FFF),
                                      HmcSpi(10, 0x1800), HmcSpi(11, 0x781E1), HmcSpi(12, 0x0), HmcSpi(15, 0x81),
                                      HmcSpi(3, 0x14), HmcSpi(4, 0x0), HmcSpi(5, 0x0), Mailbox18(44800)}));
  // The recorded pauses are 5 ms pieces, so back() sees only the last piece; the total length is
  // not checked here.
  EXPECT_EQ(events.back(), "pause 5000") << "the 50 ms pause comes last";
  EXPECT_EQ(lo2.GetLOFreq(), 4.48e9);
  EXPECT_TRUE(rf.GetLO2Band()) << "the high band";
  EXPECT_EQ(lo2.GetLockWaitTime(), 50);
  EXPECT_EQ(lo2.ImageWord(9), 0x3FFFu);
  EXPECT_TRUE(LogHas("Entered LO2_HMC704LP4E::Initialize()"));
  EXPECT_TRUE(LogHas("LO2_HMC704LP4E::SetToHighFreq(): LO2 == 4480.00 MHz"));
  EXPECT_TRUE(LogHas("SetRegister LO2 freq: 0.00 MHz  reg: 0x6 data: 0x000307CA"));
}

TEST_F(HmcSecondLOTest, Hmc704SwitchesBandsAtItsParkPointsAndRefusesOtherFrequencies) {
  LO2_HMC704LP4E lo2(&rf);
  Run([&] { lo2.Initialize(nullptr); });
  // The unfiltered event list must be empty: a refused frequency may not touch the band or the
  // mailbox either, and the driver goes on reporting 4.48 GHz.
  EXPECT_EQ(Run([&] { lo2.SetLOFreq(2e9); }), std::vector<std::string>{}) << "nothing written";
  EXPECT_TRUE(LogHas("LO2_HMC704LP4E::SetLOFreq(2000000000Hz) - Invalid LO2 frequency"));
  EXPECT_EQ(lo2.GetLOFreq(), 4.48e9);
  EXPECT_TRUE(rf.GetLO2Band());

  const std::vector<std::string> low = Run([&] { lo2.SetLOFreq(1.12e9); });
  EXPECT_EQ(SpiAndMailbox(low), std::vector<std::string>{Mailbox18(11200)}) << "the chip's registers stay";
  EXPECT_FALSE(rf.GetLO2Band()) << "band 0";
  EXPECT_EQ(lo2.GetLOFreq(), 1.12e9);
  EXPECT_TRUE(LogHas("LO2_HMC704LP4E::SetToLowFreq(): LO2 == 1120.00 MHz"));
  Run([&] { lo2.SetToHighFreq(); });
  EXPECT_TRUE(rf.GetLO2Band());
  EXPECT_EQ(lo2.GetLOFreq(), 4.48e9);
}

TEST_F(HmcSecondLOTest, Hmc704FalseLockTestAndItsEnd) {
  LO2_HMC704LP4E lo2(&rf);
  Run([&] { lo2.Initialize(nullptr); });
  bool prepared = false;
  const std::vector<std::string> test = Run([&] { prepared = lo2.SetupFalseLockTest(); });
  EXPECT_TRUE(prepared);
  // front() and back() are undefined on an empty vector, so the test has to stop here if nothing
  // was recorded.
  ASSERT_FALSE(test.empty());
  EXPECT_EQ(test.front(), HmcSpi(2, 0x10));
  EXPECT_EQ(test.back(), "pause 5000") << "20 ms in 5 ms pieces";
  const std::vector<std::string> end = Run([&] { lo2.EndFalseLockTest(); });
  // Sixteen is the full Initialize sequence: 15 register words and one mailbox write. It puts
  // register 2 back from the test's 0x10 to its power-on 0x2.
  EXPECT_EQ(SpiAndMailbox(end).size(), 16u) << "Initialize again";
  EXPECT_EQ(lo2.ImageWord(2), 0x2u);
}

TEST_F(HmcSecondLOTest, SpiWordKeepsDataOutOfTheAddressBits) {
  LO2_HMC833LP6GE lo2(&rf);
  EXPECT_EQ(HmcSecondLO::SpiWord(0x14, 3), 0x06000028u);
  // SetRegister takes the data first and the register second. The word carries the low 24 bits,
  // 0xFFFFFF << 1 = 0x01FFFFFE, joined with 3 << 25 to give 0x07FFFFFE, while the image below
  // keeps all 25 bits as given.
  EXPECT_EQ(Run([&] { lo2.SetRegister(0x1FFFFFF, 3); }), std::vector<std::string>{"spiLO2 0x07FFFFFE"})
      << "bit 24 of the data would turn register 3 into register 4";
  EXPECT_EQ(lo2.ImageWord(3), 0x1FFFFFFu);
  EXPECT_EQ(Run([&] { lo2.SetRegister(1, 64); }), std::vector<std::string>{});
  EXPECT_TRUE(LogHas("ERROR: LO2 SetRegister - register 0x40 is beyond the chip's registers"));
}

TEST_F(HmcSecondLOTest, Hmc833InitializeWritesThePowerOnRegistersThen4_48GHz) {
  LO2_HMC833LP6GE lo2(&rf);
  const std::vector<std::string> events = Run([&] { lo2.Initialize(nullptr); });
  // Compared without the filter, so an added pause or band write would fail too. Register 3
  // appears twice: first with its power-on 0x19, then with N = 20 once the tuning to 4.48 GHz has
  // written the VCO sub-registers.
  EXPECT_EQ(events,
            (std::vector<std::string>{HmcSpi(1, 0x2), HmcSpi(2, 1), HmcSpi(3, 0x19), HmcSpi(4, 0), HmcSpi(5, 0),
                                      HmcSpi(6, 0x303CA), HmcSpi(7, 0x4D), HmcSpi(8, 0xC1BEFF), HmcSpi(9, 0x196C),
                                      HmcSpi(10, 0x4046), HmcSpi(11, 0xF8061), HmcSpi(12, 0), HmcSpi(15, 0x81),
                                      Vco(3, 64), Vco(2, 193), Vco(0, 0), HmcSpi(3, 20), Mailbox18(44800)}));
  EXPECT_EQ(lo2.GetLOFreq(), 4.48e9);
  EXPECT_EQ(lo2.GetLockWaitTime(), 50);
  EXPECT_TRUE(LogHas("SetRegister LO2 freq: 4480.00 MHz  reg: 0x3 data: 0x00000040  (VCO)"));
}

TEST_F(HmcSecondLOTest, Hmc833OutputFactorSubRegistersAndN) {
  struct Case {
    const char* name;
    double freqHz, k;
    int vco3;  // -1: not written
    std::uint32_t vco2, n;
    double readHz;
  };
  // N is round(R x f x k / 112 MHz) with R = 1, and the read-back is N x 112 MHz / k. At 2 GHz,
  // 2000 x 0.5 / 112 = 8.93 rounds to 9, which reads back as 2016 MHz. The divider rows turn at f
  // x k = 1.5 GHz: 46.875 MHz x 32 reaches it exactly, while 46.8 MHz x 32 = 1.4976 GHz does not
  // and takes the next step, 64, which is used as 62.
  const Case cases[] = {
      {"1.12 GHz: divider 2", 1.12e9, 2.0, 81, 130, 20, 1.12e9},
      {"4.48 GHz: doubler", 4.48e9, 0.5, 64, 193, 20, 4.48e9},
      {"2 GHz keeps the doubler's factor", 2e9, 0.5, -1, 193, 9, 2.016e9},
      {"23.4375 MHz: 64 becomes 62", 23.4375e6, 62.0, 81, 192 | 62, 13, 112e6 * 13 / 62},
      {"46.8 MHz: still 62", 46.8e6, 62.0, 81, 192 | 62, 26, 112e6 * 26 / 62},
      {"46.875 MHz: 32", 46.875e6, 32.0, 81, 192 | 32, 13, 45.5e6},
      {"20 MHz: 128", 20e6, 128.0, 81, 192, 23, 20.125e6},
      {"1.1 GHz: near the low park point", 1.1e9, 2.0, 81, 130, 20, 1.12e9},
  };
  // One driver runs the rows in order, so the 2 GHz row starts from the factor 0.5 that the 4.48
  // GHz row left. Reordering the table can change what is expected.
  LO2_HMC833LP6GE lo2(&rf);
  Run([&] { lo2.Initialize(nullptr); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> expected;
    if (c.vco3 >= 0) expected.push_back(Vco(3, static_cast<std::uint32_t>(c.vco3)));
    expected.push_back(Vco(2, c.vco2));
    expected.push_back(Vco(0, 0));
    expected.push_back(HmcSpi(3, c.n));
    // The mailbox takes the requested frequency, not the one N reaches, and the cast drops the
    // fraction: 23.4375 MHz is 234.375 units and is sent as 234.
    expected.push_back(Mailbox18(static_cast<unsigned>(c.freqHz / 100e3)));
    EXPECT_EQ(Run([&] { lo2.SetLOFreq(c.freqHz); }), expected);
    EXPECT_EQ(lo2.OutputFactor(), c.k);
    EXPECT_EQ(lo2.N(), c.n);
    EXPECT_NEAR(lo2.GetLOFreq(), c.readHz, 1.0);
  }
  EXPECT_EQ(lo2.VcoSubRegister(3), 81u);
  EXPECT_EQ(Run([&] { lo2.SetLOFreq(0.0); }), std::vector<std::string>{});
  EXPECT_TRUE(LogHas("LO2_HMC833LP6GE::SetLOFreq(0Hz) - Invalid LO2 frequency"));
  Run([&] { lo2.SetToLowFreq(); });
  EXPECT_EQ(lo2.GetLOFreq(), 1.12e9);
  Run([&] { lo2.SetToHighFreq(); });
  EXPECT_EQ(lo2.GetLOFreq(), 4.48e9);
}

TEST_F(HmcSecondLOTest, Hmc833OverrideFileSetsRAndReg9) {
  WriteEngineeringFile(LO2_HMC833LP6GE::kOverrideFile,
                       "# R and REG9\n"
                       "r 2\n"
                       "REG9 1a2b\n"
                       "\n"
                       "R 3\n"
                       "bogus\n"
                       "R 0\n");
  LO2_HMC833LP6GE lo2(&rf);
  Run([&] { lo2.Initialize(nullptr); });
  EXPECT_EQ(lo2.R(), 1u) << "without OPT_USE_LO_OVERRIDES the file is not read";
  EXPECT_EQ(lo2.Reg9(), 0x196Cu);

  GLOGGER().setCurrentOptionMask(OPT_USE_LO_OVERRIDES);
  const std::vector<std::string> events = Run([&] { lo2.Initialize(nullptr); });
  EXPECT_EQ(lo2.R(), 3u) << "the last valid line wins";
  EXPECT_EQ(lo2.Reg9(), 0x1A2Bu);
  // Guards the fixed indexes below: Initialize writes registers 1 to 9 in order, so register 2 is
  // event 1 and register 9 is event 8.
  ASSERT_GE(events.size(), 9u);
  EXPECT_EQ(events[1], HmcSpi(2, 3));
  EXPECT_EQ(events[8], HmcSpi(9, 0x1A2B));
  EXPECT_EQ(lo2.N(), 60u) << "round(3 x 4.48 GHz x 0.5 / 112 MHz)";
  EXPECT_EQ(lo2.GetLOFreq(), 4.48e9);
  const std::string file = vyx::os::engineeringFilePath(LO2_HMC833LP6GE::kOverrideFile);
  EXPECT_TRUE(LogHas("LO2 override, R = 2"));
  EXPECT_TRUE(LogHas("LO2 override, R = 3"));
  EXPECT_TRUE(LogHas("LO2 override, REG9 = 0x00001a2b"));
  EXPECT_TRUE(LogHas("Unable to parse " + file + ", line 6: [bogus]"));
  EXPECT_TRUE(LogHas("LO2 override, R = 0 ignored (line 7 of " + file + "): R is 1 to 16383"));
}

TEST_F(HmcSecondLOTest, RegisterFilesReplaceTheTuning) {
  // Both numbers are hex, with or without 0x, and text after them is ignored. "3 14" is thus N =
  // 20, and "40 1" names register 64, one past the last register a driver accepts.
  WriteEngineeringFile(HmcSecondLO::RegisterFilePath(4.48e9).c_str(),
                       "# reg data\n"
                       "3 14\n"
                       "\n"
                       "  5 0x2018 comment\n"
                       "zz\n"
                       "40 1\n"
                       "7\n");
  EXPECT_EQ(HmcSecondLO::RegisterFilePath(4.48e9), "c:\\temp\\_pelterra\\LO2_4480000000.txt");
  GLOGGER().setCurrentOptionMask(OPT_USE_LO2_REG_FILES);
  LO2_HMC833LP6GE hmc833(&rf);
  LO2_HMC704LP4E hmc704(&rf);
  // The file's two words and the mailbox are the whole sequence: with the option on, the driver
  // computes neither factor nor N, and N() below reports the 0x14 the file put in register 3.
  const std::vector<std::string> expected = {HmcSpi(3, 0x14), HmcSpi(5, 0x2018), Mailbox18(44800)};
  EXPECT_EQ(Run([&] { hmc833.SetLOFreq(4.48e9); }), expected);
  EXPECT_EQ(hmc833.GetLOFreq(), 4.48e9) << "the current frequency";
  EXPECT_EQ(hmc833.N(), 0x14u);
  EXPECT_EQ(Run([&] { hmc704.SetLOFreq(4.48e9); }), expected) << "the HMC704 reads the same file";
  const std::string file = vyx::os::engineeringFilePath(HmcSecondLO::RegisterFilePath(4.48e9));
  EXPECT_TRUE(LogHas("LO2 override freq: 4480.00 MHz    reg: 0x5  data: 0x00002018"));
  EXPECT_TRUE(LogHas("Unable to parse " + file + ", line 5: [zz]"));
  EXPECT_TRUE(LogHas("Unable to parse " + file + ", line 6: [40 1]")) << "register 0x40 is beyond the chip";
  EXPECT_TRUE(LogHas("Unable to parse " + file + ", line 7: [7]"));

  // A missing file does not fall back to the normal tuning, and even the mailbox stays untouched,
  // yet the driver takes 1.12 GHz as its current frequency.
  EXPECT_EQ(Run([&] { hmc833.SetLOFreq(1.12e9); }), std::vector<std::string>{}) << "no file: nothing written";
  EXPECT_EQ(hmc833.GetLOFreq(), 1.12e9);
  EXPECT_TRUE(LogHas("Unable to open file: " + vyx::os::engineeringFilePath(HmcSecondLO::RegisterFilePath(1.12e9))));
}

TEST_F(HmcSecondLOTest, ReadRegisterRefreshesFromTheShadowWhenEnabled) {
  LO2_HMC704LP4E lo2(&rf);
  StartLog(LOG_LO2 | LOG_ERROR);
  Run([&] { lo2.SetRegister(0x307CA, 6); });
  EXPECT_EQ(lo2.ReadRegister(6), 0x307CAu);
  EXPECT_TRUE(LogHas("Read cached HMC704 reg  6, 0x000307ca"));
  // Serves the shadow as two 16-bit halves: 0x0C060F96 is 6 << 25 joined with 0x307CB << 1. The
  // value differs by one bit from the 0x307CA written above, so the result shows whether it came
  // from the shadow or from the image.
  usb.SetReadHook([](std::uint32_t address) -> std::uint16_t {
    if (address == 0x24) return 0x0F96;  // (0x307CB << 1) | reg 6 << 25
    if (address == 0x25) return 0x0C06;
    return 0;
  });
  rf.EnableSpiReadback(true);
  usb.ClearPackets();
  EXPECT_EQ(lo2.ReadRegister(6), 0x307CBu);
  // The read did not go through Run, so the test closes the register transaction itself before it
  // looks at the packets.
  rf.closeTransaction();
  ASSERT_FALSE(usb.WritePackets().empty());
  // The request is a word with the register number and no data: 6 << 25 splits into a low half of
  // 0 and a high half of 6 << 9. The select goes last, together with bit 15.
  EXPECT_EQ(usb.WritePackets()[0].items,
            (std::vector<RegisterEntry>{Pair(0x22, 0), Pair(0x23, 6u << 9), Pair(0x20, kHmcLO2Select | 0x8000)}));
  EXPECT_EQ(lo2.ImageWord(6), 0x307CBu);
  EXPECT_TRUE(LogHas("Read shadow HMC704 reg  6, 0x000307cb"));
  usb.FailAllReads(true);
  EXPECT_EQ(lo2.ReadRegister(6), 0x307CBu) << "a failed read keeps the image";
  EXPECT_TRUE(LogHas("ERROR: LO2 ReadRegister - read-back of reg 6 failed, image kept"));
}

}  // namespace
}  // namespace VYX_API::test
