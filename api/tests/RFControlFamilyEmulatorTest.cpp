// The family set-up and the component initialisation of the real RF control
// over the live USB controller and the emulated instrument: the command
// packets InitializeComponents sends for a Bexel/Cazmir board of revision 9
// and 6 and for an Orlin instrument, against golden lists (api/tests/golden/,
// one packet a line: the command, then the request words after it in hex;
// the sequence word is left out), and the device manager's connect of an
// emulated instrument of each family with the real family set-up.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "api/hardware/LO1_MAX2870.h"
#include "api/hardware/LO_LMX2594.h"
#include "api/hardware/RFControl.h"
#include "api/tests/GoldenPackets.h"
#include "api/tests/ManagerTestBench.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/support/CalibratedManager.h"
#include "api/usb/cUSBController.h"

namespace VYX_API::test {
namespace {

struct GoldenCase {
  const char* name;
  const char* bus;
  unsigned family;
  const char* golden;
};

// The case's name in the test list (its bytes would hold addresses).
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

class ComponentPackets : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(ComponentPackets, MatchTheGoldenList) {
  const GoldenCase& c = GetParam();
  StartLog(LOG_ERROR);
  USBTestBench bench(c.bus);
  std::unique_ptr<cUSBController> usb = bench.MakeController();
  ASSERT_EQ(usb->Connect(0), 0);
  CalibratedManager calibrated;
  RFControl rf(&calibrated.manager, usb.get());
  rf.SetMillisecondSleep([](unsigned) {});
  rf.InitializeFamily(c.family);
  const std::size_t first = bench.Wire().Count();
  rf.InitializeComponents();
  ExpectGolden(PacketLines(bench.Wire(), first), c.golden);
}

INSTANTIATE_TEST_SUITE_P(Boards, ComponentPackets,
                         ::testing::Values(GoldenCase{"BexelRevision9", "bexel:B0000001,pcb=9", 1,
                                                      "InitializeComponents_Bexel_PCB9.txt"},
                                           GoldenCase{"BexelRevision6", "bexel:B0000001,pcb=6", 1,
                                                      "InitializeComponents_Bexel_PCB6.txt"},
                                           GoldenCase{"Orlin", "orlin:O0000001", 0,
                                                      "InitializeComponents_Orlin.txt"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the device manager's connect with the real family set-up ----

// Index of the first packet from `from` on that writes (or reads) an item at address.
std::size_t FindItem(ManagerTestBench& bench, std::uint16_t address, std::size_t from = 0) {
  for (std::size_t i = from; i < bench.Wire().Count(); ++i) {
    const std::vector<std::uint16_t> words = bench.Wire().Words(i);
    if (words.size() < 4 || (words[2] != cUSBController::CMD_WR_REG && words[2] != cUSBController::CMD_WR_REG_OV)) {
      continue;
    }
    for (std::size_t k = 4; k + 1 < words.size() && k < 4u + 2u * words[3]; k += 2) {
      if (words[k] == address) return i;
    }
  }
  return std::string::npos;
}

TEST(RFControlFamilyConnect, BexelConnectRunsTheRealSetUpAndInitialisesTheChipsBeforeTheHardwareModel) {
  ManagerTestBench bench("bexel:B0000001,pcb=9");
  bench.factory->realRFControl = true;
  ASSERT_EQ(DEVICE_Connect(0), noError);
  RFControlBase* rf = cDataManager::Current()->GetRFControl();
  ASSERT_EQ(rf, bench.factory->madeRFControl);
  EXPECT_EQ(typeid(*rf), typeid(RFControl));
  EXPECT_EQ(rf->GetPCBRevision(), 9);
  EXPECT_EQ(rf->GetLOArchitecture(), 2);
  ASSERT_NE(rf->GetLO1(), nullptr);
  EXPECT_EQ(typeid(*rf->GetLO1()), typeid(LO_LMX2594));
  const FakeJournal::Entry* hwInit = bench.factory->journal.Find("hw Initialize");
  ASSERT_NE(hwInit, nullptr);
  const std::size_t lmxWrite = FindItem(bench, 0x3000);
  ASSERT_NE(lmxWrite, std::string::npos) << "the LMX2594 was programmed";
  EXPECT_LT(lmxWrite, hwInit->mark) << "components before the hardware model";
  EXPECT_EQ(cDataManager::CheckConnection(), noError);
}

TEST(RFControlFamilyConnect, OrlinConnectRunsTheRealSetUp) {
  ManagerTestBench bench("orlin:O0000001");
  bench.factory->realRFControl = true;
  ASSERT_EQ(DEVICE_Connect(0), noError);
  RFControlBase* rf = cDataManager::Current()->GetRFControl();
  ASSERT_NE(rf, nullptr);
  EXPECT_EQ(rf->GetLOArchitecture(), -1);
  ASSERT_NE(rf->GetLO1(), nullptr);
  EXPECT_EQ(typeid(*rf->GetLO1()), typeid(LO1_MAX2870));
  const FakeJournal::Entry* hwInit = bench.factory->journal.Find("hw Initialize");
  ASSERT_NE(hwInit, nullptr);
  const std::size_t triggerDelay = FindItem(bench, 0x0047);
  ASSERT_NE(triggerDelay, std::string::npos) << "the trigger defaults were written";
  EXPECT_LT(triggerDelay, hwInit->mark) << "components before the hardware model";
  EXPECT_EQ(cDataManager::CheckConnection(), noError);
}

}  // namespace
}  // namespace VYX_API::test
