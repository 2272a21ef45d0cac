#pragma once
// A scripted device manager for the GNSS handler: the family, hardware
// version and receiver enable it reports, queues of receiver texts, 1PPS
// time stamps and data-stream 1PPS latches that the handler takes one per
// cycle, and a record of what the handler did (reference-time settings, DAC
// writes, 1PPS switch changes, queue clears).  A reference-time setting
// becomes the reported source and restarts the seconds since it was set.
// Every operation holds the fake's lock, so a test may script it while the
// handler's thread runs.
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "api/hardware/GNSSHandlerHost.h"

namespace VYX_API::test {

class FakeGNSSHandlerHost : public GNSSHandlerHost {
 public:
  struct RefTimeSetting {
    std::int64_t seconds;
    std::uint64_t nanoseconds;
    std::uint64_t timestamp;
    std::int32_t source;
  };

  // Set before the handler is made (it asks once).
  std::int32_t family = 1;
  std::uint8_t hardwareVersion = 3;
  std::int64_t rate = 112000000;

  // Scripting (each takes the lock).
  void PushText(const std::string& text);
  void PushTimestamp(std::int64_t timestamp, bool valid = true);
  void PushLatch(std::uint64_t timestamp);
  void SetGnssEnabled(bool on);
  void SetMonitor(bool present);
  void SetReferenceTimeSource(std::int32_t source, double secondsSinceSet);
  void SetSecondsSinceSet(double seconds);
  void SetDACCode(std::uint32_t code);

  // What the handler did.
  std::vector<RefTimeSetting> RefTimeSettings();
  std::vector<std::uint32_t> DACWrites();
  std::uint32_t DACCode();
  std::vector<bool> PpsEnables();
  int TextClears();
  std::size_t QueuedTexts();

  std::int32_t DeviceFamily() override;
  std::uint8_t HardwareVersion() override;
  bool GnssEnabled() override;
  bool HasMonitor() override;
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
  std::mutex m_lock;
  bool m_gnssEnabled = true;
  bool m_monitor = true;
  std::deque<std::string> m_texts;
  std::deque<AUX_DATA_GNSSTimeStamp> m_stamps;
  std::deque<std::uint64_t> m_latches;
  int m_textClears = 0;
  std::int32_t m_source = 1;
  double m_secondsSinceSet = 1000.0;
  std::vector<RefTimeSetting> m_settings;
  std::uint32_t m_dacCode = 2048;
  std::vector<std::uint32_t> m_dacWrites;
  std::vector<bool> m_ppsEnables;
};

}  // namespace VYX_API::test
