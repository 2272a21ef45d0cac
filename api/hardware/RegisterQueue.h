#pragma once
// The register writes RF control collects for one packet (the transaction
// queue, the scratch-pad queue): a list that only grows at its end and is
// emptied whole.  Its storage is kept across clear(), so after the first few
// packets no write allocates, and a block of words is appended in place
// (Extend) instead of one growth check per word.  Not thread-safe: RF
// control's register lock guards it.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "api/hardware/RegisterEntry.h"

namespace VYX_API {

class RegisterQueue {
 public:
  std::size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  const RegisterEntry* data() const { return m_storage.data(); }
  RegisterEntry* data() { return m_storage.data(); }
  const RegisterEntry* begin() const { return m_storage.data(); }
  const RegisterEntry* end() const { return m_storage.data() + m_size; }
  void clear() { m_size = 0; }

  void push_back(const RegisterEntry& entry) { *Extend(1) = entry; }
  // count new entries at the end, for the caller to fill: the pointer to the first.
  RegisterEntry* Extend(std::size_t count) {
    if (m_storage.size() - m_size < count) Grow(m_size + count);
    RegisterEntry* first = m_storage.data() + m_size;
    m_size += count;
    return first;
  }
  void Append(const RegisterEntry* first, const RegisterEntry* last) {
    const auto count = static_cast<std::size_t>(last - first);
    if (count != 0) std::copy(first, last, Extend(count));
  }

 private:
  [[gnu::cold]] void Grow(std::size_t least) { m_storage.resize(std::max<std::size_t>({least, 2 * m_storage.size(), 64})); }

  std::vector<RegisterEntry> m_storage;  // entries [0, m_size) are the queue
  std::size_t m_size = 0;
};

}  // namespace VYX_API
