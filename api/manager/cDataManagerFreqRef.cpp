// The device manager's frequency reference: the choice between the internal
// reference, the external one, the GNSS-disciplined oscillator and the
// user's stored reference-oscillator DAC code, the user setting with its text
// form, and the DAC writes that go with them.
//
// The user-setting text is "$FRU,<nomenclature>,<serial>,<DAC>,<date-time>,
// <degC>*<checksum>", the checksum being the decimal XOR of every character
// before the '*'.  A client keeps it and hands it back later, so it is read
// with bounded fields and checked numbers, and only a text that encodes again
// within FREQREF_USER_SETTING_MAX_STRLEN is taken.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <mutex>
#include <string>

#include "api/exports/VYX_API.h"
#include "api/hardware/GNSSHandler.h"
#include "api/hardware/RFControlBase.h"
#include "api/hardware/iDAC.h"
#include "api/manager/cDataManager.h"
#include "api/usb/UsbLog.h"
#include "devices/common/DataManagerProduct.h"
#include "platform/os/Clock.h"

#define DM_LOG VYX_USB_LOG

namespace VYX_API {

namespace {

constexpr char kUserTextPrefix[] = "$FRU,";
constexpr const char* kNoDateTime = "0000-00-00T00:00:00";
// Characters of the text's nomenclature, serial-number and date-time fields
// read at most (a longer field does not parse), and of the DAC and
// temperature fields, read as text and converted with a range check.
constexpr std::size_t kFieldChars = 50;
constexpr std::size_t kNumberChars = 63;

// XOR of the characters [text, text + length) as unsigned bytes: 0 to 255, so
// that a character above 0x7F never makes the checksum negative (which would
// exempt the text from the identity check).
int TextChecksum(const char* text, std::size_t length) {
  unsigned value = 0;
  for (std::size_t i = 0; i < length; ++i) value ^= static_cast<unsigned char>(text[i]);
  return static_cast<int>(value);
}

// The whole user-setting text into out (capacity characters with the
// terminator); false, out unusable, when it does not fit.
bool FormatUserText(char* out, std::size_t capacity, const char* nomenclature, const char* serial, std::uint32_t dac,
                    const char* dateTime, double temperatureC) {
  const int body = std::snprintf(out, capacity, "$FRU,%s,%s,%u,%s,%.2f*", nomenclature, serial,
                                 static_cast<unsigned>(dac), dateTime, temperatureC);
  if (body < 0 || static_cast<std::size_t>(body) >= capacity) return false;
  const std::size_t used = static_cast<std::size_t>(body);
  const int tail = std::snprintf(out + used, capacity - used, "%d", TextChecksum(out, used - 1));
  return tail >= 0 && static_cast<std::size_t>(tail) < capacity - used;
}

// A decimal DAC code as "%u" reads it (leading white space, an optional '+',
// digits and nothing after them); a sign or a value outside 32 bits is refused.
bool ParseDac(const char* field, std::uint32_t* out) {
  const char* p = field;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  if (*p == '+') ++p;
  if (*p < '0' || *p > '9') return false;
  std::uint64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10u + static_cast<unsigned>(*p - '0');
    if (value > std::numeric_limits<std::uint32_t>::max()) return false;
  }
  if (*p != '\0') return false;
  *out = static_cast<std::uint32_t>(value);
  return true;
}

// A temperature as "%lf" reads it, up to the '*' that must follow it at once.
bool ParseTemperature(const char* field, double* out) {
  char* end = nullptr;
  const double value = std::strtod(field, &end);
  if (end == field || *end != '\0' || !std::isfinite(value)) return false;  // strtod reads "nan" and "inf"
  *out = value;
  return true;
}

// A checksum as "%d" reads it; false when there is none or it is outside int.
bool ParseChecksum(const char* text, int* out) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (end == text || errno == ERANGE) return false;
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return false;
  *out = static_cast<int>(value);
  return true;
}

void CopyField(char* out, std::size_t capacity, const std::string& text) {
  const std::size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

// ------------------------------------------------------------ source

ReturnStatus cDataManager::SetFrequencyReferenceSource(std::int32_t source) {
  DM_LOG(LOG_TRACE | LOG_SETTINGS, "-cDataManager::SetFrequencyReferenceSource(%d)", source);
  if (source < FREQREF_INTERNAL || source > FREQREF_USER) return errorParameter;

  ReturnStatus external = noError;
  if (m_product) {
    external = m_product->SetExternalRefEnable(source == FREQREF_EXTERNAL);
  } else if (source == FREQREF_EXTERNAL) {
    external = errorNotSupported;  // nothing here can lock to an external reference
  }
  if (source == FREQREF_EXTERNAL && external != noError) {
    DM_LOG(LOG_REFOSC, "-cDataManager::SetFrequencyReferenceSource: external reference failed (%d), user setting",
           external);
    if (m_product) m_product->SetExternalRefEnable(false);
    source = FREQREF_USER;
  }

  // The discipline runs for the GNSS source only.  Without GNSS handling it
  // cannot run at all: the user setting stands in for it.
  ReturnStatus gnss = kGnssNotEnabled;
  if (GNSSHandler* handler = m_gnssHandler.get()) {
    handler->SetFreqRefCorrectionMode(source == FREQREF_GNSS ? GNSSHandler::REQUEST_RUN : GNSSHandler::REQUEST_OFF);
    gnss = noError;
  } else if (source == FREQREF_GNSS) {
    source = FREQREF_USER;
  }
  if (source == FREQREF_GNSS || source == FREQREF_EXTERNAL) return external != noError ? external : gnss;

  {
    std::lock_guard<std::mutex> lock(m_freqRefLock);
    std::uint32_t dac = static_cast<std::uint32_t>(m_refOscDACDefault);
    if (!m_freqRefUser.valid) {
      source = FREQREF_INTERNAL;
    } else if (source == FREQREF_USER) {
      dac = static_cast<std::uint32_t>(m_refOscDACUser);
    }
    WriteRefOscDAC(dac);
    m_frequencyReferenceSource = source;
  }
  return external != noError ? external : gnss;
}

ReturnStatus cDataManager::GetFrequencyReferenceSource(std::int32_t* source) {
  if (source == nullptr) return errorParameter;
  *source = kFreqRefUnknown;
  bool external = false;
  if (m_product) {
    const ReturnStatus status = m_product->GetExternalRefEnable(&external);
    if (status != noError) return status;
  }
  ReturnStatus status = noError;
  if (external) {
    *source = FREQREF_EXTERNAL;
  } else if (m_gnssHandler == nullptr) {
    status = kGnssNotEnabled;  // the selected source is not reported
  } else if (m_gnssHandler->GetFreqRefCorrectionType() != GNSSHandler::REQUEST_OFF) {
    *source = FREQREF_GNSS;
  } else {
    // The selected source only while the DAC still holds its code (not after a hand-set one).
    std::lock_guard<std::mutex> lock(m_freqRefLock);
    const std::uint32_t current = static_cast<std::uint32_t>(GetRefOscDACCode());
    if (m_frequencyReferenceSource == FREQREF_USER && m_freqRefUser.valid &&
        current == static_cast<std::uint32_t>(m_refOscDACUser)) {
      *source = FREQREF_USER;
    } else if (m_frequencyReferenceSource == FREQREF_INTERNAL &&
               current == static_cast<std::uint32_t>(m_refOscDACDefault)) {
      *source = FREQREF_INTERNAL;
    }
  }
  DM_LOG(LOG_TRACE, "-cDataManager::GetFrequencyReferenceSource()=%d", *source);
  return status;
}

ReturnStatus cDataManager::SetExternalRefEnable(bool enable) {
  DM_LOG(LOG_TRACE | LOG_SETTINGS, "-cDataManager::SetExternalRefEnable(%d)", enable ? 1 : 0);
  return SetFrequencyReferenceSource(enable ? FREQREF_EXTERNAL : FREQREF_USER);
}

ReturnStatus cDataManager::GetExternalRefEnable(bool* enabled) {
  if (enabled == nullptr) return errorParameter;
  std::int32_t source = kFreqRefUnknown;
  const ReturnStatus status = GetFrequencyReferenceSource(&source);
  *enabled = status == noError && source == FREQREF_EXTERNAL;
  DM_LOG(LOG_TRACE, "-cDataManager::GetExternalRefEnable()=%d", *enabled ? 1 : 0);
  return status;
}

// ------------------------------------------------------------ user setting

void cDataManager::DecodeFreqRefUserSetting(const char* text, const char* nomenclature, const char* serial,
                                            FreqRefUserInfo* info) {
  if (info == nullptr) return;
  *info = FreqRefUserInfo{};
  CopyField(info->dateTime, sizeof info->dateTime, kNoDateTime);
  if (text == nullptr || std::strncmp(text, kUserTextPrefix, sizeof kUserTextPrefix - 1) != 0) return;

  char textNomenclature[kFieldChars + 1] = {};
  char textSerial[kFieldChars + 1] = {};
  char dacField[kNumberChars + 1] = {};
  char dateTime[kFieldChars + 1] = {};
  char temperatureField[kNumberChars + 1] = {};
  int afterStar = -1;
  // The widths are those of the buffers above (kFieldChars, kNumberChars).
  const int fields = std::sscanf(text, "$FRU,%50[^,],%50[^,],%63[^,],%50[^,],%63[^*]*%n", textNomenclature,
                                 textSerial, dacField, dateTime, temperatureField, &afterStar);
  std::uint32_t dac = 0;
  double temperatureC = 0.0;
  int checksum = 0;
  if (fields < 5 || afterStar < 0 || !ParseDac(dacField, &dac) || !ParseTemperature(temperatureField, &temperatureC) ||
      !ParseChecksum(text + afterStar, &checksum)) {
    return;
  }
  if (checksum >= 0) {
    if (std::strcmp(textNomenclature, OrEmpty(nomenclature)) != 0 || std::strcmp(textSerial, OrEmpty(serial)) != 0) {
      return;
    }
    if (TextChecksum(text, static_cast<std::size_t>(afterStar - 1)) != checksum) return;
  }
  // Taken only when it can be handed out again whole.
  char again[FREQREF_USER_SETTING_MAX_STRLEN];
  if (!FormatUserText(again, sizeof again, OrEmpty(nomenclature), OrEmpty(serial), dac, dateTime, temperatureC)) {
    return;
  }
  info->valid = 1;
  info->dacValue = dac;
  CopyField(info->dateTime, sizeof info->dateTime, dateTime);
  info->temperature = temperatureC;
}

ReturnStatus cDataManager::SetFreqRefUserSetting(const char* text, const char* nomenclature, const char* serial) {
  DM_LOG(LOG_TRACE | LOG_SETTINGS, "-cDataManager::SetFreqRefUserSetting(%s)", text != nullptr ? text : "NULL");
  const std::int64_t now = m_refTime->SystemSeconds();
  FreqRefUserInfo info{};
  std::uint32_t dac = 0;
  std::string dateTime;
  double temperatureC = 0.0;
  if (text != nullptr && text[0] != '\0') {
    DecodeFreqRefUserSetting(text, nomenclature, serial, &info);
    if (info.valid == 0) return errorParameter;
    dac = info.dacValue;
    dateTime = info.dateTime;
    temperatureC = info.temperature;
  } else {
    std::tm local{};
    char stamp[FREQREF_DATETIME_MAX_STRLEN];
    if (vyx::os::localTime(now, local) == 0) {
      std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                    local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    } else {
      std::snprintf(stamp, sizeof stamp, "%s", kNoDateTime);
    }
    dateTime = stamp;
    temperatureC = GetDeviceTemperature();
    std::lock_guard<std::mutex> lock(m_freqRefLock);
    dac = static_cast<std::uint32_t>(GetRefOscDACCode());
  }
  std::lock_guard<std::mutex> lock(m_freqRefLock);
  m_refOscDACUser = static_cast<std::int32_t>(dac);
  m_freqRefUser.dateTime = dateTime;
  m_freqRefUser.temperatureC = temperatureC;
  m_freqRefUser.storedAtSeconds = now;
  m_freqRefUser.valid = true;
  return noError;
}

ReturnStatus cDataManager::GetFreqRefUserSetting(char* out, const char* nomenclature, const char* serial) {
  if (out == nullptr) return errorParameter;
  std::lock_guard<std::mutex> lock(m_freqRefLock);
  if (!m_freqRefUser.valid ||
      !FormatUserText(out, FREQREF_USER_SETTING_MAX_STRLEN, OrEmpty(nomenclature), OrEmpty(serial),
                      static_cast<std::uint32_t>(m_refOscDACUser), m_freqRefUser.dateTime.c_str(),
                      m_freqRefUser.temperatureC)) {
    // (A stored setting always fits: a decoded one was checked, the others are short.)
    std::snprintf(out, FREQREF_USER_SETTING_MAX_STRLEN, "%s", kInvalidUserSetting);
  }
  DM_LOG(LOG_TRACE, "-cDataManager::GetFreqRefUserSetting()=%s", out);
  return noError;
}

// ------------------------------------------------------------ DAC

void cDataManager::WriteRefOscDAC(std::uint32_t code) {
  iDAC* dac = m_rfControl ? m_rfControl->GetRefOscDAC() : nullptr;
  if (dac != nullptr) {
    dac->SetValue(code, 0);
  } else {
    DM_LOG(LOG_ERROR | LOG_REFOSC, "-cDataManager::WriteRefOscDAC: no reference-oscillator DAC to write %u to",
           static_cast<unsigned>(code));
  }
  SetRefOscDACCode(static_cast<std::int32_t>(code));
}

ReturnStatus cDataManager::SetValueRefOscDac(std::uint32_t code) {
  DM_LOG(LOG_TRACE | LOG_SETTINGS, "-cDataManager::SetValueRefOscDac(%u)", static_cast<unsigned>(code));
  std::lock_guard<std::mutex> lock(m_freqRefLock);
  WriteRefOscDAC(code);
  return noError;
}

ReturnStatus cDataManager::GetValueRefOscDac(std::uint32_t* code) {
  if (code == nullptr) return errorParameter;
  *code = static_cast<std::uint32_t>(GetRefOscDACCode());
  DM_LOG(LOG_TRACE, "-cDataManager::GetValueRefOscDac()=%u", static_cast<unsigned>(*code));
  return noError;
}

ReturnStatus cDataManager::IncDecValueRefOscDac(bool up) {
  DM_LOG(LOG_TRACE | LOG_SETTINGS, "-cDataManager::IncDecValueRefOscDac(%d)", up ? 1 : 0);
  std::lock_guard<std::mutex> lock(m_freqRefLock);
  const std::uint32_t code = static_cast<std::uint32_t>(GetRefOscDACCode());
  if (up && code < std::numeric_limits<std::uint32_t>::max()) {
    WriteRefOscDAC(code + 1u);
  } else if (!up && code > 0u) {
    WriteRefOscDAC(code - 1u);
  } else {
    WriteRefOscDAC(code);  // at the end of the range: written again, unchanged
  }
  return noError;
}

}  // namespace VYX_API
