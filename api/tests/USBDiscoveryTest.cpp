// Device search, connection, reboot and removal through cUSBController on
// the emulated bus.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "api/tests/USBTestBench.h"
#include "api/usb/UsbDisconnectState.h"
#include "api/usb/UsbKnownModels.h"
#include "api/usb/UsbRecentInstrumentFile.h"
#include "platform/os/EngineeringDir.h"

namespace VYX_API::test {
namespace {

// The tests build an emulated bus from a description string, ask the bench for a controller on it,
// and compare return codes, log text and the packets recorded on the wire. A device's index is its
// place in the description, counted from 0 and including boot loaders. The disconnect state and
// the option mask are global and outlive a test, so the fixture clears the first before each test
// and the second after it. Tests set options only at the point where they should take effect,
// often between two calls on the same controller.
class USBDiscovery : public ::testing::Test {
 protected:
  void SetUp() override {
    StartLog(DEFAULT_LOG_MASK);
    // A test that removes a device leaves this static state set, and the next test would start out
    // disconnected.
    UsbDisconnectState::SetDisconnected(false, 0);
  }
  // Options set inside a test would otherwise still apply to the tests that run after it.
  void TearDown() override { GLOGGER().setCurrentOptionMask(0); }
};

std::wstring StoredName(cUSBController& usb) {
  std::wstring name;
  usb.GetDeviceNomenclature(name, true);
  return name;
}

// Flattens each entry to its index and "serial name", so that one comparison covers content, order
// and length. Device B1 at index 0 becomes {0, L"B1 VYXB01A"}.
std::vector<std::pair<std::int32_t, std::wstring>> ListedDevices(const std::vector<UsbSearchEntry>& entries) {
  std::vector<std::pair<std::int32_t, std::wstring>> out;
  for (const auto& e : entries) out.emplace_back(e.deviceIndex, e.serialNumber + L" " + e.name);
  return out;
}

TEST_F(USBDiscovery, SearchListsOnlyKnownModels) {
  // Six devices at indices 0 to 5. Only 0, 3 and 5 qualify, and they keep those bus indices in the
  // result instead of being renumbered 0, 1, 2; Connect takes the same index.
  USBTestBench bench("bexel:B1;orlin:O2,model=VYXZ99;bootloader;bexel:B3,model=vyxb03a;bexel:B4,model=;fx3:F5");
  auto usb = bench.MakeController();
  std::vector<UsbSearchEntry> found;
  usb->Search(found);
  const std::vector<std::pair<std::int32_t, std::wstring>> expected = {
      {0, L"B1 VYXB01A"}, {3, L"B3 vyxb03a"}, {5, L"F5 VYXB01A"}};
  EXPECT_EQ(ListedDevices(found), expected) << "unknown model, boot loader and missing block 0 are skipped";
  EXPECT_FALSE(usb->IsConnected()) << "the search closes the device";

  // The option lifts the model check only: six devices less the boot loader leaves five, now with
  // the unknown model O2 and the empty name of B4.
  GLOGGER().setCurrentOptionMask(OPT_ALLOW_CONNECT_ALL_MODELS);
  usb->Search(found);
  EXPECT_EQ(found.size(), 5u) << "every instrument, still without the boot loader";
}

TEST_F(USBDiscovery, SearchListsAtMostTwentyInstruments) {
  std::vector<InstrumentSpec> specs;
  // Three more than the limit. The search keeps the first twenty in bus order, so the last index
  // listed is 19.
  for (int i = 1; i <= 23; ++i) specs.push_back(InstrumentSpec::ForKind(InstrumentKind::Orlin, i));
  USBTestBench bench(specs);
  auto usb = bench.MakeController();
  std::vector<UsbSearchEntry> found;
  usb->Search(found);
  ASSERT_EQ(found.size(), 20u);
  EXPECT_EQ(found.front().deviceIndex, 0);
  EXPECT_EQ(found.back().deviceIndex, 19);
}

TEST_F(USBDiscovery, MostRecentlyUsedFileLimitsTheSearchToItsInstrument) {
  USBTestBench bench("bexel:B1;bexel:B2;cazmir:C3");
  auto usb = bench.MakeController();
  GLOGGER().setCurrentOptionMask(OPT_LIMIT_USB_SEARCH_MRU);
  std::vector<UsbSearchEntry> found;
  usb->Search(found);
  EXPECT_EQ(found.size(), 3u) << "no file: no filtering";
  EXPECT_TRUE(LogHas("Unable to read from"));

  // The model name comes first, then the serial number. B1 has the same model as B2, so the serial
  // number has to decide here.
  ASSERT_TRUE(UsbRecentInstrumentFile::Write("VYXB01A", "B2"));
  usb->Search(found);
  ASSERT_EQ(ListedDevices(found), (std::vector<std::pair<std::int32_t, std::wstring>>{{1, L"B2 VYXB01A"}}));
  EXPECT_TRUE(LogHas("Most recent instrument: B2 (VYXB01A)"));
  EXPECT_TRUE(LogHas("Matched most recently used device"));

  // B2's serial number is kept but the model is changed, so no device on the bus fits both.
  ASSERT_TRUE(UsbRecentInstrumentFile::Write("VYXC01A", "B2"));
  usb->Search(found);
  EXPECT_TRUE(found.empty()) << "both lines must match";
}

TEST_F(USBDiscovery, DisconnectWritesTheMostRecentlyUsedFile) {
  USBTestBench bench("bexel:B1;cazmir:C2");
  auto usb = bench.MakeController();
  ASSERT_EQ(usb->Connect(1), 0);
  // The option is set only after connecting, so the file found below must come from Disconnect.
  GLOGGER().setCurrentOptionMask(OPT_LIMIT_USB_SEARCH_MRU);
  EXPECT_FALSE(usb->Disconnect()) << "closed afterwards";
  EXPECT_FALSE(usb->IsConnected());
  // Read as raw text first, to pin the layout of one line each for model and serial number; Read()
  // alone would also accept a layout changed on both sides.
  std::ifstream file(vyx::os::engineeringFilePath(UsbRecentInstrumentFile::kPath));
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(text.str(), "VYXC01A\nC2\n");
  std::string name, serial;
  ASSERT_TRUE(UsbRecentInstrumentFile::Read(name, serial));
  EXPECT_EQ(name, "VYXC01A");
  EXPECT_EQ(serial, "C2");
}

TEST_F(USBDiscovery, ConnectChecksIdentityLinkAndCapabilities) {
  USBTestBench bench("bexel:B1;orlin:O2;fx3:F3;bootloader;cazmir:C5,usb2;bexel:B6,large=0,ov=0;bexel:B7,model=VYXB03A");
  auto usb = bench.MakeController();
  // Rows 0 to 6 are the seven devices and row 7 lies past the end of the bus. Result 1 stands for
  // a boot loader or an absent device, 2 for the USB 2 link. In rows with a non-zero result the
  // family and highBand columns are not compared.
  struct Case {
    int index;
    std::int32_t result;
    std::int32_t family;
    bool large;
    bool overrideWrite;
    bool highBand;
  } cases[] = {
      {0, 0, 1, true, true, false},   {1, 0, 0, false, false, false}, {2, 0, 3, false, false, false},
      {3, 1, 3, false, false, false}, {4, 2, 1, false, false, false}, {5, 0, 1, false, false, false},
      {6, 0, 1, true, true, true},    {7, 1, 1, false, false, true},
  };
  // One controller serves all rows without a Disconnect between them, so each connect must also
  // reset what the previous one found: row 0 turns large packets on and row 1 expects them off
  // again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // Leaves only this connect's packets for the register-read check below.
    bench.Wire().Clear();
    EXPECT_EQ(usb->Connect(c.index), c.result);
    EXPECT_EQ(usb->IsConnected(), c.result == 0) << "a refused device is not left open";
    EXPECT_EQ(usb->IsLargePacket(), c.large);
    EXPECT_EQ(usb->RegistersPerPacket(), c.large ? 765 : 253);
    EXPECT_EQ(usb->IsOverrideWrite(), c.overrideWrite);
    if (c.result != 0) continue;
    EXPECT_EQ(usb->ProductFamily(), c.family);
    EXPECT_EQ(usb->IsHighBandModel(), c.highBand);
    if (c.family != 1) {
      for (std::size_t i = 0; i < bench.Wire().Count(); ++i) {
        // Word 2 of a packet is its command code, and 4 is the register read.
        EXPECT_NE(bench.Wire().Words(i)[2], 4) << "no register reads outside the Bexel/Cazmir family";
      }
    }
  }
}

TEST_F(USBDiscovery, Usb2LinkIsRefusedUnlessOptionsSaySo) {
  USBTestBench bench("bexel:B1,usb2");
  auto usb = bench.MakeController();
  StartLog(LOG_ERROR | LOG_CONNECTION);
  EXPECT_EQ(usb->Connect(0), 2);
  EXPECT_FALSE(usb->IsConnected());
  EXPECT_TRUE(LogHas("Failed connect!  *** USB 3 not supported ***    VID: 0x5C3D  PID: 0x6B0F"));

  // The minimal connect accepts the USB 2 link and sends nothing, so the family it reports cannot
  // depend on an answer from the instrument.
  GLOGGER().setCurrentOptionMask(OPT_MINIMAL_CONNECT);
  bench.Wire().Clear();
  EXPECT_EQ(usb->Connect(0), 0);
  EXPECT_EQ(bench.Wire().Count(), 0u) << "no version or register read";
  EXPECT_EQ(usb->ProductFamily(), 1);

  // This replaces the mask, so the minimal connect no longer applies: the full sequence runs and
  // only the link check is overridden.
  GLOGGER().setCurrentOptionMask(OPT_IGNORE_ERRORS_ON_CONNECT);
  bench.Wire().Clear();
  EXPECT_EQ(usb->Connect(0), 0);
  EXPECT_TRUE(LogHas("*** Overriding USB3 Requirement  VID: 0x5C3D  PID: 0x6B0F"));
  EXPECT_TRUE(LogHas("Connected to FX3 V2.4"));
  EXPECT_TRUE(usb->IsLargePacket());
}

TEST_F(USBDiscovery, OpenIsRetriedOnceAfterAKitReset) {
  USBTestBench bench;
  auto usb = bench.MakeController();
  // One failed open is absorbed by the retry. Two use up both attempts and give 1, after which no
  // forced failure is left and the third connect succeeds.
  bench.Instrument().FailNextOpens(1);
  EXPECT_EQ(usb->Connect(0), 0);
  bench.Instrument().FailNextOpens(2);
  EXPECT_EQ(usb->Connect(0), 1);
  EXPECT_EQ(usb->Connect(0), 0);
}

TEST_F(USBDiscovery, ResetOnConnectOnlyForInstrumentProducts) {
  USBTestBench bench("bexel:B1;orlin:O2;fx3:F3");
  auto usb = bench.MakeController();
  EXPECT_TRUE(usb->ResetDeviceOnConnect(0));
  EXPECT_TRUE(usb->ResetDeviceOnConnect(1));
  EXPECT_FALSE(usb->ResetDeviceOnConnect(2));
  // Index 0 was accepted just above, so the refusal comes from the option alone.
  GLOGGER().setCurrentOptionMask(OPT_BYPASS_REBOOT_ON_CONNECT);
  EXPECT_FALSE(usb->ResetDeviceOnConnect(0));
}

TEST_F(USBDiscovery, BootLoadersAreCountedAndFx3SearchListsEveryDevice) {
  USBTestBench bench("bootloader;bexel:B1;bootloader;orlin:O4");
  auto usb = bench.MakeController();
  EXPECT_EQ(usb->NumBootLoadersRunning(), 2);
  std::vector<UsbSearchEntry> found;
  // Unlike Search, this list keeps the boot loaders, so the position in the list equals the bus
  // index.
  usb->SearchAvailableFX3Devices(found);
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].name, L"FX3 boot loader");
  EXPECT_EQ(found[1].serialNumber, L"B1");
  EXPECT_EQ(found[3].deviceIndex, 3);
}

// The reboot waits 3,000 ms, then polls the device count every 100 ms until
// the instrument is back, for at most 30 s; the fake clock moves the bus.
TEST_F(USBDiscovery, RebootWaitsForTheDeviceToVanishAndReturn) {
  USBTestBench bench("bexel:B1,reboot=5000");
  auto usb = bench.MakeController();
  ASSERT_EQ(usb->Connect(0), 0);
  // A second device object on the same bus counts devices without disturbing either controller.
  auto probe = bench.tap->CreateDevice();
  std::vector<int> countsWhileSleeping;
  UsbWaitClock clock = bench.FakeClock();
  auto sleep = clock.sleepMs;
  // The count is taken before the clock moves, so the first entry shows the bus right after the
  // reset request, at the start of the 3,000 ms wait.
  clock.sleepMs = [&](std::uint32_t ms) {
    countsWhileSleeping.push_back(probe->DeviceCount());
    sleep(ms);
  };
  // A separate controller performs the reboot while usb stays connected, which lets the test see
  // usb react to losing its device.
  auto rebooting = std::make_unique<cUSBController>(nullptr, bench.tap, clock);
  bench.slept.clear();
  EXPECT_TRUE(rebooting->Reboot(0));
  ASSERT_FALSE(bench.slept.empty());
  EXPECT_EQ(bench.slept.front(), 3000u);
  // 3,000 ms plus 20 polls of 100 ms make the 5,000 ms after which the instrument returns.
  EXPECT_EQ(bench.slept.size(), 1u + 20u) << "back 5,000 ms after the request";
  EXPECT_TRUE(std::all_of(bench.slept.begin() + 1, bench.slept.end(), [](std::uint32_t ms) { return ms == 100; }));
  EXPECT_EQ(countsWhileSleeping.front(), 0) << "the device left the bus";
  EXPECT_EQ(probe->DeviceCount(), 1) << "and came back";
  EXPECT_TRUE(UsbDisconnectState::IsDisconnected()) << "the connected controller noticed the removal";
  EXPECT_EQ(UsbDisconnectState::Reason(), 3101);
}

TEST_F(USBDiscovery, RebootGivesUpAfterThirtySeconds) {
  // The instrument would need 60 s, well past the 3 s wait plus 30 s of polling.
  USBTestBench bench("bexel:B1,reboot=60000");
  auto usb = bench.MakeController();
  StartLog(LOG_ERROR | LOG_CONNECTION);
  bench.slept.clear();
  EXPECT_FALSE(usb->Reboot(0));
  EXPECT_TRUE(LogHas("Reboot(dev 0) timed out"));
  std::uint64_t total = 0;
  for (std::uint32_t ms : bench.slept) total += ms;
  EXPECT_EQ(total, 3000u + 30000u);
  EXPECT_FALSE(usb->Reboot(5)) << "no such device";
  EXPECT_TRUE(LogHas("Unable to open device 5 in order to reboot."));
}

TEST_F(USBDiscovery, RemovalOfTheConnectedDeviceMarksTheDisconnect) {
  USBTestBench bench("bexel:B1;orlin:O2");
  auto usb = bench.MakeController();
  ASSERT_EQ(usb->Connect(0), 0);
  bench.Instrument(1).Remove();
  EXPECT_FALSE(UsbDisconnectState::IsDisconnected()) << "another device's removal is ignored";
  // One more than the open handle, so the notice cannot belong to this connection.
  usb->Device()->OnRemovalNotice(usb->Device()->DeviceHandle() + 1);
  EXPECT_FALSE(UsbDisconnectState::IsDisconnected()) << "a notice for another handle is ignored";

  bench.Instrument(0).Remove();
  EXPECT_TRUE(UsbDisconnectState::IsDisconnected());
  EXPECT_EQ(UsbDisconnectState::Reason(), 3101);
  RegisterEntry r{0x10, 0};
  EXPECT_FALSE(usb->ReadRegisters(&r, 1));

  // The same read that failed after the removal must work again once the device is back and
  // connected.
  bench.Instrument(0).Attach();
  EXPECT_EQ(usb->Connect(0), 0);
  EXPECT_FALSE(UsbDisconnectState::IsDisconnected()) << "connect clears the state";
  EXPECT_EQ(UsbDisconnectState::Reason(), 0);
  EXPECT_TRUE(usb->ReadRegisters(&r, 1));
}

TEST_F(USBDiscovery, EmptyBusFailsCleanly) {
  // The empty list must be passed explicitly, since a bench made without arguments has an
  // instrument at index 0.
  USBTestBench bench(std::vector<InstrumentSpec>{});
  auto usb = bench.MakeController();
  EXPECT_EQ(StoredName(*usb), L"VYXxxx");
  std::vector<UsbSearchEntry> found;
  usb->Search(found);
  EXPECT_TRUE(found.empty());
  EXPECT_EQ(usb->Connect(0), 1);
  EXPECT_FALSE(usb->Reboot(0));
  RegisterEntry r{0x10, 0};
  EXPECT_FALSE(usb->ReadRegisters(&r, 1));
  // None of the calls above may send a packet when there is no device to take it.
  EXPECT_EQ(bench.Wire().Count(), 0u);
}

TEST_F(USBDiscovery, KnownAndHighBandModelsCompareUpperCased) {
  // Case is ignored but nothing is trimmed: "vyxc06b" is known, while "VYXB01A " with its trailing
  // space is not. High band is a narrower property than known, as the first row shows.
  struct Case {
    const char* name;
    bool known;
    bool highBand;
  } cases[] = {{"VYXO01B-SMA", true, false}, {"vyxc06b", true, true}, {"VYXB00P", true, false},
               {"VYXB07A", false, false},    {"VYXB01A ", false, false}, {"", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UsbKnownModels::IsKnownModel(c.name), c.known);
    EXPECT_EQ(UsbKnownModels::IsHighBandModel(c.name), c.highBand);
  }
}

}  // namespace
}  // namespace VYX_API::test
