/*
 * Polls the instrument for auxiliary data on a thread of its own and lets a set of decoders turn
 * each reply into queued items. The constructor fills the decoder map and nothing changes it
 * afterwards, so the poll thread and the readers look decoders up without a lock. A poll passes
 * the whole reply to each decoder, and readers pop the items by key later. Stopping joins the
 * thread before it empties the queues.
 */
#include "api/hardware/AuxMonitor.h"

#include <chrono>
#include <exception>
#include <stdexcept>
#include <string>

#include "api/hardware/AuxDataDecoders.h"
#include "api/hardware/RFControlLog.h"
#include "api/usb/cUSBControlBase.h"

namespace VYX_API {

namespace {

std::atomic<bool> g_startAtConnect{true};

constexpr const char* kNoDecoder = "Auxilliary data not found in system monitor";

}  // namespace

bool AuxMonitor::GetStartAtConnect() { return g_startAtConnect.load(); }
void AuxMonitor::SetStartAtConnect(bool on) { g_startAtConnect.store(on); }

// Keys 5 and 6 get a decoder but are not enabled, as they decode records that keys 0 and 4 already
// request.
AuxMonitor::AuxMonitor(cUSBControlBase* usb)
    : m_enabledKeys{AUX_GNSS_MESSAGE, AUX_BATTERY_STATUS, AUX_TEMPERATURE, AUX_ADC_DIAGNOSTICS, AUX_GNSS_TIMESTAMP},
      m_usb(usb) {
  m_decoders[AUX_GNSS_MESSAGE] = std::make_unique<GNSSDataDecoder>();
  m_decoders[AUX_BATTERY_STATUS] = std::make_unique<BatteryDecoder>();
  m_decoders[AUX_TEMPERATURE] = std::make_unique<TemperatureDecoder>();
  m_decoders[AUX_ADC_DIAGNOSTICS] = std::make_unique<ADCDiagnosticsDecoder>();
  m_decoders[AUX_GNSS_TIMESTAMP] = std::make_unique<GNSSTimeStampDecoder>();
  m_decoders[AUX_GNSS_MESSAGE_STREAM2] = std::make_unique<GNSSDataDecoder_Stream2>();
  m_decoders[AUX_GNSS_TIMESTAMP_STREAM2] = std::make_unique<GNSSTimeStampDecoder_Stream2>();
}

AuxMonitor::~AuxMonitor() {
  try {
    AuxMonitor::Stop();
  } catch (...) {
  }
}

void AuxMonitor::Start() {
  if (m_running.load()) return;
  // Cleared before the thread exists; a flag left set by an earlier Stop would end the new loop at
  // once.
  m_stopRequest.store(false);
  m_running.store(true);
  m_thread = std::thread([this] { ThreadMain(); });
}

void AuxMonitor::Stop() {
  if (!m_running.load()) return;
  {
    // Setting the flag under the mutex keeps it from falling between the sleeper's check and its
    // wait, where the wake-up would be lost and the join could last the rest of the period.
    std::lock_guard<std::mutex> lock(m_wakeMutex);
    m_stopRequest.store(true);
  }
  m_wake.notify_all();
  if (m_thread.joinable()) m_thread.join();
  // Must follow the join, or a poll still under way could queue items again.
  ClearAll();
  m_running.store(false);
}

void AuxMonitor::ClearAll() {
  for (auto& [key, decoder] : m_decoders) decoder->Clear();
}

void AuxMonitor::Clear(int key) { DecoderOf(key).Clear(); }

std::unique_ptr<AuxDataMessage> AuxMonitor::GetAuxData(int key) { return DecoderOf(key).PopItem(); }

AuxDataDecoder* AuxMonitor::Decoder(int key) const {
  const auto it = m_decoders.find(key);
  return it == m_decoders.end() ? nullptr : it->second.get();
}

AuxDataDecoder& AuxMonitor::DecoderOf(int key) const {
  AuxDataDecoder* decoder = Decoder(key);
  if (decoder == nullptr) throw std::out_of_range(kNoDecoder);
  return *decoder;
}

std::uint16_t AuxMonitor::RequestMask() const {
  std::uint16_t mask = 0;
  for (std::int32_t key : m_enabledKeys) {
    // Keys 0 to 4 give 0x1F; a key outside 0 to 15 has no bit in the mask and is skipped.
    if (key >= 0 && key < 16) mask = static_cast<std::uint16_t>(mask | (1u << key));
  }
  return mask;
}

void AuxMonitor::ThreadMain() {
  while (!m_stopRequest.load()) {
    if (m_periodMs > 0) {
      std::unique_lock<std::mutex> lock(m_wakeMutex);
      // The sleep precedes the poll, so the first poll comes one period after Start.
      m_wake.wait_for(lock, std::chrono::milliseconds(m_periodMs), [this] { return m_stopRequest.load(); });
      if (m_stopRequest.load()) break;
    }
    Poll();
  }
}

void AuxMonitor::Poll() {
  if (m_enabledKeys.empty() || m_usb == nullptr) return;
  try {
    std::vector<std::uint16_t> message;
    const ReturnStatus status = m_usb->ReadAuxilliaryData(RequestMask(), 0, message);
    if (status != noError) {
      NoteFailure(kFailedRead, "reading the auxiliary data failed (code: " + std::to_string(status) + ")");
      return;
    }
    if (message.size() < AuxDataDecoder::kFirstRecordWord) {
      NoteFailure(kShortReply, "an auxiliary reply of " + std::to_string(message.size()) + " words was dropped");
      return;
    }
    for (auto& [key, decoder] : m_decoders) decoder->Decode(message);
    // Reached only once every decoder has returned; an error in one skips the decoders after it
    // and keeps the logged kinds.
    m_loggedFailures = 0;
  } catch (const std::exception& e) {
    NoteFailure(kRaisedError, std::string("error while polling: ") + e.what());
  } catch (...) {
    NoteFailure(kRaisedError, "unknown error while polling");
  }
}

void AuxMonitor::NoteFailure(Failure kind, const std::string& text) {
  if ((m_loggedFailures & kind) != 0) return;
  m_loggedFailures |= kind;
  RFC_LOG(LOG_ERROR, "ERROR: AuxMonitor::Poll - %s", text.c_str());
}

}  // namespace VYX_API
