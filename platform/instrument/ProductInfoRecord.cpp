/*
 * Packs four texts into one zero-filled block, each at a fixed offset, so a reader finds a field
 * by position alone.
 */
#include "platform/instrument/ProductInfoRecord.h"

#include <algorithm>

namespace VYX_API {

std::vector<std::uint8_t> ProductInfoRecord::Build(const std::string& model,
                                                   const std::string& serial,
                                                   const std::string& boardSerial,
                                                   const std::string& options) {
  std::vector<std::uint8_t> record(RECORD_BYTES, 0);
  const std::string* fields[] = {&model, &serial, &boardSerial, &options};
  for (std::size_t f = 0; f < 4; ++f) {
    const std::size_t n = std::min(fields[f]->size(), FIELD_BYTES - 1);
    // The third text (f = 2) starts at byte 512; an empty one copies nothing and leaves its field
    // zero.
    std::copy_n(fields[f]->begin(), n, record.begin() + static_cast<std::ptrdiff_t>(f * FIELD_BYTES));
  }
  return record;
}

}  // namespace VYX_API
