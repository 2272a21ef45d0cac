#pragma once
// The register, SPI and timing layer of the instrument behind RFControlBase:
// every register the device manager, the device libraries and the chip
// drivers touch goes through one RFControl. Single writes go out at once, or
// collect in the open register transaction and leave as one write packet (at
// most one packet's worth at a time); reads flush pending writes first unless
// asked not to. A recursive lock serialises all register traffic of the
// object; the USB controller takes the inter-process USB mutex inside it for
// each packet, never the other way round.  The thread that opens a
// transaction takes the lock once and holds it until it closes the
// transaction: the operations it calls meanwhile take no lock of their own,
// and every other thread waits for the whole transaction.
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

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "api/hardware/BandSwitchMaps.h"
#include "api/hardware/FieldDescriptor.h"
#include "api/hardware/RFControlBase.h"
#include "api/hardware/RFControlLog.h"
#include "api/hardware/RegisterMapWords.h"
#include "api/hardware/RegisterEntry.h"
#include "api/hardware/RegisterQueue.h"
#include "devices/common/DeviceExport.h"
#include "devices/common/cControlRegisters.h"

namespace VYX_API {

class DataManagerBase;
class IControllerServices;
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

  // ---- family set-up (RFControlFamily.cpp) ----
  // Storage the family objects are built in: the sizes the device libraries'
  // exported constructors are made for.  The objects hold a virtual table
  // and pointers, so each build has its own sizes (64-bit, 32-bit).
  static constexpr bool kWidePointers = sizeof(void*) == 8;
  static constexpr std::size_t kRegisterMapBytes = kWidePointers ? 4024 : 4020;
  static constexpr std::size_t kDefinitionsBytes = kWidePointers ? 40 : 36;
  static constexpr std::size_t kOrlinProductBytes = kWidePointers ? 16 : 8;
  static constexpr std::size_t kBexelProductBytes = kWidePointers ? 24 : 12;
  // Replaces the whole set: the teardown, then for family 0 (Orlin) or 1
  // (Bexel/Cazmir) the register map, series constants and product, the
  // cached capabilities and one driver per chip of the board (by PCB
  // revision); any other family builds nothing.  A capability read that
  // fails is tried once more; a PCB revision that still cannot be read is
  // logged and taken as 0 (the chip set of a minimal connect).
  void InitializeFamily(unsigned family) override;
  // Brings every chip to its power-on settings in one register transaction;
  // once per connection, after InitializeFamily.  Virtual only so that the
  // device manager's tests can stand in for it (no slot of RFControlBase).
  virtual void InitializeComponents();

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

  // Register transactions and whole registers.  openTransaction takes the
  // register lock unless the calling thread's own transaction is already
  // open (a second open only re-reads the packet size); closeTransaction
  // sends the queue and releases it.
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
  // Holds the register lock while it lives and opens a transaction; at its
  // end closes the transaction again unless the caller had one open on entry
  // (the rule above, for a chip driver's own sequence of writes and reads).
  class OwnTransaction {
   public:
    explicit OwnTransaction(RFControl& rf) : m_rf(rf), m_callerTransaction(rf.OwnsTransaction()) {
      rf.openTransaction();
    }
    ~OwnTransaction() {
      if (!m_callerTransaction) m_rf.closeTransaction();
    }
    OwnTransaction(const OwnTransaction&) = delete;
    OwnTransaction& operator=(const OwnTransaction&) = delete;

   private:
    RFControl& m_rf;
    bool m_callerTransaction;
  };
  // Whether the calling thread has a transaction open (and so holds the
  // register lock): a chip driver that opens one for its own sequence closes
  // it again only when this was false on entry.
  bool OwnsTransaction() const {
    return m_transactionOwner.load(std::memory_order_relaxed) == std::this_thread::get_id();
  }
  // The register lock of one operation: taken unless the calling thread's
  // open transaction already holds it.  The queue operations below take one
  // as proof that their caller holds the lock.
  class OperationLock {
   public:
    explicit OperationLock(RFControl& rf) : m_mutex(rf.OwnsTransaction() ? nullptr : &rf.m_lock) {
      if (m_mutex != nullptr) m_mutex->lock();
    }
    ~OperationLock() {
      if (m_mutex != nullptr) m_mutex->unlock();
    }
    OperationLock(const OperationLock&) = delete;
    OperationLock& operator=(const OperationLock&) = delete;

   private:
    std::recursive_mutex* m_mutex;
  };
  // words: fewer than 256, and fewer than the packet limit minus one, to travel as one bulk block.
  void spiWriteRegisters(std::uint8_t deviceId, std::uint16_t chipSelectMask,
                         const std::vector<std::uint32_t>& words) override;

  // The writes of WriteScratchPadDoubleQueue, WriteScratchPadU16Queue and
  // spiWriteRegisters (log lines included) for a caller that holds the
  // register lock: a chip driver takes one OperationLock for its sequence
  // of writes, since a check of the lock per call costs more than the words.
  void QueueScratchPadDouble(const OperationLock&, unsigned id, double value) {
    RFC_LOG(LOG_HW, "RFControl::WriteScratchPadDoubleQueue(reg=%d, val=%f)", id, value);
    const ScratchPadDouble words = ScratchPadDoubleWords(id, value);
    words.CopyTo(m_scratchPadQueue.Extend(words.size()));
  }
  void QueueScratchPadU16(const OperationLock&, unsigned id, unsigned value) {
    RFC_LOG(LOG_HW, "RFControl::WriteScratchPadU16Queue(reg=0x%04x, val=0x%x) (%d)", id, value & 0xFFFFu, value);
    m_scratchPadQueue.push_back(RegisterEntry{id | kScratchPadBase, value & 0xFFFFu});
  }
  // words [size: count].  Inline for the common case, a block that joins
  // the open packet: each synthesizer of a tune sends one.
  [[gnu::always_inline]] void QueueSpiWords(const OperationLock& lock, std::uint8_t deviceId,
                                            std::uint16_t chipSelectMask, const std::uint32_t* words,
                                            std::size_t count) {
    if (m_transactionOpen && m_bulkSpiEnabled && count != 0 && count <= 0xFF &&
        static_cast<std::int64_t>(m_transactionQueue.size() + count) + 1 < m_transactionLimit) {
      AppendSpiBlock(deviceId, words, count);
      return;
    }
    QueueSpiWordsOutsidePacket(lock, deviceId, chipSelectMask, words, count);
  }

  // Pauses and synchronised sleeps.
  void PauseMicroseconds(unsigned microseconds) override;
  void ResetSyncTimer() override;
  // Sends what is queued, waits on the host with the lock held (through the
  // synchronised wait below), then reopens a transaction that was open.
  void SynchronizedSleep(unsigned milliseconds) override;
  // The host-side wait of SynchronizedSleep, milliseconds; it runs under the
  // lock with nothing queued.  Empty (the default): the wait measured on the
  // steady clock, polling the instrument below kSyncSleepPollBelowMs.  A test
  // hands in one that moves its fake clock (the emulator's, say), so that the
  // settles of a sequence pass at once; empty restores the default.
  using SynchronizedWait = std::function<void(unsigned milliseconds)>;
  void SetSynchronizedWait(SynchronizedWait wait);

  // Numbered control lines 1000 to 1070 of the frequency-converter module.
  ReturnStatus GetControlLine(unsigned line, unsigned* state) override;
  ReturnStatus GetControlLines(const unsigned* lines, unsigned* states, unsigned count) override;
  ReturnStatus SetControlLine(unsigned line, unsigned state) override;
  ReturnStatus SetControlLines(const unsigned* lines, const unsigned* states, unsigned count) override;

  // ---- named accessors ----
  // Each switches or reads one named field of the series register map (or
  // forwards to the series product); gates on the LO architecture, the PCB
  // revision or an option come first. A getter whose register read failed
  // answers false (a bool, inverted or lock getter) or kRegisterReadFailed
  // (a field value), never the field's active state.
  static constexpr std::uint64_t kFpgaSerialReadFailed = ~std::uint64_t{0};
  // Wait of Set3_3VEn after the switch, for the supplies to settle.
  static constexpr unsigned k3_3VSettleMs = 5000;

  // Sleeps of the accessors that wait (Set3_3VEn); a test hands in a fake.
  using MillisecondSleep = std::function<void(unsigned milliseconds)>;
  void SetMillisecondSleep(MillisecondSleep sleep);

  // Identity and capabilities.
  void PowerDownRFPaths() override;
  unsigned GetProjectCode() override;
  unsigned QueryPCBRevision() override;
  bool Is3GHzBoard() override;
  bool IsTGPresent() override;
  unsigned GetFWMajorRev() override;
  unsigned GetFWMinorRev() override;
  // Four field reads under one lock; kFpgaSerialReadFailed when one failed.
  std::uint64_t GetFPGASerial() override;
  int QueryFX3Version() override;  // major * 100 + minor, 0 when unknown
  bool IsPCBRevisionAbove2() override;
  bool IsMFCModel() override;

  // Locks and reference.
  bool GetLastLockWaitResult() override;
  std::uint16_t GetLastLockWaitMask() override;
  void SetExtRefSelect(bool enable) override;
  bool GetExtRefSelect() override;
  bool TGLocked() override;
  bool LO2Locked() override;
  bool LO1Locked(bool checkTg, bool checkLo1Clock) override;
  bool LO1Locked() override;
  bool LO1VcoLocked() override;
  bool RefClkLocked() override;
  bool RefClkLockedSticky() override;
  bool LO1ClockLocked() override;
  bool LO1ClockLockedSticky() override;
  void SetTGLockEn(bool enable) override;
  bool GetTGLockEn() override;
  void SetLO2LockEn(bool enable) override;
  bool GetLO2LockEn() override;
  void SetLO1LockEn(bool enable) override;
  bool GetLO1LockEn() override;
  void SetLO1ClockLockEn(bool enable) override;
  bool GetLO1ClockLockEn() override;
  void SetRefClkLockEn(bool enable) override;
  bool GetRefClkLockEn() override;
  void SetLO1ClockEnable(bool enable) override;
  bool GetReferenceCountOverflow() override;
  bool GetReferenceCountDone() override;
  void SetReferenceCountStart(bool enable) override;
  bool GetReferenceCountStart() override;
  void SetReferenceCountEnable(bool enable) override;
  bool GetReferenceCountEnable() override;

  // Supplies and front end.
  void Set28VoltOutputEnable(bool enable) override;
  bool Get28VoltOutputEnable() override;
  void Set28VoltPowerEnable(bool enable) override;
  bool Get28VoltPowerEnable() override;
  void SetLFAmpEnable(bool enable) override;
  bool GetLFAmpEnable() override;
  void SetHBAmpEnable(bool enable) override;
  bool GetHBAmpEnable() override;
  void SetMEAmpEnable(bool enable) override;
  bool GetMEAmpEnable() override;
  void SetPreampEnable(bool enable) override;
  bool GetPreampEnable() override;
  void SetInputEnable(bool enable) override;
  bool GetInputEnable() override;
  void SetPreampSelect(bool enable) override;
  bool GetPreampSelect() override;
  void SetNrmSourceSelect(bool enable) override;
  bool GetNrmSourceSelect() override;
  void SetNrmSourceEnable(bool enable) override;
  bool GetNrmSourceEnable() override;
  void Set20dBAttenSelect(bool enable) override;
  bool Get20dBAttenSelect() override;
  void Set20dBAttenEnable(bool enable) override;
  bool Get20dBAttenEnable() override;
  void Set5VEn(bool enable) override;
  bool Get5VEn() override;
  // Stores the state, asks the USB controller to switch the 3.3 V enable (a
  // refusal is logged) and then waits k3_3VSettleMs on the calling thread.
  void Set3_3VEn(bool enable) override;
  bool Get3_3VEn() override;
  void SetLFPathPowerUp(bool enable) override;
  bool GetLFPathPowerUp() override;
  void SetLFPathEnable(bool enable) override;
  bool GetLFPathEnable() override;
  void SetDisableRefToLO1(bool enable) override;
  bool GetDisableRefToLO1() override;
  void SetFirstMixerEnable(bool enable) override;
  bool GetFirstMixerEnable() override;
  void SetFirstIFSelect(bool enable) override;
  bool GetFirstIFSelect() override;
  void SetLO1OutEnable(bool enable) override;
  bool GetLO1OutEnable() override;
  void SetLO1Power(bool enable) override;
  bool GetLO1Power() override;
  void SetIFPowerMode(bool enable) override;
  bool GetIFPowerMode() override;
  void SetIFPathEnable(bool enable) override;
  bool GetIFPathEnable() override;
  void SetLO2Enable(bool enable) override;
  bool GetLO2Enable() override;
  void SetSecondMixerEnable(bool enable) override;
  bool GetSecondMixerEnable() override;
  void SetIFPathSelect(bool enable) override;
  bool GetIFPathSelect() override;
  void SetHighIFEnable(bool enable) override;
  bool GetHighIFEnable() override;
  void SetLowIFEnable(bool enable) override;
  bool GetLowIFEnable() override;
  void SetLO1SynthEnable(bool enable) override;
  bool GetLO1SynthEnable() override;
  // Active low from PCB revision 3 on, active high below.
  bool GetLO2LowFreqPowerEnable() override;
  void SetLO2LowFreqPowerEnable(bool enable) override;
  bool GetIFAmp3Enable() override;
  void SetIFAmp3Enable(bool enable) override;
  bool GetLO2HighFreqPowerEnable() override;
  void SetLO2HighFreqPowerEnable(bool enable) override;
  void SetIFAmpEnable(bool enable) override;
  bool GetIFAmpEnable() override;
  void SetIFAmpLowPowerMode(bool enable) override;
  bool GetIFAmpLowPowerMode() override;
  bool GetNarrowIFFilterInputSelectNarrow() override;
  void SetNarrowIFFilterInputSelectNarrow(bool enable) override;
  bool GetNarrowIFFilterOutputSelectWide() override;
  void SetNarrowIFFilterOutputSelectWide(bool enable) override;

  // Tracking generator.
  bool GetTGBandHighbandSelect() override;
  // false also selects the high-band source (SetTGMBHBSourceHighbandSelect(1)).
  void SetTGBandHighbandSelect(bool enable) override;
  bool GetTGMBHBSourceHighbandSelect() override;
  void SetTGMBHBSourceHighbandSelect(int select) override;
  unsigned GetTGBridgeSelect() override;
  void SetTGBridgeSelect(unsigned bridge) override;
  bool GetTGBridgeEnable() override;
  // enable (low 8 bits, cut to the field) goes to both bridge-enable fields.
  void SetTGBridgeEnable(unsigned enable) override;
  bool GetNarrowTGLoopBWFilterEnable() override;
  void SetNarrowTGLoopBWFilterEnable(bool enable) override;
  bool GetTGCrossover() override;
  void SetTGCrossover(bool enable) override;
  bool GetTGEnable() override;
  // Also sets the flag GetTGEnableState answers.
  void SetTGEnable(bool enable) override;
  void StartTGVcoReadback() override;
  std::uint32_t GetTGVcoReadback() override;
  void SetTGVNASelect(bool enable) override;
  bool GetTGVNASelect() override;

  // LO1 and LO2 paths, filters, reference and normalisation source.
  bool GetLO1ClockBypass() override;
  void SetLO1ClockBypass(bool enable) override;
  bool GetIF2LowSelect() override;
  void SetIF2LowSelect(bool enable) override;
  bool GetFilterSelect2_4() override;
  void SetFilterSelect2_4(bool enable) override;
  bool GetFilter2_4OutSelect4() override;
  void SetFilter2_4OutSelect4(bool enable) override;
  bool GetFilter2_4InSelect2() override;
  void SetFilter2_4InSelect2(bool enable) override;
  bool GetFilter1_3OutSelect1() override;
  void SetFilter1_3OutSelect1(bool enable) override;
  bool GetFilter1_3InSelect3() override;
  void SetFilter1_3InSelect3(bool enable) override;
  bool GetLO2RFHighbandSelect() override;
  void SetLO2RFHighbandSelect(bool enable) override;
  unsigned GetLO1RfOutput() override;
  void SetLO1RfOutput(int output) override;
  bool GetLO1RFLowbandSelect() override;
  void SetLO1RFLowbandSelect(bool enable) override;
  bool GetRFLowPathSelect() override;
  void SetRFLowPathSelect(bool enable) override;
  bool GetMEAmpSelect() override;
  void SetMEAmpSelect(bool enable) override;
  bool GetBridgeSwitchSelect() override;
  void SetBridgeSwitchSelect(bool enable) override;
  bool GetInputSwitchSelect() override;
  void SetInputSwitchSelect(bool enable) override;
  void StartLO1VcoReadback() override;
  std::uint32_t GetLO1VcoReadback() override;
  bool GetPRBSOutputDisable() override;
  void SetPRBSOutputDisable(bool enable) override;
  bool GetPRBSHiResEnable() override;
  void SetPRBSHiResEnable(bool enable) override;
  bool GetPRBSEnable() override;
  void SetPRBSEnable(bool enable) override;
  bool GetNorm125MHzSelect() override;
  void SetNorm125MHzSelect(bool enable) override;
  bool GetNorm10MHzEnable() override;
  void SetNorm10MHzEnable(bool enable) override;
  bool GetInternalReferenceOut() override;
  void SetInternalReferenceOut(bool enable) override;
  bool GetNormPRBSReset() override;
  void SetNormPRBSReset(bool enable) override;
  void SetSPITimeout(std::uint16_t timeout) override;
  // high: the LO2 RF high-band select written with the negated argument.
  void SetLO2Band(bool high) override;
  bool GetLO2Band() override;
  void SetLO1Clock2Disable(bool enable) override;
  bool GetLO1Clock2Disable() override;
  void SetLO1ClockInHighFreqPathSelect(bool enable) override;
  bool GetLO1ClockInHighFreqPathSelect() override;
  // Writes 0 whatever its argument while OPT_FORCE_BYPASS_LO1_FILTER_PATH is set.
  void SetLO1OutFilteredPathSelect(bool enable) override;
  bool GetLO1OutFilteredPathSelect() override;

  // Trigger and data control.
  bool GetSelGps1PpsMode() override;
  void SetSelGps1PpsMode(bool enable) override;
  unsigned GetTriggerMode() override;
  void SetTriggerMode(unsigned mode) override;
  bool GetIFPowerComputation() override;
  void SetTriggerTransition(unsigned transition) override;
  unsigned GetTriggerTransition() override;
  void SetTriggerSource(unsigned source) override;
  unsigned GetTriggerSource() override;
  void Set1PPsEnable(bool enable) override;
  bool Get1PPsEnable() override;
  void SetDataInv(bool enable) override;
  bool GetDataInv() override;

  // ---- frequency-converter module (RFControlModule.cpp) ----
  // Operations on the module's own registers do nothing (setters) or answer
  // their stated value (getters) without a module, before any log line. A
  // getter whose read failed never answers an active state.
  bool IsMFCInterfacePresent() override;
  // The detection, run once by the Bexel/Cazmir family set-up: the interface
  // handshake of register 0x28, then the module kind. Sets the present flag.
  bool DetectMFCModule();
  bool ProbeMFC18GHzModulePresent() override;
  MfcBoardRevision GetMFCBoardRevision() override;
  double GetMFCFPGAVersion() override;  // major + minor / 1000
  void SetMFCPowerSuppliesEnable(bool enable) override;
  bool GetMFCPowerSuppliesEnable() override;
  // The latching relay: a pulse on its set or reset coil; force pulses even
  // when the stored state (scratch-pad word 231) already matches. A switch
  // register that cannot be read is not rewritten.
  void SetMFC10dBEnable(bool enable, bool force) override;
  bool GetMFC10dBEnable() override;
  void SetMFC10dBAttenuator(bool enable) override;
  bool GetMFC10dBAttenuator() override;
  void SetMFC10dBAttenuatorAlt(bool enable) override;
  bool GetMFC10dBAttenuatorAlt() override;
  void SetMFCHighBandSelect(bool enable) override;
  bool GetMFCHighBandSelect() override;
  void SetMFCHighBandPath(bool enable) override;
  bool GetMFCHighBandPath() override;
  void SetMFCIFSW2SelectMFC(bool enable) override;
  bool GetMFCIFSW2SelectMFC() override;
  void SetLO1OutMFCPathSelect(bool enable) override;
  bool GetLO1OutMFCPathSelect() override;
  void SetMFCPreampEnable(bool enable) override;
  bool GetMFCPreampEnable() override;
  void SetMFCMEAmpEnable(bool enable) override;
  bool GetMFCMEAmpEnable() override;
  void SetMFCLOAmpEnable(bool enable) override;
  bool GetMFCLOAmpEnable() override;
  void SetMFC20dBSwitchEnable(bool enable) override;
  bool GetMFC20dBSwitchEnable() override;
  void SetMFCPreampSwitchEnable(bool enable) override;
  bool GetMFCPreampSwitchEnable() override;
  // path: 0 preamplifier, 1 through, 2 20 dB; getters answer 3 for none of them.
  void SetMFC20dBThruPreampSwitchOut(int path) override;
  int GetMFC20dBThruPreampSwitchOut() override;
  void SetMFC20dBThruPreampPath(int path) override;
  int GetMFC20dBThruPreampPath() override;
  // Whole dB, truncated toward zero and held to the attenuator's 0 to 31 dB.
  void SetMFCRFAttenuatorLevel(double attenuationDb) override;
  double GetMFCRFAttenuatorLevel() override;
  // path 0 bypass, 1 to 8 filters (18 GHz module: 1 to 5), 9 off; the getter
  // answers 10 for a state that is none of them.
  void SetMfcPreselectorPath(int path) override;
  int GetMfcPreselectorPath() override;
  void SetMFCMidEngineAmpFilterBandSelect(int band) override;
  int GetMFCMidEngineAmpFilterBandSelect() override;
  void SetMfcLO1BandPath(int inputPath, int x2Path) override;
  void SetMfcLO1InputBandPath(int inputPath) override;
  void BuildMfcLO1InputBandPathRegValue(int inputPath, std::uint32_t* word) override;
  int GetMfcLO1InputBandPath() override;
  void SetMfcLO1X2BandPath(int x2Path) override;
  void BuildMfcLO1X2BandPathRegValues(int x2Path, std::uint32_t* x2Word, std::uint32_t* x2BandWord) override;
  int GetMfcLO1X2BandPath() override;
  // The code goes to the second auxiliary DAC (the module's LO control DAC).
  void SetMFCLOControlDAC(std::uint16_t code) override;

  // ---- band select (RFControlBands.cpp) ----
  // Bexel/Cazmir: the filter bank from the PCB revision's map and, with a
  // module, its band settings for bands 10 to 45.
  void SetFreqBandSelect(std::int32_t band) override;
  // Orlin: the three-bit band field.
  void SetFreqBandSelect(std::uint8_t band) override;
  unsigned GetFreqBandSelect() override;
  void ClearMFCBandActive() override;
  bool GetMfcBandInfo(std::int32_t band, std::int32_t* moduleBandIndex, std::uint8_t* attenuation) override;
  // The module settings of a band, each register written only when it
  // differs from the module band cache (all of them after the cache was
  // invalidated); a band without settings writes nothing and logs an error.
  void ApplyMfcBandSettings(std::int32_t band);

 protected:
  // Deletes the product, the register map, the series constants, every chip
  // object, the GNSS receiver and the external signal generator, in that
  // order, each through its virtual destructor, and nulls each pointer. The
  // family set-up runs it before it builds a new set; so does the destructor.
  void ReleaseFamilyObjects();

  // The capability reads of the family set-up (nothing under OPT_MINIMAL_CONNECT).
  void CacheCapabilities();
  // The chip sets of the two families.
  void BuildOrlinChips();
  void BuildBexelChips();

  // Forgets what the write-through caches hold, so that the next call writes
  // again: run when a write packet did not reach the instrument.
  void InvalidateWriteThroughCaches();
  // SynchronizedSleep's own wait: whole milliseconds since the start on the
  // steady clock; one register read a turn below kSyncSleepPollBelowMs (its
  // round trip keeps the wait close to the instrument's), else 1 ms sleeps.
  void WaitOnSteadyClock(unsigned milliseconds);

  // State; the family set-up fills the capability, family and chip members.
  DataManagerBase* m_manager;      // not owned
  cUSBControlBase* m_usb;          // not owned
  std::unique_ptr<IRegisterChannel> m_ownChannel;  // adapter over m_usb when it needs one
  IRegisterChannel* m_registers;   // register traffic of m_usb, or null
  IControllerServices* m_services;  // controller services of m_usb, or null
  MillisecondSleep m_sleepMs;
  SynchronizedWait m_synchronizedWait;  // empty: WaitOnSteadyClock
  std::uint16_t m_spiTimeout = 1000;
  RegisterQueue m_transactionQueue;
  RegisterQueue m_scratchPadQueue;
  bool m_transactionOpen = false;
  std::int64_t m_transactionLimit = kDefaultRegistersPerPacket;  // the packet size read when the transaction opened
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
  // The thread whose open transaction holds m_lock (no thread: none open).
  // Only that thread stores its own id here, so a thread that reads its own
  // id is the owner; any other reads a different id and takes the lock.
  std::atomic<std::thread::id> m_transactionOwner{};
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

  // The module band cache: the last band settings applied; its active flag
  // marks the module band path as switched on. After a write packet failed
  // neither the words nor the path are known: the next module band writes
  // every register, and the next band select switches the path either way.
  MfcBandSettings m_mfcBandCache{};
  bool m_mfcBandCacheValid = false;  // false after construction: zeros, which no entry's words equal
  bool m_mfcBandPathKnown = true;

 private:
  // The register channel of a controller: its own when it implements one,
  // else an adapter over cUSBController kept in holder; null for neither.
  static IRegisterChannel* RegisterChannelOf(cUSBControlBase* controller, std::unique_ptr<IRegisterChannel>& holder);
  std::int64_t RegistersPerPacket();
  // The bookkeeping of opening and closing a transaction (log lines, the
  // packet size, sending the queue) without taking or releasing the lock:
  // the caller holds it.  A read inside a transaction closes and reopens it
  // through these, so that its owner keeps the lock throughout.
  void BeginQueue();
  void SendQueue();
  // Sends what is queued and leaves a transaction open: this thread's own
  // one, kept with its lock, or a new one.
  void CycleTransaction();
  // writeRegister and WriteScratchPadU16 for a caller that holds m_lock.
  // Inline for the common case, a word that joins the open packet: a tune
  // queues some forty of them.
  void QueueWrite(unsigned address, unsigned value) {
    if (m_transactionOpen && static_cast<std::int64_t>(m_transactionQueue.size()) < m_transactionLimit) {
      m_transactionQueue.push_back(RegisterEntry{address, value});
      return;
    }
    QueueWriteOutsidePacket(address, value);
  }
  // QueueWrite of a word that fills the open packet first, or with none open.
  void QueueWriteOutsidePacket(unsigned address, unsigned value);
  // A bulk block of count words (1 to 255) that fits the open packet: its
  // header and words appended in place.
  [[gnu::always_inline]] void AppendSpiBlock(std::uint8_t deviceId, const std::uint32_t* words, std::size_t count) {
    const unsigned header = (static_cast<unsigned>(deviceId) << 8) | static_cast<unsigned>(count);
    RFC_LOG(LOG_HW, "RFControl::WriteScratchPadU16(reg=0x%04x, val=0x%x) (%d)", kMailboxBulkSpiHeader, header, header);
    RegisterEntry* entry = m_transactionQueue.Extend(1 + count);
    *entry++ = RegisterEntry{kMailboxBulkSpiHeader | kScratchPadBase, header};
    SpiWordsToEntries(words, count, entry);
  }
  // Each SPI word as the item pair {high half, low half}.  Four words a step
  // where SSE2 is there (a tune's blocks hold some six to twenty words): the
  // halves of each word swapped and widened to 32 bits.
  [[gnu::always_inline]] static void SpiWordsToEntries(const std::uint32_t* words, std::size_t count,
                                                       RegisterEntry* entries) {
    std::size_t i = 0;
#if defined(__SSE2__)
    static_assert(sizeof(RegisterEntry) == 8, "four items fill two 128-bit stores");
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= count; i += 4) {
      __m128i halves = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + i));
      halves = _mm_shufflehi_epi16(_mm_shufflelo_epi16(halves, 0xB1), 0xB1);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(entries + i), _mm_unpacklo_epi16(halves, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(entries + i + 2), _mm_unpackhi_epi16(halves, zero));
    }
#endif
    for (; i < count; ++i) entries[i] = RegisterEntry{words[i] >> 16, words[i] & 0xFFFFu};
  }
  // QueueSpiWords of a block that does not join the open packet as it is:
  // none, word by word, or after the packet so far is sent.
  void QueueSpiWordsOutsidePacket(const OperationLock&, std::uint8_t deviceId, std::uint16_t chipSelectMask,
                                  const std::uint32_t* words, std::size_t count);
  // ClearScratchPadQueue for a caller that holds the lock (its log line included).
  void ClearScratchPad(const OperationLock&) {
    RFC_LOG(LOG_HW, "ClearScratchPadQueue() reg size = %d, new size = 0", static_cast<int>(m_scratchPadQueue.size()));
    m_scratchPadQueue.clear();
  }
  // False (and an error logged naming op) until the family set-up built the map.
  bool HaveRegisterMap(const char* op) { return m_controlRegisters != nullptr || ReportNoRegisterMap(op); }
  bool ReportNoRegisterMap(const char* op);  // logs; false
  unsigned MapWord(int position) const { return static_cast<unsigned>(m_controlRegisters->Word(position)); }
  FieldDescriptor MapField(int position) const { return m_controlRegisters->Field(position); }
  // writeRegisterField's writes for a caller that has the map, a field and
  // the lock: the clear alias, the set alias or both (a value that is
  // neither all zeros nor all ones).  Inline: every named switch of a tune
  // comes here.
  [[gnu::always_inline]] void QueueFieldWrite(const OperationLock&, unsigned reg, const FieldDescriptor& field,
                                              unsigned value) {
    const std::uint32_t allOnes = field.AllOnes();
    const std::uint32_t mask = field.Mask();
    const unsigned setAlias = MapWord(RegisterMapWords::kSetAlias);
    const unsigned clearAlias = MapWord(RegisterMapWords::kClearAlias);
    value &= allOnes;
    if (value == 0u) {
      QueueWrite(reg | clearAlias, mask);
    } else if (value == allOnes) {
      QueueWrite(reg | setAlias, mask);
    } else {
      QueueWrite(reg | clearAlias, mask);
      QueueWrite(reg | setAlias, (value << (static_cast<unsigned>(field.lsb) % 32u)) & mask);
    }
  }
  // Writes 1 to the capture-control latch field at map position latchField,
  // then reads count registers (map positions firstWord on), lowest word first.
  // False when a read failed.
  bool LatchAndReadWords(int latchField, int firstWord, int count, std::uint64_t* value);
  // 0 when the write of state to line is allowed; otherwise the status to answer.
  ReturnStatus CheckControlLineWrite(unsigned line, unsigned state);
  // True when value differs from the cached one or nothing was written yet;
  // logs name(value:T/F) under LOG_HW.  The caller updates the cache.
  static bool NeedsWrite(CachedWord& cache, std::uint32_t value, const char* name);
  // The accessor shape: the log line, then one field of the map. name is
  // logged as "RFControl::<name>" (a setter's value follows as "(%d)").
  void WriteNamedField(const char* name, int registerWord, int fieldWord, unsigned value, bool logValue = true);
  // The field value, or kRegisterReadFailed when there is no map or the read failed.
  std::uint32_t ReadNamedField(const char* name, int registerWord, int fieldWord);
  bool NamedFieldSet(const char* name, int registerWord, int fieldWord);    // value != 0
  bool NamedFieldClear(const char* name, int registerWord, int fieldWord);  // value == 0
  // value != 0 without the log line (the identity bits that log nothing).
  bool UnloggedFieldSet(const char* op, int registerWord, int fieldWord);
  // The LO architecture gate; false and nothing else when it fails.
  bool LoArchitectureIs(int architecture) const { return m_loArchitecture == architecture; }
  bool LoArchitectureFrom(int architecture) const { return m_loArchitecture >= architecture; }
  // Writes the start field 1 and then 0 (one pulse) under the lock.
  void PulseReadbackStart(const char* name, int fieldWord);
  // Register low | (register high << 16), two reads, low first, under the lock.
  std::uint32_t ReadRegisterPair(int lowWord, int highWord);
  // A write packet's outcome: a failed (or dropped) one invalidates the caches.
  void NoteWriteResult(bool delivered);
  // A level clamped to the series' detector limit, written as its low and
  // high halves at the map positions lowWord and highWord.
  void WriteTriggerLevel(CachedWord& cache, std::uint32_t level, int lowWord, int highWord, const char* name);
  // The scratch-pad words a double takes (id 0, 4 and 26 leave word 0 out).
  struct ScratchPadDouble {
    RegisterEntry words[4];
    unsigned first = 0;  // 1 where word 0 is left out
    const RegisterEntry* begin() const { return words + first; }
    const RegisterEntry* end() const { return words + 4; }
    std::size_t size() const { return 4u - first; }
    // The size() words to out, written out rather than looped or copied: a
    // tune queues three doubles.
    void CopyTo(RegisterEntry* out) const {
      if (first == 0) *out++ = words[0];
      out[0] = words[1];
      out[1] = words[2];
      out[2] = words[3];
    }
  };
  static ScratchPadDouble ScratchPadDoubleWords(unsigned id, double value) {
    std::uint64_t bits = 0;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    const unsigned base = id | kScratchPadBase;
    ScratchPadDouble words;
    words.words[0] = RegisterEntry{base, static_cast<std::uint32_t>(bits & 0xFFFFu)};
    words.words[1] = RegisterEntry{base + 1, static_cast<std::uint32_t>((bits >> 16) & 0xFFFFu)};
    words.words[2] = RegisterEntry{base + 2, static_cast<std::uint32_t>((bits >> 32) & 0xFFFFu)};
    words.words[3] = RegisterEntry{base + 3, static_cast<std::uint32_t>(bits >> 48)};
    // Mailboxes 0, 4 and 26 take only words 1 to 3 of the double.
    words.first = id == 0 || id == 4 || id == 26 ? 1u : 0u;
    return words;
  }
  // ---- module helpers (RFControlModule.cpp) ----
  // A module is present and the register map is there.
  bool ModuleReady() const { return m_mfcPresent && m_controlRegisters != nullptr; }
  // One field of the map (register and descriptor by position), without a log line.
  void WriteMapField(int registerWord, int fieldWord, unsigned value);
  // The field value, or kRegisterReadFailed.
  std::uint32_t ReadMapField(int registerWord, int fieldWord);
  // The LOG_INFO_ALL note of an option that forces a path on.
  static bool ForcedOn(std::uint64_t option, const char* note);
};

}  // namespace VYX_API
