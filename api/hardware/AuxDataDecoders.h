#pragma once
// The decoders of the auxiliary-data monitor, one per item key (AuxDataType).
// Each tests the presence bit of its record's key, finds the record and
// pushes one item; a record shorter than its kind needs is ignored.
//   key 0 and 5  GNSS receiver text (two characters a word, high byte first,
//                at most 512 words)
//   key 1        battery status (at least 7 words)
//   key 2        temperatures (at least 4 words)
//   key 3        ADC diagnostics (at least 20 words; longer than 23 are cut
//                to their first 23 readings, count 23)
//   key 4 and 6  GNSS 1PPS time stamp (at least 5 words; a stamp equal to the
//                last one this decoder queued is not queued again)
// Keys 5 and 6 decode the records of keys 0 and 4 into queues of their own.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "api/hardware/AuxDataDecoder.h"

#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT GNSSDataDecoder : public AuxDataDecoder {
 public:
  static constexpr std::size_t kCapacity = 100;
  static constexpr std::size_t kMaxWords = AUX_DATA_GNSS_MESSAGE_CHARS / 2;

  GNSSDataDecoder() : AuxDataDecoder(kCapacity) {}
  void Decode(const std::vector<std::uint16_t>& message) override;
};

class DEVICE_EXPORT GNSSDataDecoder_Stream2 : public GNSSDataDecoder {};

class DEVICE_EXPORT BatteryDecoder : public AuxDataDecoder {
 public:
  static constexpr std::size_t kMinWords = 7;

  BatteryDecoder() : AuxDataDecoder(1) {}
  void Decode(const std::vector<std::uint16_t>& message) override;
};

class DEVICE_EXPORT TemperatureDecoder : public AuxDataDecoder {
 public:
  static constexpr std::size_t kMinWords = 4;

  TemperatureDecoder() : AuxDataDecoder(1) {}
  void Decode(const std::vector<std::uint16_t>& message) override;
};

class DEVICE_EXPORT ADCDiagnosticsDecoder : public AuxDataDecoder {
 public:
  static constexpr std::size_t kMinWords = 20;

  ADCDiagnosticsDecoder() : AuxDataDecoder(1) {}
  void Decode(const std::vector<std::uint16_t>& message) override;
};

class DEVICE_EXPORT GNSSTimeStampDecoder : public AuxDataDecoder {
 public:
  static constexpr std::size_t kMinWords = 5;

  GNSSTimeStampDecoder() : AuxDataDecoder(1) {}
  void Decode(const std::vector<std::uint16_t>& message) override;
  // The stamp last queued (0 before the first); kept across a Clear.
  std::int64_t LastTimeStamp() const;

 private:
  std::atomic<std::int64_t> m_lastTimeStamp{0};
};

class DEVICE_EXPORT GNSSTimeStampDecoder_Stream2 : public GNSSTimeStampDecoder {};

}  // namespace VYX_API
