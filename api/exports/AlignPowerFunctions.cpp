// The ALIGN_ functions of the C interface (running the alignment and the
// questions of when one is due) with their older unprefixed names, and
// POWER_GetStatus over the battery record of the auxiliary-data monitor.
// Each checks the connection first, then makes one call into the device
// manager (or its calibration) and returns its status unchanged.
#include "api/exports/ConnectedExport.h"
#include "api/exports/VYX_API.h"
#include "api/manager/cDataManager.h"
#include "devices/common/CalibrationBase.h"

using VYX_API::cDataManager;
using VYX_API::ConnectedStatus;

namespace {

// The battery record's bits that the power status reads.
constexpr std::uint16_t kPowerExternal = 0x0001;
constexpr std::uint16_t kPowerBatteryReporting = 0x0002;
constexpr std::uint16_t kPowerSourceFlag2 = 0x0004;
constexpr std::uint16_t kBatteryFullyCharged = 0x0020;
constexpr std::uint16_t kBatteryOverTemperature = 0x1000;

ReturnStatus AlignRunBody() {
  return ConnectedStatus("ALIGN_RunAlignment", [](cDataManager& m) { return m.RunAlignment(); });
}

ReturnStatus AlignNeededBody(bool* needed) {
  return ConnectedStatus("ALIGN_GetAlignmentNeeded", [&](cDataManager& m) { return m.GetAlignmentNeeded(needed); });
}

ReturnStatus AlignWarmupBody(bool* warmedUp) {
  return ConnectedStatus("ALIGN_GetWarmupStatus", [&](cDataManager& m) { return m.GetWarmupStatus(warmedUp); });
}

// One of the calibration's two alignment intervals: 302 without a calibration.
template <class Read>
ReturnStatus AlignMinutesBody(const char* name, int* minutes, Read read) {
  return ConnectedStatus(name, [&](cDataManager& m) -> ReturnStatus {
    VYX_API::CalibrationBase* calibration = m.GetCalibration();
    if (calibration == nullptr || minutes == nullptr) return VYX_API::errorParameter;
    return read(*calibration, minutes);
  });
}

// The power status of a battery record (all zero for a record that could not be read).
PowerStatus PowerStatusOf(const AUX_DATA_BatteryStatus& record) {
  const std::uint16_t source = record.powerSource;
  const bool reporting = (source & kPowerBatteryReporting) != 0;
  PowerStatus out{};
  out.externalPower = (source & kPowerExternal) != 0;
  out.batteryReporting = reporting;
  out.powerSourceFlag2 = (source & kPowerSourceFlag2) != 0;
  if (reporting) {
    out.batteryChargePercent = record.chargePercent;
    out.batteryCharging = out.externalPower && (record.batteryStatus & kBatteryFullyCharged) == 0;
    out.batteryOverTemperature = (record.batteryStatus & kBatteryOverTemperature) != 0;
  }
  return out;
}

}  // namespace

extern "C" {

ReturnStatus ALIGN_RunAlignment(void) { return AlignRunBody(); }
ReturnStatus RunAlignment(void) { return AlignRunBody(); }
ReturnStatus ALIGN_GetAlignmentNeeded(bool* needed) { return AlignNeededBody(needed); }
ReturnStatus IsAlignmentNeeded(bool* needed) { return AlignNeededBody(needed); }
ReturnStatus ALIGN_GetWarmupStatus(bool* warmedUp) { return AlignWarmupBody(warmedUp); }
ReturnStatus IsWarmedUp(bool* warmedUp) { return AlignWarmupBody(warmedUp); }

ReturnStatus IsAligned(bool* aligned) {
  return ConnectedStatus("IsAligned", [&](cDataManager& m) { return m.IsAligned(aligned); });
}

ReturnStatus GetMinutesForFirstAlignment(int* minutes) {
  return AlignMinutesBody("GetMinutesForFirstAlignment", minutes, [](VYX_API::CalibrationBase& c, int* out) {
    return c.GetMinutesForFirstAlignment(out);
  });
}

ReturnStatus GetMinutesForOtherAlignment(int* minutes) {
  return AlignMinutesBody("GetMinutesForOtherAlignment", minutes, [](VYX_API::CalibrationBase& c, int* out) {
    return c.GetMinutesForOtherAlignment(out);
  });
}

ReturnStatus POWER_GetStatus(PowerStatus* status) {
  return ConnectedStatus("POWER_GetStatus", [&](cDataManager& m) -> ReturnStatus {
    if (status == nullptr) return VYX_API::errorParameter;
    if (m.GetAuxMonitor() == nullptr) return cDataManager::kAuxMonitorMissing;
    AUX_DATA_BatteryStatus record{};
    const ReturnStatus read = m.ReadBatteryAuxData(&record);
    if (read != VYX_API::noError) record = AUX_DATA_BatteryStatus{};
    *status = PowerStatusOf(record);
    return read;
  });
}

}  // extern "C"
