/*
 * Each decoder finds its record by key, checks the length before reading the payload, copies the
 * words into a zeroed structure and hands the queue an item of its own. The time-stamp decoder
 * also remembers the last stamp it queued, to skip repeats.
 */
#include "api/hardware/AuxDataDecoders.h"

#include <algorithm>
#include <memory>

namespace VYX_API {

void GNSSDataDecoder::Decode(const std::vector<std::uint16_t>& message) {
  Record record;
  if (!FindRecord(message, AUX_GNSS_MESSAGE, record) || record.length == 0) return;
  const std::size_t words = std::min(record.length, kMaxWords);
  AUX_DATA_GNSSMessage text{};
  for (std::size_t i = 0; i < words; ++i) {
    // The high byte comes first: 0x4142 becomes "AB".
    text.text[2 * i] = static_cast<char>(record.payload[i] >> 8);
    text.text[2 * i + 1] = static_cast<char>(record.payload[i] & 0xFFu);
  }
  // The zeroed record terminates a text shorter than the field.
  PushItem(std::make_unique<GNSSMessageAuxData>(text));
}

void BatteryDecoder::Decode(const std::vector<std::uint16_t>& message) {
  Record record;
  if (!FindRecord(message, AUX_BATTERY_STATUS, record) || record.length < kMinWords) return;
  AUX_DATA_BatteryStatus battery{};
  battery.powerSource = record.payload[0];
  battery.chargePercent = record.payload[1];
  battery.batteryStatus = record.payload[2];
  battery.batteryTemperature = record.payload[3];
  // Reads up to payload word 6, so kMinWords must not fall below 7.
  for (std::size_t i = 0; i < 3; ++i) battery.batteryWords[i] = record.payload[4 + i];
  PushItem(std::make_unique<BatteryAuxData>(battery));
}

void TemperatureDecoder::Decode(const std::vector<std::uint16_t>& message) {
  Record record;
  if (!FindRecord(message, AUX_TEMPERATURE, record) || record.length < kMinWords) return;
  AUX_DATA_Temperature temperature{};
  // Words beyond kMinWords are ignored.
  for (std::size_t i = 0; i < kMinWords; ++i) temperature.words[i] = record.payload[i];
  PushItem(std::make_unique<TemperatureAuxData>(temperature));
}

void ADCDiagnosticsDecoder::Decode(const std::vector<std::uint16_t>& message) {
  Record record;
  if (!FindRecord(message, AUX_ADC_DIAGNOSTICS, record) || record.length < kMinWords) return;
  // A longer record than the block holds keeps its first readings.
  const std::size_t count = std::min<std::size_t>(record.length, AUX_DATA_ADC_READINGS);
  AUX_DATA_ADCDataBlock block{};
  // Tells readers how many readings came from the record; the rest stay zero.
  block.count = static_cast<std::uint16_t>(count);
  for (std::size_t i = 0; i < count; ++i) block.readings[i] = record.payload[i];
  PushItem(std::make_unique<ADCAuxData>(block));
}

void GNSSTimeStampDecoder::Decode(const std::vector<std::uint16_t>& message) {
  Record record;
  if (!FindRecord(message, AUX_GNSS_TIMESTAMP, record) || record.length < kMinWords) return;
  // Payload words 1 to 4, lowest first; word 0 is not used.
  std::uint64_t bits = 0;
  // Widening before the shift matters, since the last word moves up by 48 bits. Words 1 to 4 of 2,
  // 1, 0, 0 give 0x10002 = 65538.
  for (std::size_t i = 0; i < 4; ++i) bits |= static_cast<std::uint64_t>(record.payload[1 + i]) << (16 * i);
  const auto stamp = static_cast<std::int64_t>(bits);
  // This load and the store below are separate steps, so skipping repeats relies on one thread
  // decoding at a time.
  if (stamp == m_lastTimeStamp.load()) return;
  AUX_DATA_GNSSTimeStamp item{};
  item.valid = true;
  item.timestamp = stamp;
  PushItem(std::make_unique<GNSSTimeStampAuxData>(item));
  // Stored only after the push, so a stamp whose item could not be created is not taken for a
  // repeat next time.
  m_lastTimeStamp.store(stamp);
}

std::int64_t GNSSTimeStampDecoder::LastTimeStamp() const { return m_lastTimeStamp.load(); }

}  // namespace VYX_API
