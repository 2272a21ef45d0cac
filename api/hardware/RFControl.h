#pragma once
// The register, SPI and timing layer of the instrument behind RFControlBase:
// every register the device manager, the device libraries and the chip
// drivers touch goes through one RFControl. Single writes go out at once, or
// collect in the open register transaction and leave as one write packet (at
// most one packet's worth at a time); reads flush pending writes first unless
// asked not to. A recursive lock serialises all register traffic of the
// object; the USB controller takes the inter-process USB mutex inside it for
// each packet, never the other way round.
//
// Rules kept beyond the bare operations:
// - A failed register read answers kRegisterReadFailed (no 16-bit register
//   value and no field value can equal it) and is logged under LOG_ERROR.
//   readRegisterField, ReadTestRegister, GetFrameID and GetFPGaTimeStamp
//   answer all ones as well, CheckIfBusyGPIF answers false; ReadScratchPadU16
//   and ReadScratchPadDouble, whose every answer is a possible value, log it.
// - An operation that opens a register transaction only for its own writes
//   (a pause, a shadow read-back) closes it again before it returns when no
//   transaction was open on entry, so that nothing it leaves behind holds a
//   later caller's immediate write in the queue. A transaction the caller
//   opened stays open, with the operation's writes queued in it. Both
//   operations hold the lock for their whole duration, so another thread's
//   write cannot fall into the middle of them.
// - SetControlLines checks every line before it writes any and refuses the
//   whole list (302) when one line would be refused.
//
// The family objects (register map, series constants, product) and the chip
// objects are owned here and built by the family set-up; until then the
// operations that need the register map log an error and do nothing.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "api/hardware/FieldDescriptor.h"
#include "api/hardware/RFControlBase.h"
#include "api/hardware/RegisterEntry.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DataManagerBase;
class IRegisterChannel;
class RFControlProduct;
class cControlRegisters;
class cDefinitions;
class cUSBControlBase;
class iGPS;

class DEVICE_EXPORT RFControl : public RFControlBase {
 public:
  // Answer of a register read whose USB transfer failed.
  static constexpr std::uint32_t kRegisterReadFailed = 0xFFFFFFFFu;
  // Answer of GetFPGaTimeStamp when one of its reads failed.
  static constexpr std::uint64_t kTimeStampReadFailed = ~std::uint64_t{0};
  // Register writes per packet until the controller tells otherwise.
  static constexpr std::int64_t kDefaultRegistersPerPacket = 253;
  // Scratch-pad mailbox: register 0x1000 | id.
  static constexpr unsigned kScratchPadBase = 0x1000;
  static constexpr unsigned kMailboxSyncTimerReset = 188;
  static constexpr unsigned kMailboxPauseUs = 195;
  static constexpr unsigned kMailboxSequencerPauseMs = 214;
  static constexpr unsigned kMailboxBulkSpiHeader = 245;
  // Longest pause handed over in one piece, and the pause one dummy write stands for.
  static constexpr unsigned kPauseChunkUs = 5000;
  static constexpr unsigned kDummyWritePauseUs = 50;
  // Sequencer pause between the two halves of a pulsed control line.
  static constexpr unsigned kControlLinePulseMs = 20;
  // Most lines one GetControlLines call reads, whatever the packet limit.
  static constexpr unsigned kMaxControlLineReads = 253;
  // Below this length SynchronizedSleep polls the instrument instead of sleeping.
  static constexpr unsigned kSyncSleepPollBelowMs = 200;
  // Interval between the two frame-id reads of CheckIfBusyGPIF.
  static constexpr unsigned kGpifBusyIntervalMs = 100;

  // Neither pointer is owned. controller carries the register traffic: a
  // cUSBController, or any controller that implements IRegisterChannel
  // (without either every read fails and writes are dropped, both logged).
  // Nothing is sent to the instrument here.
  RFControl(DataManagerBase* manager, cUSBControlBase* controller);
  ~RFControl() override;
  RFControl(const RFControl&) = delete;
  RFControl& operator=(const RFControl&) = delete;

  // Cached capabilities and series objects.
  int GetPlatformType() override;
  std::uint8_t GetPCBRevision() override;
  int GetFX3Version() override;
  bool IsMFCPresent() override;
  bool IsMFC18GHzModule() override;
  int GetLOArchitecture() override;
  bool IsFirmwareFlag238Set() override;
  bool GetTGEnableState() override;
  int GetDigitalPathDelaySamples() override;
  double ReadTemp() override;
  bool IsSPIReadbackEnabled() override;
  bool SaveFX3Log() override;
  cControlRegisters* GetControlRegisters() override;

  // Chip objects (null where the family has no such chip; never freed by the caller).
  iADC* GetIFADC() override;
  iADC* GetMonitorADC1() override;
  iADC* GetMonitorADC2() override;
  iADC* GetMonitorADC3() override;
  iADC* GetMonitorADC4() override;
  iADC* GetMonitorADC5() override;
  iTempSense* GetTempSensor() override;
  iTempSense* GetTempSensor2() override;
  iDAC* GetRefOscDAC() override;
  iDAC* GetAuxDAC1() override;
  iDAC* GetAuxDAC2() override;
  iLO* GetLO1() override;
  iLO* GetLO1ClockSynth() override;
  iLO* GetLO1Pll() override;
  iLO* GetLO2() override;
  iLO* GetTGLO() override;
  iGain* GetIFGain() override;
  iGain* GetLFGain() override;
  iAttenuator* GetIFAttenuator() override;
  iAttenuator* GetRFAttenuator() override;
  iAttenuator* GetRFAttenuator2() override;
  iAttenuator* GetStepAttenuator() override;
  iVoltSense* GetVoltageMonitor() override;
  iCGen* GetClockGenerator() override;
  iLO* GetExternalSigGen() override;
  // The GNSS receiver (Bexel/Cazmir family only); the device manager reads it
  // here, the device libraries never see it.
  iGPS* GnssReceiver() const { return m_gnssReceiver; }
  // The series constants of the family set-up; null before it (and for a
  // family without them).  The device manager reads the firmware minimums
  // and the over-temperature threshold here.
  cDefinitions* Definitions() const { return m_definitions; }

  // Register transactions and whole registers.
  void openTransaction() override;
  void closeTransaction() override;
  void discardTransaction() override;
  std::uint32_t readRegister(unsigned address) override;
  // entries [size: count]; keepPendingWrites: the read overtakes the queued writes.
  bool readRegisters(RegisterEntry* entries, std::int32_t count, bool keepPendingWrites) override;
  void writeRegister(unsigned address, unsigned value) override;
  std::uint64_t GetFPGaTimeStamp() override;  // instrument ticks
  std::uint32_t GetFrameID() override;
  bool CheckIfBusyGPIF() override;

  // The descriptor register that the instrument stamps into every frame
  // (0xFFFF while a change of settings is in progress).
  void SetFrameDescriptor(std::uint16_t descriptor) override;

  // Trigger settings written through a cache: a value equal to the one last
  // written (since construction) writes nothing.  The device manager's run
  // preparation calls them; a register changed by any other path is not
  // noticed.  The levels are IF-power detector codes, clamped to the series'
  // detector limit; the delay is in samples at 112 MHz.
  void SetIFPowerComputation(bool enable) override;
  void SetIFPowerTriggerLevelHigh(std::uint32_t level);
  void SetIFPowerTriggerLevelLow(std::uint32_t level);
  void SetTriggerDelay(std::uint32_t samples);

  // Scratch-pad mailbox and test register.
  void WriteScratchPadDouble(unsigned id, double value) override;
  double ReadScratchPadDouble(unsigned id) override;
  void WriteScratchPadU16(unsigned id, unsigned value) override;
  std::uint16_t ReadScratchPadU16(unsigned id) override;
  void WriteScratchPadDoubleQueue(unsigned id, double value) override;
  void WriteScratchPadU16Queue(unsigned id, unsigned value) override;
  void ClearScratchPadQueue() override;
  void CommitScratchPadQueue() override;
  void WriteTestRegister(unsigned value) override;
  std::uint32_t ReadTestRegister() override;

  // Named fields through the set and clear aliases.
  std::uint32_t readRegisterField(unsigned reg, const FieldDescriptor* field) override;
  void writeRegisterField(unsigned reg, const FieldDescriptor* field, unsigned value) override;

  // SPI bridge. word: the 32-bit pattern shifted into the chip selected by chipSelectMask.
  bool spiWriteRegister(unsigned chipSelectMask, std::uint32_t word);
  // The FPGA's shadow copy of the last word shifted into that chip for subaddress.
  std::uint32_t readbackSPIShadowRegister(unsigned chipSelectMask, unsigned subaddress);
  // words: fewer than 256, and fewer than the packet limit minus one, to travel as one bulk block.
  void spiWriteRegisters(std::uint8_t deviceId, std::uint16_t chipSelectMask,
                         const std::vector<std::uint32_t>& words) override;

  // Pauses and synchronised sleeps.
  void PauseMicroseconds(unsigned microseconds) override;
  void ResetSyncTimer() override;
  void SynchronizedSleep(unsigned milliseconds) override;

  // Numbered control lines 1000 to 1070 of the frequency-converter module.
  ReturnStatus GetControlLine(unsigned line, unsigned* state) override;
  ReturnStatus GetControlLines(const unsigned* lines, unsigned* states, unsigned count) override;
  ReturnStatus SetControlLine(unsigned line, unsigned state) override;
  ReturnStatus SetControlLines(const unsigned* lines, const unsigned* states, unsigned count) override;

 protected:
  // Deletes the product, the register map, the series constants, every chip
  // object, the GNSS receiver and the external signal generator, in that
  // order, each through its virtual destructor, and nulls each pointer. The
  // family set-up runs it before it builds a new set; so does the destructor.
  void ReleaseFamilyObjects();

  // State; the family set-up fills the capability, family and chip members.
  DataManagerBase* m_manager;      // not owned
  cUSBControlBase* m_usb;          // not owned
  std::unique_ptr<IRegisterChannel> m_ownChannel;  // adapter over m_usb when it needs one
  IRegisterChannel* m_registers;   // register traffic of m_usb, or null
  std::uint16_t m_spiTimeout = 1000;
  std::vector<RegisterEntry> m_transactionQueue;
  std::vector<RegisterEntry> m_scratchPadQueue;
  bool m_transactionOpen = false;
  std::uint8_t m_pcbRevision = 0;
  int m_fx3Version = 0;  // major * 100 + minor
  bool m_mfcPresent = false;
  bool m_mfc18GHzModule = false;
  int m_loArchitecture = -1;
  int m_mfcBoardRevision = -1;
  bool m_3_3VEnable = false;
  cControlRegisters* m_controlRegisters = nullptr;  // owned
  cDefinitions* m_definitions = nullptr;            // owned
  bool m_spiReadbackEnabled = false;
  bool m_firmwareFlag238 = false;
  bool m_tgEnabled = false;
  RFControlProduct* m_product = nullptr;  // owned
  // Chip objects, owned.
  iADC* m_ifADC = nullptr;
  iADC* m_monitorADC[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
  iTempSense* m_tempSensor = nullptr;
  iTempSense* m_tempSensor2 = nullptr;
  iDAC* m_refOscDAC = nullptr;
  iDAC* m_auxDAC1 = nullptr;
  iDAC* m_auxDAC2 = nullptr;
  iCGen* m_clockGenerator = nullptr;
  iLO* m_lo1 = nullptr;
  iLO* m_lo1ClockSynth = nullptr;
  iLO* m_lo1Pll = nullptr;
  iLO* m_lo2 = nullptr;
  iLO* m_tgLO = nullptr;
  iGain* m_ifGain = nullptr;
  iGain* m_lfGain = nullptr;
  iAttenuator* m_ifAttenuator = nullptr;
  iAttenuator* m_rfAttenuator = nullptr;
  iAttenuator* m_rfAttenuator2 = nullptr;
  iAttenuator* m_stepAttenuator = nullptr;
  iVoltSense* m_voltageMonitor = nullptr;
  iGPS* m_gnssReceiver = nullptr;   // owned
  iLO* m_externalSigGen = nullptr;  // owned
  std::recursive_mutex m_lock;
  bool m_bulkSpiEnabled = false;

  // A trigger register's write-through cache: invalid until the first write.
  struct CachedWord {
    std::uint32_t value = 0;
    bool valid = false;
  };
  CachedWord m_ifPowerTriggerHigh;
  CachedWord m_ifPowerTriggerLow;
  CachedWord m_triggerDelay;
  CachedWord m_ifPowerComputation;

 private:
  // The register channel of a controller: its own when it implements one,
  // else an adapter over cUSBController kept in holder; null for neither.
  static IRegisterChannel* RegisterChannelOf(cUSBControlBase* controller, std::unique_ptr<IRegisterChannel>& holder);
  std::int64_t RegistersPerPacket();
  // False (and an error logged naming op) until the family set-up built the map.
  bool HaveRegisterMap(const char* op);
  unsigned MapWord(int position) const;
  FieldDescriptor MapField(int position) const;
  // Writes 1 to the capture-control latch field at map position latchField,
  // then reads count registers (map positions firstWord on), lowest word first.
  // False when a read failed.
  bool LatchAndReadWords(int latchField, int firstWord, int count, std::uint64_t* value);
  // 0 when the write of state to line is allowed; otherwise the status to answer.
  ReturnStatus CheckControlLineWrite(unsigned line, unsigned state);
  // True when value differs from the cached one or nothing was written yet;
  // logs name(value:T/F) under LOG_HW.  The caller updates the cache.
  static bool NeedsWrite(CachedWord& cache, std::uint32_t value, const char* name);
  // A level clamped to the series' detector limit, written as its low and
  // high halves at the map positions lowWord and highWord.
  void WriteTriggerLevel(CachedWord& cache, std::uint32_t level, int lowWord, int highWord, const char* name);
  // The scratch-pad words a double takes (id 0, 4 and 26 leave word 0 out).
  static std::vector<RegisterEntry> ScratchPadDoubleWords(unsigned id, double value);
};

}  // namespace VYX_API
