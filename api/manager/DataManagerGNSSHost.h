#pragma once
// The GNSS handler's view of the device manager (GNSSHandlerHost) over
// cDataManager: the family and hardware version, the receiver's enable, the
// reference time and the reference oscillator's DAC code from the manager,
// the handler's two queues of the auxiliary-data monitor (Bexel/Cazmir), the
// producer's 1PPS latch (Orlin) and the RF control's reference DAC and
// external 1PPS switch.  The manager and the monitor are not owned and must
// outlive the handler that uses this object.
#include <cstdint>

#include "api/hardware/GNSSHandlerHost.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class AuxMonitor;
class cDataManager;

class DEVICE_EXPORT DataManagerGNSSHost : public GNSSHandlerHost {
 public:
  // monitor: the Bexel/Cazmir auxiliary-data monitor, null without one.
  DataManagerGNSSHost(cDataManager& manager, AuxMonitor* monitor);

  std::int32_t DeviceFamily() override;
  std::uint8_t HardwareVersion() override;
  bool GnssEnabled() override;
  bool HasMonitor() override { return m_monitor != nullptr; }
  bool TakeGnssText(AUX_DATA_GNSSMessage& out) override;
  bool TakeGnssTimestamp(AUX_DATA_GNSSTimeStamp& out) override;
  void ClearGnssText() override;
  bool TakePpsLatch(std::uint64_t& timestamp) override;
  std::int64_t TimestampRate() override;
  std::int32_t ReferenceTimeSource() override;
  double SecondsSinceReferenceTimeSet() override;
  void SetReferenceTime(std::int64_t seconds, std::uint64_t nanoseconds, std::uint64_t timestamp,
                        std::int32_t source) override;
  std::uint32_t RefOscDACCode() override;
  void WriteRefOscDAC(std::uint32_t code) override;
  void Set1PPsEnable(bool on) override;

 private:
  cDataManager& m_manager;
  AuxMonitor* m_monitor;
};

}  // namespace VYX_API
