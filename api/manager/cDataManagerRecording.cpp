// The device manager's side of the recording header: the values the header's
// fill reads beyond the DataManagerBase operations.
#include "api/manager/cDataManager.h"

#include <cstdio>

#include "api/consumers/IQStreamConsumer.h"

namespace VYX_API {

ReturnStatus cDataManager::HeaderCenterFreq(double* hz) {
  if (hz == nullptr) return errorParameter;
  // While the measurement manager holds the client's settings, the header takes the client's
  // centre from there; only otherwise is GetCenterFreq asked.
  if (m_measurementManager.ClientSettingsHeld()) {
    *hz = m_measurementManager.ClientCenterFreq();
    return noError;
  }
  return GetCenterFreq(hz);
}

RecordingHeaderSource::ReferencePoint cDataManager::HeaderReferenceTime() {
  ReferencePoint point;
  // One call fills seconds, nanoseconds and timestamp, so the three belong to the same reference
  // point.
  m_refTime->GetReferenceTime(&point.seconds, &point.nanoseconds, &point.timestamp);
  point.ticksPerSecond = m_refTime->Rate();
  point.source = m_refTime->Source();
  return point;
}

// The callbacks read the manager when they are called, not here. Those that capture this require
// the manager to outlive the returned source and its copies.
RecordingFileSource cDataManager::MakeRecordingFileSource() {
  RecordingFileSource source;
  source.connected = [] { return CheckConnection() == noError; };
  source.currentTimestamp = [this] { return GetCurrentTimestamp(); };
  source.timeFromTimestamp = [this](std::uint64_t timestamp, std::int64_t* seconds, std::uint64_t* nanoseconds) {
    m_refTime->GetTimeFromTimestamp(timestamp, seconds, nanoseconds);
  };
  source.referenceTime = [this](std::int64_t* seconds, std::uint64_t* nanoseconds) {
    m_refTime->GetReferenceTime(seconds, nanoseconds, nullptr);
  };
  source.referenceTimeSource = [this] { return m_refTime->Source(); };
  source.frequencyReferenceSource = [this] {
    std::int32_t reference = 0;
    // The callback has no status to return, so a failed read gives 0, as it does for the level and
    // centre below.
    return GetFrequencyReferenceSource(&reference) == noError ? reference : 0;
  };
  source.referenceLevel = [this] {
    double dBm = 0.0;
    return GetReferenceLevel(&dBm) == noError ? dBm : 0.0;
  };
  source.centerFrequency = [this] {
    double hz = 0.0;
    return HeaderCenterFreq(&hz) == noError ? hz : 0.0;
  };
  source.identity = [this] {
    RecordingIdentity id;
    if (SeriesDefinitions() != nullptr) GetNomenclature(id.nomenclature);
    GetSerialNumber(id.serialNumber);
    id.apiVersion = kAPIVersion;
    // The minor number is not padded: 1 and 2 give "V1.2". The longest text, "V255.255", fits the
    // buffer.
    auto version = [](std::uint8_t major, std::uint8_t minor) {
      char text[16];
      std::snprintf(text, sizeof text, "V%d.%d", major, minor);
      return std::string(text);
    };
    std::uint8_t major = 0, minor = 0, hw = 0;
    // Both reads share major and minor; testing each status keeps firmware numbers out of
    // fpgaVersion when the FPGA read fails.
    if (GetFirmwareVersion(&major, &minor) == noError) id.firmwareVersion = version(major, minor);
    if (GetFPGAVersion(&major, &minor) == noError) id.fpgaVersion = version(major, minor);
    if (GetHWVersion(&hw) == noError) id.hardwareVersion = "V" + std::to_string(hw);
    return id;
  };
  return source;
}

}  // namespace VYX_API
