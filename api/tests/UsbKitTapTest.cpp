// The recording tap keeps the direction of each command endpoint it wraps: an endpoint
// that a later open re-creates at an address an endpoint of the other direction had is
// recorded in its own direction.  The limit case, one object handed out as both command
// endpoints, stands for that address reuse (which otherwise depends on the allocator).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "api/tests/support/UsbKitTap.h"

namespace VYX_API::test {
namespace {

class StubEndpoint : public UsbKitEndpoint {
 public:
  std::uint8_t Address() const override { return 0x01; }
  UsbKitEndpointKind Kind() const override { return UsbKitEndpointKind::Bulk; }
  bool XferData(std::uint8_t*, std::int32_t&) override { return true; }
  UsbKitTransfer* BeginDataXfer(std::uint8_t*, std::int32_t, UsbKitOverlapped*) override { return nullptr; }
  bool WaitForXfer(UsbKitOverlapped*, std::uint32_t) override { return false; }
  bool FinishDataXfer(std::uint8_t*, std::int32_t&, UsbKitOverlapped*, UsbKitTransfer*) override { return false; }
  void Abort() override {}
  std::uint32_t TimeOut() const override { return 0; }
  void SetTimeOut(std::uint32_t) override {}
  std::uint32_t NtStatus() const override { return 0; }
  std::uint32_t UsbdStatus() const override { return 0; }
  std::uint32_t LastError() const override { return 0; }
};

// A device whose two command endpoints are one object.
class OneEndpointDevice : public UsbKitDevice {
 public:
  int DeviceCount() override { return 1; }
  bool Open(int) override { return true; }
  void Close() override {}
  bool Reset() override { return true; }
  bool IsOpen() const override { return true; }
  UsbKitHandle DeviceHandle() const override { return 1; }
  std::uint16_t VendorId() const override { return 0; }
  std::uint16_t ProductId() const override { return 0; }
  std::wstring SerialNumber() const override { return {}; }
  std::wstring Product() const override { return {}; }
  bool IsSuperSpeed() const override { return true; }
  UsbKitEndpoint* DataInEndpoint() override { return nullptr; }
  UsbKitEndpoint* CommandInEndpoint() override { return &m_endpoint; }
  UsbKitEndpoint* CommandOutEndpoint() override { return &m_endpoint; }
  UsbKitControlEndpoint* ControlEndpoint() override { return nullptr; }
  void SetRemovalCallback(UsbKitRemovalCallback) override {}
  std::uint32_t LastError() const override { return 0; }
  std::string LastErrorText() const override { return {}; }

 private:
  StubEndpoint m_endpoint;
};

TEST(UsbKitTap, AnEndpointAtAnAddressTheOtherDirectionHadIsRecordedInItsOwnDirection) {
  auto record = std::make_shared<UsbKitTapRecord>();
  UsbKitTapDevice device(std::make_unique<OneEndpointDevice>(), record);
  UsbKitEndpoint* in = device.CommandInEndpoint();
  UsbKitEndpoint* out = device.CommandOutEndpoint();
  ASSERT_NE(in, nullptr);
  ASSERT_NE(out, nullptr);
  EXPECT_NE(in, out) << "one wrapper per direction";
  EXPECT_EQ(device.CommandOutEndpoint(), out) << "a direction keeps its wrapper";

  std::uint8_t packet[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::int32_t length = 8;
  ASSERT_TRUE(out->XferData(packet, length));
  std::int32_t capacity = 1024;
  ASSERT_TRUE(in->XferData(packet, capacity));
  EXPECT_EQ(record->Count(), 1u) << "the bulk-out transfer is a sent packet";
  ASSERT_EQ(record->readCapacities.size(), 1u) << "the bulk-in transfer is a read";
  EXPECT_EQ(record->readCapacities[0], 1024);
}

}  // namespace
}  // namespace VYX_API::test
