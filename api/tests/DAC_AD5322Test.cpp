// The module's AD5322 DAC: the register word per channel, the silence while
// no module is present and the read-back of the code.

#include "api/hardware/DAC_AD5322.h"

#include <gtest/gtest.h>

#include "api/tests/SmallChipTestBench.h"

namespace VYX_API::test {
namespace {

constexpr std::uint16_t kRegister = 0x2900;

// The members build on each other in declaration order: rf takes the address of usb and dac the
// address of rf, so reordering them would hand out pointers to objects not yet constructed.
class DAC_AD5322Test : public ::testing::Test {
 protected:
  void SetUp() override {
    rf.InstallFamily(1);
    rf.modulePresent = true;
  }
  RecordingUSBController usb;
  ModuleRFControl rf{nullptr, &usb};
  DAC_AD5322 dac{&rf, kRegister};
};

TEST_F(DAC_AD5322Test, WritesChannelBitsCodeAndLoadBit) {
  struct Case {
    unsigned code, channel, word;
  };
  // Each word is 0x4000 plus the channel shifted left by 12 plus the low 12 bits of the code:
  // 0xABC on channel 2 gives 0x4000 + 0x2000 + 0xABC = 0x6ABC.
  const Case cases[] = {
      {0x123, 0, 0x4123}, {0x123, 1, 0x5123}, {0xABC, 2, 0x6ABC},
      {0xFFF, 3, 0x7FFF}, {0x1234, 0, 0x4234},  // only 12 bits of the code
      {0x800, 4, 0x4800},                       // no channel word beyond 3
  };
  for (const Case& c : cases) {
    usb.ClearPackets();
    dac.SetValue(c.code, c.channel);
    EXPECT_EQ(WritesTo(usb, kRegister), std::vector<std::uint32_t>{c.word}) << c.code << " ch " << c.channel;
  }
}

TEST_F(DAC_AD5322Test, OneArgumentFormAndInitializeUseChannel0) {
  dac.SetValue(0x321);
  dac.Initialize();
  EXPECT_EQ(WritesTo(usb, kRegister), (std::vector<std::uint32_t>{0x4321, 0x4321}));
}

TEST_F(DAC_AD5322Test, WritesNothingWithoutTheModule) {
  rf.modulePresent = false;
  dac.SetValue(0x555, 1);
  dac.Initialize();
  EXPECT_EQ(usb.PacketCount(), 0u);
}

TEST_F(DAC_AD5322Test, GetValueReadsTheRegisterBack) {
  // Bits above the code are set on purpose, so the check fails unless GetValue masks them off.
  usb.SetRegister(kRegister, 0x5ABC);
  EXPECT_EQ(dac.GetValue(), 0xABCu);
  EXPECT_EQ(ReadsOf(usb, kRegister), 1u);
  // The code read back is the one Initialize writes.
  dac.Initialize();
  EXPECT_EQ(WritesTo(usb, kRegister).back(), 0x4ABCu);
}

TEST_F(DAC_AD5322Test, GetValueWithoutTheModuleAnswersAndStoresZero) {
  dac.SetValue(0x700);
  rf.modulePresent = false;
  usb.ClearPackets();
  EXPECT_EQ(dac.GetValue(), 0u);
  EXPECT_EQ(usb.PacketCount(), 0u);
  // The module has to be back before Initialize, which writes nothing without it. The word 0x4000
  // carries code 0, proving that GetValue replaced the stored 0x700.
  rf.modulePresent = true;
  dac.Initialize();
  EXPECT_EQ(WritesTo(usb, kRegister), std::vector<std::uint32_t>{0x4000});
}

TEST_F(DAC_AD5322Test, FailedReadKeepsTheCodeLastSet) {
  dac.SetValue(0x2AA);
  usb.FailReadsOf({kRegister});
  EXPECT_EQ(dac.GetValue(), 0x2AAu);
  usb.FailReadsOf({});
  usb.ClearPackets();
  dac.Initialize();
  EXPECT_EQ(WritesTo(usb, kRegister), std::vector<std::uint32_t>{0x42AA});
}

}  // namespace
}  // namespace VYX_API::test
