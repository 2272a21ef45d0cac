#include "devices/common/cControlRegisters.h"

namespace VYX_API {

cControlRegisters::cControlRegisters() { m_words.fill(0); }

cControlRegisters::~cControlRegisters() = default;

std::int32_t cControlRegisters::Word(int position) const {
  if (position < 0 || position >= kWordCount) return 0;
  return m_words[static_cast<std::size_t>(position)];
}

FieldDescriptor cControlRegisters::Field(int position) const {
  if (position < 0 || position > kWordCount - 3) return FieldDescriptor{0, 0, 0};
  const auto p = static_cast<std::size_t>(position);
  return FieldDescriptor{m_words[p], m_words[p + 1], m_words[p + 2]};
}

}  // namespace VYX_API
