#pragma once
// The IQ block consumer: turns the frames that the producer thread hands out
// into one IQ record per run.  It keeps the frames of one acquisition in a
// byte ring, holds back the frames that precede a trigger, marks the record
// complete, and on request converts the record's int16 ADC samples into
// complex baseband samples (gain scaling, down-conversion and decimation by a
// DigitalSource, the device library's channel correction, truncation to the
// record length).  It is the data path behind the IQ block exports and the
// spectrum measurements; the device libraries' alignment and self tests reach
// it through IQConsumerInterface.
//
// The device manager makes one per connection, registers it with the
// producer and, before every block run, stores the trigger mode and position,
// the record length, the decimation and the channel correction, then calls
// SetBlockFrames(ceil(ADC samples / 8178)), PrepareRecordBuffer and
// ResetBuffers(false).  Retrieval (GetIQData, GetIFSamples, GetADCSamples)
// consumes the record: it can be read once.
//
// Threads: the producer thread calls CopyFrame; one retrieval at a time runs
// on a client thread (the manager's gate); the ring lock guards the ring, the
// trigger state and the footer summary, and is held by the reader only while
// it moves one frame.  Sample counts and ring sizes are 64-bit (the ring
// configured for a 9 s record holds almost 2 GB).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "api/consumers/CircularBuffer.h"
#include "api/consumers/ConsumerAcqInfo.h"
#include "api/consumers/IQBlkAcqInfo.h"
#include "api/consumers/IQConsumerInterface.h"
#include "api/manager/Consumer.h"
#include "api/usb/UsbWaitClock.h"
#include "devices/common/DeviceExport.h"
#include "meascore/DigitalSource.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecReal32.h"

namespace VYX_API {

class ChannelCorrectionBase;
class ConfigFile;
class IQStreamConsumer;

// The IQ streaming engine that the long-record mode drives, and the device
// manager's side of it: connected answers the manager's connection check
// (every call into the stream is skipped while it fails; empty: always
// connected); start pushes the instrument settings into the stream and starts
// it (empty: the stream's own Start).
struct IQStreamLink {
  IQStreamConsumer* stream = nullptr;
  std::function<bool()> connected;
  std::function<ReturnStatus()> start;
};

class DEVICE_EXPORT IQConsumer : public Consumer, public IQConsumerInterface {
 public:
  static constexpr std::int64_t kSamplesPerFrame = 8178;
  static constexpr std::int64_t kFrameBytes = 16384;
  static constexpr std::int64_t kFooterOffset = 16356;
  static constexpr std::int64_t kFooterBytes = 28;
  static constexpr double kADCSampleRate = 112e6;
  // Frames that trigger mode collects beyond the block: room for the samples
  // that follow the trigger inside its frame.
  static constexpr std::int32_t kTriggerExtraFrames = 2;
  // Playback faster than real time: the producer's pause per retry, and the
  // retries before it goes on (stream mode 2, 0.5 s) or gives up (3, 30 s).
  static constexpr std::uint32_t kPacingSleepMs = 10;
  static constexpr int kPacingRetriesSkip = 50;
  static constexpr int kPacingRetriesNoSkip = 3000;
  // A trigger-mode read waits at most the record's duration plus this long
  // for the rest of the record's frames.
  static constexpr std::uint64_t kReadWaitMarginMs = 5000;
  // 1 / 32767: full-scale int16 to 1.0.
  static constexpr double kSampleScale = 3.051850947599719e-05;

  // The full frame ring for records of up to maxRecordSeconds:
  // truncate(((T + 0.1) x 112e6 / 8178 + 1) x 16384) bytes.
  static std::int64_t ConfiguredRingBytes(double maxRecordSeconds);

  // Sizes the frame ring from the process-wide longest record
  // (IQRecordTimeLimit, read once here): the full configured size when the
  // shared state's allocate-buffers flag is set, else a quarter of it (a
  // longer record makes PrepareRecordBuffer grow it).  clock: the pacing
  // sleeps and the read wait's deadline (tests pass a fake).
  explicit IQConsumer(ConsumerSharedState* shared, UsbWaitClock clock = UsbWaitClock::Steady());
  ~IQConsumer() override;

  // --- IConsumer ---
  void CopyFrame(const std::uint8_t* frame) override;
  // The block-frame count, plus 2 in trigger mode.
  std::int32_t GetBlockFrames() override;
  // Starts a new record (skipped in stream mode 2 unless forced).
  void ResetBuffers(bool force) override;
  bool IsRunning() override { return m_running.load(); }
  // A non-zero code (the producer's disconnect reason) also ends a read that
  // waits for the rest of its record.
  void SetStatusCode(std::int32_t code) override;

  // --- set-up by the device manager before every block run ---
  // adcSamples: ADC samples of the record; preTriggerSamples: ADC samples
  // kept ahead of the trigger.  Grows the ring to its configured size when
  // the record needs it; negative counts are taken as 0.
  void PrepareRecordBuffer(std::int64_t adcSamples, std::int64_t preTriggerSamples);
  void SetTriggerMode(bool triggered) { m_triggerMode.store(triggered); }
  bool GetTriggerMode() const { return m_triggerMode.load(); }
  // Percent; the manager accepts 0 .. 100 only.
  void SetTriggerPositionPercent(double percent) { m_triggerPosition.store(percent); }
  double GetTriggerPositionPercent() const { return m_triggerPosition.load(); }
  // IQ samples the client asked for.
  void SetRecordLength(std::int32_t length) { m_recordLength.store(length); }
  std::int32_t GetRecordLength() const { return m_recordLength.load(); }
  // ADC samples per IQ sample.
  void SetDecimation(double decimation) { m_decimation.store(decimation); }
  double GetDecimation() const { return m_decimation.load(); }
  // Not owned; may be null.
  void SetChannelCorrection(ChannelCorrectionBase* correction) { m_channelCorrection.store(correction); }
  // The hardware configuration file (not owned; may be null).
  void SetConfigFile(ConfigFile* configFile) { m_configFile.store(configFile); }
  ConfigFile* GetConfigFile() const { return m_configFile.load(); }
  // The running flag (IsRunning): the playback producer feeds only running
  // consumers.
  void SetRunning(bool running) { m_running.store(running); }
  // Ends a read that waits for the rest of its record (the manager's Stop);
  // the next PrepareRecordBuffer clears it.
  void Stop();

  // IQ blocks through IQ streaming (records longer than the frame ring): a
  // thread of this consumer collects whole client blocks of the stream into
  // a record buffer.  The manager links the stream once; a new link stops a
  // stream record running on the old one.
  void SetIQStream(IQStreamLink link);
  // Enabling starts the collecting thread, disabling ends a stream record
  // (IQStreamStop) and joins the thread; 0.
  ReturnStatus IQStreamEnable(bool enable);
  bool IsIQStreamEnabled() const { return m_streamMode.load(); }
  // Before every run: true when the record of `recordLength` IQ samples goes
  // through IQ streaming (the block plan is then skipped): the stream is set
  // to float client output in its smallest blocks, to stop by itself after
  // the record, and started.  False (the block path applies) when the mode
  // is off, recordLength <= 0, in trigger mode, without a connected stream
  // or when the stream does not start.  Ends the stream record of the
  // previous run first; a record that was not read is gone with it.
  bool IQStreamStart(std::int32_t recordLength);
  // IQStreamStart(-1).
  void IQStreamStop();
  // The current record goes (or went) through IQ streaming.
  bool IsIQStreamRecord();
  // Capacity of the record buffer in IQ samples (a whole number of client
  // blocks), samples collected and stream blocks taken (-1 before the first).
  std::int64_t GetIQStreamBufferSize();
  std::int64_t GetIQStreamCollected();
  std::int32_t GetIQStreamBlockCount();
  double GetIQStreamSampleRate();

  // --- retrieval (one caller at a time) ---
  // True while a complete record waits to be read.
  bool IsDataReady();
  // Blocks until a complete record waits to be read, a non-zero status code
  // is set or timeoutMs milliseconds have passed (0 or less: the current
  // state only); true when the record is there.
  bool WaitForRecord(std::int32_t timeoutMs);
  // The converted record: at most min(length, record length) samples.  303
  // without a complete record (or when the read ended before the record was
  // there: then the status code when it is not 0), 302 for a length below 1
  // (the record stays), 3004 when the down-converter refuses the set-up.
  // ifCenterHz: the digital IF; iqBandwidthHz: the IQ bandwidth;
  // adcRateHz: the ADC sample rate; gainScaling: volts of full scale.
  ReturnStatus GetIQData(DSPL::VecCplx32& out, std::int32_t length, double ifCenterHz, double iqBandwidthHz,
                         double adcRateHz, double gainScaling);
  // The same into the caller's array of length samples: *delivered of them
  // (0 unless noError).  Without a channel correction at work or the ADC
  // power file asked for, the frames are converted straight into the
  // down-converter and its output goes straight into out.
  ReturnStatus GetIQData(DSPL::Cplx32* out, std::int32_t length, std::int32_t* delivered, double ifCenterHz,
                         double iqBandwidthHz, double adcRateHz, double gainScaling);
  // count raw ADC samples of the record, times gainScaling / 32767, into
  // out (count floats).  303 without a complete record; 302 for a null out,
  // a negative count or more samples than the record holds (the record stays).
  ReturnStatus GetIFSamples(float* out, std::int32_t count, double gainScaling);
  // Refreshes the record behind the manager's GetIQAcqInfo, which then
  // copies it out with GetIQBlkAcqInfo.
  void ComputeAcqInfo();
  IQBlkAcqInfo GetIQBlkAcqInfo();

  // --- IQConsumerInterface ---
  // Refreshes and copies the acquisition header; 302 for a null out.
  ReturnStatus GetAcqInfo(ConsumerAcqInfo* out) override;
  // dBm of the samples (mean removed, 50 ohm); 302 for a null dBm.
  ReturnStatus GetADCPower(double* dBm, const DSPL::VecReal32& samples) override;
  // count raw samples times scale into out (sized by the caller: 302 when it
  // is shorter, or count is negative or more than the record holds); 303
  // without a complete record.
  ReturnStatus GetADCSamples(DSPL::VecReal32& out, std::int32_t count, float scale,
                             std::uint64_t* timestamp) override;

  // The ADC power debug file "adcDataPower.txt" of the engineering folder:
  // the power in dBm of samples, the largest and smallest sample and the
  // same divided by scale.  False when the file cannot be written.
  static bool WriteADCPowerFile(const DSPL::VecReal32& samples, float scale);

  // --- state, for the manager and tests ---
  std::int64_t GetConfiguredRingBytes() const { return m_configuredRingBytes; }
  // Usable bytes of the ring now (its capacity less the one empty slot).
  std::int64_t GetRingBytes();
  std::int64_t GetRingHeldBytes();
  std::int64_t GetUsableADCSamples();
  std::int64_t GetPreTriggerSamples();
  bool IsPreTriggerFull();
  bool IsTriggered();
  std::int32_t GetTriggerFrame();
  // Sample positions from the first frame's first sample; -1 when none.
  std::int64_t GetTriggerSample();
  std::int64_t GetSecondTriggerSample();
  std::int64_t GetPPSSample();
  std::uint16_t GetRecordFlags();
  std::uint64_t GetFirstFrameTimestamp();
  // Offset of the first converted sample from the first frame (set by a read).
  std::int64_t GetRecordStart();

 private:
  // Raw samples of the record times scale into out, from the record start;
  // returns the samples written (fewer than count when the read ended first).
  // firstTimestamp: the first frame's time stamp, when not null.
  std::int64_t ReadSamples(float* out, std::int64_t count, float scale, std::uint64_t* firstTimestamp);
  // The same frame by frame: sink(samples, n, at) takes the n raw samples
  // that go to positions at .. at + n - 1.
  template <typename Sink>
  std::int64_t ReadFrames(std::int64_t count, std::uint64_t* firstTimestamp, Sink sink);
  // The body of the two GetIQData forms; out tells where the samples go
  // (a vector the retrieval sizes, or the caller's array).
  class BlockOut;
  class VectorOut;
  class ArrayOut;
  ReturnStatus RetrieveBlock(BlockOut& out, std::int32_t length, double ifCenterHz, double iqBandwidthHz,
                             double adcRateHz, double gainScaling);
  // Samples the record holds from its start; 0 without a complete record.
  std::int64_t RecordSamplesLocked();
  // Fills the footer summary from the first frameCount frames of the ring.
  void ScanRecordFootersLocked(std::int32_t frameCount);
  void RefreshConsumerAcqInfoLocked();
  // Stream modes 2 and 3: holds the producer back; false drops the frame.
  bool PaceProducer();
  // Complete and not yet read.
  bool RecordWaitingLocked() const { return m_dataReady.load() != 0 && !m_recordTaken; }
  void AllocateRing(std::int64_t usableBytes);
  // The collecting thread of the streaming mode.
  void _iqStreamThread();
  // Stops the running stream record (streaming lock held).
  void StopStreamLocked();
  bool StreamConnectedLocked();
  void FreeRecordBufferLocked();
  // The bytes that frames occupy in the ring, as a count of frames.
  std::int64_t HeldFramesLocked() const { return m_ring->Count() / kFrameBytes; }

  UsbWaitClock m_clock;
  std::atomic<bool> m_running{true};
  bool m_triggered = false;  // guarded by m_ringLock (as the members below up to the footer summary)
  std::atomic<bool> m_triggerMode{false};
  std::atomic<double> m_triggerPosition{50.0};
  std::unique_ptr<CircularBuffer<unsigned char>> m_ring;
  std::mutex m_ringLock;
  // Broadcast under m_ringLock when a record completes, on Stop and on a
  // non-zero status code.
  std::condition_variable m_complete;
  bool m_recordTaken = false;  // a read consumed the complete record
  bool m_stopRequested = false;
  std::int64_t m_configuredRingBytes = 0;
  DSPL::DigitalSource m_downConverter;
  std::atomic<ChannelCorrectionBase*> m_channelCorrection{nullptr};
  std::atomic<std::int32_t> m_recordLength{0};
  std::atomic<double> m_decimation{1.0};
  std::int64_t m_usableADCSamples = 0;
  std::int64_t m_preTriggerSamples = 0;
  bool m_preTriggerFull = false;
  std::int32_t m_triggerFrame = -1;
  ConsumerAcqInfo m_consumerAcqInfo{};
  IQBlkAcqInfo m_iqAcqInfo;
  // Footer summary of the record (ScanRecordFootersLocked) and its start.
  std::int64_t m_recordStart = 0;
  std::uint16_t m_recordFlags = 0;
  std::uint64_t m_firstFrameTimestamp = 0;
  std::uint32_t m_firstFrameId = 0;
  std::int64_t m_triggerSample = -1;
  std::int64_t m_secondTriggerSample = -1;
  std::int64_t m_ppsSample = -1;
  std::atomic<ConfigFile*> m_configFile{nullptr};
  // One frame moved out of the ring by the reader.
  alignas(64) std::uint8_t m_readFrame[kFrameBytes];
  DSPL::VecReal32 m_samples;  // the record's scaled ADC samples
  DSPL::VecCplx32 m_corrected;
  DSPL::VecCplx32 m_converted;  // a block on its way to the caller's array
  // One frame's scaled samples on their way into the down-converter.
  alignas(64) float m_frameSamples[kSamplesPerFrame];

  // --- IQ blocks through IQ streaming (guarded by m_streamLock) ---
  std::atomic<bool> m_streamMode{false};
  bool m_streamStarted = false;
  // The current record is a stream record: frames are ignored and GetIQData
  // serves the record buffer.  Atomic for CopyFrame.
  std::atomic<bool> m_streamRecord{false};
  IQStreamLink m_streamLink;
  double m_streamBandwidth = 0.0;
  double m_streamSampleRate = 0.0;
  std::int64_t m_recordBufferSize = 0;
  // Capacity of one client block beyond the record buffer size, so that the
  // last block always fits.
  std::vector<DSPL::Cplx32> m_recordBuffer;
  std::mutex m_streamLock;
  std::int64_t m_collected = 0;
  std::int32_t m_streamBlocks = -1;
  std::int64_t m_streamClientBlock = 0;
  std::uint64_t m_streamFirstTimestamp = 0;
  std::thread m_streamThread;
  std::atomic<bool> m_streamThreadRunning{false};
  std::mutex m_streamThreadLock;  // one enable or disable at a time
};

}  // namespace VYX_API
