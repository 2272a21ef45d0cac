/*
 * Keeps a synthesizer's register image and last-written words in step while fields are edited,
 * words are sent and shadows are read back. Edits by SetField or SetShadowRegister touch the image
 * alone; WriteRegister or the bulk queue then carries image words towards the chip and records
 * them as last written. Where the two sets may diverge, a bit in m_mayDiffer is set, which lets
 * TakeMayDiffer find candidates without scanning the image.
 */
#include "api/hardware/TableDrivenLO.h"

#include <algorithm>

#include "api/hardware/RFControl.h"
#include "api/usb/UsbLog.h"

namespace VYX_API {

TableDrivenLO::TableDrivenLO(RFControl* rf, const ChipAccess& chip, const LoFieldTableEntry* table,
                             std::size_t fieldCount, bool registerOverrideFields)
    : m_rf(rf),
      m_chip(chip),
      m_table(table),
      m_fieldCount(table ? fieldCount : 0),
      m_image(chip.imageRegisters, 0),
      m_imagePresent(chip.imageRegisters, 0),
      m_lastWritten(std::max(chip.imageRegisters, chip.knownRegisters), 0),
      m_mayDiffer((chip.imageRegisters + 63) / 64, 0),
      m_refInUseHz(m_refFrequencyHz) {
  // The vector may be larger than the count the driver gave, so the stored count is aligned with
  // it.
  m_chip.knownRegisters = m_lastWritten.size();
  if (m_chip.chipName == nullptr) m_chip.chipName = "";
  if (registerOverrideFields) RegisterOverrideFields();
  m_overrides.SetEnabled(true);
}

TableDrivenLO::~TableDrivenLO() = default;

void TableDrivenLO::RegisterOverrideFields() {
  for (std::size_t i = 0; i < m_fieldCount; ++i) {
    const LoFieldTableEntry& e = m_table[i];
    // The table's names are terminated within their 20 bytes; cut one that is not.
    char name[sizeof e.name + 1] = {};
    std::copy(std::begin(e.name), std::end(e.name), name);
    // The index i is registered with the field, and ApplyFieldOverrides passes the index it gets
    // back to SetField.
    m_overrides.AddField(m_chip.deviceNumber, name, e.reg, e.shift, e.length, static_cast<std::uint8_t>(i));
  }
}

bool TableDrivenLO::NamedOverride(const char* name, int mode, double loFreqMHz, std::uint16_t* value) {
  return OverridesActive() && m_overrides.GetNamedOverride(name, mode, m_chip.deviceNumber, loFreqMHz, value);
}

// Does not test OverridesActive itself, so the caller decides whether the file applies.
int TableDrivenLO::ApplyFieldOverrides(int mode, double loFreqMHz) {
  int applied = 0;
  for (int line = 0; line < m_overrides.LineCount(); ++line) {
    std::uint8_t field = 0;
    std::uint32_t value = 0;
    if (m_overrides.GetFieldOverride(mode, line, m_chip.deviceNumber, loFreqMHz, &field, &value)) {
      SetField(field, value);
      ++applied;
    }
  }
  return applied;
}

std::uint32_t TableDrivenLO::ReportNotInImage(std::uint8_t reg, const char* op) const {
  VYX_USB_LOG(LOG_ERROR, "ERROR: %s::%s - register %d is not in the register image", m_chip.chipName, op, reg);
  return 0;
}

void TableDrivenLO::ClearImage() {
  std::fill(m_image.begin(), m_image.end(), 0u);
  std::fill(m_imagePresent.begin(), m_imagePresent.end(), std::uint8_t{0});
  // Zeroed words may no longer match the last-written ones, so every bit is set, including those
  // past the last register in the final 64-bit word.
  std::fill(m_mayDiffer.begin(), m_mayDiffer.end(), ~std::uint64_t{0});
}

void TableDrivenLO::SendRegisterWord(std::uint8_t /*reg*/, std::uint32_t word) {
  if (m_rf) m_rf->spiWriteRegister(m_chip.chipSelectMask, word);
}

void TableDrivenLO::LogRegisterAccess(RegisterAccess access, std::uint8_t reg, std::uint32_t word) {
  // Indexed by RegisterAccess, so the order must match the enumerators.
  static const char* const kVerb[] = {"Write", "BulkWrite", "Read shadow", "Read cached"};
  VYX_USB_LOG(LOG_LO_DETAIL, "%s %s reg %2d, 0x%08x", kVerb[static_cast<int>(access)], m_chip.chipName, reg, word);
}

std::uint32_t TableDrivenLO::WriteRegister(std::uint8_t reg) {
  if (!InImage(reg, "WriteRegister")) return 0;
  const std::uint32_t word = m_image[reg];
  LogRegisterAccess(RegisterAccess::Write, reg, word);
  SendRegisterWord(reg, word);
  // No mark is needed here, since both words are now equal; a mark left from earlier costs only an
  // extra visit.
  m_lastWritten[reg] = word;
  return word;
}

std::uint32_t TableDrivenLO::BulkWriteRegister(std::uint8_t reg) {
  // Asked again per call, because this entry point may be used without ClearBulkQueue.
  m_logSequenceAccesses = LogsRegisterAccesses();
  return QueueBulkWord(reg);
}

void TableDrivenLO::CommitBulkWrite() {
  // Must come before the lock, which dereferences m_rf.
  if (m_rf == nullptr) return;
  RFControl::OperationLock lock(*m_rf);
  CommitBulkQueue(lock);
}

void TableDrivenLO::SetShadowRegister(std::uint8_t reg, std::uint32_t value) { SetImageWord(reg, value); }

std::uint32_t TableDrivenLO::RefreshFromShadow(std::uint8_t reg) {
  // Checked against the last-written words rather than the image, so registers that are only read
  // back are accepted.
  if (reg >= m_lastWritten.size()) {
    VYX_USB_LOG(LOG_ERROR, "ERROR: %s::ReadShadowRegister - register %d is not kept", m_chip.chipName, reg);
    return 0;
  }
  if (m_rf && m_rf->IsSPIReadbackEnabled()) {
    const std::uint32_t word = m_rf->readbackSPIShadowRegister(m_chip.chipSelectMask, ReadbackSubaddress(reg));
    // No register word of these chips is all ones: that is a failed read, which must not pass for the chip's state.
    if (word == RFControl::kRegisterReadFailed) {
      VYX_USB_LOG(LOG_ERROR, "ERROR: %s::ReadShadowRegister - read-back of reg %d failed, last written word kept",
                  m_chip.chipName, reg);
    } else {
      m_lastWritten[reg] = word;
      // The word read back may disagree with the image, which a driver sending only changed words
      // must notice.
      MarkMayDiffer(reg);
    }
    if (LogsRegisterAccesses()) LogRegisterAccess(RegisterAccess::ReadShadow, reg, m_lastWritten[reg]);
  } else if (LogsRegisterAccesses()) {
    LogRegisterAccess(RegisterAccess::ReadCached, reg, m_lastWritten[reg]);
  }
  return m_lastWritten[reg];
}

std::uint32_t TableDrivenLO::ReadShadowRegister(std::uint8_t reg) { return RefreshFromShadow(reg); }

void TableDrivenLO::SetField(std::uint8_t field, std::uint32_t value) {
  if (field >= m_fieldCount) {
    VYX_USB_LOG(LOG_ERROR, "ERROR: %s::SetField - field %d is not in the field table", m_chip.chipName, field);
    return;
  }
  const LoFieldTableEntry& e = m_table[field];
  if (!InImage(e.reg, "SetField") || e.shift >= 32) return;
  // With shift 4 and length 3 the mask is 0x70: value 9 is cut to 1, and an image word of 0xFF
  // becomes 0x9F.
  const std::uint32_t mask = FieldMask(e.length) << e.shift;
  m_image[e.reg] = (m_image[e.reg] & ~mask) | ((value << e.shift) & mask);
  m_imagePresent[e.reg] = 1;
  MarkMayDiffer(e.reg);
}

std::uint32_t TableDrivenLO::GetField(std::uint8_t reg, std::uint8_t length, std::uint8_t shift) {
  if (reg >= m_lastWritten.size()) {
    VYX_USB_LOG(LOG_ERROR, "ERROR: %s::GetField - register %d is not kept", m_chip.chipName, reg);
    return 0;
  }
  const std::uint32_t word = m_chip.refreshOnGetField ? RefreshFromShadow(reg) : m_lastWritten[reg];
  // Shifting a 32-bit word by 32 or more is undefined, so such a request answers 0.
  if (shift >= 32) return 0;
  return (word >> shift) & FieldMask(length);
}

}  // namespace VYX_API
