/*
 * Zeroes the whole register map at construction, since std::array leaves int elements
 * uninitialised; a series table then overwrites the positions it uses.
 */
#include "devices/common/cControlRegisters.h"

namespace VYX_API {

cControlRegisters::cControlRegisters() { m_words.fill(0); }

cControlRegisters::~cControlRegisters() = default;

}  // namespace VYX_API
