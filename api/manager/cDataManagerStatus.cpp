// The device manager's answers about the instrument's condition: the board
// temperature (and the simulated ramp of the "/temptest" switch), the
// alignment bookkeeping that tells a client when to align again, the
// register, battery and charger reads, the module's serial number and the
// status line that ends the log the client reads.
#include "api/manager/cDataManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "api/hardware/AuxMonitor.h"
#include "api/hardware/MfcBoardRevision.h"
#include "api/hardware/RFControlBase.h"
#include "api/hardware/RegisterEntry.h"
#include "api/hardware/iTempSense.h"
#include "api/manager/PostLevel.h"
#include "api/usb/UsbLog.h"
#include "api/usb/cUSBController.h"
#include "devices/bexel/hw/cControlRegistersBexel.h"
#include "devices/common/CalibrationBase.h"
#include "devices/common/CalibrationBaseConstants.h"
#include "devices/common/iRFPathGainNormCalibConstant.h"
#include "devices/orlin/cControlRegistersOrlin.h"
#include "hostutil/GlobalLogger.h"
#include "platform/os/CommandLine.h"

namespace VYX_API {

namespace {

// Readings of a temperature sensor beyond this (either sign) are failures.
constexpr double kSensorReadLimitC = 1000.0;
// The register whose value tells that the register path reaches an instrument of ours.
constexpr std::int32_t kModelIdentityRegister = 0x00;
// The status line's bracketed text is formatted into at most this many characters.
constexpr std::size_t kStatusTextChars = 80;

// The simulated temperature of the "/temptest" switch, one value for the process.
std::mutex g_temperatureRampLock;
double g_temperatureRampC = cDataManager::kTemperatureRampStartC;

// The process's switches, compared whole after lower-casing.
struct CommandLineSwitch {
  const char* text;
  std::int32_t postLevel;  // -1: the temperature test
};
constexpr CommandLineSwitch kCommandLineSwitches[] = {
    {"/postnone", PostLevel::NONE},   {"/postlow", PostLevel::LOW},   {"/postmed", PostLevel::MEDIUM},
    {"/postmedium", PostLevel::MEDIUM}, {"/posthigh", PostLevel::HIGH}, {"/temptest", -1},
};

std::string LowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// text appended to the NUL-terminated buffer of size bytes, as much as fits.
void AppendStatusText(char* buffer, std::int32_t size, const char* text) {
  const std::size_t used = std::strlen(buffer);
  const std::size_t room = static_cast<std::size_t>(size) - used - 1;
  const std::size_t n = std::min(room, std::strlen(text));
  std::memcpy(buffer + used, text, n);
  buffer[used + n] = '\0';
}

// The log line of a battery or charger register read: its value, or its failure.
void LogBatteryWindowRead(const char* operation, std::int32_t reg, ReturnStatus status, std::int32_t value) {
  if (status == noError) {
    VYX_USB_LOG(LOG_BATT_ADC, "cDataManager::%s(0x%x)=0x%x (%d)", operation, reg, value, value);
  } else {
    VYX_USB_LOG(LOG_BATT_ADC, "cDataManager::%s(0x%x) returned error '%s' (%d)", operation, reg,
                VYX_API::GetErrorString(status), status);
  }
}

}  // namespace

// ------------------------------------------------------------ switches

void cDataManager::ReadCommandLineSwitches() {
  const std::vector<std::string> arguments = vyx::os::commandLineArguments();
  std::optional<std::int32_t> level;
  // The program name is not a switch.
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string argument = LowerCase(arguments[i]);
    for (const CommandLineSwitch& entry : kCommandLineSwitches) {
      if (argument != entry.text) continue;
      if (entry.postLevel < 0) {
        m_temperatureTest = true;
      } else {
        level = entry.postLevel;
      }
    }
  }
  if (level) PostLevel::Set(*level);
}

// ------------------------------------------------------------ temperature

bool cDataManager::TemperatureReadFailed(double degC) {
  return !(degC >= -kSensorReadLimitC && degC <= kSensorReadLimitC);
}

double cDataManager::BoardTemperature() {
  iTempSense* sensor = m_rfControl ? m_rfControl->GetTempSensor() : nullptr;
  return sensor != nullptr ? sensor->ReadTemperature() : kNoBoardTemperature;
}

double cDataManager::GetDeviceTemperature() {
  if (m_temperatureTest) {
    std::lock_guard<std::mutex> lock(g_temperatureRampLock);
    if (g_temperatureRampC > kTemperatureRampTopC) g_temperatureRampC = kTemperatureRampRestartC;
    g_temperatureRampC += kTemperatureRampStepC;
    return g_temperatureRampC;
  }
  iTempSense* sensor = m_rfControl ? m_rfControl->GetTempSensor() : nullptr;
  return sensor != nullptr ? sensor->ReadTemperature() : 0.0;
}

// ------------------------------------------------------------ alignment

double cDataManager::MinutesSince(std::int64_t ticks) {
  const std::int64_t now = m_refTime->SystemTime100ns();
  std::int64_t elapsed = 0;
  // A client's time far from now saturates instead of overflowing.
  if (__builtin_sub_overflow(now, ticks, &elapsed)) {
    elapsed = ticks > now ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
  }
  const double seconds = static_cast<double>(elapsed) / 1e7;
  return std::trunc((seconds + 30.0) / 60.0);
}

ReturnStatus cDataManager::RunAlignment() {
  if (_simMode) return kStreamingNotSupported;
  if (!m_calibration) return errorNotSupported;
  // The alignment's own acquisitions change the record length; the client's comes back.
  const std::int32_t recordLength = m_recordLength;
  // So does a sweep's configuration, with the client's place in it: the
  // alignment takes plain IQ blocks meanwhile.  The sweep's worker reads the
  // configuration while it runs: it stops before the configuration is taken.
  if (m_swept) SweptIQStop();
  std::optional<SweptIQConfiguration> swept = std::move(m_swept);
  m_swept.reset();
  std::unique_ptr<IQResult> sweptResult = std::move(m_sweptResult);
  const bool sweptHandedOut = m_sweptHandedOut;
  const ReturnStatus status = m_calibration->RunAlignment();
  m_alignmentStatus = status;
  if (status == noError) {
    m_alignmentTemperature = BoardTemperature();
    if (CalibrationBaseConstants* constants = m_calibration->GetCalibrationConstants()) {
      if (DSPL::iRFPathGainNormCalibConstant* table = constants->GetRFPathGainNormConstant()) {
        table->SetCurrentTemperature(m_alignmentTemperature);
      }
    }
    m_alignmentTimeTicks = m_refTime->SystemTime100ns();
    bool warm = false;
    if (GetWarmupStatus(&warm) == noError && warm) m_warmAtAlignment = true;
  }
  if (swept) {
    m_swept = std::move(swept);
    m_sweptResult = std::move(sweptResult);
    m_sweptHandedOut = sweptHandedOut;
  }
  SetIQRecordLength(recordLength);
  return status;
}

ReturnStatus cDataManager::GetAlignmentNeeded(bool* needed) {
  if (needed == nullptr) return errorParameter;
  if (_simMode) {
    *needed = false;
    return noError;
  }
  // A check that cannot answer (no calibration, a limit it does not know) leaves its flag false.
  bool drift = false;
  bool due = false;
  GetTemperatureDriftExceeded(&drift);
  if (m_warmAtAlignment) {
    GetAlignmentIntervalElapsed(&due);
  } else {
    GetWarmupStatus(&due);
  }
  *needed = drift || due || m_alignmentStatus != noError;
  return noError;
}

ReturnStatus cDataManager::IsAligned(bool* aligned) {
  if (aligned == nullptr) return errorParameter;
  *aligned = m_alignmentStatus == noError;
  return noError;
}

ReturnStatus cDataManager::SetAlignmentTemperature(double degC) {
  // Stored as given: a value that is not a number would never compare with a limit.
  if (!std::isfinite(degC)) return errorParameter;
  m_alignmentTemperature = degC;
  return noError;
}

ReturnStatus cDataManager::SetAlignmentNeeded(std::int32_t state) {
  m_alignmentStatus = state;
  return noError;
}

ReturnStatus cDataManager::MinutesReached(bool* reached, std::int64_t since,
                                          ReturnStatus (CalibrationBase::*required)(std::int32_t*)) {
  if (reached == nullptr) return errorParameter;
  if (!m_calibration) return errorNotSupported;
  std::int32_t minutes = 0;
  if (const ReturnStatus status = (m_calibration.get()->*required)(&minutes)) return status;
  *reached = MinutesSince(since) >= minutes;
  return noError;
}

ReturnStatus cDataManager::GetWarmupStatus(bool* done) {
  return MinutesReached(done, m_connectTimeTicks, &CalibrationBase::GetMinutesForFirstAlignment);
}

ReturnStatus cDataManager::GetAlignmentIntervalElapsed(bool* elapsed) {
  return MinutesReached(elapsed, m_alignmentTimeTicks, &CalibrationBase::GetMinutesForOtherAlignment);
}

ReturnStatus cDataManager::GetTemperatureDriftExceeded(bool* exceeded) {
  if (exceeded == nullptr) return errorParameter;
  if (!m_calibration) return errorNotSupported;
  double degC = BoardTemperature();
  if (TemperatureReadFailed(degC)) degC = BoardTemperature();
  double upper = 0.0;
  double lower = 0.0;
  if (const ReturnStatus status = m_calibration->GetAlignTempLimitUpper(&upper)) return status;
  if (const ReturnStatus status = m_calibration->GetAlignTempLimitLower(&lower)) return status;
  *exceeded = degC > m_alignmentTemperature + upper || degC < m_alignmentTemperature - lower;
  return noError;
}

ReturnStatus cDataManager::SetLastAlignmentTime(const std::int64_t* ticks) {
  if (ticks == nullptr) return errorParameter;
  m_alignmentTimeTicks = *ticks;
  return noError;
}

// ------------------------------------------------------------ registers, battery and charger

ReturnStatus cDataManager::ReadRegister(std::int32_t address, std::int32_t* value) {
  if (value == nullptr) return errorParameter;
  if (!_usb) return errorNotConnected;
  RegisterEntry item{static_cast<std::uint32_t>(address) & 0xFFFFu, 0};
  // A lost read must not pass as a value: the controller leaves its word behind then.
  if (!_usb->ReadRegisters(&item, 1)) return kTransferError;
  *value = static_cast<std::int32_t>(item.value);
  return noError;
}

ReturnStatus cDataManager::ReadBatteryChargerRegisterValue(std::int32_t reg, std::int32_t* value) {
  if (value == nullptr) return errorParameter;
  const std::int32_t r = reg & 0xFF;
  ReturnStatus status = ReadRegister(kChargerRegisters + r, value);
  if (status == noError && *value == kBatteryNoContactValue) status = kBatteryNoContact;
  LogBatteryWindowRead("ReadBatteryChargerRegisterValue", r, status, *value);
  return status;
}

ReturnStatus cDataManager::ReadBatteryRegisterValue(std::int32_t reg, std::int32_t* value) {
  if (value == nullptr) return errorParameter;
  const std::int32_t r = reg & 0xFF;
  std::int32_t charger = 0;
  ReturnStatus status = ReadBatteryChargerRegisterValue(kChargerStatusRegister, &charger);
  // A charger out of reach or without a battery means no battery; a failed transfer stays one.
  if (status == kBatteryNoContact || (status == noError && (charger & kChargerBatteryPresent) == 0)) {
    status = kBatteryNotPresent;
  } else if (status == noError) {
    status = ReadRegister(kBatteryRegisters + r, value);
    if (status == noError && *value == kBatteryNoContactValue) status = kBatteryNoContact;
  }
  LogBatteryWindowRead("ReadBatteryRegisterValue", r, status, *value);
  return status;
}

ReturnStatus cDataManager::ReadBatteryAuxData(AUX_DATA_BatteryStatus* out) {
  AuxMonitor* monitor = m_auxMonitor.get();
  if (monitor == nullptr) return kAuxMonitorMissing;
  const ReturnStatus status = ReadAuxData(monitor, AUX_BATTERY_STATUS, out);
  if (status != noError) {
    VYX_USB_LOG(LOG_BATT_ADC,
                "-cDataManager::ReadBatteryAuxData: attempt to read battery status aux data failed (code: %d).",
                status);
  }
  return status;
}

// ------------------------------------------------------------ module serial number

ReturnStatus cDataManager::SetMFCSerialNumber(std::string serial) {
  if (!m_rfControl || !m_rfControl->IsMFCPresent()) return kMfcNotPresent;
  // The first 32 GHz module has no serial-number page.
  if (m_rfControl->GetMFCBoardRevision() == Mfc32BoardRevision_RevA) return noError;
  return WithFlashMode([&] { return _usb->SetMFCSerialNumber(serial); });
}

// ------------------------------------------------------------ status line

bool cDataManager::IsModelIdentity(std::int32_t value) {
  return value == VYXBexel_API::cControlRegistersBexel::kModelIdentity ||
         value == VYXOrlin_API::cControlRegistersOrlin::kModelIdentity;
}

ReturnStatus cDataManager::GetSystemStatusLine(char* buffer, std::int32_t size) {
  if (buffer == nullptr || size < kMinStatusLineBytes) return errorParameter;
  // The log dump writes nothing into a buffer it finds too small.
  buffer[0] = '\0';
  GLOGGER().dumpLogData(buffer, size - kStatusLineReserveBytes);
  char text[kStatusTextChars + 1] = {};
  std::int32_t identity = 0;
  if (_simMode) {
    std::snprintf(text, sizeof text, "[Playback mode]");
  } else if (ReadRegister(kModelIdentityRegister, &identity) != noError || !IsModelIdentity(identity)) {
    std::snprintf(text, sizeof text, "[Error reading system temperature]");
  } else {
    const double degC = BoardTemperature();
    if (TemperatureReadFailed(degC)) {
      std::snprintf(text, sizeof text, "[Unable to retrieve system temperature]");
    } else {
      std::snprintf(text, sizeof text, "[System temperature: %1.1f degC]", degC);
    }
  }
  AppendStatusText(buffer, size, text);
  return noError;
}

}  // namespace VYX_API
