/*
 * Keeps decoded items in a bounded queue that drops its oldest for a new one, and locates keyed
 * records in a message. The record search is static and needs no lock.
 */
#include "api/hardware/AuxDataDecoder.h"

namespace VYX_API {

AuxDataDecoder::AuxDataDecoder(std::size_t capacity) : m_capacity(capacity) {}

AuxDataDecoder::~AuxDataDecoder() = default;

void AuxDataDecoder::PushItem(std::unique_ptr<AuxDataMessage> item) {
  if (!item) return;
  // Room is made before the push; the empty test also ends the loop for a capacity of 0.
  std::lock_guard<std::mutex> lock(m_mutex);
  while (!m_queue.empty() && m_queue.size() >= m_capacity) m_queue.pop_front();
  m_queue.push_back(std::move(item));
}

std::unique_ptr<AuxDataMessage> AuxDataDecoder::PopItem() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_queue.empty()) return nullptr;
  std::unique_ptr<AuxDataMessage> item = std::move(m_queue.front());
  m_queue.pop_front();
  return item;
}

void AuxDataDecoder::Clear() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_queue.clear();
}

std::size_t AuxDataDecoder::Count() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_queue.size();
}

bool AuxDataDecoder::FindRecord(const std::vector<std::uint16_t>& message, std::uint16_t key, Record& out) {
  // The mask word has 16 bits, so larger keys cannot be present.
  if (message.size() < kFirstRecordWord || key >= 16) return false;
  if ((message[kPresenceMaskWord] & (1u << key)) == 0) return false;
  const std::size_t size = message.size();
  std::size_t at = kFirstRecordWord;
  // Each step needs the record's two header words inside the message, then
  // its whole payload.
  while (size - at >= 2) {
    const std::uint16_t recordKey = message[at];
    const std::size_t length = message[at + 1];
    // Subtracting cannot wrap, as the loop condition guarantees two words. With size 12 and at 7,
    // a length of 3 fits and 4 does not.
    if (length > size - at - 2) return false;
    if (recordKey == key) {
      // Points into message, so the record is usable only while that vector lives unchanged.
      out.payload = message.data() + at + 2;
      out.length = length;
      return true;
    }
    at += 2 + length;
  }
  return false;
}

}  // namespace VYX_API
