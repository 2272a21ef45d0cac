#pragma once
// IQ streaming: a continuous stream of complex baseband samples, with every
// gap in it reported, while the instrument runs.  The device manager makes
// one per process, registers it with the producer, pushes the instrument
// settings into it before every start and forwards the IQSTREAM_ exports to
// it; the IQ block consumer's long-record mode drives it as well.
//
// The producer thread hands every frame to CopyFrame, which repacks the
// 8,178-sample frames without gaps into 8,192-sample blocks in the input ring
// and writes one block-info record (a frame footer) per completed block.  The
// first stage takes one processing block of 65,536 samples and its eight
// records at a time (ReadInputBlock), checks the time stamps for continuity
// and turns the footers into the block's ProcBlockInfo, with triggers and the
// 1PPS mark converted to output samples.  The down-converter's stages run on
// worker threads joined by the stage rings, and the final stage stores the
// blocks with their infos in the output ring, from which the client or the
// file writer takes them.  Every stage is timed (IQStreamStageStats); the
// health of the stream (ring fills, overflows, continuity, overrange) comes
// with every block, and each stop logs a summary and rewrites the status file
// when one exists (WriteStatusDump).
//
// Threads and locks: CopyFrame holds the running lock for the whole frame and
// the input lock while it repacks (running lock first); the first stage takes
// the input lock only to read.  The repacking state is touched only under the
// input lock, the intake statistics only by the first stage (and by the
// start and reset code while it is stopped or waiting).  Counters that other
// threads read while streaming are atomics.
//
// Start runs up to four processing threads at raised priority: the first
// stage (mixer and first decimation by 2), the I and Q cascades (the further
// decimations, only when the decimation is above 2) and the final stage
// (second mixer, equaliser, output ring).  Each stage ring has a mutex of its
// own that is never held together with another lock; the output lock guards
// the output rings against the client's reads.  The workers poll with short
// sleeps (SetThreadSleepControl).  A reset (ClearAllBuffers, processing
// disabled) is served by the first stage in SyncReset: every worker drops
// the block it holds and waits at its reset point, the first stage empties
// every ring, and all resume.  The client output limit and later the file
// writer end a run through one internal stop request, served by the run's
// stopper thread, which Stop and the destructor join.  The workers and the
// stopper call no virtual function, so that a derived consumer destroyed
// while streaming is stopped safely by this class's destructor.
//
// The IQ block consumer's long-record mode drives a stream through Start,
// GetIQData (float samples with their merged info) and Stop.
//
// End of the data (a recording played to its end, IEndOfDataSink): the
// producer calls EndOfData after the last frame.  The open 8,192-sample block
// is closed with the samples it has, and the first stage takes what is left
// before the end as one last processing block (fewer than eight records, or
// eight with a part-filled last one), padded with zeros for the filters;
// its info counts only the recorded samples.  The final stage stores that
// block whole (the output ring stays in whole blocks), and the client
// delivery hands out only its recorded samples: the read that reaches it
// ends with it, and takes it even below the client block minimum, since
// nothing will come to fill the read up.  EndOfDataPending stays true until
// the final stage has stored the last block, which the producer waits for
// before it reports the end of playback.  File output takes whole blocks
// only and does not take part (EndOfData leaves it alone).
//
// File output (IQStreamConsumerFiles.cpp): with a file destination, Start
// opens the run's files (OpenFiles: names, provisional header) before the
// threads and starts the file writer first; the writer takes whole output
// blocks, converts them to the file's sample type and writes one block per
// write, until the file's sample limit (then the run stops itself through
// the internal stop request) or the stop.  Stop joins the writer and
// CloseFiles rewrites the header in place with the final values.  The
// writer alone touches the file handles while the stream runs; the counters
// that the client reads meanwhile (GetFileInfo, GetDiskFileWriteStatus) are
// atomics.  Names arrive as wide text and become UTF-8 paths when the files
// are opened.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "api/consumers/CircularBuffer.h"
#include "api/consumers/IQStreamAcqStats.h"
#include "api/consumers/IQStreamDownConverter.h"
#include "api/consumers/IQStreamIQInfo.h"
#include "api/consumers/IQStreamOutputRing.h"
#include "api/consumers/IQStreamStageStats.h"
#include "api/consumers/ProcBlockInfo.h"
#include "api/consumers/RecordingFileSource.h"
#include "api/manager/Consumer.h"
#include "api/manager/ReturnStatus.h"
#include "api/usb/FrameFooter.h"
#include "api/usb/IEndOfDataSink.h"
#include "devices/common/DeviceExport.h"
#include "hostutil/MidasFileHeader.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecUInt8.h"

namespace VYX_API {

class RefTime;

// The instrument's identity texts that the status file reports; the device
// manager pushes them with the other settings before a start.
using IQStreamStatusContext = RecordingIdentity;
// What the stream files read from the device manager (RecordingFileSource.h).
using IQStreamFileSource = RecordingFileSource;

// The file counters of a run (IQSTREAM_GetFileInfo).
struct IQStreamFileInfo {
  alignas(8) std::uint64_t numberSamples;     // samples written
  alignas(8) std::uint64_t sample0Timestamp;  // ADC clocks; 0 until the first write
  alignas(8) std::uint64_t triggerIndex;      // samples from the file start; 0 without trigger
  alignas(8) std::uint64_t triggerTimestamp;  // ADC clocks; 0 without trigger
  std::uint32_t acqStatus;         // status word of the last written block
  const wchar_t* const* filenames; // data file name, then header file name
};

// Called on the file writer with true when it starts and false when it ends.
using IQStreamWriteStatusCallback = void (*)(bool);

class DEVICE_EXPORT IQStreamConsumer : public Consumer, public IEndOfDataSink {
 public:
  // Statuses of the file output: ".jiq" files take integer samples only,
  // and a file that cannot be created.
  static constexpr ReturnStatus kFileTypeNotSupported = 1301;
  static constexpr ReturnStatus kFileCannotBeCreated = 1302;
  static constexpr std::int32_t kFrameSamples = 8178;
  static constexpr std::int32_t kFrameSampleBytes = kFrameSamples * 2;
  static constexpr std::int32_t kBlockSamples = 8192;  // samples per block-info record
  static constexpr std::int32_t kInputBlockSize = 65536;
  static constexpr std::int32_t kFramesPerProducerBlock = 8;
  static constexpr int kMaxTriggers = ProcBlockInfo::kMaxTriggers;
  static constexpr int kDiscontinuityListSize = 100;
  static constexpr int kFillHistoryBlocks = 10000;
  static constexpr double kMaxBandwidthHz = 40000000.0;
  static constexpr double kMinBandwidthHz = 9765.625;
  static constexpr double kAdcRateHz = 112000000.0;
  // Process-wide buffer times at load, and their range (s).
  static constexpr double kDefaultInputBufferTimeS = 0.25;
  static constexpr double kDefaultOutputBufferTimeS = 0.5;
  static constexpr double kMinBufferTimeS = 0.1;
  static constexpr double kMaxBufferTimeS = 10.0;
  // Stream-mode 3 pacing: the producer's wait per frame.
  static constexpr std::int32_t kPacingSleepMs = 10;
  static constexpr std::int32_t kPacingMaxSleeps = 500;  // 5 s
  static constexpr std::int64_t kOutputCounterLimit = 1000000;
  // File output.
  static constexpr std::size_t kMaxNameChars = 1000;      // folder, base name
  static constexpr std::size_t kSiqHeaderBytes = 1024;
  static constexpr std::size_t kJiqHeaderCapacity = 20000;
  static constexpr std::int32_t kFileBlockCountLimit = 1000000;

  // Usable sizes (elements) of the rings for one set-up.
  struct RingSizes {
    std::int32_t input;        // int16 samples
    std::int32_t blockInfos;   // block-info records
    std::int32_t output;       // complex samples
    std::int32_t outputInfos;  // ProcBlockInfo
    std::int32_t stage1;       // floats per rail
    std::int32_t final;        // floats per rail
    std::int32_t stageInfos;   // ProcBlockInfo
  };
  // inputTimeS, outputTimeS: buffer times (clamped into 0.1 .. 10 s);
  // outputRateHz, outputBlockSize: of the current decimation.
  static RingSizes ComputeRingSizes(double inputTimeS, double outputTimeS, double outputRateHz,
                                    std::int32_t outputBlockSize);

  explicit IQStreamConsumer(ConsumerSharedState* shared);
  // Stops the stream (joining every thread) and frees the rings.
  ~IQStreamConsumer() override;

  // ---- IConsumer -----------------------------------------------------------
  // Producer thread: repacks one 16,384-byte frame into the input ring.
  void CopyFrame(const std::uint8_t* frame) override;
  // Nothing: the rings are emptied by the start and reset code.
  void ResetBuffers(bool force) override;
  bool IsRunning() override;

  // ---- IEndOfDataSink ------------------------------------------------------
  // Producer thread, after the last frame: the open block is closed with the
  // samples it has and the first stage told where the data end.  Nothing
  // while stopped, with processing off or a reset pending, or for file output.
  void EndOfData() override;
  // Running, and the block that ends the data is not yet stored.
  bool EndOfDataPending() override;

  // Every setting at its initial value (the constructor's set-up).
  void InitDefaults();

  // ---- settings the device manager pushes before a start -------------------
  // Under the settings lock: the stop of a run (on the stopper thread when
  // the run ends itself) reads them for the file headers and the status
  // file.  A running stream keeps the set-up of its start; the next start
  // takes the new values.
  void SetReferenceLevel(double dBm) { WithSettings([&] { m_referenceLevel = dBm; }); }
  void SetCenterFrequency(double hz) { WithSettings([&] { m_centerFrequency = hz; }); }
  void SetIFCenterFrequency(double hz) { WithSettings([&] { m_ifCenterFrequency = hz; }); }
  void SetADCSampleRate(double hz) { WithSettings([&] { m_adcSampleRate = hz; }); }
  void SetGainScaling(double scaling) { WithSettings([&] { m_gainScaling = scaling; }); }
  void SetStatusContext(const IQStreamStatusContext& context) { WithSettings([&] { m_statusContext = context; }); }
  // The device manager's reference time, which the status file reports (not
  // owned; null: reported as zero).
  void SetReferenceTime(RefTime* reference) { WithSettings([&] { m_refTime = reference; }); }
  double GetReferenceLevel() const { return WithSettings([&] { return m_referenceLevel; }); }
  double GetCenterFrequency() const { return WithSettings([&] { return m_centerFrequency; }); }
  double GetIFCenterFrequency() const { return WithSettings([&] { return m_ifCenterFrequency; }); }
  double GetADCSampleRate() const { return WithSettings([&] { return m_adcSampleRate; }); }
  double GetGainScaling() const { return WithSettings([&] { return m_gainScaling; }); }

  // ---- configuration ------------------------------------------------------
  // hz clamped into [kMinBandwidthHz, kMaxBandwidthHz]; 1303 when above the
  // maximum, else 0.  Resets the client block size to its default.  While
  // streaming, only the request is stored: the set-up and the client block
  // size follow at the next start (the workers, the file writer and the
  // client's reads use the running set-up).
  ReturnStatus SetAcqBandwidth(double hz);
  // Recomputes the set-up for the current request (while streaming: the
  // running set-up); either pointer may be null.
  void GetAcqParameters(double* bandwidthHz, double* sampleRateHz);
  // destination: 0 client, 1 ".jiq", 2 ".siq", 3 ".siq" split, 11 MIDAS,
  // 12 MIDAS split (else client output and 302); dataType: 0 float, 1 int32,
  // 2 int16, 3 float with integer scaling.  1301 for ".jiq" with float samples
  // (the configuration is kept).  While streaming the configuration is kept
  // for the next start (the status is the one it will have).
  ReturnStatus SetOutputConfiguration(std::int32_t destination, std::int32_t dataType);
  // Client block size in samples, fitted to the processing grid of the
  // current decimation (a non-positive value gives the default).
  void SetIQDataBufferSize(std::int32_t minimum, std::int32_t maximum);
  std::int32_t GetIQDataBufferSize() const { return m_clientBlockMax; }
  std::int32_t GetIQDataBufferMinimum() const { return m_clientBlockMin; }

  // Creates the rings for the buffer times (see ComputeRingSizes), replacing
  // an input or output ring of another size, and empties them all; 301 when
  // a ring cannot be made, else 0.
  ReturnStatus AllocateBuffers(double inputTimeS = kDefaultInputBufferTimeS,
                               double outputTimeS = kDefaultOutputBufferTimeS);
  void FreeBuffers();
  bool BuffersAllocated() const;
  std::int32_t GetInputRingSize() const;   // usable samples; 0 without a ring
  std::int32_t GetOutputRingSize() const;  // usable samples; 0 without a ring

  // ---- streaming ---------------------------------------------------------
  // Starts streaming with the current settings (0 at once when running): the
  // processing set-up for the output type, the rings for the process-wide
  // buffer times, the client output limit, the run's files, the start state
  // and the threads.  302 for a set-up that cannot stream (no valid
  // decimation), 1301 for ".jiq" with float samples, 1302 when a file cannot
  // be created or its header cannot be written, 301 when the rings cannot be
  // made.
  ReturnStatus Start();
  // Ends streaming, joins every thread and closes the run's files; the
  // stored output stays readable.
  void Stop();
  // Client output: takes whole output blocks, at least the client block
  // minimum and at most its maximum, from the output ring into buffer
  // (interleaved I/Q: float for data types 0 and 3, int32 truncated for 1,
  // int16 rounded and saturated for 2) and returns the number of complex
  // samples, 0 when fewer are stored or for file output; a read that reaches
  // the block that ends the data ends with its recorded samples, also below
  // the minimum (see the end of the data above).  Without a buffer
  // only reports how many a call would return.  When samples are returned
  // the client info (GetClientAcqInfo) describes them and is copied to info
  // when given, and blockInfo (when given) receives the merged info of the
  // blocks returned (with the 1PPS mark and the footer counts).  buffer holds
  // GetIQDataBufferSize() samples.
  std::int32_t GetIQData(void* buffer, IQStreamIQInfo* info = nullptr, ProcBlockInfo* blockInfo = nullptr);
  // The wait of IQSTREAM_WaitForIQDataReady: 1304 when not streaming; else
  // polls GetIQData without a buffer every millisecond until data are
  // available, the status code is not 0 or timeoutMs has passed (0 or less:
  // one look); *ready (optional) tells whether data are available; returns
  // the status code.
  ReturnStatus WaitForIQDataReady(std::int32_t timeoutMs, bool* ready);
  // The info of the last samples returned (trigger indices valid until the
  // next GetIQData).
  const IQStreamIQInfo& GetClientAcqInfo() const { return m_clientInfo; }
  // The status word of merged: the low half for these data, the high half
  // the sticky OR since the start or the last ClearAcqStatus (updated).
  std::uint32_t ComputeAcqStatus(const ProcBlockInfo& merged);
  // Combines the infos of n consecutive output blocks of blockSize samples
  // into one (first time stamp, sums, maxima, marks shifted by block).
  static ProcBlockInfo MergeBlockInfos(const ProcBlockInfo* infos, std::int32_t n, std::int32_t blockSize);
  // The equaliser taps derived from the channel correction now (count out;
  // a pointer to a copy valid until the next call, null when there are none).
  void GetEQCoefficients(std::int32_t* count, DSPL::Cplx32** taps);
  // Equalises count samples of data in place with the equaliser of the last
  // start while the equaliser is disabled (streamed data were not
  // equalised); with it enabled the data pass unchanged.  reset flushes the
  // filter first.  delay (optional): the equaliser delay in output samples
  // (0 while enabled).
  void ApplyEQExternalData(std::int32_t count, DSPL::Cplx32* data, bool reset, double* delay);
  // The channel correction the equaliser is derived from (not owned).
  void SetChannelCorrection(ChannelCorrectionBase* correction) { m_downConverter->SetChannelCorrection(correction); }

  // Process-wide buffer times (s) of the input and output rings that Start
  // uses: a value outside 0.1 .. 10 s is clamped and answered with 302, a
  // negative one restores the default and answers 0.
  static ReturnStatus SetInputBufferTimeLength(double seconds);
  static ReturnStatus SetOutputBufferTimeLength(double seconds);
  static double GetInputBufferTimeLength();
  static double GetOutputBufferTimeLength();

  // ---- the export accessors -----------------------------------------------
  // false while running sets a reset request; true after a refusal lets the
  // next frame open a new first block.
  void SetEnableProcessing(bool enabled);
  bool GetEnableProcessing() const;  // enabled and no reset pending
  void ClearAllBuffers();            // while running: a reset request
  void SetEnableOutput(bool enabled) { m_outputEnabled.store(enabled); }
  bool GetEnableOutput() const { return m_outputEnabled.load(); }
  void ClearOutputBuffer() { m_outputClearRequest.store(true); }
  void SetClientOutputLength(double ms);             // clears the sample count
  void SetClientOutputSamples(std::uint64_t count);  // clears the length
  double GetClientOutputLength() const { return m_clientOutputLengthMs; }
  std::uint64_t GetClientOutputSamples() const { return m_clientOutputSamples; }
  bool GetProcessingReady();  // running, first stage up and no reset pending
  void ClearAcqStatus() { m_stickyStatus.store(0); }
  void SetThreadSleepControl(std::int32_t ms) { m_sleepControl.store(ms); }
  void SetThreadSleepEnable(bool enabled) { m_sleepControl.store(enabled ? 1 : -1); }
  std::int32_t GetThreadSleepControl() const { return m_sleepControl.load(); }
  void SetEnableEQ(bool enabled) { m_downConverter->SetEnableEQ(enabled); }
  bool GetEnableEQ() const { return m_downConverter->GetEnableEQ(); }
  double GetMaxAcqBandwidth() const { return kMaxBandwidthHz; }
  double GetMinAcqBandwidth() const { return kMinBandwidthHz; }
  void SetTriggerMode(bool on) { m_triggerMode.store(on); }
  bool GetTriggerMode() const { return m_triggerMode.load(); }
  void SetExtendedStatus(bool on) { m_extendedStatus.store(on); }

  // ---- file output ----------------------------------------------------------
  // folder and base name (null: empty) of the next runs' files; a non-empty
  // folder without a trailing "\\" or "/" gets the path separator "/".  302
  // (nothing stored) when one is longer than kMaxNameChars characters or
  // holds a value that is no character.
  ReturnStatus SetDiskFilenameBase(const wchar_t* folder, const wchar_t* baseName);
  // Below -1 no suffix, -1 the time stamp, 0 or more a running number from it.
  void SetDiskFilenameSuffix(std::int32_t control);
  // Samples per file as a time (ms); 0 or less: no limit.
  void SetDiskFileLength(std::int32_t ms) { WithSettings([&] { m_fileLengthMs = ms; }); }
  void SetDiskFileWriteStatusCallback(IQStreamWriteStatusCallback callback) { m_writeStatusCallback.store(callback); }
  void SetFileWriteFirstBlockSkip(bool skip) { m_skipFirstBlock.store(skip); }
  bool GetFileWriteFirstBlockSkip() const { return m_skipFirstBlock.load(); }
  void SetFileSource(IQStreamFileSource source) { m_fileSource = std::move(source); }
  // The counters of the current or last run (readable while it runs).
  void GetFileInfo(IQStreamFileInfo* info);
  // The run's file is complete; samples are being (or were) written.
  void GetDiskFileWriteStatus(bool* complete, bool* writing);
  const std::wstring& GetDataFileName() const { return m_dataFileName; }
  const std::wstring& GetHeaderFileName() const { return m_headerFileName; }
  // The header of the ".jiq" or ".siq" format for the current values into
  // out, or for MIDAS the run's keywords added to its header (out empty);
  // false (out empty) when the text does not fit its 1,024- or 20,000-byte
  // buffer or the keywords are refused.
  bool BuildFileHeader(DSPL::VecUInt8& out);

  // ---- read access --------------------------------------------------------
  IQStreamDownConverter& GetDownConverter() { return *m_downConverter; }
  double GetRequestedBandwidth() const { return m_requestedBandwidth; }
  double GetAcqBandwidth() const { return m_acqBandwidth; }
  double GetOutputSampleRate() const { return m_outputSampleRate; }
  std::int32_t GetDecimation() const { return m_decimation; }
  std::int32_t GetOutputBlockSize() const { return m_outputBlockSize; }
  double GetScaleFactor() const { return m_scaleFactor; }
  double GetTotalDelay() const { return m_totalDelay; }
  double GetBlockPeriod() const { return m_blockPeriod; }
  bool IsClientOutput() const { return m_clientOutput; }
  bool IsFileOutput() const { return m_fileOutput; }
  bool IsFloatSamples() const { return m_floatSamples; }
  bool IsInt32Samples() const { return m_int32Samples; }
  bool IsInt16Samples() const { return m_int16Samples; }
  std::int64_t GetBytesPerSample() const { return m_bytesPerSample; }
  std::uint64_t GetFramesProcessed() const { return m_framesProcessed.load(); }
  std::uint64_t GetFramesDropped() const { return m_framesDropped.load(); }
  std::uint32_t GetLastFrameId() const { return m_lastFrameId.load(); }
  std::int64_t GetProcessedBlockCount() const { return m_processedBlocks.load(); }
  std::int64_t GetDiscontinuityCount() const { return m_discontinuityCount.load(); }
  bool GetInputOverflow() const { return m_inputOverflow.load(); }
  bool GetDataReadyLatch() const { return m_dataReady.load() != 0; }
  const IQStreamStageStats& GetStageStats() const { return m_stageStats; }

  // ---- intake (first stage) -----------------------------------------------
  // Takes one processing block of inputBlockSize samples and its
  // blockInfoCount records from the input rings into samples and builds its
  // info; false (nothing taken) when not running or not enough is stored.
  bool ReadInputBlock(std::int32_t inputBlockSize, std::int32_t blockInfoCount, std::int16_t* samples,
                      ProcBlockInfo& info);

  // ---- diagnostics ----------------------------------------------------------
  // kind 1: refreshes and returns the processing statistics (valid for the
  // consumer's life); any other kind: null.
  const IQStreamAcqStats* GetAcqInfo(std::int32_t kind);
  // The same refreshed into out under the statistics lock, for callers on
  // other threads than the stop's status dump; false for another kind.
  bool CopyAcqInfo(std::int32_t kind, IQStreamAcqStats* out);
  // The stop summary: four log lines under LOG_IQSTREAMCONSUMER, and the
  // status file rewritten when "iqsstatus.txt" exists in the current folder
  // or in the engineering folder (see StatusFileEnabled).
  void WriteStatusDump();
  // The process-wide status-file switch: on at load, off for the rest of the
  // process once a stop found neither status file.
  static bool StatusFileEnabled();

 protected:
  // Data types of SetOutputConfiguration.
  enum : std::int32_t { kFloat32 = 0, kInt32 = 1, kInt16 = 2, kFloat32IntScaled = 3 };

  // The start's processing set-up: SetParameters of the down-converter for
  // the current request and Init for the output type, giving the scale factor,
  // the total delay and whether the cascades run; false when the set-up
  // cannot stream.
  bool ConfigureProcessing();
  // Under the running lock.
  void SetRunning(bool running);
  // The start state of the repacking and of its counters (frames processed
  // and dropped, last frame id, first-block flag, record and fill, input
  // overflow), under the input lock.
  void ResetIntake();
  // The first stage's start state: processed blocks, discontinuities,
  // maximum input fill, previous time stamp, pending marks and the stage
  // statistics.
  void ResetIntakeStatistics();
  // The reset protocol's share of the intake, under the input lock: both
  // input rings emptied, input overflow cleared, repacking back at its start,
  // pending marks dropped, previous time stamp 0.
  void ResetInputPipeline();
  // Converts a processing block's marks, given in input samples from the
  // block start, to output samples (total delay, decimation) and places them
  // into info, together with those still pending from earlier blocks; marks
  // that fall beyond this block wait for a later one.  ppsInput: -1 none.
  void PlaceMarks(ProcBlockInfo& info, std::int32_t ppsInput, const std::int32_t* triggersInput,
                  std::int32_t triggerCount);
  // The stream-mode 3 pause of the producer (ms); tests replace it.
  virtual void PacingSleep(std::int32_t ms);

  // ---- pipeline ------------------------------------------------------------
  void StartThreads();
  // Stop's work under the stop lock: ends running and joins the workers.
  void StopProcessing();
  void _stage1Thread();
  void _stage2IThread();
  void _stage2QThread();
  void _mix2EqThread();
  // The I or Q cascade (rail 0 or 1).
  void CascadeLoop(int rail);
  // The first stage: when the processing block that ends the data is the
  // next one, its recorded samples and records into samples and records
  // (which hold a whole block's on entry) and true; when the data ended with
  // the last block taken, that block becomes the one the end waits for.
  bool TakeEndOfDataBlock(std::int32_t& samples, std::int32_t& records);
  // Client delivery (output lock held): when a block that ends the data lies
  // within the read of n whole blocks, or within what is stored when that is
  // below the minimum, the read ends with it: n and samples (its recorded
  // ones) are set and true returned.
  bool TrimAtEndOfData(std::int32_t stored, std::int32_t minimum, std::int32_t& n, std::int32_t& samples);
  // The first stage's reset protocol: when a reset is requested, waits for
  // every worker at its reset point, empties every ring and clears the
  // request; false when running ended during the wait.
  bool SyncReset();
  // Stores n samples behind the newest of the output ring for its one
  // writer, copying them with `lock` (held on m_outputLock) released; false
  // when the ring has no room for them.  The lock is held again on return.
  bool FillOutputSlots(std::unique_lock<std::mutex>& lock, const DSPL::Cplx32* block, std::int32_t n);
  // Empties the output and output-info rings once the file writer holds no
  // block (`lock` held on m_outputLock; it is released while waiting).
  void ClearOutputRings(std::unique_lock<std::mutex>& lock);
  // A worker's reset point: acknowledges a pending reset and waits until it
  // is served or running ends.
  void WaitAtResetPoint();
  // The idle pause of the workers (sleep control).
  void IdleSleep();
  // Asks the run's stopper to stop the stream (once per run).
  void _InitiateInternalStop();
  void StopperLoop();
  // Ends the stopper of the last run and joins it (under m_startLock).
  void JoinStopper();
  // Takes whole output blocks (at least minimum, at most maximum samples)
  // into out (null: only counts) and their infos merged into merged (null:
  // the infos are skipped); the number of samples.
  // The samples are put into the client's form (see ConvertOut) on the way
  // out of the ring.
  std::int32_t ReadOutputBlocks(std::int32_t minimum, std::int32_t maximum, void* out,
                                ProcBlockInfo* merged);

  // Percent of a ring's usable size (0 without the ring).
  static double FillPercent(std::int64_t fill, std::int32_t usable);
  // SetParameters of the down-converter for the current request and the
  // copy of its results.
  void UpdateSetup();
  // The status file's text.
  std::string BuildStatusText();
  // count samples of the output ring (slots, in the ring's form) in the
  // sample form of the set-up (float copied, int32 truncated, int16 rounded
  // and saturated; samples already in that form copied) into out from
  // sample `at` on.
  void ConvertOut(const void* slots, std::int32_t at, std::int32_t count, void* out) const;
  // The output ring's form for the set-up's sample form.
  IQStreamOutputRing::Form OutputRingForm() const;
  const IQStreamAcqStats* GetAcqInfoLocked(std::int32_t kind);
  // body() under the settings lock.
  template <class Body>
  std::invoke_result_t<Body&> WithSettings(Body&& body) const {
    std::lock_guard<std::mutex> lock(m_settingsLock);
    return body();
  }
  // The output configuration's effect on the sample form and the
  // destination (the body of SetOutputConfiguration while idle).
  ReturnStatus ApplyOutputConfiguration(std::int32_t destination, std::int32_t dataType);
  // The status SetOutputConfiguration gives for these arguments.
  static ReturnStatus OutputConfigurationStatus(std::int32_t destination, std::int32_t dataType);
  void SetIQDataBufferSizeLocked(std::int32_t minimum, std::int32_t maximum);

  // ---- file output (IQStreamConsumerFiles.cpp) -------------------------------
  // The run's files: names, handles, provisional header; 0, 1301 or 1302.
  ReturnStatus OpenFiles();
  // The final header written in place, the files closed (after the writer).
  void CloseFiles();
  // The time stamp suffix and file time text of the instrument's time now.
  void MakeFileTimeSuffix();
  // The data and header file names of the destination (the running number
  // advances).
  void MakeFileNames();
  void _fileWriterThread();
  // The oldest output blocks, held in place in the output ring for the
  // writer: their samples in at most two pieces (the second empty unless the
  // blocks wrap around the ring's end).  While blocks are held, the ring's
  // clears wait for their release, and the final stage fills only free
  // slots, so the writer reads the held slots without the output lock.
  struct HeldFileBlocks {
    std::int32_t blocks = 0;
    const void* first = nullptr;  // in the output ring's form
    std::int32_t firstCount = 0;
    const void* second = nullptr;
  };
  // Holds up to `maximum` of the oldest whole output blocks and takes their
  // merged infos into infos[0 .. blocks - 1]; false when no whole block is
  // stored.
  bool HoldFileBlocks(std::int32_t maximum, HeldFileBlocks* held, ProcBlockInfo* infos);
  // Removes the held blocks from the ring and lets waiting clears go on.
  void ReleaseFileBlocks(std::int32_t blocks);
  // Writes n samples of the held blocks, from their sample `from` on, in the
  // file's form (float and int16 samples straight from the ring, int32 ones
  // converted into the writer's buffer); false when the operating system
  // refused part of them, which are then not counted.
  bool WriteFileSamples(const HeldFileBlocks& held, std::int32_t from, std::int32_t n);
  // The writer's end after a refused write: status code, log line, stop.
  void FileWriteFailed(const char* what);
  void CloseFileHandles();
  bool FileConnected() const { return m_fileSource.Connected(); }
  // The sample-0 time of the headers (the stored one, else the reference
  // time now), the trigger time (the stored one, else the sample-0 time)
  // and the trigger position between them (s).
  struct HeaderTimes {
    std::int64_t sample0Seconds = 0;
    std::uint64_t sample0Nanoseconds = 0;
    std::int64_t triggerSeconds = 0;
    std::uint64_t triggerNanoseconds = 0;
    double triggerPosition = 0.0;
  };
  HeaderTimes GetHeaderTimes() const;
  void FreeBuffersLocked();

  // ---- settings (pushed by the manager) ------------------------------------
  double m_referenceLevel = 0.0;
  double m_centerFrequency = 1000000000.0;
  double m_ifCenterFrequency = 28000000.0;
  double m_adcSampleRate = kAdcRateHz;
  double m_gainScaling = 1.0;
  IQStreamStatusContext m_statusContext;
  RefTime* m_refTime = nullptr;

  // ---- processing configuration --------------------------------------------
  std::unique_ptr<IQStreamDownConverter> m_downConverter;
  double m_scaleFactor = 1.0;
  double m_requestedBandwidth = kMaxBandwidthHz;
  double m_acqBandwidth = 0.0;
  std::int32_t m_decimation = 0;
  double m_outputSampleRate = 0.0;
  double m_totalDelay = 0.0;
  bool m_twoStage = false;
  bool m_clientOutput = true;
  bool m_fileOutput = false;
  bool m_floatSamples = true;
  bool m_floatIntScaled = false;
  bool m_int32Samples = false;
  bool m_int16Samples = false;
  std::int64_t m_bytesPerSample = 8;
  // Written under m_runningLock (a frame in CopyFrame, which holds the lock,
  // is never cut short); read without it where a stale answer only delays.
  std::atomic<bool> m_running{false};
  std::mutex m_runningLock;
  std::atomic<bool> m_processingEnabled{true};
  std::atomic<bool> m_processingReady{false};
  std::atomic<bool> m_resetRequest{false};
  std::atomic<std::int32_t> m_resetAcks{0};
  std::atomic<bool> m_outputEnabled{true};
  std::atomic<bool> m_outputClearRequest{false};
  std::atomic<bool> m_triggerMode{false};
  std::int32_t m_inputBlockSize = kInputBlockSize;
  std::int32_t m_framesPerBlock = kFramesPerProducerBlock;
  double m_blockPeriod = 0.0;  // s
  std::int32_t m_outputBlockSize = 0;

  // File types (set by SetOutputConfiguration).
  bool m_fileSiq = false;
  bool m_fileJiq = false;
  bool m_fileMidas = false;
  bool m_fileSplit = false;

  // ---- block intake: repacking (producer side, under m_inputLock) ---------
  bool m_firstBlock = true;
  FrameFooter m_blockRecord;
  std::int32_t m_blockFill = 0;

  // ---- end of the data ---------------------------------------------------------
  enum : int { kNoEnd = 0, kEndMarked, kEndBlockKnown, kEndServed };
  // kEndMarked: EndOfData placed the end; kEndBlockKnown: the first stage
  // took (or had taken) the block that ends the data, m_endBlock; kEndServed:
  // the final stage stored it (or a reset threw it away).
  std::atomic<int> m_endState{kNoEnd};
  std::atomic<std::int64_t> m_endBlock{-1};
  // Records written to and read from the block-info ring since the start or
  // the last reset, and the end's position among them with the recorded
  // samples of its last record (under m_inputLock).
  std::uint64_t m_recordsWritten = 0;
  std::uint64_t m_recordsRead = 0;
  std::uint64_t m_endRecords = 0;
  std::int32_t m_endLastSamples = 0;
  // Blocks in the output ring that end the data (under m_outputLock).
  std::int32_t m_endBlocksStored = 0;

  // ---- block intake: statistics --------------------------------------------
  std::uint64_t m_prevTimestamp = 0;
  std::int32_t m_pendingPps = -1;
  std::int32_t m_pendingTriggerCount = 0;
  std::int32_t m_pendingTriggers[kMaxTriggers] = {};
  std::atomic<std::int64_t> m_processedBlocks{0};
  std::atomic<std::int64_t> m_discontinuityCount{0};
  std::int64_t m_discontinuityBlocks[kDiscontinuityListSize] = {};
  std::atomic<std::uint64_t> m_framesProcessed{0};
  std::atomic<std::uint64_t> m_framesDropped{0};
  std::atomic<std::uint32_t> m_lastFrameId{0};
  std::atomic<std::int32_t> m_maxInputFill{0};
  std::vector<std::int32_t> m_fillHistory;  // kFillHistoryBlocks entries
  std::atomic<bool> m_inputOverflow{false};

  // ---- stage and output statistics -----------------------------------------
  IQStreamStageStats m_stageStats;
  IQStreamAcqStats m_acqStats{};
  std::atomic<std::int32_t> m_maxOutputFill{0};
  std::atomic<std::int64_t> m_outputWriteTries{0};     // stops at kOutputCounterLimit
  std::atomic<std::int64_t> m_outputWriteFailures{0};  // stops at kOutputCounterLimit
  std::atomic<bool> m_outputOverflow{false};
  std::atomic<std::int32_t> m_overrangeFileBlocks{0};

  // ---- rings ----------------------------------------------------------------
  std::unique_ptr<CircularBuffer<std::int16_t>> m_inputRing;
  std::unique_ptr<CircularBuffer<FrameFooter>> m_blockInfoRing;
  std::unique_ptr<IQStreamOutputRing> m_outputRing;
  std::unique_ptr<CircularBuffer<ProcBlockInfo>> m_outputInfoRing;
  std::unique_ptr<CircularBuffer<float>> m_stage1IRing;
  std::unique_ptr<CircularBuffer<float>> m_stage1QRing;
  std::unique_ptr<CircularBuffer<float>> m_finalIRing;
  std::unique_ptr<CircularBuffer<float>> m_finalQRing;
  std::unique_ptr<CircularBuffer<ProcBlockInfo>> m_stageInfoRing;
  std::atomic<std::int32_t> m_inputRingSize{0};   // usable samples of the input ring
  std::atomic<std::int32_t> m_outputRingSize{0};  // usable samples of the output ring
  std::mutex m_inputLock;   // input and block-info rings, repacking state
  std::mutex m_outputLock;  // output and output-info rings, output overflow
  // The file writer holds the oldest output blocks (under m_outputLock);
  // their release is announced on m_fileBlockReleased.
  bool m_fileBlockHeld = false;
  std::condition_variable m_fileBlockReleased;
  std::mutex m_stopLock;    // one Stop at a time
  // The settings a start reads and a stop's headers and status file report,
  // and the set-up requests kept for the next start.  Taken after
  // m_stopLock, never while a thread is joined.
  mutable std::mutex m_settingsLock;
  bool m_setupPending = false;  // a bandwidth request made while streaming
  bool m_outputPending = false;  // an output configuration made while streaming
  std::int32_t m_pendingDestination = 0;
  std::int32_t m_pendingDataType = 0;
  std::mutex m_acqStatsLock;  // m_acqStats

  // ---- client delivery ------------------------------------------------------
  std::int32_t m_clientBlockMin = 0;
  std::int32_t m_clientBlockMax = 0;
  std::int32_t m_clientTriggers[kMaxTriggers] = {};
  IQStreamIQInfo m_clientInfo{};
  double m_clientOutputLengthMs = 0.0;
  std::uint64_t m_clientOutputSamples = 0;
  std::uint64_t m_outputSampleLimit = 0;
  std::uint64_t m_outputSamplesWritten = 0;
  std::atomic<std::uint32_t> m_stickyStatus{0};
  std::atomic<bool> m_extendedStatus{true};
  std::atomic<std::int32_t> m_sleepControl{1};
  std::vector<ProcBlockInfo> m_clientInfos;    // the infos of one read
  DSPL::VecCplx32 m_eqCopy;                    // GetEQCoefficients
  DSPL::VecCplx32 m_eqWork;                    // ApplyEQExternalData

  // ---- pipeline ------------------------------------------------------------
  std::thread m_stage1;
  std::thread m_stage2I;
  std::thread m_stage2Q;
  std::thread m_mix2Eq;
  // The stage rings' locks, each held alone.
  std::mutex m_stage1ILock;
  std::mutex m_finalILock;
  std::mutex m_stage1QLock;
  std::mutex m_finalQLock;
  std::mutex m_stageInfoLock;
  // Set by the first stage's reset: the next processing block reports a
  // discontinuity before it (the reset lost samples).  First stage only.
  bool m_gapBeforeNextBlock = false;
  // A worker dropped the block it held at a reset.
  std::atomic<bool> m_blockDroppedAtReset{false};
  // Resets served so far: a worker waits at its reset point until it grows.
  std::atomic<std::uint32_t> m_resetsServed{0};
  // One internal stop request per run, served by the run's stopper thread.
  std::thread m_stopper;
  std::mutex m_stopperLock;  // the request flags
  std::condition_variable m_stopperWake;
  bool m_internalStopRequest = false;
  bool m_stopperQuit = false;
  std::mutex m_startLock;  // Start against Stop's join of the stopper
  std::atomic<bool> m_stopping{false};  // a Stop waits for the running lock

  // ---- file output -------------------------------------------------------
  MidasHeader m_midasHeader;
  std::int32_t m_fileTimeMs = 0;       // milliseconds of the file time
  std::tm m_fileTime{};                // local time at which the run's files were opened
  std::string m_fileTimeText;          // "%Y-%m-%dT%H:%M:%S" of the file time
  std::wstring m_folder;
  std::wstring m_baseName = L"iqstream";
  std::wstring m_suffix;
  std::wstring m_dataFileName;
  std::wstring m_headerFileName;
  std::wstring m_timestampSuffix;      // "-%Y.%m.%d.%H.%M.%S.mmm"
  std::int32_t m_numberOfFiles = 1;
  std::int32_t m_suffixControl = -1;
  std::int32_t m_suffixCounter = -1;
  const wchar_t* m_fileNamePointers[2] = {nullptr, nullptr};
  std::FILE* m_dataFile = nullptr;
  std::FILE* m_headerFile = nullptr;   // m_dataFile for single-file formats
  double m_fileLengthMs = 10.0;
  bool m_fileOutputActive = false;
  std::atomic<bool> m_writingStarted{false};
  std::atomic<bool> m_fileComplete{false};
  std::atomic<std::int32_t> m_discontinuityFileBlocks{0};  // stops at kFileBlockCountLimit
  std::atomic<bool> m_skipFirstBlock{true};
  std::atomic<std::uint32_t> m_fileAcqStatus{0};
  std::uint64_t m_fileSampleLimit = 0;  // 0: no limit
  std::atomic<std::uint64_t> m_samplesWritten{0};
  std::atomic<std::uint64_t> m_sample0Timestamp{0};
  std::int64_t m_sample0Seconds = 0;
  std::uint64_t m_sample0Nanoseconds = 0;
  std::atomic<std::uint64_t> m_triggerIndex{0};
  std::atomic<std::uint64_t> m_triggerTimestamp{0};
  std::int64_t m_triggerSeconds = 0;
  std::uint64_t m_triggerNanoseconds = 0;
  std::atomic<IQStreamWriteStatusCallback> m_writeStatusCallback{nullptr};
  std::size_t m_headerBytesAtOpen = 0;  // ".jiq" and ".siq": the provisional header's length
  std::int64_t m_dataStartBytes = 0;    // where the samples begin in the data file
  IQStreamFileSource m_fileSource;
  std::thread m_fileWriter;
  std::int32_t m_fileBatchBlocks = 1;     // most blocks the writer takes for one write
  std::vector<std::int32_t> m_fileInt32;  // the writer's conversion buffer (int32 samples)
};

}  // namespace VYX_API
