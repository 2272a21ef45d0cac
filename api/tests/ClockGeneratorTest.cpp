// The clock generators: the ADF4106's reference search (counter, tables A and
// B, manual match, the 10 MHz fall-back) and latch sequences, and the
// ADF4001's latches.

#include <gtest/gtest.h>

#include <vector>

#include "api/hardware/CGen_ADF4001.h"
#include "api/hardware/CGen_ADF4106.h"
#include "api/tests/SmallChipTestBench.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/support/SeriesTestRegisterMaps.h"

namespace VYX_API::test {
namespace {

using Words = std::vector<std::uint32_t>;

constexpr std::uint32_t kBexelSelect = 0x20;
constexpr std::uint32_t kCounterControl = 0x18;
constexpr std::uint32_t kCounterValue = 0x19;
// Bit of the control register that the search polls. CounterAnswers() sets it ahead, so the first
// poll ends the wait.
constexpr std::uint16_t kDoneBit = 0x40;

class CGen_ADF4106Test : public ::testing::Test {
 protected:
  void SetUp() override {
    rf.InstallFamily(1);
    rf.SetPCBRevision(4);
    StartLog(LOG_ERROR | LOG_REFOSC);
  }
  // The counter finishes at once with count.
  void CounterAnswers(std::uint16_t count) {
    usb.SetRegister(kCounterControl, kDoneBit);
    usb.SetRegister(kCounterValue, count);
  }
  Words Latches() { return SpiWordsTo(usb, kBexelSelect); }

  // The order matters: cgen takes a pointer to rf, and rf one to usb, so usb must be built first
  // and destroyed last.
  RecordingUSBController usb;
  ModuleRFControl rf{nullptr, &usb};
  CGen_ADF4106 cgen{&rf};
};

TEST_F(CGen_ADF4106Test, AutodetectOf1434MatchesTheFirstRowOfTableA) {
  CounterAnswers(1434);
  cgen.SetExternalReference(true, 0.0);
  // The search sends 0xA0, the counter latch and the count word 0x40, then the four words of the
  // matched row. A manual request leaves out the second and third.
  EXPECT_EQ(Latches(), (Words{0xA0, 0x1F8842, 0x40, 0xC4F816, 0x100640, 0x004601, 0xC4F812}));
  EXPECT_TRUE(cgen.IsExternalReferenceEnabled());
  EXPECT_DOUBLE_EQ(cgen.GetExternalReferenceFreq(), 10e6);
  EXPECT_EQ(usb.Register(0x14) & 1u, 1u) << "external reference selected";
  EXPECT_EQ(usb.Register(kCounterControl) & 0x10u, 0u) << "counter disabled again";
  EXPECT_TRUE(LogHas("ExtRef detect: done 1,  count 1434,  overflow 0,  iteration 1"));
  EXPECT_TRUE(LogHas("auto detect freq matched: 10.000 MHz"));
  EXPECT_FALSE(LogHas("No frequency matched"));
}

TEST_F(CGen_ADF4106Test, AutodetectFindsEachRowByItsCount) {
  struct Case {
    std::uint8_t revision;
    std::uint16_t count;
    double mhz;
    std::uint32_t rLatch;
  };
  // The count falls as the reference rises, and their product stays near 14,300: 2987 x 4.8 is
  // about 14,338 and 715 x 20 is 14,300.
  const Case cases[] = {
      {4, 14338, 1.0, 0x1000A0}, {4, 9282, 1.544, 0x100304}, {4, 715, 20.0, 0x100C80}, {3, 727, 19.6608, 0x100C00},
      {2, 14336, 1.0, 0x120004}, {2, 2987, 4.8, 0x12000C}, {0, 716, 20.0, 0x120050},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    // Without clearing, Latches() would also return the words of earlier cases and the size check
    // for 7 would fail.
    usb.ClearPackets();
    rf.SetPCBRevision(c.revision);
    CounterAnswers(c.count);
    cgen.SetExternalReference(true, 0.0);
    const Words latches = Latches();
    ASSERT_EQ(latches.size(), 7u);
    // Revisions 3 and 4 expect one counter latch, 2 and 0 the other.
    EXPECT_EQ(latches[1], c.revision >= 3 ? 0x1F8842u : 0x1F88C2u);
    EXPECT_EQ(latches[4], c.rLatch);
    EXPECT_DOUBLE_EQ(cgen.GetExternalReferenceFreq(), c.mhz * 1e6);
  }
}

TEST_F(CGen_ADF4106Test, UnmatchedCountFallsBackTo10MHzWithAnErrorLine) {
  CounterAnswers(100);
  cgen.SetExternalReference(true, 0.0);
  EXPECT_TRUE(LogHas("Ext Freq Ref: No frequency matched, count=100, autodetect=1, assuming 10 MHz"));
  EXPECT_DOUBLE_EQ(cgen.GetExternalReferenceFreq(), 10e6);
  const Words latches = Latches();
  // The last four words equal those of a 10 MHz match.
  EXPECT_EQ(Words(latches.end() - 4, latches.end()), (Words{0xC4F816, 0x100640, 0x004601, 0xC4F812}));
}

TEST_F(CGen_ADF4106Test, CounterThatNeverFinishesIsPolledFiftyTimes) {
  // Only the count is set, not the done bit, so polling runs to its limit of 50.
  usb.SetRegister(kCounterValue, 1434);
  cgen.SetExternalReference(true, 0.0);
  EXPECT_EQ(ReadsOf(usb, kCounterControl), 51u) << "50 done polls and the overflow read";
  EXPECT_TRUE(LogHas("ExtRef detect: done 0,  count 1434,  overflow 0,  iteration 50"));
  EXPECT_DOUBLE_EQ(cgen.GetExternalReferenceFreq(), 10e6);
}

TEST_F(CGen_ADF4106Test, ManualRequestMatchesTheFrequencyExactly) {
  struct Case {
    std::uint8_t revision;
    double hz;
    double expectHz;
    std::vector<std::uint32_t> latches;
  };
  // The frequency 1.544 MHz has a row at revision 4 but none at revision 2. The request for 1.5
  // MHz falls back to 10 MHz although 1.544 is close, so a manual request is not rounded to the
  // nearest row.
  const Case cases[] = {
      {4, 1.544e6, 1.544e6, {0xDFF816, 0x100304, 0x00DAC1, 0xDFF812}},
      {4, 1.5e6, 10e6, {0xC4F816, 0x100640, 0x004601, 0xC4F812}},
      {2, 1.544e6, 10e6, {0x04F896, 0x120028, 0x000E01, 0x04F892}},
      {2, 2.048e6, 2.048e6, {0x04F896, 0x120040, 0x006D0D, 0x04F892}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hz);
    usb.ClearPackets();
    // Starts the log afresh, or the fall-back line of the third case would show up in the fourth,
    // which expects none.
    StartLog(LOG_ERROR | LOG_REFOSC);
    rf.SetPCBRevision(c.revision);
    cgen.SetExternalReference(false, c.hz);
    Words expected{0xA0};
    expected.insert(expected.end(), c.latches.begin(), c.latches.end());
    EXPECT_EQ(Latches(), expected) << "no counter latch, no count word";
    EXPECT_EQ(ReadsOf(usb, kCounterValue), 0u);
    EXPECT_DOUBLE_EQ(cgen.GetExternalReferenceFreq(), c.expectHz);
    // The fall-back line must appear exactly when the answer differs from the request.
    EXPECT_EQ(LogHas("assuming 10 MHz"), c.expectHz != c.hz);
  }
}

TEST_F(CGen_ADF4106Test, DisableAnswersMinusOneAndRestoresTheInternalLatches) {
  CounterAnswers(1434);
  cgen.EnableExternalReference();
  EXPECT_DOUBLE_EQ(cgen.GetExternalReferenceFreq(), 10e6);
  usb.ClearPackets();
  cgen.DisableExternalReference();
  EXPECT_FALSE(cgen.IsExternalReferenceEnabled());
  EXPECT_DOUBLE_EQ(cgen.GetExternalReferenceFreq(), -1.0);
  EXPECT_EQ(Latches(), (Words{0x4F816, 0x120028, 0xE01, 0x4F812}));
  EXPECT_EQ(usb.Register(0x14) & 1u, 0u);
  // The restored words depend on the board revision too: the first and last change from 0x4F816
  // and 0x4F812 to 0x4F896 and 0x4F892.
  rf.SetPCBRevision(2);
  usb.ClearPackets();
  cgen.DisableExternalReference();
  EXPECT_EQ(Latches(), (Words{0x4F896, 0x120028, 0xE01, 0x4F892}));
}

TEST_F(CGen_ADF4106Test, InitializeSelectsTheInternalReference) {
  // Sets the external-reference bit beforehand, so the check for 0 shows that Initialize() cleared
  // it.
  usb.SetRegister(0x14, 1);
  cgen.Initialize();
  EXPECT_EQ(Latches(), (Words{0x4F813, 0x120028, 0xE01}));
  EXPECT_EQ(usb.Register(0x14) & 1u, 0u);
  EXPECT_DOUBLE_EQ(cgen.GetExternalReferenceFreq(), -1.0);
  rf.SetPCBRevision(2);
  usb.ClearPackets();
  cgen.Initialize();
  EXPECT_EQ(Latches().front(), 0x4F893u);
}

TEST(CGen_ADF4001, LatchesOfInitializeEnableAndDisable) {
  RecordingUSBController usb;
  TestRFControl rf{nullptr, &usb};
  rf.InstallFamily(0, NewOrlinRegisterMap());
  CGen_ADF4001 cgen(&rf);
  cgen.Initialize();
  cgen.EnableExternalReference();
  EXPECT_TRUE(cgen.IsExternalReferenceEnabled());
  EXPECT_DOUBLE_EQ(cgen.GetExternalReferenceFreq(), 0.0) << "the Orlin generator does not measure";
  cgen.DisableExternalReference();
  EXPECT_FALSE(cgen.IsExternalReferenceEnabled());
  // The words of the three calls in order; the run ends on the word it began with, 0x168196.
  EXPECT_EQ(SpiWordsTo(usb, 0x40), (Words{0x168196, 0x100014, 0x3801, 0x168092, 0x168196}));
  // The latch is read back in two halves, 0x0016 high and 0x8092 low, which join to 0x168092.
  usb.SetRegister(0x24, 0x8092);
  usb.SetRegister(0x00, 0x0016);  // the Orlin map has no readback-high register: register 0 stands in
  EXPECT_EQ(cgen.ReadLatch(0x168092), 0x168092u);
  // The read request carries just the low byte of the latch, 0x92, and adds 0x8000 to the
  // chip-select mask.
  EXPECT_EQ(SpiTransfers(usb).back(), (SpiTransfer{0x40 | 0x8000, 0x92}));
}

}  // namespace
}  // namespace VYX_API::test
