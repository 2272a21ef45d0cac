/*
 * Records raw IF frames to disk or hands them to the client in blocks. The producer's CopyFrame
 * checks each frame and puts it into a byte ring without waiting; with file output a writer thread
 * drains the ring into files, otherwise GetIFData and GetIFFrames read it on the client's thread.
 * Start prepares ring, file and header before it sets the active flag, and the settings can change
 * only while that flag is clear. The control lock guards settings and start or stop, the streaming
 * lock is held for a writer's whole life, and the ring gate keeps clearing the ring apart from
 * adding a frame.
 */
#include "api/consumers/FileConsumer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <system_error>

#include "api/manager/DataManagerBase.h"
#include "api/usb/FrameFooter.h"
#include "api/usb/UsbLog.h"
#include "devices/common/CalibrationBase.h"
#include "devices/common/ChannelCorrectionBase.h"
#include "devices/common/cHW.h"

namespace VYX_API {

namespace {

using Ring2 = CircularBuffer2<unsigned char>;

constexpr std::size_t kVersionTextChars = MidasHeader::MAX_VersionText;
// Where the file's first time stamp and its local time go in the header block.
constexpr long kStartTimestampOffset = 2184;
// The two items adjoin: the time stamp has the 8 bytes from 2184 to here, and the 28-byte local
// time ends at 2220.
constexpr long kStartWallTimeOffset = 2192;
// One frame with this footer status bit is enough to make LostOrMarked true and so to bring in the
// time limit of a file.
constexpr std::uint16_t kStatusMarked = 0x20;

std::string ClipVersionText(const std::string& text) {
  return text.substr(0, std::min(text.size(), kVersionTextChars));
}

// Closing flushes what the stream still buffers, so a write error may first show up here. It is
// logged only; the callers carry on.
void CloseFile(std::FILE* file, const std::string& path) {
  if (file != nullptr && std::fclose(file) != 0) {
    VYX_USB_LOG(LOG_ERROR, "ERROR: FileConsumer::CloseFiles - closing %s failed: %s", path.c_str(),
                std::strerror(errno));
  }
}

}  // namespace

FileConsumer::FileConsumer(ConsumerSharedState* shared, DataManagerBase* manager, std::uint64_t ringBytes)
    : Consumer(shared), m_manager(manager), m_ringBytes(ringBytes), m_header(manager),
      m_clientBlock(kClientBlockBytes, 0) {
  m_header.SetDataMode(1);
  // Without the shared flag, or without a shared state, the ring is created by the first Start
  // instead.
  if (shared != nullptr && shared->allocateBuffers.load() != 0) m_ring = std::make_unique<Ring2>(m_ringBytes);
}

FileConsumer::~FileConsumer() {
  m_stopRequest.store(true);
  // The join must come before the ring is released, because the writer reads from it until its
  // loop ends.
  if (m_writer.joinable()) m_writer.join();
  // A client-output run still active holds no files; the producer has gone before a consumer.
  m_ring.reset();
  IFStreamDiskSettings::Release();
}

// ---------------------------------------------------------------- producer side

void FileConsumer::CopyFrame(const std::uint8_t* frame) {
  // Pairs with the release store at the end of Start: a producer that sees the flag set also sees
  // the ring and the cleared counters.
  if (!m_active.load(std::memory_order_acquire)) return;
  m_framesReceived.fetch_add(1, std::memory_order_relaxed);
  const FrameFooter footer = FrameFooter::Read(frame);
  // The id is remembered before any frame can be dropped or refused, so a frame lost here is not
  // counted again as a gap. Zero means no earlier frame. A jump from 41 to 43 counts one gap, and
  // so does a jump from 41 to 50.
  const std::uint32_t last = m_lastFrameId.exchange(footer.frameId, std::memory_order_relaxed);
  if (last != 0 && footer.frameId != last + 1) m_frameIdGaps.fetch_add(1, std::memory_order_relaxed);
  if ((footer.status & kStatusMarked) != 0) m_framesMarked.fetch_add(1, std::memory_order_relaxed);

  Ring2& ring = *m_ring;
  // The producer never waits: a frame that finds no room is dropped.
  if (ring.Space() < static_cast<std::uint64_t>(kFrameBytes)) {
    m_framesDropped.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  if (!ValidateFrameHeader(frame)) {
    m_framesRefused.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  // CloseFiles clears the ring and re-arms the trigger under the same gate. Holding it from the
  // trigger test to the write keeps a frame accepted for the old file from landing in the next
  // one.
  std::lock_guard<std::mutex> gate(m_ringGate);
  if (m_fileOutput && m_triggerMode.load(std::memory_order_relaxed) == 1 && !m_triggerSeen.load()) {
    // Frames ahead of the trigger are passed over without being counted as dropped; the frame that
    // carries the trigger is the first one stored.
    if ((footer.status & FrameFooter::STATUS_TRIGGER) == 0) return;
    m_triggerSeen.store(true);
  }
  if (ring.Write(frame, frame + kFrameBytes, 0) != Ring2::STATUS_OK) {
    m_framesDropped.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  m_framesQueued.fetch_add(1, std::memory_order_relaxed);
}

void FileConsumer::ResetBuffers(bool) {
  std::lock_guard<std::mutex> gate(m_ringGate);
  if (m_ring) m_ring->Clear();
}

bool FileConsumer::IsRunning() { return m_active.load(); }

Ring2& FileConsumer::Ring() { return *m_ring; }

std::uint64_t FileConsumer::QueuedBytes() {
  std::lock_guard<std::mutex> gate(m_ringGate);
  return m_ring ? m_ring->Count() : 0;
}

// ---------------------------------------------------------------- start and stop

ReturnStatus FileConsumer::Start() {
  // Tested before locking, because a running writer holds the streaming lock and Start would
  // otherwise block until the recording ends.
  if (m_active.load()) return kStreamingActive;
  // An earlier run's writer that is still closing its files holds the
  // streaming lock until it ends.  It is taken before the control lock: that
  // writer's last state callback may use the setters, which take the control
  // lock.
  std::unique_lock<std::mutex> streaming(m_streamingLock);
  std::lock_guard<std::mutex> control(m_control);
  // Another Start may have got the locks first and begun a run in the meantime.
  if (m_active.load()) return kStreamingActive;
  // A writer that ended by itself is still joinable, and assigning a new thread to a joinable
  // std::thread would terminate the program.
  if (m_writer.joinable()) m_writer.join();

  m_framesReceived.store(0);
  m_framesQueued.store(0);
  m_framesMarked.store(0);
  m_framesDropped.store(0);
  m_framesRefused.store(0);
  m_frameIdGaps.store(0);
  m_lastFrameId.store(0);
  m_stopRequest.store(false);
  m_triggerSeen.store(false);
  // Zero stands for no previous frame, so the first frame a client reads raises no gap flag.
  m_clientLastTimestamp = 0;
  m_clientLastFrameId = 0;
  m_fileTimestamp = 0;
  m_fileSeconds = 0;
  m_fileNanoseconds = 0;
  m_fileBytes = 0;
  {
    std::lock_guard<std::mutex> gate(m_ringGate);
    if (!m_ring) m_ring = std::make_unique<Ring2>(m_ringBytes);
    m_ring->Clear();
  }

  std::int32_t blockFrames = kClientBlockFrames;
  if (m_fileOutput) {
    std::shared_ptr<IFStreamDiskSettings> settings = IFStreamDiskSettings::Instance();
    settings->SetFormat(m_versionedHeader, m_midasFormat, m_separateHeader);
    settings->ResetFilesOpened();
    ReturnStatus status = noError;
    if (!OpenFiles(*settings, &status)) {
      VYX_USB_LOG(LOG_ERROR, "ERROR: FileConsumer::Start - no file to record into (%d)", status);
      return kOpenFailed;
    }
    if (!WriteFileHeader()) {
      CloseFiles();
      return kOpenFailed;
    }
    try {
      // The new thread first waits for the streaming lock, which Start holds until it returns. Its
      // final clearing of the active flag therefore cannot come before Start sets it. The thread
      // gets its own share of the settings, which keeps them alive for the whole recording.
      m_writer = std::thread(&FileConsumer::WriterThread, this, std::move(settings));
    } catch (const std::system_error& e) {
      VYX_USB_LOG(LOG_ERROR, "ERROR: FileConsumer::Start - no writer thread: %s", e.what());
      CloseFiles();
      return kOpenFailed;
    }
    RaiseWorkerPriority(m_writer, "FileConsumer writer");
    blockFrames = kWriteBlockFrames;
  }
  // CloseFiles leaves the block size at 0, which holds the producer back; the size for the chosen
  // output starts delivery again.
  if (GetBlockFrames() != blockFrames) SetBlockFrames(blockFrames);
  // Set last, so that CopyFrame and the client reads find everything above in place.
  m_active.store(true, std::memory_order_release);
  return noError;
}

ReturnStatus FileConsumer::Stop() {
  // The writer is joined outside the control lock: the state callback it
  // calls last may use the setters.
  std::thread writer;
  {
    std::lock_guard<std::mutex> control(m_control);
    // Only an active run with client output has no writer and is closed right here. In the other
    // cases the writer closes its own files and clears the active flag, so a stop request and a
    // join are enough; with no writer the moved thread is empty and the join is skipped.
    if (!m_active.load() || m_fileOutput.load()) {
      // A run that ended by itself leaves its finished writer to be joined.
      m_stopRequest.store(true);
      writer = std::move(m_writer);
    } else {
      CloseFiles();
      m_active.store(false);
    }
  }
  if (writer.joinable()) writer.join();
  return noError;
}

// ---------------------------------------------------------------- settings

ReturnStatus FileConsumer::SetOutputConfiguration(std::int32_t configuration) {
  std::lock_guard<std::mutex> control(m_control);
  if (m_active.load()) return kStreamingActive;
  ReturnStatus status = noError;
  switch (configuration) {
    case OUTPUT_K7F:
    case OUTPUT_K7H_K7A:
    case OUTPUT_MIDAS:
    case OUTPUT_MIDAS_DETACHED: break;
    case OUTPUT_CLIENT: break;
    default:
      // An unknown value reports an error but still takes effect as client output, replacing the
      // earlier configuration.
      status = errorParameter;
      configuration = OUTPUT_CLIENT;
      break;
  }
  m_configuration = configuration;
  m_clientOutput = configuration == OUTPUT_CLIENT;
  m_fileOutput = !m_clientOutput;
  // K7F puts header and whole frames, footers included, into one file. K7H_K7A splits header and
  // data and stores samples only, as do both MIDAS kinds, of which only the detached one has a
  // separate header.
  m_versionedHeader = configuration == OUTPUT_K7F || configuration == OUTPUT_K7H_K7A;
  m_midasFormat = configuration == OUTPUT_MIDAS || configuration == OUTPUT_MIDAS_DETACHED;
  m_separateHeader = configuration == OUTPUT_K7H_K7A || configuration == OUTPUT_MIDAS_DETACHED;
  m_wholeFrames = configuration == OUTPUT_K7F;
  if (m_fileOutput) {
    IFStreamDiskSettings::Instance()->SetFormat(m_versionedHeader, m_midasFormat, m_separateHeader);
  }
  if (m_versionedHeader) m_header.SetDataMode(m_wholeFrames ? 1 : 0);
  if (m_midasFormat) {
    m_midas.SetDataConfig(MidasHeader::FORMAT_SI, m_separateHeader);
    m_midas.SetSampleInfo(kSampleRateHz, kBandwidthHz);
  }
  return status;
}

// Mode 1 selects K7F; any other value, including one out of range, selects the split pair. No lock
// may be taken here, as the control mutex is not recursive.
ReturnStatus FileConsumer::SetDiskFileMode(std::int32_t mode) {
  // SetOutputConfiguration takes the control lock.
  return SetOutputConfiguration(mode == 1 ? OUTPUT_K7F : OUTPUT_K7H_K7A);
}

ReturnStatus FileConsumer::SetDiskPath(const char* folder) {
  std::lock_guard<std::mutex> control(m_control);
  if (m_active.load()) return kStreamingActive;
  return IFStreamDiskSettings::Instance()->SetFolder(folder);
}

ReturnStatus FileConsumer::SetDiskFilenameBase(const char* base) {
  std::lock_guard<std::mutex> control(m_control);
  if (m_active.load()) return kStreamingActive;
  return IFStreamDiskSettings::Instance()->SetBaseName(base);
}

ReturnStatus FileConsumer::SetDiskFilenameSuffix(std::int32_t mode) {
  std::lock_guard<std::mutex> control(m_control);
  if (m_active.load()) return kStreamingActive;
  IFStreamDiskSettings::Instance()->SetSuffixMode(mode);
  return noError;
}

ReturnStatus FileConsumer::SetDiskFileLength(std::int32_t milliseconds) {
  std::lock_guard<std::mutex> control(m_control);
  if (m_active.load()) return kStreamingActive;
  m_fileLengthMs.store(milliseconds);
  // Widened to 64 bits before the margin is added, so the largest int length does not overflow.
  // The writer uses this limit only when the length is above zero.
  m_timeLimitMs.store(static_cast<std::int64_t>(milliseconds) + kTimeLimitMarginMs);
  return noError;
}

ReturnStatus FileConsumer::SetDiskFileCount(std::int32_t count) {
  std::lock_guard<std::mutex> control(m_control);
  if (m_active.load()) return kStreamingActive;
  IFStreamDiskSettings::Instance()->SetFileCountLimit(count);
  return noError;
}

ReturnStatus FileConsumer::RegisterStateChangeCallback(IFStreamStateCallback callback) {
  std::lock_guard<std::mutex> control(m_control);
  if (m_active.load()) return kStreamingActive;
  // The callback runs on the writer thread: with true when the first block of a run arrives, and
  // with false after the last file is closed.
  m_stateCallback.store(callback);
  return noError;
}

// Unlike the setters that return a status, this one, SetFileSource and SetClock ignore a call
// during a run without telling the caller.
void FileConsumer::SetTriggerMode(std::int32_t mode) {
  std::lock_guard<std::mutex> control(m_control);
  if (!m_active.load()) m_triggerMode.store(mode);
}

void FileConsumer::SetFileSource(RecordingFileSource source) {
  std::lock_guard<std::mutex> control(m_control);
  if (!m_active.load()) m_source = std::move(source);
}

void FileConsumer::SetClock(std::function<std::int64_t()> nowMs) {
  std::lock_guard<std::mutex> control(m_control);
  if (!m_active.load()) m_clock = std::move(nowMs);
}

// The steady clock does not jump when the system time is set, so the age of a file stays right; a
// clock given through SetClock replaces it.
std::int64_t FileConsumer::NowMs() const {
  if (m_clock) return m_clock();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// ---------------------------------------------------------------- files

bool FileConsumer::OpenFiles(IFStreamDiskSettings& settings, ReturnStatus* status) {
  *status = settings.OpenFiles(m_files, m_source);
  // The data file decides, not the status. No file together with noError is a regular end, which
  // WriterThread treats without logging a failure.
  return m_files.data != nullptr;
}

bool FileConsumer::WriteFileHeader() {
  if (m_files.nullfile || m_files.header == nullptr) return true;
  if (m_versionedHeader) {
    const ReturnStatus filled = m_header.FillFromInstrument();
    if (filled != noError) {
      VYX_USB_LOG(LOG_ERROR, "ERROR: FileConsumer::WriteFileHeader - the header of %s cannot be filled (%d)",
                  m_files.headerPath.c_str(), filled);
      return false;
    }
    // The block is built in memory and goes to the file in one write.
    std::vector<char> block(VersionedHeaderFile::kBlockLength, 0);
    // The block starts as zeros and is written at full length, so a shorter header is padded and
    // the samples, or the items FinalizeFile patches later, keep their fixed offsets.
    std::FILE* memory = fmemopen(block.data(), block.size(), "w");
    bool built = memory != nullptr;
    if (built) {
      try {
        m_header.Write(memory);
      } catch (const std::exception& e) {
        VYX_USB_LOG(LOG_ERROR, "ERROR: FileConsumer::WriteFileHeader - %s", e.what());
        built = false;
      }
      built = built && std::ferror(memory) == 0;
      std::fclose(memory);
    }
    if (!built || std::fwrite(block.data(), 1, block.size(), m_files.header) != block.size()) {
      VYX_USB_LOG(LOG_ERROR, "ERROR: FileConsumer::WriteFileHeader - the header of %s cannot be written: %s",
                  m_files.headerPath.c_str(), std::strerror(errno));
      return false;
    }
    return true;
  }
  const RecordingIdentity id = m_source.Identity();
  // The chain stops at the first text that is not accepted, and the header is then given up below
  // before Initialize is called.
  const bool described =
      m_midas.SetDeviceVersionInfo(ClipVersionText(id.nomenclature).c_str(), ClipVersionText(id.serialNumber).c_str(),
                                   ClipVersionText(id.hardwareVersion).c_str()) &&
      m_midas.SetSwFwVersionInfo(ClipVersionText(id.apiVersion).c_str(), ClipVersionText(id.firmwareVersion).c_str(),
                                 ClipVersionText(id.fpgaVersion).c_str());
  const bool connected = m_source.Connected();
  // A source that is not connected, or that lacks the function, gives 0.0 rather than failing the
  // header.
  m_midas.SetRefLevel(connected && m_source.referenceLevel ? m_source.referenceLevel() : 0.0);
  m_midas.SetCtrFrequency(connected && m_source.centerFrequency ? m_source.centerFrequency() : 0.0);
  cHW* hw = m_manager != nullptr ? m_manager->GetHW() : nullptr;
  m_midas.SetCtrFrequencyAtIf(hw != nullptr ? hw->GetDigitalIFFreq() : 0.0);
  if (!described || !m_midas.Initialize(m_files.header, m_files.data)) {
    VYX_USB_LOG(LOG_ERROR, "ERROR: FileConsumer::WriteFileHeader - the MIDAS header of %s cannot be written",
                m_files.headerPath.c_str());
    return false;
  }
  return true;
}

// Completes the header with what is known only after recording: the start time, and for MIDAS also
// the length and the equalisation. It must run before CloseFiles, while the stream is open. No
// samples may follow it, because the seeks of the versioned format leave the stream inside the
// header, which K7F shares with its data.
void FileConsumer::FinalizeFile() {
  if (m_files.nullfile || m_files.header == nullptr) return;
  if (m_versionedHeader) {
    std::tm local{};
    m_source.LocalTime(m_fileSeconds, local);
    const WallTime start = WallTimeOf(local, static_cast<std::int32_t>(m_fileNanoseconds));
    // The structure is written byte for byte, so a change of its size would shift or overwrite
    // what follows it in the header.
    static_assert(sizeof start == 28, "the item holds 28 bytes");
    const bool patched = std::fseek(m_files.header, kStartTimestampOffset, SEEK_SET) == 0 &&
                         std::fwrite(&m_fileTimestamp, sizeof m_fileTimestamp, 1, m_files.header) == 1 &&
                         std::fseek(m_files.header, kStartWallTimeOffset, SEEK_SET) == 0 &&
                         std::fwrite(&start, sizeof start, 1, m_files.header) == 1;
    if (!patched) {
      VYX_USB_LOG(LOG_ERROR, "ERROR: FileConsumer::FinalizeFile - the start time of %s cannot be written: %s",
                  m_files.headerPath.c_str(), std::strerror(errno));
    }
    return;
  }
  // Divides by the largest 16-bit sample value: with a gain factor of 1.0, sample 32767 scales to
  // 1.0.
  const double scale = (m_manager != nullptr ? m_manager->GetSampleGainScalingFactor(false) : 1.0) / 32767.0;
  // A sample takes two bytes and MIDAS files hold no footers, so 4,000,000 bytes are 2,000,000
  // samples.
  m_midas.AddUserExtendedHeaderKeyword_VyxStdInfo(scale, static_cast<std::int64_t>(m_fileBytes / 2));
  cHW* hw = m_manager != nullptr ? m_manager->GetHW() : nullptr;
  const double ifHz = hw != nullptr ? hw->GetDigitalIFFreq() : 0.0;
  m_midas.AddUserExtendedHeaderKeyword("VYX_RF_FREQ_AT_IF", 'D', &ifHz, MidasHeader::UNITS_FREQUENCY, 1);
  CalibrationBase* calibration = m_manager != nullptr ? m_manager->GetCalibration() : nullptr;
  ChannelCorrectionBase* correction = calibration != nullptr ? calibration->GetChannelCorrection() : nullptr;
  if (correction != nullptr && correction->GetCorrectionEnable()) {
    DSPL::VecReal32 frequency, amplitude, phase;
    // One count describes all three arrays in the call below, so data of unequal lengths is left
    // out instead of being read past an end.
    if (correction->GetEqualizationData(frequency, amplitude, phase) == noError && frequency.GetSize() > 0 &&
        frequency.GetSize() == amplitude.GetSize() && frequency.GetSize() == phase.GetSize()) {
      m_midas.AddUserExtendedHeaderKeyword_EqData(frequency.GetSize(), frequency.GetPtr(), amplitude.GetPtr(),
                                                  phase.GetPtr());
    }
  }
  if (!m_midas.Finalize(m_fileBytes, m_fileSeconds, m_fileNanoseconds)) {
    VYX_USB_LOG(LOG_ERROR, "ERROR: FileConsumer::FinalizeFile - the MIDAS header of %s cannot be completed",
                m_files.headerPath.c_str());
  }
}

void FileConsumer::CloseFiles() {
  // The producer stops delivering until the next file is open.
  if (GetBlockFrames() != 0) SetBlockFrames(0);
  // In single-file formats both pointers name the same stream, which must be closed only once.
  if (m_files.header != m_files.data) CloseFile(m_files.header, m_files.headerPath);
  CloseFile(m_files.data, m_files.dataPath);
  m_files = IFStreamDiskSettings::Files{};
  // What was still queued belongs to the closed file; in trigger mode the next file waits for a new trigger.
  std::lock_guard<std::mutex> gate(m_ringGate);
  if (m_ring) m_ring->Clear();
  m_triggerSeen.store(false);
}

bool FileConsumer::LostOrMarked() const {
  // Only Start clears these counters. After one lost or marked frame, the time limit therefore
  // applies to the current file and all later files of the run.
  return m_framesMarked.load() + m_framesDropped.load() + m_framesRefused.load() + m_frameIdGaps.load() > 0;
}

// Logs and nothing more; the caller has to leave the writer loop itself.
void FileConsumer::RunFailed(const char* what) {
  VYX_USB_LOG(LOG_ERROR, "ERROR: FileConsumer - %s %s: %s; the recording ends", what,
              m_files.dataPath.empty() ? "the next file" : m_files.dataPath.c_str(), std::strerror(errno));
}

// ---------------------------------------------------------------- writer thread

void FileConsumer::WriterThread(std::shared_ptr<IFStreamDiskSettings> settings) {
  // Held until after the last state callback, so a new Start cannot touch the files or counters
  // while this run is still closing.
  std::lock_guard<std::mutex> streaming(m_streamingLock);
  constexpr std::uint64_t n = kWriteBlockFrames;
  const std::uint64_t readSize = n * kFrameBytes;
  const std::uint64_t frameOut = m_wholeFrames ? kFrameBytes : kSampleBytes;
  const std::uint64_t blockOut = n * frameOut;
  // The size limit: the frames of the file length, rounded up; 0 for none.
  const std::uint64_t lengthMs = static_cast<std::uint64_t>(std::max<std::int32_t>(m_fileLengthMs.load(), 0));
  const std::uint64_t ticks = lengthMs * (FrameFooter::TICKS_PER_SECOND / 1000u);
  // Rounds up to whole frames: a length one sample longer than two frames gives three. A length of
  // zero or less gives 0 frames and so no limit.
  const std::uint64_t framesPerFile = (ticks + kFrameSamples - 1) / kFrameSamples;
  const std::uint64_t limit = framesPerFile * frameOut;

  std::vector<std::uint8_t> block(readSize);
  m_fileBytes = 0;
  std::int64_t fileStartMs = 0;
  bool announced = false;
  while (m_files.data != nullptr && !m_stopRequest.load()) {
    // The time-out lets the loop look at the stop request even when no frames arrive. A timed-out
    // read takes nothing from the ring, so a partly filled block waits for the next turn.
    if (Ring().Read(block.data(), static_cast<unsigned>(readSize), kWriterReadTimeoutMs) != Ring2::STATUS_OK) {
      continue;
    }
    // A count of zero marks the first block of a file, which supplies the file's start time; the
    // callback is announced once per run, not once per file.
    if (m_fileBytes == 0) {
      fileStartMs = NowMs();
      if (!announced) {
        announced = true;
        if (IFStreamStateCallback callback = m_stateCallback.load()) callback(true);
      }
      m_fileTimestamp = FrameFooter::Read(block.data()).timeStamp;
      if (m_source.Connected()) m_source.TimeFromTimestamp(m_fileTimestamp, &m_fileSeconds, &m_fileNanoseconds);
    }
    if (!m_files.nullfile) {
      // Samples only: each frame's samples move down over the footers before them.
      if (!m_wholeFrames) {
        // Frame 0 already lies in place. Going upwards, each frame moves to a lower address and
        // overwrites only data that has been moved already; source and target can overlap, hence
        // memmove.
        for (std::uint64_t i = 1; i < n; ++i) {
          std::memmove(block.data() + i * kSampleBytes, block.data() + i * kFrameBytes, kSampleBytes);
        }
      }
      if (std::fwrite(block.data(), 1, blockOut, m_files.data) != blockOut) {
        // A disk that refuses data would refuse the next file too.
        RunFailed("a write fell short on");
        break;
      }
    }
    // Counted for the null file as well, so its limits work as they do for a real file.
    m_fileBytes += blockOut;

    if (limit == 0) continue;
    // The count grows by whole blocks, so a file may exceed the limit by less than one block.
    const bool full = m_fileBytes >= limit;
    // Missing frames make the size limit come late, so once any were lost or marked the age of the
    // file can end it too.
    if (!full && !(LostOrMarked() && NowMs() - fileStartMs > m_timeLimitMs.load())) continue;
    if (settings->SuffixMode() == IFStreamDiskSettings::SUFFIX_NONE) {
      // The next file would carry the same name and replace this one.
      VYX_USB_LOG(LOG_ERROR, "ERROR: FileConsumer - %s is complete and the next file would replace it "
                             "(no file name suffix); the recording ends",
                  m_files.dataPath.c_str());
      break;
    }
    // The order matters: the header is completed while its stream is open, then CloseFiles stops
    // delivery and empties the ring, and the zero count makes the next block set a new start time.
    FinalizeFile();
    CloseFiles();
    m_fileBytes = 0;
    ReturnStatus status = noError;
    if (!OpenFiles(*settings, &status)) {
      if (status != noError) RunFailed("cannot open");
      break;
    }
    if (!WriteFileHeader()) {
      RunFailed("cannot write the header of");
      break;
    }
    // Delivery resumes only after the new header is written, so no samples can get ahead of it.
    if (GetBlockFrames() != static_cast<std::int32_t>(n)) SetBlockFrames(static_cast<std::int32_t>(n));
  }
  FinalizeFile();
  CloseFiles();
  // Cleared before the callback, so that the callback may already use the setters, which refuse
  // while a run is active.
  m_active.store(false);
  if (IFStreamStateCallback callback = m_stateCallback.load()) callback(false);
}

// ---------------------------------------------------------------- client reads

ReturnStatus FileConsumer::GetIFData(std::int16_t* buffer, std::int32_t* samples, IFStreamFrameInfo* info) {
  if (buffer == nullptr || samples == nullptr || info == nullptr) return errorParameter;
  *samples = 0;
  *info = IFStreamFrameInfo{};
  std::fill(std::begin(m_triggerList), std::end(m_triggerList), 0);
  // The list belongs to this object, so the client's pointer shows new contents after the next
  // call.
  info->triggerIndices = m_triggerList;
  // With file output the frames belong to the files.
  if (!m_active.load() || m_fileOutput) return kNotEnabled;
  // Delivers a whole block or nothing. After a time-out the stored bytes stay in the ring for the
  // next call, and the outputs keep the zeros set above.
  if (Ring().Read(m_clientBlock.data(), kClientBlockBytes, kClientReadTimeoutMs) != Ring2::STATUS_OK) {
    return kReadTimedOut;
  }
  for (std::int32_t i = 0; i < kClientBlockFrames; ++i) {
    const std::uint8_t* frame = m_clientBlock.data() + static_cast<std::size_t>(i) * kFrameBytes;
    // Copies the samples without the footer, packing the frames closely; the client's buffer needs
    // room for kClientBlockSamples values.
    std::memcpy(buffer + static_cast<std::size_t>(i) * kFrameSamples, frame, kSampleBytes);
    const FrameFooter footer = FrameFooter::Read(frame);
    if (i == 0) info->timestamp = footer.timeStamp;
    // Consecutive frames are kFrameSamples clocks apart. The last stamp is kept between calls, so
    // a gap between two blocks is flagged as well.
    if (m_clientLastTimestamp != 0 && footer.timeStamp != m_clientLastTimestamp + kFrameSamples) {
      info->statusFlags |= IF_STATUS_TIMESTAMP_GAP;
    }
    if (m_clientLastFrameId != 0 && footer.frameId != m_clientLastFrameId + 1) {
      info->statusFlags |= IF_STATUS_FRAME_ID_GAP;
    }
    if ((footer.status & FrameFooter::STATUS_EVENT0) != 0) info->statusFlags |= IF_STATUS_OVERRANGE;
    if ((footer.status & kStatusMarked) != 0) info->statusFlags |= IF_STATUS_FRAME_MARKED;
    // One frame can add two entries, so room for both is required; with a single free place left,
    // further triggers are not listed.
    if (info->triggerCount <= kMaxTriggers - 2) {
      // An index names one of the frame's samples; a larger one from the
      // instrument would point past the frame, or past the client's block.
      const std::int32_t base = i * kFrameSamples;
      if ((footer.status & FrameFooter::STATUS_TRIGGER) != 0 && footer.triggerIndex < kFrameSamples) {
        // The index becomes relative to the block: sample 10 of frame 2 is listed as 2 *
        // kFrameSamples + 10.
        m_triggerList[info->triggerCount++] = footer.triggerIndex + base;
      }
      if ((footer.status & FrameFooter::STATUS_SECOND_TRIGGER) != 0 && footer.secondTriggerIndex < kFrameSamples) {
        m_triggerList[info->triggerCount++] = footer.secondTriggerIndex + base;
      }
    }
    m_clientLastTimestamp = footer.timeStamp;
    m_clientLastFrameId = footer.frameId;
  }
  *samples = kClientBlockSamples;
  return noError;
}

ReturnStatus FileConsumer::GetIFFrames(std::uint8_t** data, std::int32_t* bytes, std::int32_t* frames) {
  if (data == nullptr || bytes == nullptr || frames == nullptr) return errorParameter;
  *data = nullptr;
  *bytes = 0;
  *frames = 0;
  if (!m_active.load() || m_fileOutput) return kNotEnabled;
  // The client gets a pointer into the block that GetIFData also fills, so the frames last only
  // until the next call of either method.
  if (Ring().Read(m_clientBlock.data(), kClientBlockBytes, kClientReadTimeoutMs) != Ring2::STATUS_OK) {
    return kReadTimedOut;
  }
  *data = m_clientBlock.data();
  *bytes = kClientBlockBytes;
  *frames = kClientBlockFrames;
  return noError;
}

ReturnStatus FileConsumer::GetIFDataBufferSize(std::int32_t* bytes, std::int32_t* samples) {
  // Either pointer may be null when the client wants just one of the sizes.
  if (bytes != nullptr) *bytes = kClientBlockSampleBytes;
  if (samples != nullptr) *samples = kClientBlockSamples;
  return noError;
}

ReturnStatus FileConsumer::GetAcqParameters(double* bandwidthHz, double* sampleRateHz, double* ifFrequencyHz) {
  if (bandwidthHz == nullptr || sampleRateHz == nullptr || ifFrequencyHz == nullptr) return errorParameter;
  cHW* hw = m_manager != nullptr ? m_manager->GetHW() : nullptr;
  *bandwidthHz = kBandwidthHz;
  *sampleRateHz = kSampleRateHz;
  *ifFrequencyHz = hw != nullptr ? hw->GetDigitalIFFreq() : 0.0;
  return noError;
}

ReturnStatus FileConsumer::GetScalingParameters(double* scale, double* ifCenterHz) {
  if (scale == nullptr || ifCenterHz == nullptr) return errorParameter;
  cHW* hw = m_manager != nullptr ? m_manager->GetHW() : nullptr;
  *scale = (m_manager != nullptr ? m_manager->GetSampleGainScalingFactor(false) : 1.0) / 32767.0;
  *ifCenterHz = hw != nullptr && hw->GetLFPathSelected() ? hw->GetDigitalIFFreq() : kDefaultIFHz;
  return noError;
}

ReturnStatus FileConsumer::GetEQParameters(std::int32_t* count, float** frequency, float** amplitude, float** phase) {
  if (count == nullptr || frequency == nullptr || amplitude == nullptr || phase == nullptr) return errorParameter;
  CalibrationBase* calibration = m_manager != nullptr ? m_manager->GetCalibration() : nullptr;
  ChannelCorrectionBase* correction = calibration != nullptr ? calibration->GetChannelCorrection() : nullptr;
  if (correction == nullptr || !correction->GetCorrectionEnable()) return errorDataNotReady;
  // The results are kept in members because the client receives pointers into them; another call
  // may replace what they point to.
  const ReturnStatus status = correction->GetEqualizationData(m_eqFrequency, m_eqAmplitude, m_eqPhase);
  if (status != noError) return status;
  const std::int32_t n = m_eqFrequency.GetSize();
  // The client gets one count for three arrays, so empty or unequal data is reported as not ready
  // and the outputs stay untouched.
  if (n <= 0 || m_eqAmplitude.GetSize() != n || m_eqPhase.GetSize() != n) return errorDataNotReady;
  *count = n;
  *frequency = m_eqFrequency.GetPtr();
  *amplitude = m_eqAmplitude.GetPtr();
  *phase = m_eqPhase.GetPtr();
  return noError;
}

}  // namespace VYX_API
