#pragma once
// One instrument on the emulated bus: its presence (attached, removed, rebooting), the
// command channel between the USB endpoints and its firmware (the reply queue of the
// command bulk-in endpoint), and the faults a test injects into that channel.  Every
// operation takes the bus lock; the endpoints call the *Locked operations with it held.
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "platform/instrument/EmulatorExport.h"
#include "platform/instrument/FlashImageBuilder.h"
#include "platform/instrument/InstrumentFirmware.h"
#include "platform/instrument/InstrumentSpec.h"

namespace VYX_API {

class EmulatedBus;

class EMULATOR_EXPORT EmulatedInstrument {
 public:
  enum class Corruption { WrongSequence, WrongCommand };

  // Outcome of one transfer on the command channel.
  struct TransferStatus {
    bool ok = true;
    std::uint32_t nt = 0;
    std::uint32_t usbd = 0;
  };

  EmulatedInstrument(EmulatedBus& bus, const InstrumentSpec& spec);

  const InstrumentSpec& Spec() const { return m_spec; }
  // The firmware's state (registers, flash, blocks).  Touch it from a test while no
  // transfer runs, or while holding the bus lock (EmulatedBus::Lock).
  InstrumentFirmware& Firmware() { return m_firmware; }
  bool IsPresent() const;
  // Lays `files` into the system flash as a freshly formatted file system, as cal=nominal
  // does with the nominal calibration set at instrument start (SystemFileSystem::Lay);
  // false, with the flash untouched, when they do not fit.
  bool LaySystemFiles(const std::vector<FlashImageBuilder::File>& files);

  // Bus events.  Remove and Reboot raise the removal notice of every kit device object that
  // has this instrument open.  A rebooting instrument is back Spec().rebootMs later (bus
  // clock), in its power-on state.
  void Remove();
  void Attach();
  void Reboot();

  // Faults, each for the next `count` occasions.
  void FailNextOpens(int count);
  void FailNextOutTransfers(int count, std::uint32_t nt = 0xC000009Cu, std::uint32_t usbd = 0xC0000011u);
  void FailNextInTransfers(int count, std::uint32_t nt = 0xC000009Cu, std::uint32_t usbd = 0xC0000011u);
  // A reply to an earlier packet left waiting in the command bulk-in endpoint.
  void QueueStaleReply(std::uint16_t command, std::uint16_t sequence);
  void CorruptNextReplies(Corruption kind, int count);
  // The firmware does not carry out `command` and answers `status` with `aux`, for the next
  // `count` requests of that command (-1: until cleared), after `skip` requests of it that
  // are carried out as usual.
  void ForceStatus(std::uint16_t command, std::uint16_t status, std::uint16_t aux = 0, int count = -1,
                   int skip = 0);
  void ClearForcedStatus();
  // Requests carried out whose reply never comes (the host's read times out).
  void DropNextReplies(int count);
  // Replies that arrive delayMs (bus clock) after the request: late replies.
  void DelayNextReplies(int count, std::uint32_t delayMs);
  // Truncated replies: of the next `count` replies only the first `words` words are sent,
  // with the byte count (w1) saying so (2 x words); the rest of the reply is lost.
  void TruncateNextReplies(int count, std::size_t words);

  // Data endpoint faults.  A stalled stream delivers no frames (reads time out); a failed
  // transfer completes with the status and no data; a short one with `bytes` only; a
  // refused begin makes BeginDataXfer fail with the status.
  void StallData(bool stalled);
  void FailNextDataTransfers(int count, std::uint32_t nt = 0xC000009Cu, std::uint32_t usbd = 0xC0000011u);
  void ShortenNextDataTransfers(int count, std::size_t bytes);
  void FailNextDataBegins(int count, std::uint32_t nt = 0xC000009Au, std::uint32_t usbd = 0xC0000011u);
  // The data FIFO runs `frames` frames ahead of the host: at every stop of a run that
  // many frames, taken with the settings of that moment (descriptor, tuning), stay in
  // it, and the next reads receive them before any frame of the next run.  0 (the
  // default): a stop leaves nothing.  A removal or reboot empties the FIFO.
  void HoldFramesAtStop(std::size_t frames);
  // Frames lost in the instrument: the next `count` frames of the run are made and thrown
  // away, so that the stream goes on after a gap in the frame IDs and the time stamps.
  void DropNextFrames(std::uint32_t count);

  // The frame log: what each data transfer filled while the log is on, the reference a
  // test holds the host's stream against.
  struct DataTransferRecord {
    std::uint64_t transfer = 0;            // transfers filled since the log was switched on
    std::vector<std::uint32_t> frameIds;   // the frames the transfer took, in order
    std::size_t bytes = 0;                 // bytes handed over (0 for a failed transfer)
    bool failed = false;                   // completed with an error status, no data
    bool shortened = false;                // cut short by ShortenNextDataTransfers
    std::uint32_t idsSkippedBefore = 0;    // frame IDs missing before its first frame
                                           // (DropNextFrames, FrameGenerator::SkipFrameIds)
  };
  // On: the log starts empty.  Off (the default): nothing is recorded.
  void LogDataTransfers(bool on);
  // The records since the last call, oldest first.
  std::vector<DataTransferRecord> TakeDataTransferLog();

  // --- the faults of the description (InstrumentSpec::faults), bus lock held ---
  // A kit device object opened the instrument: the faults started since the last open end,
  // the count of frames sent starts afresh, and the faults that start at the open start.
  void OpenedLocked();
  // Whether a fault made the instrument leave the bus since the last call; the caller then
  // raises the removal notice with the bus lock released (EmulatedBus::RaiseDueRemovals).
  bool TakeRemovalNoticeLocked();

  // --- for the emulated endpoints, bus lock held ---
  // Data reads: whether `frames` frames are complete now, when they will be, and the fill
  // of one read (whole frames; a read shorter than a frame gets the frame's first bytes).
  bool DataReadyLocked(std::size_t frames) const;
  std::uint64_t DataDueUsLocked(std::size_t frames) const;
  TransferStatus FillDataLocked(std::uint8_t* buffer, std::size_t length, std::size_t& actual);
  bool TakeDataBeginFailureLocked(TransferStatus& status);
  std::uint64_t GenerationLocked() const { return m_generation; }
  bool PresentLocked() const { return m_present; }
  bool TakeOpenFailureLocked();
  TransferStatus DeliverRequestLocked(const std::uint8_t* data, std::size_t length);
  bool HasReplyLocked() const { return !m_replies.empty(); }
  // Takes the next reply for an IN transfer of `capacity` bytes; fails on an injected fault
  // or when the reply does not fit (it is lost in both cases).
  TransferStatus TakeReplyLocked(std::uint8_t* buffer, std::size_t capacity, std::size_t& length);
  // Time of the next delayed event (late reply, return from reboot); UINT64_MAX if none.
  std::uint64_t NextEventUsLocked() const;
  void ProcessDueLocked(std::uint64_t nowUs);

 private:
  struct Forced {
    std::uint16_t status;
    std::uint16_t aux;
    int count;
    int skip;
  };
  struct Fault {
    int count = 0;
    std::uint32_t nt = 0;
    std::uint32_t usbd = 0;
  };
  void VanishLocked();
  // Leaves the bus as a reboot does: back Spec().rebootMs later, in its power-on state.  The
  // caller raises the removal notice.
  void LeaveBusLocked();
  // The faults whose start the frames sent since the open have reached.
  void StartDueFaultsLocked();
  void StartFaultLocked(const InstrumentSpec::DescribedFault& fault);
  void EndFaultLocked(const InstrumentSpec::DescribedFault& fault);
  std::size_t HeldFramesLocked() const;
  void HoldFramesLocked();
  static std::vector<std::uint8_t> StatusReply(std::uint16_t sequence, std::uint16_t command,
                                               std::uint16_t status, std::uint16_t aux);

  EmulatedBus& m_bus;
  InstrumentSpec m_spec;
  InstrumentFirmware m_firmware;
  bool m_present = true;
  bool m_rebooting = false;
  std::uint64_t m_returnAtUs = 0;
  std::uint64_t m_generation = 1;
  std::deque<std::vector<std::uint8_t>> m_replies;
  std::multimap<std::uint64_t, std::vector<std::uint8_t>> m_delayed;
  int m_openFailures = 0;
  Fault m_outFault;
  Fault m_inFault;
  Corruption m_corruption = Corruption::WrongSequence;
  int m_corruptCount = 0;
  std::map<std::uint16_t, Forced> m_forced;
  bool m_dataStalled = false;
  Fault m_dataFault;
  Fault m_beginFault;
  int m_shortCount = 0;
  std::size_t m_shortBytes = 0;
  std::vector<std::uint8_t> m_frame;
  std::size_t m_holdAtStop = 0;
  std::vector<std::uint8_t> m_held;  // whole frames kept at the last stop
  std::size_t m_heldNext = 0;        // byte offset of the next one to deliver
  int m_dropCount = 0;
  int m_delayCount = 0;
  std::uint32_t m_delayMs = 0;
  int m_truncateCount = 0;
  std::size_t m_truncateWords = 0;
  std::uint64_t m_framesSinceOpen = 0;
  std::vector<bool> m_faultStarted;  // by place in Spec().faults, since the last open
  bool m_removalNoticeDue = false;
  std::uint32_t m_dropFrames = 0;
  std::vector<std::uint8_t> m_dropped;  // scratch for a frame thrown away
  bool m_logOn = false;
  std::uint64_t m_logTransfers = 0;
  bool m_logHaveLastId = false;
  std::uint32_t m_logLastId = 0;
  std::vector<DataTransferRecord> m_log;
};

}  // namespace VYX_API
