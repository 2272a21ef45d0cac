#pragma once
// The USB controller of a simulated (or played-back) instrument: the live
// controller with the operations that would need an instrument answered here,
// so that the device manager's connect, run and register paths run unchanged
// without hardware.  Every command "succeeds" without a transfer: register
// writes are accepted, register reads hand back whatever the request record
// holds at the reply positions, and calibration blocks are absent (102), so
// the nomenclature reads "VYXxxx".  Frame data is not made here: in
// simulation the producer has no frame source.
//
// Built by the device manager in simulation mode (with itself as owner, its
// stream parameters and its consumers' shared record) and by the device
// search while simulation is active (without either).  Run and Stop drive
// the producer as on a live instrument, so the run state follows them,
// although no frames flow.  The live
// construction runs first and talks to whatever bus the process has: it opens
// the first device and, unless OPT_MINIMAL_CONNECT is set, sends Echo and
// reads the nomenclature through the live operations.
#include <cstdint>
#include <memory>
#include <vector>

#include "api/usb/cUSBController.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT cSimUSBController : public cUSBController {
 public:
  // Words of the simulated auxiliary-data answer; words 7 and 8 carry 0x00FF.
  static constexpr std::size_t kAuxWords = 9;
  static constexpr std::uint16_t kAuxFill = 0x00FF;

  // The same arguments as the live controller.
  cSimUSBController(DataManagerBase* owner, const StreamingParameters& params, ConsumerSharedState* shared,
                    std::shared_ptr<UsbKitBackend> backend = nullptr, UsbWaitClock clock = UsbWaitClock::Steady());
  // Without stream parameters and shared state: the device search's.
  explicit cSimUSBController(DataManagerBase* owner, std::shared_ptr<UsbKitBackend> backend = nullptr,
                             UsbWaitClock clock = UsbWaitClock::Steady());
  ~cSimUSBController() override;

  ReturnStatus ReadAuxilliaryData(std::uint16_t itemMask, std::uint16_t argument,
                                  std::vector<std::uint16_t>& words) override;
  // Clears the process-wide disconnect state and every registered
  // consumer's status; 0.
  std::int32_t Connect(std::int32_t deviceIndex) override;
  // Disconnects the producer (its thread is joined); false: nothing stays open.
  bool Disconnect() override;
  bool IsConnected() override { return true; }
  bool Reboot(std::int32_t deviceIndex) override { return true; }
  std::int32_t NumBootLoadersRunning() override { return 1; }
  // No self-test errors.
  bool GetPOST(std::int32_t* count, std::int32_t* codes, std::int32_t capacity) override;
  // Version 1.1.
  bool GetVersion(std::uint8_t* major, std::uint8_t* minor) override;
  double GetSampleScaling() override { return m_sampleScaling; }
  void SetSampleScaling(double scaling) override { m_sampleScaling = scaling; }
  // True without a transfer; the record keeps the request's words.
  bool xferPacket(USBCommandPacket& packet, bool waitLock) override;
  // 102 without reading anything.
  ReturnStatus _lCalConfigRead(std::int32_t blockId, std::int32_t* length, std::uint8_t* buffer) override;

 private:
  double m_sampleScaling = 0.0;
};

}  // namespace VYX_API
