#pragma once
// The base of the auxiliary-data decoders: a bounded first-in first-out
// queue of decoded items under a mutex of its own, and the walk that finds a
// decoder's record in one auxiliary message. The monitor's poll thread
// decodes into the queue; client threads and the GNSS handler take items out.
// No operation holds more than this decoder's mutex.
//
// Auxiliary message: the reply words of cUSBControlBase::ReadAuxilliaryData
// from the reply's first word: word 6 the presence mask (bit k: a record of
// key k is present), from word 7 records {key, L, L payload words} one after
// another. The message comes from the instrument: no length in it is trusted
// to stay inside the message.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "api/hardware/AuxDataMessage.h"

#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT AuxDataDecoder {
 public:
  // Words before the first record; a shorter message holds no records.
  static constexpr std::size_t kPresenceMaskWord = 6;
  static constexpr std::size_t kFirstRecordWord = 7;

  // A record found in a message: its payload words, all inside the message.
  struct Record {
    const std::uint16_t* payload = nullptr;
    std::size_t length = 0;
  };

  // capacity: items the queue keeps; a push beyond it deletes the oldest.
  explicit AuxDataDecoder(std::size_t capacity);
  AuxDataDecoder(const AuxDataDecoder&) = delete;
  AuxDataDecoder& operator=(const AuxDataDecoder&) = delete;

  virtual ~AuxDataDecoder();
  // Finds this decoder's record in message and pushes one item for it, or
  // nothing when the record is absent, too short or not new.
  virtual void Decode(const std::vector<std::uint16_t>& message) = 0;
  virtual void PushItem(std::unique_ptr<AuxDataMessage> item);
  // The oldest item, or null when the queue is empty.
  virtual std::unique_ptr<AuxDataMessage> PopItem();
  virtual void Clear();

  std::size_t Capacity() const { return m_capacity; }
  std::size_t Count() const;

  // The record of key in message when the presence mask has the key's bit and
  // the walk from word 7 reaches a record of that key whose payload lies
  // inside the message. The walk stops at the first record that would run
  // past the message's end.
  static bool FindRecord(const std::vector<std::uint16_t>& message, std::uint16_t key, Record& out);

 private:
  mutable std::mutex m_mutex;
  std::deque<std::unique_ptr<AuxDataMessage>> m_queue;
  const std::size_t m_capacity;
};

}  // namespace VYX_API
