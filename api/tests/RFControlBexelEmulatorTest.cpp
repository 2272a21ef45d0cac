// The Bexel/Cazmir product object over the live USB controller and the
// emulated instrument: the packets of the power-on defaults, the lock queries
// following the synthesizers' fault switch (with the sticky flags read after
// the lock wait time), and scratch-pad word 230 surviving a reconnect.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/hardware/iLO.h"
#include "api/tests/RFControlTestBench.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/support/SeriesTestRegisterMaps.h"
#include "devices/bexel/hw/RFControlBexel.h"

namespace VYX_API::test {
namespace {

using VYXBexel_API::RFControlBexel;

// A synthesizer whose lock wait time is fixed; asking for it can run a hook
// (a loss of lock during the wait).
class WaitingLO : public iLO {
 public:
  explicit WaitingLO(std::uint16_t wait) : m_wait(wait) {}
  std::uint16_t GetLockWaitTime() override {
    if (duringWait) duringWait();
    return m_wait;
  }
  std::function<void()> duringWait;

 private:
  std::uint16_t m_wait;
};

class BexelRFControl : public TestRFControl {
 public:
  using TestRFControl::TestRFControl;
  // Owned from here on.
  void InstallSynthesizers(iLO* lo1, iLO* lo2) {
    delete m_lo1;
    delete m_lo2;
    m_lo1 = lo1;
    m_lo2 = lo2;
  }
};

struct Connected {
  explicit Connected(const std::string& description = "bexel:B0000001") : bench(description) { Connect(); }
  void Connect() {
    rf.reset();
    usb = bench.MakeController();
    EXPECT_EQ(usb->Connect(0), 0);
    rf = std::make_unique<BexelRFControl>(nullptr, usb.get());
    rf->InstallFamily(1, NewBexelRegisterMap());
    rf->SetLOArchitecture(1);
    rf->SetMillisecondSleep([](unsigned) {});
    product = new RFControlBexel(*rf);
    rf->InstallProduct(product);
  }
  InstrumentFirmware& Firmware() { return bench.Firmware(); }

  USBTestBench bench;
  std::unique_ptr<cUSBController> usb;
  std::unique_ptr<BexelRFControl> rf;
  RFControlBexel* product = nullptr;
};

std::string Hex(const std::vector<std::uint16_t>& words) {
  std::string s;
  char b[8];
  for (std::uint16_t w : words) {
    std::snprintf(b, sizeof b, "%04X ", w);
    s += b;
  }
  return s;
}

// The register-write packets (command 0x1E) sent while f ran, without their
// sequence numbers.
template <class F>
std::vector<std::string> PacketsOf(Connected& c, F f) {
  c.bench.Wire().Clear();
  f();
  std::vector<std::string> sent;
  for (std::size_t i = 0; i < c.bench.Wire().Count(); ++i) {
    std::vector<std::uint16_t> words = c.bench.Wire().Words(i);
    if (words.size() < 3 || words[2] != 0x001E) continue;
    sent.push_back(Hex(std::vector<std::uint16_t>(words.begin() + 1, words.end())));
  }
  return sent;
}

TEST(RFControlBexelEmulator, InitializeProductPackets) {
  Connected c;
  // The family set-up caches the board's PCB revision (3 on the default instrument).
  c.rf->SetPCBRevision(static_cast<std::uint8_t>(c.rf->QueryPCBRevision()));
  ASSERT_EQ(c.rf->GetPCBRevision(), 3);
  const std::vector<std::string> sent = PacketsOf(c, [&] { c.product->InitializeProduct(); });
  const std::string pause = "000E 001E 0001 10C3 1388 FFFF ";  // 5,000 us executed by the instrument
  const std::vector<std::string> expected = {
      // One transaction up to the first pause: input and bridge switches, PRBS, noise source (active
      // low), preamplifier, ME amplifier off and selected (revision 3), IF amplifiers, narrow IF
      // filter, LO2 on with the instrument's 20,000 us pause (word 195), the lock detects (the LO1 clock's on architecture 1), IF and LO2 supplies,
      // (active-low supply bits of 0x33), LO1 synthesizer.
      "006E 001E 0019 8036 0001 8036 0002 4037 0040 8030 0002 4030 0010 4030 0008 4030 0020 8036 0008 "
      "8033 0001 8033 0008 4034 0010 8034 0008 8032 0008 10C3 4E20 8015 0004 8015 0002 8015 0001 4015 0008 "
      "8015 0010 8032 0004 4032 0002 4033 0004 8033 0010 8032 0001 10C3 1388 FFFF ",
      pause, pause, pause, pause, pause, pause, pause, pause, pause,
      // Bit 5 of 0x32 cleared, internal reference output off.
      "0012 001E 0002 4032 0020 4037 0002 FFFF ",
  };
  EXPECT_EQ(sent, expected);
  RegisterFile& r = c.Firmware().Registers();
  EXPECT_EQ(r.Peek(0x32) & 0x003F, 0x000D) << "LO2, high IF and LO1 synthesizer on; low IF and bit 5 off";
  EXPECT_EQ(r.Peek(0x15) & 0x001F, 0x0017) << "every lock detect but the tracking generator's";
  EXPECT_TRUE(c.product->GetLO2Enable());
  EXPECT_FALSE(c.product->GetNrmSourceEnable());
  EXPECT_EQ(c.product->BoardRevision(), 3);
}

TEST(RFControlBexelEmulator, LockQueriesFollowTheFaultSwitch) {
  Connected c;
  auto* lo1 = new WaitingLO(20);
  auto* lo2 = new WaitingLO(20);
  c.rf->InstallSynthesizers(lo1, lo2);
  RFControlProduct& product = *c.product;
  EXPECT_TRUE(product.LO1Locked(true, true));
  EXPECT_TRUE(product.LO1ClockLocked());
  EXPECT_TRUE(product.LO2Locked());
  EXPECT_TRUE(product.LO1VcoLocked());

  c.Firmware().SetLockStatus(InstrumentFirmware::LOCK_BITS & ~0x0004);  // LO2 unlocked
  EXPECT_FALSE(product.LO2Locked());
  EXPECT_FALSE(product.LO1Locked(false, false)) << "LO1 lock needs the LO2 bit";
  c.Firmware().SetLockStatus(InstrumentFirmware::LOCK_BITS);
  EXPECT_TRUE(product.LO2Locked()) << "relocked: the first read of the status takes the old flag away";

  // A loss of lock during the wait shows in the sticky flags read after it.
  lo1->duringWait = [&] {
    c.Firmware().SetLockStatus(InstrumentFirmware::LOCK_BITS & ~0x0002);
    c.Firmware().SetLockStatus(InstrumentFirmware::LOCK_BITS);
  };
  EXPECT_FALSE(product.LO1Locked(false, false));
  lo1->duringWait = nullptr;
  EXPECT_TRUE(product.LO1Locked(false, false));

  c.Firmware().SetLockStatus(InstrumentFirmware::LOCK_BITS & ~0x0400);  // LO1 clock unlocked
  EXPECT_FALSE(product.LO1ClockLocked());
  EXPECT_TRUE(product.LO1Locked(false, false)) << "the LO1 clock only counts when asked for";
  c.rf->SetLOArchitecture(2);
  EXPECT_TRUE(product.LO1ClockLocked()) << "architecture 2 has no LO1 clock synthesizer";
  EXPECT_TRUE(product.LO1Locked(false, true)) << "architecture 2 ignores the LO1 clock";
}

TEST(RFControlBexelEmulator, ModulePoweredWordSurvivesAReconnect) {
  Connected c;
  EXPECT_EQ(c.rf->ReadScratchPadU16(RFControlBexel::kModulePoweredWord), 0);
  c.rf->WriteScratchPadU16(RFControlBexel::kModulePoweredWord, 1);
  c.usb->Disconnect();
  c.Connect();
  EXPECT_EQ(c.rf->ReadScratchPadU16(RFControlBexel::kModulePoweredWord), 1) << "kept until the instrument powers off";
}

}  // namespace
}  // namespace VYX_API::test
