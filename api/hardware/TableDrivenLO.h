#pragma once
// What the table-driven synthesizer drivers (ADF5355, ADF4155, LMX2594,
// LMX2571) share: the chip's register layout as one static field table, the
// register image and the last-written words, single and bulk register
// writes, shadow read-back and the LO override file with the chip's fields
// registered in it.
//
// Field table: one static array per chip type of 23-byte entries
// {name[20], register, shift, length}; a field is addressed by its index.
// The driver's tuning code composes whole register words from the same
// entries (FieldBits), so the table is the one definition of the layout.
//
// Two words per chip register:
// - the image, what the next write sends: SetShadowRegister stores a whole
//   word, SetField changes one field of it (image[reg] keeps its other bits);
// - the last-written word, what was last sent to the chip or read back from
//   it: WriteRegister and BulkWriteRegister record the image word there;
//   GetField and ReadShadowRegister read it, never the image.
// ReadShadowRegister refreshes the last-written word through RF control's
// SPI read-back (readbackSPIShadowRegister) when RF control reports
// read-back enabled; a driver built with refreshOnGetField does the same in
// GetField.  Registers a chip only reads back (no image word) may be counted
// in knownRegisters beyond imageRegisters.
//
// Writes: WriteRegister sends image[reg] at once (SendRegisterWord: one SPI
// word to the chip-select mask unless the driver sends otherwise);
// BulkWriteRegister appends it to the bulk queue and CommitBulkWrite hands
// the whole queue to RF control's bulk SPI write (spiWriteRegisters) with
// the driver's bulk device number.  The queue is not emptied by the commit:
// each write sequence starts with ClearBulkQueue.
//
// Overrides: the constructor copies the whole field table into the owned
// override file object as {device number, name, register, shift, length,
// index} and enables it; ApplyFieldOverrides applies every matching field
// line of the file to the image (later lines win).  The drivers consult the
// file only while OverridesActive() (OPT_USE_LO_OVERRIDES).
//
// Register numbers or field indices outside the driver's tables are logged
// under LOG_ERROR and change nothing (reads answer 0).  No lock: callers
// hold RF control's register lock.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "api/hardware/RFControl.h"
#include "api/hardware/overrides/OverrideLOSettingsFile.h"
#include "api/hardware/iLO.h"
#include "api/usb/UsbLog.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

#pragma pack(push, 1)
// One entry of a chip's register-field table.
struct LoFieldTableEntry {
  char name[20];         // zero-terminated ASCII, at most 19 characters
  std::uint8_t reg;      // register number (index into the register image)
  std::uint8_t shift;    // position of the field's least significant bit
  std::uint8_t length;   // width in bits
};
#pragma pack(pop)
static_assert(sizeof(LoFieldTableEntry) == 23, "the field table's entries are 23 bytes");

class DEVICE_EXPORT TableDrivenLO : public iLO {
 public:
  // The chip as a driver describes it to the base.
  struct ChipAccess {
    std::int32_t deviceNumber = 0;     // part number in the override file: 5355, 4155, 2594, 2571
    const char* chipName = "";         // in the register log lines, e.g. "LMX2571"
    std::uint16_t chipSelectMask = 0;  // SPI drivers: the chip's select bits
    std::uint8_t bulkDeviceId = 0;     // device number of the bulk SPI block
    std::size_t imageRegisters = 0;    // registers 0 .. imageRegisters-1 have an image word
    std::size_t knownRegisters = 0;    // last-written words kept (at least imageRegisters)
    bool refreshOnGetField = false;    // GetField reads back through the SPI shadow first
  };

  ~TableDrivenLO() override;
  TableDrivenLO(const TableDrivenLO&) = delete;
  TableDrivenLO& operator=(const TableDrivenLO&) = delete;

  // iLO slots 41 to 45, 47 and 48.
  std::uint32_t WriteRegister(std::uint8_t reg) override;      // the word sent
  std::uint32_t BulkWriteRegister(std::uint8_t reg) override;  // the word queued
  void CommitBulkWrite() override;
  void SetShadowRegister(std::uint8_t reg, std::uint32_t value) override;
  std::uint32_t ReadShadowRegister(std::uint8_t reg) override;
  void SetField(std::uint8_t field, std::uint32_t value) override;
  std::uint32_t GetField(std::uint8_t reg, std::uint8_t length, std::uint8_t shift) override;

  // Read-only views (log dumps, tests).
  std::uint32_t ImageWord(std::uint8_t reg) const { return reg < m_image.size() ? m_image[reg] : 0; }
  std::uint32_t LastWrittenWord(std::uint8_t reg) const { return reg < m_lastWritten.size() ? m_lastWritten[reg] : 0; }
  // Whether the image holds a word for reg (set since construction or ClearImage).
  bool HasImageWord(std::uint8_t reg) const { return reg < m_imagePresent.size() && m_imagePresent[reg] != 0; }
  const std::vector<std::uint32_t>& BulkQueue() const { return m_bulkQueue; }
  const LoFieldTableEntry* FieldTable() const { return m_table; }
  std::size_t FieldCount() const { return m_fieldCount; }
  std::int32_t DeviceNumber() const { return m_chip.deviceNumber; }
  OverrideLOSettingsFile& Overrides() { return m_overrides; }

  // All ones of length bits (length 32 and more: all 32 bits).
  static constexpr std::uint32_t FieldMask(unsigned length) {
    return length >= 32 ? 0xFFFFFFFFu : (std::uint32_t{1} << length) - 1u;
  }

 protected:
  // rf: not owned, never null in use.  table: static, fieldCount entries.
  // registerOverrideFields: copy the table into the override file now (a
  // driver that must decide later calls RegisterOverrideFields itself).
  TableDrivenLO(RFControl* rf, const ChipAccess& chip, const LoFieldTableEntry* table, std::size_t fieldCount,
                bool registerOverrideFields = true);

  // Sends one image word to the chip: by default one SPI word to the
  // chip-select mask; a chip behind a register window overrides it.
  virtual void SendRegisterWord(std::uint8_t reg, std::uint32_t word);
  // Subaddress of the SPI shadow read-back of reg (by default reg itself).
  virtual unsigned ReadbackSubaddress(std::uint8_t reg) const { return reg; }
  enum class RegisterAccess { Write, BulkWrite, ReadShadow, ReadCached };
  // One LOG_LO_DETAIL line per register access; by default
  // "<Write|BulkWrite|Read shadow|Read cached> <chip> reg %2d, 0x%08x".
  virtual void LogRegisterAccess(RegisterAccess access, std::uint8_t reg, std::uint32_t word);

  // (value & mask) << shift of table entry field: its bits in a register word
  // (0 for an index outside the table).
  std::uint32_t FieldBits(std::uint8_t field, std::uint32_t value) const {
    return field < m_fieldCount ? EntryBits(m_table[field], value) : 0;
  }
  // (value & mask) << shift of one table entry.
  static constexpr std::uint32_t EntryBits(const LoFieldTableEntry& e, std::uint32_t value) {
    return e.shift >= 32 ? 0 : (value & FieldMask(e.length)) << e.shift;
  }
  // The field's value in word.
  std::uint32_t FieldOf(std::uint8_t field, std::uint32_t word) const {
    return field < m_fieldCount ? EntryValue(m_table[field], word) : 0;
  }
  // The value of one table entry's field in word.
  static constexpr std::uint32_t EntryValue(const LoFieldTableEntry& e, std::uint32_t word) {
    return e.shift >= 32 ? 0 : (word >> e.shift) & FieldMask(e.length);
  }

  void RegisterOverrideFields();
  // Applies every line of the override file that matches mode, this chip and
  // loFreqMHz and names a field of the table (SetField); answers the count.
  int ApplyFieldOverrides(int mode, double loFreqMHz);
  // Whether the engineering option OPT_USE_LO_OVERRIDES is set (read at every call).
  static bool OverridesActive() { return UsbOptionSet(OPT_USE_LO_OVERRIDES); }
  // While OverridesActive: the value of the override file's line name for
  // mode, this chip and loFreqMHz (GetNamedOverride, which logs it); false
  // otherwise or when no line matches.
  bool NamedOverride(const char* name, int mode, double loFreqMHz, std::uint16_t* value);

  // Starts a write sequence: empties the bulk queue and asks the log, once
  // for the sequence's words, whether register accesses are logged.
  void ClearBulkQueue() {
    m_bulkQueue.clear();
    m_logSequenceAccesses = LogsRegisterAccesses();
  }
  // BulkWriteRegister within a sequence begun by ClearBulkQueue.  Inlined:
  // a tune queues a dozen words, and a call per word costs more than the
  // word itself.
  [[gnu::always_inline]] std::uint32_t QueueBulkWord(std::uint8_t reg) {
    if (reg >= m_image.size()) return ReportNotInImage(reg, "BulkWriteRegister");
    return QueueBulkWordAs(reg, m_image[reg]);
  }
  // The same with a word of reg other than its image word (a strobe form of
  // the image word); reg must be in the image.
  [[gnu::always_inline]] std::uint32_t QueueBulkWordAs(std::uint8_t reg, std::uint32_t word) {
    if (m_logSequenceAccesses) LogRegisterAccess(RegisterAccess::BulkWrite, reg, word);
    m_bulkQueue.push_back(word);
    m_lastWritten[reg] = word;
    return word;
  }
  // CommitBulkWrite within a sequence that holds RF control's register lock
  // (m_rf not null), so that the block costs no check of its own.
  [[gnu::always_inline]] void CommitBulkQueue(const RFControl::OperationLock& lock) {
    if (!m_bulkQueue.empty()) {
      m_rf->QueueSpiWords(lock, m_chip.bulkDeviceId, m_chip.chipSelectMask, m_bulkQueue.data(), m_bulkQueue.size());
    }
  }
  // SetShadowRegister without the virtual call, for the drivers' own tuning.
  void SetImageWord(std::uint8_t reg, std::uint32_t value) {
    if (reg >= m_image.size()) {
      ReportNotInImage(reg, "SetShadowRegister");
      return;
    }
    if (m_image[reg] != value || m_imagePresent[reg] == 0) MarkMayDiffer(reg);
    m_image[reg] = value;
    m_imagePresent[reg] = 1;
  }
  // SetImageWord of registers 0 .. count-1 from words as two block copies (a
  // tune sets every register of its chip): all of them are marked as maybe
  // differing, rather than compared word by word.
  void SetImageWords(const std::uint32_t* words, std::size_t count) {
    if (count > m_image.size()) {
      for (std::size_t r = 0; r < count; ++r) SetImageWord(static_cast<std::uint8_t>(r), words[r]);
      return;
    }
    // memcpy, not copy_n: with a driver's constant count the compiler then
    // moves the words inline instead of calling memmove (they never overlap).
    std::memcpy(m_image.data(), words, count * sizeof *words);
    std::fill_n(m_imagePresent.begin(), count, std::uint8_t{1});
    for (std::size_t r = 0; r < count; r += 64) {
      m_mayDiffer[r / 64] |= count - r >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << (count - r)) - 1;
    }
  }
  // The registers whose image word may differ from the last-written one
  // (every register where they do differ is among them, and maybe others),
  // highest first:
  // calls visit(reg) for each and forgets them all.  A driver that sends
  // only changed words looks at these instead of its whole image.
  template <class Visit>
  void TakeMayDiffer(Visit visit) {
    for (std::size_t i = m_mayDiffer.size(); i-- > 0;) {
      std::uint64_t bits = m_mayDiffer[i];
      m_mayDiffer[i] = 0;
      while (bits != 0) {
        const int top = 63 - __builtin_clzll(bits);
        bits &= ~(std::uint64_t{1} << top);
        visit(static_cast<std::uint8_t>(i * 64 + static_cast<std::size_t>(top)));
      }
    }
  }
  void MarkMayDiffer(std::uint8_t reg) {
    if (reg / 64u < m_mayDiffer.size()) m_mayDiffer[reg / 64u] |= std::uint64_t{1} << (reg % 64u);
  }
  // Whether LogRegisterAccess lines are wanted now (LOG_LO_DETAIL).
  static bool LogsRegisterAccesses() { return UsbLogMaskSet(LOG_LO_DETAIL); }
  // Whether GetField does more than take the last-written word's bits: a
  // driver built with refreshOnGetField while RF control reads back or the
  // accesses are logged.
  // Inline: the LO1 PLL asks it twice per tune, and the answer is mostly the
  // first flag alone.
  bool FieldReadsRefresh() {
    return m_chip.refreshOnGetField && ((m_rf != nullptr && m_rf->IsSPIReadbackEnabled()) || LogsRegisterAccesses());
  }
  // Forgets every image word (HasImageWord false, words 0).
  void ClearImage();
  // Records word as last written to (or read back from) reg.
  void SetLastWritten(std::uint8_t reg, std::uint32_t word) {
    if (reg < m_lastWritten.size()) {
      m_lastWritten[reg] = word;
      MarkMayDiffer(reg);
    }
  }
  // Refreshes the last-written word of reg from the SPI shadow when RF
  // control has read-back enabled (a failed read keeps the word and is
  // logged); logs the access either way.  Answers the word.
  std::uint32_t RefreshFromShadow(std::uint8_t reg);

  bool InImage(std::uint8_t reg, const char* op) const {
    if (reg < m_image.size()) return true;
    ReportNotInImage(reg, op);
    return false;
  }
  // Logs that reg has no image word; answers 0.
  std::uint32_t ReportNotInImage(std::uint8_t reg, const char* op) const;

  RFControl* m_rf;
  ChipAccess m_chip;
  const LoFieldTableEntry* m_table;
  std::size_t m_fieldCount;
  std::vector<std::uint32_t> m_image;
  std::vector<std::uint8_t> m_imagePresent;  // 1 where the image holds a word
  std::vector<std::uint32_t> m_lastWritten;
  std::vector<std::uint32_t> m_bulkQueue;
  std::vector<std::uint64_t> m_mayDiffer;  // bit per register, see TakeMayDiffer
  bool m_logSequenceAccesses = false;  // LogsRegisterAccesses when the sequence began
  OverrideLOSettingsFile m_overrides;
  // The reference frequency the tuning uses (copied from the stored one at
  // construction and at every full tuning call).
  double m_refInUseHz;
};

}  // namespace VYX_API
