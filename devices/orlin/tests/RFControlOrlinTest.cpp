// The Orlin product object on the recording RF control: the power-up
// sequence, the field forwards through the installed Orlin map, the pause
// after the noise source is switched on, the temperature and the fixed slots.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/hardware/iTempSense.h"
#include "api/tests/support/FakeRFControl.h"
#include "devices/common/RFControlProduct.h"
#include "devices/orlin/RFControlOrlin.h"
#include "devices/orlin/cControlRegistersOrlin.h"

namespace {

using VYX_API::RFControlProduct;
using VYX_API::test::FakeRFControl;
using VYXOrlin_API::RFControlOrlin;
using PauseKind = FakeRFControl::PauseKind;

// Tells the two band-select overloads apart.
class OverloadRecordingRFControl : public FakeRFControl {
 public:
  // The base call has to come first, because it appends the record that back() then renames. An
  // Orlin call that took this overload would show up as "SetFreqBandSelect(int32)" and break the
  // comparison with the plain name.
  void SetFreqBandSelect(std::int32_t band) override {
    FakeRFControl::SetFreqBandSelect(band);
    accessorCalls.back().name += "(int32)";
  }
};

// 41.25 has an exact binary form, so the test can compare the returned double with EXPECT_EQ.
class FixedSensor : public VYX_API::iTempSense {
 public:
  double ReadTemperature() override { return 41.25; }
};

// The product is built from rf, so rf has to be declared before it. Members are destroyed in
// reverse order, which lets the product go first.
class OrlinProduct : public ::testing::Test {
 protected:
  // The map is installed after the product has been built, so the product has to look it up
  // through RF control at the time of each call.
  void SetUp() override { rf.controlRegisters = &map; }

  VYXOrlin_API::cControlRegistersOrlin map;
  OverloadRecordingRFControl rf;
  // Reached only through the base, as RF control reaches it.
  std::unique_ptr<RFControlProduct> product = std::make_unique<RFControlOrlin>(rf);
};

TEST_F(OrlinProduct, InitializeProductSwitchesTheBoardOnInOrder) {
  product->InitializeProduct();
  const std::vector<std::string> expected = {
      "Set5VEn",           "SetIFPathSelect", "Set20dBAttenEnable", "SetPreampEnable",
      "SetMEAmpEnable",    "SetFreqBandSelect", "SetLO1Power",      "SetLO1OutEnable",
      "SetFirstMixerEnable", "SetLO2Enable",  "SetSecondMixerEnable", "SetIFPathEnable",
      "SetLO2LockEn",      "SetLO1LockEn",    "SetRefClkLockEn"};
  std::vector<std::string> names;
  // Switches and the band number are both recorded as a double, so one comparison with 1.0 covers
  // "on" and "band 1".
  for (const auto& call : rf.accessorCalls) {
    names.push_back(call.name);
    EXPECT_EQ(call.value, 1.0) << call.name;
  }
  EXPECT_EQ(names, expected) << "band 1 goes through the 8-bit overload";
  EXPECT_TRUE(rf.fieldWrites.empty()) << "every write goes through RF control's named accessors";
}

// The pointers are to members of the base class, so a call through them still dispatches to the
// Orlin override. A null get marks a switch whose reading is not checked.
struct ForwardCase {
  const char* name;
  void (RFControlProduct::*set)(bool);
  bool (RFControlProduct::*get)();
  std::uint32_t reg;
  int lsb;
};

TEST_F(OrlinProduct, SwitchesWriteTheirOrlinFields) {
  const ForwardCase cases[] = {
      {"LO2Enable", &RFControlProduct::SetLO2Enable, &RFControlProduct::GetLO2Enable, 0x35, 1},
      {"MEAmpEnable", &RFControlProduct::SetMEAmpEnable, &RFControlProduct::GetMEAmpEnable, 0x30, 6},
      {"MEAmpSelect", &RFControlProduct::SetMEAmpSelect, &RFControlProduct::GetMEAmpSelect, 0x30, 5},
      {"NrmSourceEnable", &RFControlProduct::SetNrmSourceEnable, &RFControlProduct::GetNrmSourceEnable, 0x30, 1},
      {"PreampEnable", &RFControlProduct::SetPreampEnable, nullptr, 0x30, 4},
  };
  for (const ForwardCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing both lists makes entries 0 and 1 the writes of this case, and keeps register values
    // set for an earlier case from answering a getter.
    rf.fieldWrites.clear();
    rf.registers.clear();
    (product.get()->*c.set)(true);
    (product.get()->*c.set)(false);
    // This must be an ASSERT, since the loop below indexes two entries.
    ASSERT_EQ(rf.fieldWrites.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(rf.fieldWrites[i].reg, c.reg);
      EXPECT_EQ(rf.fieldWrites[i].field.lsb, c.lsb);
      EXPECT_EQ(rf.fieldWrites[i].field.width, 1);
      EXPECT_EQ(rf.fieldWrites[i].value, i == 0 ? 1u : 0u);
    }
    if (c.get == nullptr) continue;
    // All 16 bits are set except the field's own. For lsb 6 that is 0xFFFF without 0x0040, or
    // 0xFFBF, so a getter that tested the whole register would wrongly answer true.
    rf.registers[c.reg] = 0xFFFFu & ~(1u << c.lsb);
    EXPECT_FALSE((product.get()->*c.get)()) << "only its own bit counts";
    rf.registers[c.reg] = 1u << c.lsb;
    EXPECT_TRUE((product.get()->*c.get)());
  }
}

TEST_F(OrlinProduct, LFAmpEnableIsAFieldThisSeriesLacks) {
  // Both registers are filled with ones so that a getter reading either of them would answer true.
  rf.registers[0x32] = 0xFFFF;
  rf.registers[0] = 0xFFFF;
  product->SetLFAmpEnable(true);
  EXPECT_FALSE(product->GetLFAmpEnable());
  EXPECT_TRUE(rf.fieldWrites.empty());
  EXPECT_TRUE(rf.sentWrites.empty());
}

TEST_F(OrlinProduct, NoiseSourcePausesHalfASecondWhenSwitchedOn) {
  product->SetNrmSourceEnable(false);
  EXPECT_TRUE(rf.pauses.empty()) << "switching off returns at once";
  product->SetNrmSourceEnable(true);
  ASSERT_EQ(rf.pauses.size(), 1u);
  EXPECT_EQ(rf.pauses[0].kind, PauseKind::SynchronizedSleepMs);
  EXPECT_EQ(rf.pauses[0].amount, 500u);
  // One write comes from switching off and one from switching on.
  ASSERT_EQ(rf.fieldWrites.size(), 2u) << "the field is written before the pause";
}

TEST_F(OrlinProduct, ReadTempAsksTheSensor) {
  EXPECT_EQ(product->ReadTemp(), 0.0) << "no sensor object yet";
  FixedSensor sensor;
  rf.tempSensor = &sensor;
  EXPECT_EQ(product->ReadTemp(), 41.25);
}

TEST_F(OrlinProduct, FixedAnswersTouchNoHardware) {
  // With ones in the register, a lock query that read its bits would not answer false.
  rf.registers[0x16] = 0xFFFF;
  EXPECT_FALSE(product->LO1Locked(true, true));
  EXPECT_FALSE(product->LO1ClockLocked());
  EXPECT_FALSE(product->LO2Locked());
  EXPECT_FALSE(product->LO1VcoLocked());
  EXPECT_EQ(product->GetDigitalPathDelaySamples(), 0u);
  product->SetRFSafeState();
  // Switching the input off and still reading true shows that the request is not kept.
  product->SetInputEnable(false);
  EXPECT_TRUE(product->GetInputEnable());
  EXPECT_FALSE(product->ReservedFalse());
  EXPECT_TRUE(rf.fieldWrites.empty());
  EXPECT_TRUE(rf.sentWrites.empty());
  EXPECT_TRUE(rf.accessorCalls.empty());
}

TEST_F(OrlinProduct, WithoutARegisterMapNothingIsSent) {
  rf.controlRegisters = nullptr;
  // The register holds ones, so the false below can only come from the absent map, not from a
  // cleared bit.
  rf.registers[0x35] = 0xFFFF;
  product->SetLO2Enable(true);
  EXPECT_FALSE(product->GetLO2Enable());
  EXPECT_TRUE(rf.fieldWrites.empty());
}

}  // namespace
