// The Orlin LO2 driver (ADF4360): the control and R-counter latches by board
// revision, the N latch of a tune (divide-by-2, clamping, A and B counters)
// and the frequency read back from it.
#include "api/hardware/LO2_ADF4360.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "api/tests/RFControlTestBench.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/WritePacketEvents.h"
#include "api/tests/support/SeriesTestRegisterMaps.h"

namespace VYX_API::test {
namespace {

constexpr std::uint16_t kLO2Select = 0x8;  // bit 3 of the Orlin map

std::string Lo2Spi(std::uint32_t word) { return SpiEvent("LO2", word); }

class LO2_ADF4360Test : public ::testing::Test {
 protected:
  void SetUp() override {
    rf.InstallFamily(0, NewOrlinRegisterMap());
    StartLog(LOG_ERROR);
  }
  template <class F>
  std::vector<std::string> Run(F f) {
    return TransactionEvents(usb, rf, [](unsigned mask) { return std::string(mask == kLO2Select ? "LO2" : "?"); }, f);
  }

  RecordingUSBController usb;
  TestRFControl rf{nullptr, &usb};
  LO2_ADF4360 lo2{&rf};
};

TEST_F(LO2_ADF4360Test, InitializeSendsTheRevisionsLatchesThenParksHigh) {
  rf.SetPCBRevision(3);
  // 2.3 GHz: b 575, A 7, B 71.
  EXPECT_EQ(Run([&] { lo2.Initialize(nullptr); }),
            (std::vector<std::string>{Lo2Spi(0x240071), Lo2Spi(0x0D5128), Lo2Spi(0x00471E)}));
  EXPECT_EQ(lo2.GetLastRegisterWord(), 0x471Eu) << "the control latches are not recorded";
  EXPECT_EQ(lo2.GetLOFreq(), 2.3e9);
  rf.SetPCBRevision(2);
  EXPECT_EQ(Run([&] { lo2.Initialize(nullptr); }),
            (std::vector<std::string>{Lo2Spi(0x240071), Lo2Spi(0x0B5120), Lo2Spi(0x00471E)}));
}

TEST_F(LO2_ADF4360Test, LowFrequencyDependsOnTheRevision) {
  rf.SetPCBRevision(3);
  // 1.05 GHz: doubled to 2.1 GHz with the divide-by-2 flag, b 525, A 5, B 65.
  EXPECT_EQ(Run([&] { lo2.SetToLowFreq(); }), std::vector<std::string>{Lo2Spi(0x404116)});
  EXPECT_EQ((lo2.GetLastRegisterWord() >> 2) & 0x1F, 5u);
  EXPECT_EQ((lo2.GetLastRegisterWord() >> 8) & 0x1FFF, 65u);
  EXPECT_EQ(lo2.GetLOFreq(), 1.05e9);
  rf.SetPCBRevision(2);
  Run([&] { lo2.SetToLowFreq(); });
  EXPECT_EQ(lo2.GetLOFreq(), 1.11e9);
  Run([&] { lo2.SetToHighFreq(); });
  EXPECT_EQ(lo2.GetLOFreq(), 2.3e9);
}

TEST_F(LO2_ADF4360Test, TunesClampTheVcoAndRoundToTheStep) {
  struct Case {
    double freqHz, readHz;
    bool divided;
  };
  const Case cases[] = {
      {3e9, 2.448e9, false},    {1.7e9, 2.052e9, false}, {1.6375e9, 1.224e9, true}, {500e6, 1.026e9, true},
      {2.301e9, 2.3e9, false},  {2.303e9, 2.304e9, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.freqHz);
    EXPECT_EQ(Run([&] { lo2.SetLOFreq(c.freqHz); }).size(), 1u);
    EXPECT_EQ(lo2.GetLOFreq(), c.readHz);
    EXPECT_EQ((lo2.GetLastRegisterWord() >> 22) & 1u, c.divided ? 1u : 0u);
    EXPECT_EQ(lo2.GetLastRegisterWord() & 3u, 2u) << "the N-counter latch";
  }
  EXPECT_EQ(Run([&] { lo2.WriteRegisterWord(0x12345678); }), std::vector<std::string>{Lo2Spi(0x345678)});
  EXPECT_EQ(lo2.GetLastRegisterWord(), 0x345678u);
}

}  // namespace
}  // namespace VYX_API::test
