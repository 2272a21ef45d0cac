// Backend choice, the emulator library loaded through the seam, and the libusb backend on
// a machine without USB access.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/instrument/EmulatorBackend.h"
#include "platform/usbkit/UsbKit.h"

namespace VYX_API {
namespace {

// Sets or clears VYX_EMULATOR for one test and restores it afterwards.
class EmulatorVariable {
 public:
  // A null value clears the variable, which SelectBackend treats differently from any set value.
  explicit EmulatorVariable(const char* value) {
    const char* old = std::getenv("VYX_EMULATOR");
    m_had = old != nullptr;
    // Copied into a string before setenv or unsetenv runs, because either may invalidate the
    // pointer getenv returned.
    if (m_had) m_old = old;
    if (value != nullptr) {
      setenv("VYX_EMULATOR", value, 1);
    } else {
      unsetenv("VYX_EMULATOR");
    }
  }
  ~EmulatorVariable() {
    // m_had tells a variable that was absent from one that was set, so an absent one is removed
    // again instead of being left behind with an empty value.
    if (m_had) {
      setenv("VYX_EMULATOR", m_old.c_str(), 1);
    } else {
      unsetenv("VYX_EMULATOR");
    }
  }

 private:
  bool m_had = false;
  std::string m_old;
};

// One Echo through the seam with a packet built here.
bool EchoRoundTrip(UsbKitDevice& device, std::uint16_t sequence) {
  // Four 16-bit words make the 8-byte packet. The reply must repeat the first word (sequence) and
  // the third (22).
  const std::uint16_t words[] = {sequence, 8, 22, 0xFFFF};
  std::uint8_t out[8];
  for (int i = 0; i < 4; ++i) {
    // Low byte first, whatever the host's byte order: sequence 0x1234 goes out as 0x34, 0x12, and
    // 22 as 0x16, 0x00.
    out[2 * i] = static_cast<std::uint8_t>(words[i]);
    out[2 * i + 1] = static_cast<std::uint8_t>(words[i] >> 8);
  }
  std::int32_t length = 8;
  if (!device.CommandOutEndpoint()->XferData(out, length)) return false;
  std::uint8_t in[1024];
  // length is both input and output, so it is set again from the 8 bytes sent to the capacity of
  // the receive buffer.
  length = sizeof in;
  // A reply shorter than 8 bytes is rejected before the comparison below reads bytes 0 to 7, which
  // would otherwise be uninitialised.
  if (!device.CommandInEndpoint()->XferData(in, length) || length < 8) return false;
  // The last word went out as 0xFFFF and must come back as 0, so a reply that merely mirrors the
  // request fails.
  return (in[0] | (in[1] << 8)) == sequence && (in[4] | (in[5] << 8)) == 22 && in[6] == 0 && in[7] == 0;
}

TEST(UsbKitBackend, LibusbFailsCleanlyWithoutUsbAccess) {
  const auto backend = UsbKit::CreateLibusbBackend();
  ASSERT_NE(backend, nullptr);
  EXPECT_FALSE(backend->StatusText().empty());
  auto device = backend->CreateDevice();
  ASSERT_NE(device, nullptr);
  // Whatever the bus holds: opening a device beyond the list fails with a reason, and
  // nothing is left open.
  const int count = device->DeviceCount();
  EXPECT_GE(count, 0);
  // Indexes are 0-based, so count is the first one past the list; with an empty list this is
  // Open(0).
  EXPECT_FALSE(device->Open(count));
  EXPECT_FALSE(device->IsOpen());
  EXPECT_EQ(device->DeviceHandle(), 0u);
  EXPECT_NE(device->LastError(), 0u);
  EXPECT_FALSE(device->LastErrorText().empty());
  EXPECT_EQ(device->CommandOutEndpoint(), nullptr);
  EXPECT_EQ(device->CommandInEndpoint(), nullptr);
  EXPECT_EQ(device->DataInEndpoint(), nullptr);
  EXPECT_EQ(device->ControlEndpoint(), nullptr);
  device->Close();  // harmless when nothing is open
  if (count > 0) {
    GTEST_SKIP() << "the real bus lists " << count
                 << " instrument(s): the expectations of a machine without one are skipped";
  }
  // A machine without an instrument (or without USB access): the first device cannot be
  // opened either, and a reset has nothing to reset.
  EXPECT_FALSE(device->Open(0));
  EXPECT_FALSE(device->IsOpen());
  EXPECT_FALSE(device->LastErrorText().empty());
  EXPECT_FALSE(device->Reset());
  // CreateLibusbBackend swaps a backend that cannot start for an UnavailableBackend, whose devices
  // put "libusb: " in front of the reason.
  if (!backend->IsAvailable()) {
    EXPECT_EQ(backend->Name(), "unavailable");
    EXPECT_NE(device->LastErrorText().find("libusb"), std::string::npos) << device->LastErrorText();
  }
}

TEST(UsbKitBackend, WithoutTheVariableTheRealBusIsUsed) {
  // Clears a value inherited from the shell or build, which would otherwise route SelectBackend to
  // the emulator.
  EmulatorVariable unset(nullptr);
  const auto backend = UsbKit::SelectBackend();
  EXPECT_NE(backend->Name(), "emulator");
  const auto real = UsbKit::CreateLibusbBackend();
  // Compared with a second backend instead of a fixed name, since a machine without USB access
  // gives "unavailable" on both sides.
  EXPECT_EQ(backend->Name(), real->Name());
  const int count = backend->CreateDevice()->DeviceCount();
  EXPECT_EQ(count, real->CreateDevice()->DeviceCount()) << "the bus the libusb backend lists";
  if (count > 0) {
    GTEST_SKIP() << "the real bus lists " << count << " instrument(s): an empty bus cannot be checked";
  }
  EXPECT_EQ(count, 0);
}

TEST(UsbKitBackend, VariableLoadsTheEmulatorLibraryWithTheDescribedBus) {
  EmulatorVariable set("orlin:O123;bexel:B456,usb2");
  const auto backend = UsbKit::SelectBackend();
  // Stops the test here if the library could not be loaded, with the loader's reasons in the
  // message; the checks below need the emulated bus.
  ASSERT_EQ(backend->Name(), "emulator") << backend->StatusText();
  EXPECT_TRUE(backend->IsAvailable());
  auto device = backend->CreateDevice();
  // Semicolons separate instruments and commas add options to one, so this description lists two
  // devices, indexed in the order written.
  ASSERT_EQ(device->DeviceCount(), 2);
  ASSERT_TRUE(device->Open(0));
  EXPECT_EQ(device->ProductId(), USB_PID_ORLIN);
  EXPECT_EQ(device->SerialNumber(), L"O123");
  EXPECT_TRUE(device->IsSuperSpeed());
  EXPECT_TRUE(EchoRoundTrip(*device, 0x1234));
  // Opened without a Close first: Open itself closes the device at index 0.
  ASSERT_TRUE(device->Open(1));
  EXPECT_EQ(device->ProductId(), USB_PID_BEXEL);
  EXPECT_FALSE(device->IsSuperSpeed());
  // Every kit device object of one backend sees the same bus.
  auto second = backend->CreateDevice();
  EXPECT_EQ(second->DeviceCount(), 2);
  // A test that links the emulator reaches the loaded bus to inject faults.
  auto* emulator = dynamic_cast<EmulatorBackend*>(backend.get());
  ASSERT_NE(emulator, nullptr);
  // 22 is the word EchoRoundTrip sends third, so the forced status hits that request on instrument
  // 0.
  emulator->Bus()->Instrument(0).ForceStatus(22, 25);
  // Index 1 is still open at this point, so the test goes back to the instrument that holds the
  // forced status. The failing Echo also shows that the setting survives an open.
  ASSERT_TRUE(device->Open(0));
  EXPECT_FALSE(EchoRoundTrip(*device, 0x99));
}

TEST(UsbKitBackend, EmptyVariableMeansOneBexelInstrument) {
  EmulatorVariable set("");
  const auto backend = UsbKit::SelectBackend();
  ASSERT_EQ(backend->Name(), "emulator");
  auto device = backend->CreateDevice();
  ASSERT_EQ(device->DeviceCount(), 1);
  // Identity reads as 0 until a device is open, so the product check needs this to succeed.
  ASSERT_TRUE(device->Open(0));
  EXPECT_EQ(device->ProductId(), USB_PID_BEXEL);
}

TEST(UsbKitBackend, WrongDescriptionGivesAnUnavailableBackendThatSaysWhy) {
  EmulatorVariable set("bexel,warp=9");
  const auto backend = UsbKit::SelectBackend();
  EXPECT_FALSE(backend->IsAvailable());
  // WireEmulatorBackend quotes the whole description in its refusal, so the offending option
  // appears in the text.
  EXPECT_NE(backend->StatusText().find("warp=9"), std::string::npos) << backend->StatusText();
  auto device = backend->CreateDevice();
  EXPECT_EQ(device->DeviceCount(), 0);
  EXPECT_FALSE(device->Open(0));
  // This phrase is not in the text WireEmulatorBackend adds, so finding it shows that the
  // emulator's own reason reached the device through the error buffer.
  EXPECT_NE(device->LastErrorText().find("unknown option"), std::string::npos);
}

TEST(UsbKitBackend, EmulatorWiredInDirectly) {
  // Passes the linked function directly, so neither the environment variable nor the library
  // search takes part.
  const auto backend = UsbKit::WireEmulatorBackend(&VyxEmulator_CreateBackend, "fx3:F1");
  ASSERT_EQ(backend->Name(), "emulator");
  auto* emulator = dynamic_cast<EmulatorBackend*>(backend.get());
  ASSERT_NE(emulator, nullptr);
  EXPECT_EQ(emulator->Bus()->InstrumentCount(), 1u);
  auto device = backend->CreateDevice();
  ASSERT_TRUE(device->Open(0));
  EXPECT_EQ(device->VendorId(), USB_VID_FX3);
  EXPECT_TRUE(EchoRoundTrip(*device, 7));
  // A refused description comes back as an unavailable backend, not null, so the result can be
  // used without a check.
  const auto refused = UsbKit::WireEmulatorBackend(&VyxEmulator_CreateBackend, "toaster");
  EXPECT_FALSE(refused->IsAvailable());
}

TEST(UsbKitBackend, ProcessBackendIsMadeOnce) {
  // Must be in place before the process's first ProcessBackend call, which fixes the choice. The
  // other tests here build their own backends and leave that cache untouched.
  EmulatorVariable set("orlin");
  const auto first = UsbKit::ProcessBackend();
  EXPECT_EQ(UsbKit::ProcessBackend(), first);
  EXPECT_EQ(first->Name(), "emulator");
  // UsbKit::CreateDevice goes through the cached backend, so it sees the single instrument
  // described above.
  EXPECT_EQ(UsbKit::CreateDevice()->DeviceCount(), 1);
}

}  // namespace
}  // namespace VYX_API
