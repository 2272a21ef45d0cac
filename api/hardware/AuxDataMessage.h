#pragma once
// The items of the auxiliary-data monitor: one decoded record of the
// instrument's auxiliary reply each, owned by a decoder's queue until
// AuxMonitor::GetAuxData hands it to a reader. A reader recognises the kind
// of an item by a dynamic cast to StatusMessageWithPayload<T> and copies the
// payload T, a record of the C interface, out unchanged.

#include <cstdint>

#include "api/exports/VYX_API.h"

#include "devices/common/DeviceExport.h"

namespace VYX_API {

// The key of an auxiliary-data item. Keys 5 and 6 are no records of their
// own: their decoders read the records of keys 0 and 4 into second queues,
// which the GNSS handler takes, so that it and the client each see every item.
enum AuxDataType : int {
  AUX_GNSS_MESSAGE = 0,
  AUX_BATTERY_STATUS = 1,
  AUX_TEMPERATURE = 2,
  AUX_ADC_DIAGNOSTICS = 3,
  AUX_GNSS_TIMESTAMP = 4,
  AUX_GNSS_MESSAGE_STREAM2 = 5,
  AUX_GNSS_TIMESTAMP_STREAM2 = 6,
};

// Sizes the C interface's readers copy.
static_assert(sizeof(AUX_DATA_GNSSMessage) == 1024, "GNSS text record");
static_assert(sizeof(AUX_DATA_BatteryStatus) == 16, "battery record");
static_assert(sizeof(AUX_DATA_Temperature) == 8, "temperature record");
static_assert(sizeof(AUX_DATA_ADCDataBlock) == 48, "ADC diagnostics record");
static_assert(sizeof(AUX_DATA_GNSSTimeStamp) == 16, "GNSS time-stamp record");

// The base every item is deleted through.
class DEVICE_EXPORT AuxDataMessage {
 public:
  virtual ~AuxDataMessage() = default;
};

// One payload behind the item's own header.
template <class T>
class DEVICE_EXPORT StatusMessageWithPayload {
 public:
  StatusMessageWithPayload() = default;
  explicit StatusMessageWithPayload(const T& payload) : m_payload(payload) {}
  virtual ~StatusMessageWithPayload() = default;

  const T& Payload() const { return m_payload; }
  T& Payload() { return m_payload; }

 private:
  T m_payload{};
};

// The items, one class per payload.
template <class T>
class DEVICE_EXPORT AuxDataItem : public AuxDataMessage, public StatusMessageWithPayload<T> {
 public:
  using StatusMessageWithPayload<T>::StatusMessageWithPayload;
};

class DEVICE_EXPORT GNSSMessageAuxData : public AuxDataItem<AUX_DATA_GNSSMessage> {
 public:
  using AuxDataItem::AuxDataItem;
};
class DEVICE_EXPORT BatteryAuxData : public AuxDataItem<AUX_DATA_BatteryStatus> {
 public:
  using AuxDataItem::AuxDataItem;
};
class DEVICE_EXPORT TemperatureAuxData : public AuxDataItem<AUX_DATA_Temperature> {
 public:
  using AuxDataItem::AuxDataItem;
};
class DEVICE_EXPORT ADCAuxData : public AuxDataItem<AUX_DATA_ADCDataBlock> {
 public:
  using AuxDataItem::AuxDataItem;
};
class DEVICE_EXPORT GNSSTimeStampAuxData : public AuxDataItem<AUX_DATA_GNSSTimeStamp> {
 public:
  using AuxDataItem::AuxDataItem;
};

}  // namespace VYX_API
