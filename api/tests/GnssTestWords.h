#pragma once
// Helpers of the GNSS receiver and auxiliary-data tests: text packed the way
// the instrument carries it (two characters a 16-bit word, the first in the
// high byte, a lone last character with a zero low byte), and an item taken
// out of the monitor as the kind a key should hold.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/hardware/AuxMonitor.h"

namespace VYX_API::test {

inline std::vector<std::uint16_t> PackTwoPerWord(const std::string& text) {
  std::vector<std::uint16_t> words;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const auto high = static_cast<std::uint8_t>(text[i]);
    const auto low = i + 1 < text.size() ? static_cast<std::uint8_t>(text[i + 1]) : 0;
    words.push_back(static_cast<std::uint16_t>((high << 8) | low));
  }
  return words;
}

// The oldest item of key when it is an Item; null when none is queued or it is of
// another kind (then deleted, as the manager's readers do).
template <class Item>
std::unique_ptr<Item> TakeItem(AuxMonitor& monitor, int key) {
  std::unique_ptr<AuxDataMessage> message = monitor.GetAuxData(key);
  auto* item = dynamic_cast<Item*>(message.get());
  if (item != nullptr) message.release();
  return std::unique_ptr<Item>(item);
}

}  // namespace VYX_API::test
