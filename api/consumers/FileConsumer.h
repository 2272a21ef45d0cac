#pragma once
// Raw-frame recording (IF streaming): the consumer that takes every accepted
// 16,384-byte frame of the producer into a 512 MiB byte ring and then either
// lets the client read the frames in blocks of 16 (GetIFData, GetIFFrames) or
// has a writer thread put them on disk in blocks of 32, in one of four file
// formats:
//
//   configuration 1   ".k7f": the 16,384-byte versioned header block, then
//                     whole frames (footers kept)
//   configuration 3   ".k7h" header block, ".k7a" samples without footers
//   configuration 11  ".cdif": MIDAS/BLUE control block, samples, extended header
//   configuration 12  ".cdif" MIDAS/BLUE header, ".det" samples
//   configuration 0   no files: the client reads the frames
//
// A run rolls over to a new file when the file's size limit (the file length
// in milliseconds of frames) is reached and, once frames were lost or
// marked, when its wall-clock time exceeds the length + 200 ms; it ends at
// the file count limit.  The file settings (names, suffixes, count) are the
// process-wide IFStreamDiskSettings.
//
// Threads: CopyFrame runs on the producer thread and never waits; the writer
// thread reads the ring, writes and rolls the files and holds the streaming
// lock for its whole life; the client calls the setters, Start, Stop and
// the reads.  The setters, Start and Stop run under the control lock, so a
// setter either completes before a start or finds the recording active;
// while recording is active every setter answers 1202 and changes nothing.
// What the producer and the writer read of the settings while a run may end
// (output kind, file length, time limit, state callback) is atomic.  A run ended by a failed write or open (the disk refuses
// data, the folder vanished) is logged as an error, clears the active flag
// and calls the state callback with false, as every end of a run does.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "api/consumers/CircularBuffer2.h"
#include "api/consumers/IFStreamDiskSettings.h"
#include "api/consumers/RecordingFileSource.h"
#include "api/consumers/VYXVersionedHeaderFile.h"
#include "api/manager/Consumer.h"
#include "api/manager/ReturnStatus.h"
#include "devices/common/DeviceExport.h"
#include "hostutil/MidasFileHeader.h"
#include "sigcore/infra/VecReal32.h"

namespace VYX_API {

class DataManagerBase;

// What GetIFData reports of one client block, in the order of the C record.
struct IFStreamFrameInfo {
  alignas(8) std::uint64_t timestamp = 0;              // time stamp of the block's first frame
  std::int32_t triggerCount = 0;            // entries of triggerIndices
  std::int32_t* triggerIndices = nullptr;   // sample indices in the block (the consumer's list)
  std::uint32_t statusFlags = 0;            // IF_STATUS_* of the block's frames, ORed
};

// Called on the writer thread: true when the first block of a run is taken
// for writing, false when the writer ends.
using IFStreamStateCallback = void (*)(bool);

class DEVICE_EXPORT FileConsumer : public Consumer {
 public:
  static constexpr ReturnStatus kOpenFailed = 1201;
  static constexpr ReturnStatus kStreamingActive = 1202;
  static constexpr ReturnStatus kReadTimedOut = 1211;
  static constexpr ReturnStatus kNotEnabled = 1212;

  // Output configurations.
  static constexpr std::int32_t OUTPUT_CLIENT = 0;
  static constexpr std::int32_t OUTPUT_K7F = 1;
  static constexpr std::int32_t OUTPUT_K7H_K7A = 3;
  static constexpr std::int32_t OUTPUT_MIDAS = 11;
  static constexpr std::int32_t OUTPUT_MIDAS_DETACHED = 12;

  static constexpr std::int32_t kFrameBytes = 16384;
  static constexpr std::int32_t kFrameSamples = 8178;
  static constexpr std::int32_t kSampleBytes = kFrameSamples * 2;  // 16,356: a frame without its footer
  static constexpr std::int32_t kWriteBlockFrames = 32;
  static constexpr std::int32_t kClientBlockFrames = 16;
  static constexpr std::int32_t kClientBlockSamples = kClientBlockFrames * kFrameSamples;     // 130,848
  static constexpr std::int32_t kClientBlockSampleBytes = kClientBlockSamples * 2;           // 261,696
  static constexpr std::int32_t kClientBlockBytes = kClientBlockFrames * kFrameBytes;        // 262,144
  static constexpr std::int32_t kMaxTriggers = 32;
  static constexpr unsigned kWriterReadTimeoutMs = 1000;
  static constexpr unsigned kClientReadTimeoutMs = 100;
  // The time rollover's margin over the file length.
  static constexpr std::int64_t kTimeLimitMarginMs = 200;
  // The IF stream's fixed acquisition parameters.
  static constexpr double kBandwidthHz = 40e6;
  static constexpr double kSampleRateHz = 112e6;
  static constexpr double kDefaultIFHz = 28e6;

  // Status flags of a client block.
  static constexpr std::uint32_t IF_STATUS_OVERRANGE = 0x1;
  static constexpr std::uint32_t IF_STATUS_TIMESTAMP_GAP = 0x102;
  static constexpr std::uint32_t IF_STATUS_FRAME_ID_GAP = 0x202;
  static constexpr std::uint32_t IF_STATUS_FRAME_MARKED = 0x402;

  // shared: the manager's record; manager: borrowed, may be null (then the
  // header fill, the scaling and the equalisation queries have nothing to ask).
  // ringBytes: the ring's size (512 MiB; smaller in tests).
  FileConsumer(ConsumerSharedState* shared, DataManagerBase* manager,
               std::uint64_t ringBytes = CircularBuffer2<unsigned char>::DEFAULT_USABLE_BYTES);
  ~FileConsumer() override;

  // --- IConsumer ---
  void CopyFrame(const std::uint8_t* frame) override;
  // Empties the ring.
  void ResetBuffers(bool force) override;
  // The active flag.
  bool IsRunning() override;
  // 0; 1202 while active; 1201 when the first files cannot be opened (the
  // count limit allows none, a name cannot be created) or their header
  // cannot be filled or written.
  virtual ReturnStatus Start();
  // Ends a run: with file output it asks the writer to stop and waits for it
  // (at most one ring read of 1,000 ms plus the closing of its files).  0.
  virtual ReturnStatus Stop();

  // --- settings (1202 while active) ---
  // 1, 3, 11, 12: that file output; 0: client output; other values: client
  // output and 302.
  ReturnStatus SetOutputConfiguration(std::int32_t configuration);
  // 1: configuration 1, any other mode configuration 3.
  ReturnStatus SetDiskFileMode(std::int32_t mode);
  // 8-bit (UTF-8) text; 302 for a text without UTF-8 form.
  ReturnStatus SetDiskPath(const char* folder);
  ReturnStatus SetDiskFilenameBase(const char* base);
  // -2 none, -1 the instrument's time, 0 and more a counter (kept across runs).
  ReturnStatus SetDiskFilenameSuffix(std::int32_t mode);
  // The size rollover (0 or less: none) and the time limit (ms + 200 ms).
  ReturnStatus SetDiskFileLength(std::int32_t milliseconds);
  ReturnStatus SetDiskFileCount(std::int32_t count);
  ReturnStatus RegisterStateChangeCallback(IFStreamStateCallback callback);
  // Written by the manager's SetTriggerMode while not active (1: each file
  // starts at a trigger frame).
  void SetTriggerMode(std::int32_t mode);
  // The device manager's clocks and identity for names, headers and times
  // (ignored while active: the writer uses them).
  void SetFileSource(RecordingFileSource source);
  // The wall clock of the time rollover (milliseconds; the steady clock when
  // unset; ignored while active).
  void SetClock(std::function<std::int64_t()> nowMs);

  // --- client reads ---
  // One client block (16 frames within 100 ms) as 130,848 samples into
  // buffer (that many int16) with its frame information; 1212 when not
  // active or file output is selected (the ring is not touched), 1211 on a
  // time-out; 302 for a null argument.
  ReturnStatus GetIFData(std::int16_t* buffer, std::int32_t* samples, IFStreamFrameInfo* info);
  // One client block of whole frames in the consumer's buffer (262,144
  // bytes, valid until the next call); the outputs stay 0 on 1212 or 1211.
  ReturnStatus GetIFFrames(std::uint8_t** data, std::int32_t* bytes, std::int32_t* frames);
  // 261,696 and 130,848 (either may be null); 0.
  static ReturnStatus GetIFDataBufferSize(std::int32_t* bytes, std::int32_t* samples);
  // 40 MHz, 112 MHz and the hardware's digital IF (0 without a hardware model); 0.
  ReturnStatus GetAcqParameters(double* bandwidthHz, double* sampleRateHz, double* ifFrequencyHz);
  // scale = the manager's sample gain scaling / 32767; IF centre = the
  // digital IF on the LF path, else 28 MHz; 0.
  ReturnStatus GetScalingParameters(double* scale, double* ifCenterHz);
  // The enabled channel correction's equalisation table (pointers valid
  // until the next call); 303 without one or with unequal or empty vectors,
  // the correction's status when it fails.
  ReturnStatus GetEQParameters(std::int32_t* count, float** frequency, float** amplitude, float** phase);

  // --- read access ---
  std::int32_t GetOutputConfiguration() const { return m_configuration.load(); }
  bool IsFileOutput() const { return m_fileOutput.load(); }
  std::int32_t GetTriggerMode() const { return m_triggerMode.load(); }
  std::int32_t GetFileLengthMs() const { return m_fileLengthMs.load(); }
  std::int64_t GetTimeLimitMs() const { return m_timeLimitMs.load(); }
  // The same limit in microseconds, as the recording's settings state it.
  std::int64_t GetTimeLimitUs() const { return m_timeLimitMs.load() * 1000; }
  std::int64_t FramesReceived() const { return m_framesReceived.load(); }
  std::int64_t FramesQueued() const { return m_framesQueued.load(); }
  std::int64_t FramesMarked() const { return m_framesMarked.load(); }
  std::int64_t FramesDropped() const { return m_framesDropped.load(); }
  std::int64_t FramesRefused() const { return m_framesRefused.load(); }
  std::int64_t FrameIdGaps() const { return m_frameIdGaps.load(); }
  // Bytes waiting in the ring (0 before the first start).
  std::uint64_t QueuedBytes();
  VYXVersionedHeaderFile& Header() { return m_header; }
  MidasHeader& Midas() { return m_midas; }

 private:
  bool LostOrMarked() const;
  // The files of the next file set; false when none is open (count limit or failure, *status).
  bool OpenFiles(IFStreamDiskSettings& settings, ReturnStatus* status);
  // The versioned header block or the MIDAS control block of a new file;
  // false when it cannot be filled or written.
  bool WriteFileHeader();
  void FinalizeFile();
  void CloseFiles();
  void WriterThread(std::shared_ptr<IFStreamDiskSettings> settings);
  // Ends the run of the writer with an error line.
  void RunFailed(const char* what);
  std::int64_t NowMs() const;
  // The ring (made at the first need).
  CircularBuffer2<unsigned char>& Ring();

  DataManagerBase* m_manager;
  std::uint64_t m_ringBytes;
  std::unique_ptr<CircularBuffer2<unsigned char>> m_ring;
  RecordingFileSource m_source;
  std::function<std::int64_t()> m_clock;

  // Output configuration and its flags (written under the control lock while
  // not active; the writer reads the plain ones only while active).
  std::atomic<std::int32_t> m_configuration{OUTPUT_K7F};
  std::atomic<bool> m_fileOutput{true};
  bool m_versionedHeader = true;
  bool m_midasFormat = false;
  bool m_separateHeader = false;
  bool m_wholeFrames = true;
  bool m_clientOutput = false;

  std::atomic<std::int32_t> m_triggerMode{0};
  std::atomic<bool> m_triggerSeen{false};
  std::atomic<bool> m_active{false};
  std::atomic<bool> m_stopRequest{false};
  std::mutex m_control;        // the setters, Start and Stop (taken before the streaming lock)
  std::mutex m_streamingLock;  // the writer's whole life, and Start
  std::mutex m_ringGate;       // a frame going in against the ring being emptied
  std::thread m_writer;

  // Written by the producer thread, read by the writer and the client.
  std::atomic<std::int64_t> m_framesReceived{0};
  std::atomic<std::int64_t> m_framesQueued{0};
  std::atomic<std::int64_t> m_framesMarked{0};
  std::atomic<std::int64_t> m_framesDropped{0};
  std::atomic<std::int64_t> m_framesRefused{0};
  std::atomic<std::int64_t> m_frameIdGaps{0};
  std::atomic<std::uint32_t> m_lastFrameId{0};

  // The open file set (Start, then the writer thread).
  IFStreamDiskSettings::Files m_files;
  std::atomic<std::int32_t> m_fileLengthMs{1};
  std::atomic<std::int64_t> m_timeLimitMs{1000};
  std::atomic<IFStreamStateCallback> m_stateCallback{nullptr};
  VYXVersionedHeaderFile m_header;
  MidasHeader m_midas;
  // The current file: its first time stamp, that time as calendar time, bytes written.
  std::uint64_t m_fileTimestamp = 0;
  std::int64_t m_fileSeconds = 0;
  std::uint64_t m_fileNanoseconds = 0;
  std::uint64_t m_fileBytes = 0;

  // Client reads.
  std::vector<std::uint8_t> m_clientBlock;
  std::uint64_t m_clientLastTimestamp = 0;
  std::uint32_t m_clientLastFrameId = 0;
  std::int32_t m_triggerList[kMaxTriggers] = {};
  DSPL::VecReal32 m_eqFrequency;
  DSPL::VecReal32 m_eqAmplitude;
  DSPL::VecReal32 m_eqPhase;
};

}  // namespace VYX_API
