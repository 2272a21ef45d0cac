#pragma once
// Test helper: one virtual slot of one engine object answered by a function
// of the test, for the scope's time.  The device library exports the
// engine's constructor but not its type information, so a test cannot
// derive from it to stand in for a slot that a step calls through the
// engine's own table (as the factory start of the RF path gain
// normalisation calls the ADC headroom measurement).
//
// On the Itanium C++ ABI an object's first word points at the first function
// entry of its class's table, which is preceded by two words (offset to top,
// type information) and holds the destructor's two entries, then one entry
// per further slot.  The table is copied, the slot's entry replaced and the
// object pointed at the copy; the destructor points it back.  The
// replacement takes the object as its first argument, as a member function
// takes `this`.
#include <cstddef>
#include <cstring>
#include <vector>

#include "api/tests/support/VtableSlot.h"
#include "devices/common/CalibrationBase.h"

namespace VYXBexel_API::test {

class VirtualSlotOverride {
 public:
  using Replacement = VYX_API::ReturnStatus (*)(VYX_API::CalibrationBase* self);

  // slot: a member function pointer of a CalibrationBase slot without arguments.
  VirtualSlotOverride(VYX_API::CalibrationBase& object, VYX_API::ReturnStatus (VYX_API::CalibrationBase::*slot)(),
                      Replacement replacement)
      : m_object(object) {
    constexpr std::size_t kPrefix = 2;
    // The destructor takes two entries, every other slot one.
    constexpr std::size_t kEntries = VYX_API::CalibrationBase::kSlotCount + 1;
    std::memcpy(&m_original, &object, sizeof m_original);
    m_table.assign(m_original - kPrefix, m_original + kEntries);
    const std::ptrdiff_t index = VYX_API::test::VtableSlot(slot);
    m_table[kPrefix + static_cast<std::size_t>(index) + 1] = reinterpret_cast<void*>(replacement);
    void* const* patched = m_table.data() + kPrefix;
    std::memcpy(static_cast<void*>(&object), &patched, sizeof patched);
  }
  ~VirtualSlotOverride() { std::memcpy(static_cast<void*>(&m_object), &m_original, sizeof m_original); }
  VirtualSlotOverride(const VirtualSlotOverride&) = delete;
  VirtualSlotOverride& operator=(const VirtualSlotOverride&) = delete;

 private:
  VYX_API::CalibrationBase& m_object;
  void* const* m_original = nullptr;
  std::vector<void*> m_table;
};

}  // namespace VYXBexel_API::test
