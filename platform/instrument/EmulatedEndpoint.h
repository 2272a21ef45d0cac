#pragma once
// One endpoint of an emulated device.  The command bulk-out endpoint hands each transfer to
// the instrument's firmware; the command bulk-in endpoint takes the replies it queued, in
// order; the data bulk-in endpoint keeps its reads queued in order for the frame source
// (a read stays queued until its frames are due, it is aborted, or the device goes away); the
// control endpoint carries the vendor requests.  Data reads are filled with whole frames,
// in queue order, as frames become due while the instrument runs.  Waits run on the bus clock, so with a
// manual clock a time-out passes at once instead of being slept.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/instrument/EmulatorExport.h"
#include "platform/usbkit/UsbKitEndpoint.h"

namespace VYX_API {

class EmulatedDevice;
class EmulatedInstrument;

class EMULATOR_EXPORT EmulatedEndpoint : public UsbKitControlEndpoint {
 public:
  enum class Role { Control, CommandOut, CommandIn, DataIn };

  EmulatedEndpoint(EmulatedDevice& device, Role role);
  ~EmulatedEndpoint() override;

  Role EndpointRole() const { return m_role; }
  std::uint8_t Address() const override;
  UsbKitEndpointKind Kind() const override;
  bool XferData(std::uint8_t* buffer, std::int32_t& length) override;
  UsbKitTransfer* BeginDataXfer(std::uint8_t* buffer, std::int32_t length,
                                UsbKitOverlapped* overlapped) override;
  bool WaitForXfer(UsbKitOverlapped* overlapped, std::uint32_t timeoutMs) override;
  bool FinishDataXfer(std::uint8_t* buffer, std::int32_t& length, UsbKitOverlapped* overlapped,
                      UsbKitTransfer* context) override;
  void Abort() override;
  std::uint32_t TimeOut() const override;
  void SetTimeOut(std::uint32_t timeoutMs) override;
  std::uint32_t NtStatus() const override;
  std::uint32_t UsbdStatus() const override;
  std::uint32_t LastError() const override;
  bool VendorRequest(UsbKitDirection direction, std::uint8_t request, std::uint16_t value,
                     std::uint16_t index, std::uint8_t* data, std::int32_t& length) override;

  // Queued overlapped reads not yet completed (the data endpoint's frame source fills the
  // oldest first).  Bus lock held.
  std::size_t PendingLocked() const;

  // Context of one overlapped transfer.
  class Transfer : public UsbKitTransfer {
   public:
    EmulatedEndpoint* owner = nullptr;
    std::uint8_t* buffer = nullptr;
    std::int32_t length = 0;
    std::int32_t actual = 0;
    bool done = false;
    std::uint32_t nt = 0;
    std::uint32_t usbd = 0;
    std::uint32_t lastError = 0;
  };

 private:
  void SetStatusLocked(std::uint32_t nt, std::uint32_t usbd, std::uint32_t lastError);
  void SetInvalidLocked();
  // The open instrument after due events, or null with the "device gone" status set.
  EmulatedInstrument* ConnectedOrFailLocked();
  // Completes what can be completed now: everything fails once the device is gone; the
  // command bulk-in endpoint fills its queued reads from the reply queue.
  void PumpLocked();
  static std::size_t FramesFor(const Transfer& t);
  // When the oldest queued data read can be filled (UINT64_MAX: not foreseeable).
  std::uint64_t NextDataEventUsLocked();
  void CompleteLocked(Transfer& t, std::uint32_t nt, std::uint32_t usbd, std::uint32_t error);
  // A transfer context, reused from the ones collected before (streaming allocates nothing).
  Transfer* NewTransferLocked();
  void RecycleLocked(Transfer* t);
  // Waits (bus clock) until ready() or the deadline; false on time-out.  Lock held.
  template <typename Ready>
  bool WaitLocked(std::unique_lock<std::recursive_mutex>& lock, std::uint32_t timeoutMs, Ready ready);

  EmulatedDevice& m_device;
  Role m_role;
  std::uint32_t m_timeoutMs = 10000;
  std::uint32_t m_nt = 0;
  std::uint32_t m_usbd = 0;
  std::uint32_t m_lastError = 0;
  std::vector<Transfer*> m_pending;  // queue order
  std::vector<std::unique_ptr<Transfer>> m_spare;
};

}  // namespace VYX_API
