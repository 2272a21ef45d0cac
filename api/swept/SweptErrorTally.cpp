/*
 * Folds consecutive failures of equal status into one full log line and a count, flushed before
 * the remembered status changes or the run ends.
 */
#include "api/swept/SweptErrorTally.h"

#include "api/usb/UsbLog.h"

namespace VYX_API {

void SweptErrorTally::Report(ReturnStatus status, double frequencyHz, std::uint32_t index, const char* text) {
  if (text == nullptr) text = "";
  // noError means nothing is remembered, so a first failure is never counted as a repeat.
  if (m_status != noError && status == m_status) {
    ++m_repeats;
    return;
  }
  // Must precede the assignments below: the count belongs to the old m_text.
  LogRepeats();
  VYX_USB_LOG(LOG_ERROR, "SweptController::AcquireData Error at %fMHz freqIdx %d : %s", frequencyHz / 1e6,
              static_cast<int>(index), text);
  m_status = status;
  m_text = text;
  m_repeats = 0;
}

void SweptErrorTally::EndRun() {
  LogRepeats();
  m_status = noError;
  m_text = "";
  m_repeats = 0;
}

void SweptErrorTally::LogRepeats() {
  if (m_repeats == 0) return;
  VYX_USB_LOG(LOG_ERROR, "SweptController::AcquireData : the error \"%s\" came again at %u more points", m_text,
              static_cast<unsigned>(m_repeats));
  m_repeats = 0;
}

}  // namespace VYX_API
