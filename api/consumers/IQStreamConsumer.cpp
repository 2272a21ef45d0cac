/*
 * Turns ADC frames into blocks of decimated I/Q samples on a chain of threads, for a client or for
 * files. CopyFrame gathers frames into blocks in the input ring; the first stage down-converts
 * them, two further threads decimate each rail when needed, and the last stage equalises and fills
 * the output ring, which GetIQData empties. A record with time stamp, marks and losses travels
 * beside each block's samples. Bandwidth and output settings changed during a run wait for the
 * next Start. Where locks nest, m_startLock comes before m_stopLock, and that before
 * m_settingsLock.
 */
#include "api/consumers/IQStreamConsumer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include "api/manager/RefTime.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"
#include "platform/os/Clock.h"
#include "platform/os/EngineeringDir.h"
#include "sigcore/infra/TargetLib.h"

namespace VYX_API {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "frame samples are little-endian int16 and go into the input ring as they are");

namespace {

// Returned for a bandwidth request above the maximum, which still takes effect, held to that
// maximum.
constexpr ReturnStatus kBandwidthOutOfRange = 1303;
constexpr ReturnStatus kAllocationFailed = 301;
constexpr ReturnStatus kStreamNotRunning = 1304;

// Status bits of a frame footer that a block record collects.
constexpr std::uint16_t kFooterStatusBits = 0x003F;
constexpr std::uint16_t kPps = FrameFooter::STATUS_PPS;
constexpr std::uint16_t kTrigger = FrameFooter::STATUS_TRIGGER;
constexpr std::uint16_t kSecondTrigger = FrameFooter::STATUS_SECOND_TRIGGER;

// Stage-1 ring: 64 processing blocks of 65,536 ADC samples per rail.
constexpr std::int32_t kStage1RingSize = 64 * 65536;
// Counted in output blocks, not samples: with blocks of 4096 samples a final ring holds 64 * 4096
// = 262144 samples of its rail.
constexpr std::int32_t kFinalRingBlocks = 64;
constexpr std::int32_t kStageInfoRingSize = 256;
// Floor for the output ring at low output rates, where the buffer time alone would give room for
// too few blocks.
constexpr std::int32_t kOutputMinimumSamples = 32768;
// Bounds the records of one read, because ReadInputBlock keeps them and their marks in arrays on
// the stack.
constexpr std::int32_t kMaxBlockInfosPerRead = 64;

// The status-file switch of the process.
std::atomic<bool> g_statusFileEnabled{true};

// The process-wide buffer times of the rings (s).
std::atomic<double> g_inputBufferTimeS{IQStreamConsumer::kDefaultInputBufferTimeS};
std::atomic<double> g_outputBufferTimeS{IQStreamConsumer::kDefaultOutputBufferTimeS};

// A negative time restores the fallback and counts as success, a NaN leaves the slot alone, and a
// time outside the limits is stored at the nearer limit but answered with errorParameter. Start
// reads the slots, so a running stream keeps the rings it has.
ReturnStatus SetBufferTime(std::atomic<double>& slot, double seconds, double fallback) {
  if (std::isnan(seconds)) return errorParameter;
  if (seconds < 0.0) {
    slot.store(fallback);
    return noError;
  }
  const double kept = std::clamp(seconds, IQStreamConsumer::kMinBufferTimeS, IQStreamConsumer::kMaxBufferTimeS);
  slot.store(kept);
  return kept == seconds ? noError : errorParameter;
}

// The steady clock never steps back, so the difference of two readings stays a valid duration when
// the system time is changed.
std::uint64_t NowNs() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// Writes n elements into a stage ring under its lock, retrying while
// keepTrying() (which pauses) allows; true when stored.
template <typename T, typename KeepTrying>
bool StoreRetrying(CircularBuffer<T>& ring, std::mutex& lock, const T* src, int n, KeepTrying&& keepTrying) {
  // At least one attempt is made whatever keepTrying answers. The lock is released before
  // keepTrying pauses, as the reader needs the same lock to make room; pausing inside it would
  // keep the ring full.
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(lock);
      if (ring.Write(src, n)) return true;
    }
    if (!keepTrying()) return false;
  }
}

// Callers take false as "not enough stored yet", pause and ask again with the same destination.
template <typename T>
bool ReadLocked(CircularBuffer<T>& ring, std::mutex& lock, T* dst, int n) {
  std::lock_guard<std::mutex> guard(lock);
  return ring.Read(dst, n);
}

// Empties a stage ring under its lock; true when it held data.
template <typename T>
bool EmptyLocked(CircularBuffer<T>& ring, std::mutex& lock) {
  std::lock_guard<std::mutex> guard(lock);
  const bool held = ring.Count() > 0;
  ring.Clear();
  return held;
}

// A counter that stops at limit.
void CountUpTo(std::atomic<std::int64_t>& counter, std::int64_t limit) {
  // The test and the increment are two steps, so the limit is exact only while one thread counts;
  // both counters that use it belong to the last pipeline stage.
  if (counter.load(std::memory_order_relaxed) < limit) counter.fetch_add(1, std::memory_order_relaxed);
}

constexpr const char* kStatusFileName = "iqsstatus.txt";
constexpr const char* kEngineeringStatusFile = "c:\\temp\\iqsstatus.txt";

const char* const kStageNames[] = {"Stage1", "Stage2I", "Stage2Q", "Mix2&EQ", "FileOut"};

// printf-style text appended to out.
void Appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats into a stack buffer first, which is enough for the usual line. vsnprintf returns the
// length the whole text needs, so a longer text is formatted a second time into a string of the
// right size instead of being cut off.
void Appendf(std::string& out, const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n <= 0) return;
  if (static_cast<std::size_t>(n) < sizeof buffer) {
    out.append(buffer, static_cast<std::size_t>(n));
    return;
  }
  std::string longer(static_cast<std::size_t>(n) + 1, '\0');
  // The first pass has used up the argument list, so it has to be started again. The string is one
  // byte longer than the text for the terminator, which the append leaves out.
  va_start(args, format);
  std::vsnprintf(longer.data(), longer.size(), format, args);
  va_end(args);
  out.append(longer.data(), static_cast<std::size_t>(n));
}

// The four stage entries "i:[avg/max]" of the load lines.
std::string LoadEntries(const IQStreamAcqStats& stats) {
  std::string text;
  for (int i = 0; i < 4; ++i) Appendf(text, "%i:[%.1f/%.1f]%s", i, stats.averageLoad[i], stats.maximumLoad[i], "  ");
  return text;
}

// round() of a non-negative position, as a sample index.
std::int32_t RoundIndex(double v) { return static_cast<std::int32_t>(std::llround(v)); }

// Opens the status file for rewriting: -1 and exists = false when neither
// file exists; -1 and exists = true when one exists but cannot be opened.
int OpenStatusFile(bool& exists) {
  exists = false;
  struct stat st {};
  // lstat looks at the entry itself, so a symbolic link counts as existing while O_NOFOLLOW makes
  // its open fail: the caller then gets -1 with exists = true. Without O_CREAT the file is never
  // made here; its presence is what asks for the dump.
  if (::lstat(kStatusFileName, &st) == 0) {
    exists = true;
    return ::open(kStatusFileName, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
  }
  int fd = -1;
  const int rc = vyx::os::openEngineeringFile(kEngineeringStatusFile, O_WRONLY | O_TRUNC, false, fd);
  if (rc == 0) {
    exists = true;
    return fd;
  }
  // Errors other than "no such file" count as existing, so that a passing failure does not switch
  // the status file off for the whole process.
  exists = rc != ENOENT;
  return -1;
}

// The reference point as the status file shows it.
struct RefPoint {
  std::int64_t seconds = 0;
  std::uint64_t nanoseconds = 0;
  std::uint64_t timestamp = 0;
  std::uint64_t rate = 0;
  double sinceSetS = 0.0;
};

// One calendar line of the reference time.
void AppendRefTime(std::string& out, const char* label, const std::tm& tm, const RefPoint& p) {
  // The nanoseconds are padded to nine digits, so that they read as the fraction of the second:
  // 5000 ns prints as .000005000.
  Appendf(out, "%s%llu->%04d-%02d-%02d/%02d:%02d:%02d.%09llu   TS:%llu  TSRate:%llu  TimeSinceRefSet:%.3f sec\n",
          label, static_cast<unsigned long long>(p.seconds), tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
          tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<unsigned long long>(p.nanoseconds),
          static_cast<unsigned long long>(p.timestamp), static_cast<unsigned long long>(p.rate), p.sinceSetS);
}

}  // namespace

// ---- construction ---------------------------------------------------------

IQStreamConsumer::IQStreamConsumer(ConsumerSharedState* shared)
    : Consumer(shared), m_fillHistory(static_cast<std::size_t>(kFillHistoryBlocks), 0) {
  InitDefaults();
}

IQStreamConsumer::~IQStreamConsumer() {
  // The threads hold references to the rings, so they have to be joined before the rings are
  // freed.
  Stop();
  FreeBuffers();
}

void IQStreamConsumer::InitDefaults() {
  m_statusCode.store(0);
  SetBlockFrames(0);
  SetDataReady();
  m_inputOverflow.store(false);
  SetRunning(false);
  m_processingEnabled.store(true);
  m_outputEnabled.store(true);
  m_extendedStatus = true;
  m_resetRequest.store(false);
  m_resetAcks.store(0);
  m_processingReady.store(false);
  // Has to exist before SetAcqBandwidth below, which passes the settings to it at once because
  // nothing is running yet. The input block size, rate and gain above are set first for the same
  // reason.
  m_downConverter = std::make_unique<IQStreamDownConverter>();
  m_triggerMode = false;
  m_inputBlockSize = kInputBlockSize;
  m_framesPerBlock = kFramesPerProducerBlock;
  m_referenceLevel = 0.0;
  m_centerFrequency = 1000000000.0;
  m_ifCenterFrequency = 28000000.0;
  m_adcSampleRate = kAdcRateHz;
  m_gainScaling = 1.0;
  SetAcqBandwidth(kMaxBandwidthHz);
  m_blockPeriod = m_inputBlockSize / m_adcSampleRate;
  // Comes before the client block sizes only by habit of set-up; the sizes below need the
  // decimation that SetAcqBandwidth has worked out.
  SetOutputConfiguration(0, kFloat32);
  SetIQDataBufferSize(0, 0);
  m_sleepControl.store(1);
  m_folder.clear();
  m_baseName = L"iqstream";
  m_suffixControl = -1;
  m_suffixCounter = -1;
  m_fileLengthMs = 10.0;
  m_skipFirstBlock.store(true);
  m_writeStatusCallback.store(nullptr);
}

// ---- IConsumer --------------------------------------------------------------

void IQStreamConsumer::ResetBuffers(bool /*force*/) {}

bool IQStreamConsumer::IsRunning() { return m_running.load(); }

void IQStreamConsumer::SetRunning(bool running) {
  // CopyFrame holds this lock while it stores a frame. Once the flag has been cleared here, no
  // frame is still on its way into the rings.
  std::lock_guard<std::mutex> lock(m_runningLock);
  m_running.store(running);
}

// ---- configuration ----------------------------------------------------------

void IQStreamConsumer::UpdateSetup() {
  // Hands the requested values to the down converter and takes back what it made of them: real
  // bandwidth, output rate, decimation and output block size. Callers hold m_settingsLock, since
  // the results have to be changed together.
  m_downConverter->SetParameters(m_ifCenterFrequency, m_adcSampleRate, m_requestedBandwidth, m_gainScaling,
                                 m_inputBlockSize);
  m_acqBandwidth = m_downConverter->GetReportedBandwidth();
  m_outputSampleRate = m_downConverter->GetOutputSampleRate();
  m_decimation = m_downConverter->GetDecimation();
  m_outputBlockSize = m_downConverter->GetOutputBlockSize();
}

ReturnStatus IQStreamConsumer::SetAcqBandwidth(double hz) {
  // A request that is no number names no bandwidth; the set-up stays.
  if (std::isnan(hz)) return errorParameter;
  std::lock_guard<std::mutex> lock(m_settingsLock);
  // Requests are held to the limits at both ends, but only one that is too high is reported; one
  // that is too low is raised silently.
  m_requestedBandwidth = std::clamp(hz, kMinBandwidthHz, kMaxBandwidthHz);
  if (m_running.load()) {
    // The stages work with the present decimation and block size until they end, so the request is
    // only noted. Start runs the set-up again with the new bandwidth.
    m_setupPending = true;
  } else {
    UpdateSetup();
    // The permitted client block sizes depend on the decimation, so sizes chosen for the old
    // bandwidth go back to their defaults.
    SetIQDataBufferSizeLocked(0, 0);
  }
  return hz > kMaxBandwidthHz ? kBandwidthOutOfRange : noError;
}

void IQStreamConsumer::GetAcqParameters(double* bandwidthHz, double* sampleRateHz) {
  std::lock_guard<std::mutex> lock(m_settingsLock);
  // During a run the values in use are reported, not those a waiting bandwidth request will lead
  // to.
  if (!m_running.load()) UpdateSetup();
  if (bandwidthHz != nullptr) *bandwidthHz = m_acqBandwidth;
  if (sampleRateHz != nullptr) *sampleRateHz = m_outputSampleRate;
}

// Gives the answer ApplyOutputConfiguration would give, without changing anything, so that a
// request made during a run is answered at once. Both have to follow the same rules when a
// destination or type is added.
ReturnStatus IQStreamConsumer::OutputConfigurationStatus(std::int32_t destination, std::int32_t dataType) {
  const bool known = destination == 0 || destination == 1 || destination == 2 || destination == 3 ||
                     destination == 11 || destination == 12;
  const bool typed = dataType >= kFloat32 && dataType <= kFloat32IntScaled;
  // An unknown type counts as float here, because ApplyOutputConfiguration replaces it by float
  // samples; with destination 1 that leads to the file type error rather than the parameter error.
  const bool floats = !typed || dataType == kFloat32 || dataType == kFloat32IntScaled;
  if (destination == 1 && floats) return kFileTypeNotSupported;
  return known && typed ? noError : errorParameter;
}

ReturnStatus IQStreamConsumer::SetOutputConfiguration(std::int32_t destination, std::int32_t dataType) {
  std::lock_guard<std::mutex> lock(m_settingsLock);
  if (m_running.load()) {
    // Only the last request made during a run is kept; Start applies it before it sets up the
    // processing.
    m_outputPending = true;
    m_pendingDestination = destination;
    m_pendingDataType = dataType;
    return OutputConfigurationStatus(destination, dataType);
  }
  m_outputPending = false;
  return ApplyOutputConfiguration(destination, dataType);
}

// Leaves a complete configuration even when it refuses the request: an unknown destination becomes
// client output. Destination 1 with float samples is stored as asked but refused here, and Start
// refuses it again.
ReturnStatus IQStreamConsumer::ApplyOutputConfiguration(std::int32_t destination, std::int32_t dataType) {
  m_clientOutput = false;
  m_fileOutput = false;
  m_fileSiq = m_fileJiq = m_fileMidas = m_fileSplit = false;
  ReturnStatus result = noError;
  switch (destination) {
    case 0: m_clientOutput = true; break;
    case 1: m_fileJiq = true; break;
    case 2: m_fileSiq = true; break;
    case 3: m_fileSiq = m_fileSplit = true; break;
    case 11: m_fileMidas = true; break;
    case 12: m_fileMidas = m_fileSplit = true; break;
    default:
      m_clientOutput = true;
      result = errorParameter;
      break;
  }
  // Client and file output exclude each other; exactly one of them is set from here on.
  m_fileOutput = !m_clientOutput;
  // A type outside the list would leave no sample form at all: it keeps
  // float samples and is refused.
  if (dataType < kFloat32 || dataType > kFloat32IntScaled) {
    dataType = kFloat32;
    result = errorParameter;
  }
  m_floatSamples = dataType == kFloat32 || dataType == kFloat32IntScaled;
  m_floatIntScaled = dataType == kFloat32IntScaled;
  m_int32Samples = dataType == kInt32;
  m_int16Samples = dataType == kInt16;
  // Size of one I/Q pair: two 4-byte values make 8 bytes, two 16-bit values make 4.
  m_bytesPerSample = (m_floatSamples || m_int32Samples) ? 8 : 4;
  if (m_fileJiq && m_floatSamples) return kFileTypeNotSupported;
  return result;
}

void IQStreamConsumer::SetIQDataBufferSize(std::int32_t minimum, std::int32_t maximum) {
  std::lock_guard<std::mutex> lock(m_settingsLock);
  SetIQDataBufferSizeLocked(minimum, maximum);
}

void IQStreamConsumer::SetIQDataBufferSizeLocked(std::int32_t minimum, std::int32_t maximum) {
  // The sizes shrink with the decimation so that a client read does not span ever longer times.
  // Decimation 64 gives k = 4, hence a unit of 16384, a largest size of 131072 and a default of
  // 32768 samples; up to decimation 31 the integer division leaves k = 1.
  const std::int32_t k = m_decimation > 16 ? m_decimation / 16 : 1;
  const std::int32_t unit = 65536 / k;
  const std::int32_t largest = 524288 / k;
  const std::int32_t fallback = 131072 / k;
  auto fit = [&](std::int32_t v, bool roundDown) {
    if (v <= 0) return fallback;
    if (v < unit) return unit;
    if (v > largest) return largest;
    return roundDown ? v / unit * unit : v;
  };
  // The maximum is rounded down to whole units, the minimum is not. With a unit of 16384, a
  // request of 40000 for both gives a maximum of 32768, and the minimum is then cut to 32768 as
  // well, so that a read can always satisfy it.
  const std::int32_t max = fit(maximum, true);
  const std::int32_t min = fit(minimum, false);
  m_clientBlockMax = max;
  m_clientBlockMin = std::min(min, max);
}

// Works out everything the stages need before they start: the target scale from the output type,
// then scale factor, total delay and the number of decimation stages from the down converter.
// Plain float output passes -1 instead of a positive target scale. False means that no thread may
// be started.
bool IQStreamConsumer::ConfigureProcessing() {
  double targetScale = -1.0;
  if (m_int32Samples || m_floatIntScaled) targetScale = 256.0;
  else if (m_int16Samples) targetScale = 1.0;
  UpdateSetup();
  double scale = 0.0;
  double delay = 0.0;
  if (!m_downConverter->Init(targetScale, &scale, &delay)) return false;
  m_scaleFactor = scale;
  m_totalDelay = delay;
  // Decides which threads run and into which rings the first stage writes, so it must not change
  // while a stream runs.
  m_twoStage = m_downConverter->GetRemainingDecimation() > 1;
  return true;
}

// ---- rings ------------------------------------------------------------------

IQStreamConsumer::RingSizes IQStreamConsumer::ComputeRingSizes(double inputTimeS, double outputTimeS,
                                                               double outputRateHz, std::int32_t outputBlockSize) {
  // Sizes are usable samples or records, without the ring's own spare slot. A NaN time takes the
  // default before the clamp, since a NaN passes through a clamp unchanged.
  RingSizes r{};
  const double tin = std::clamp(std::isnan(inputTimeS) ? kDefaultInputBufferTimeS : inputTimeS, kMinBufferTimeS,
                                kMaxBufferTimeS);
  const double tout = std::clamp(std::isnan(outputTimeS) ? kDefaultOutputBufferTimeS : outputTimeS,
                                 kMinBufferTimeS, kMaxBufferTimeS);
  // The 0.1 keeps a product that rounding has left just below a whole number from losing a sample
  // when it is cut to an integer.
  const std::int64_t inputSamples = static_cast<std::int64_t>(tin * kAdcRateHz + 0.1);
  // Only whole blocks are provided for, with one info record for each, so samples and records run
  // out together.
  r.blockInfos = static_cast<std::int32_t>(inputSamples / kBlockSamples);
  r.input = r.blockInfos * kBlockSamples;
  if (outputBlockSize > 0) {
    const std::int64_t wanted = static_cast<std::int64_t>(tout * outputRateHz + 0.1);
    // With output blocks of 4096 samples and 20000 wanted, the floor of 32768 applies: 8 blocks,
    // 32768 samples and 8 + 5 = 13 records. A block larger than both values gives 0 blocks, which
    // AllocateBuffers turns into an allocation error.
    const std::int64_t blocks = std::max<std::int64_t>(kOutputMinimumSamples, wanted) / outputBlockSize;
    r.output = static_cast<std::int32_t>(blocks * outputBlockSize);
    // The info ring has E + 6 slots: one more record than E + 5 keeps room for
    // the blocks in flight beside a full data ring.
    r.outputInfos = static_cast<std::int32_t>(blocks + 5);
    r.final = kFinalRingBlocks * outputBlockSize;
  }
  r.stage1 = kStage1RingSize;
  r.stageInfos = kStageInfoRingSize;
  return r;
}

ReturnStatus IQStreamConsumer::AllocateBuffers(double inputTimeS, double outputTimeS) {
  // The output lock comes before the input lock here and in FreeBuffers; the order has to stay the
  // same wherever both are held.
  std::lock_guard<std::mutex> outputLock(m_outputLock);
  std::lock_guard<std::mutex> inputLock(m_inputLock);
  const RingSizes sizes = ComputeRingSizes(inputTimeS, outputTimeS, m_outputSampleRate, m_outputBlockSize);
  if (sizes.output <= 0) return kAllocationFailed;
  // A ring keeps one slot free, so its usable size is Capacity() - 1. Rings of the right size are
  // kept from the last run and only emptied, which spares large allocations at each start.
  const bool inputDiffers = m_inputRing && m_inputRing->Capacity() - 1 != sizes.input;
  const bool outputDiffers =
      m_outputRing && (m_outputRing->Capacity() - 1 != sizes.output || m_outputRing->GetForm() != OutputRingForm());
  // The output ring is also replaced when its sample form differs, as its slots cannot hold the
  // other type.
  if (inputDiffers || outputDiffers) FreeBuffersLocked();
  // A ring that cannot be allocated stays missing and fails the set-up.
  auto make = [](auto& ring, std::int32_t size, auto... form) {
    using Ring = typename std::remove_reference_t<decltype(ring)>::element_type;
    if (ring) return;
    try {
      ring = std::make_unique<Ring>(size, form...);
    } catch (const std::bad_alloc&) {
      ring.reset();
    }
  };
  make(m_inputRing, sizes.input);
  make(m_blockInfoRing, sizes.blockInfos);
  make(m_outputRing, sizes.output, OutputRingForm());
  make(m_outputInfoRing, sizes.outputInfos);
  make(m_stage1IRing, sizes.stage1);
  make(m_stage1QRing, sizes.stage1);
  // The final rings follow the output block size, which may change with the
  // input and output rings unchanged.
  if (m_finalIRing && m_finalIRing->Capacity() - 1 != sizes.final) m_finalIRing.reset();
  if (m_finalQRing && m_finalQRing->Capacity() - 1 != sizes.final) m_finalQRing.reset();
  make(m_finalIRing, sizes.final);
  make(m_finalQRing, sizes.final);
  make(m_stageInfoRing, sizes.stageInfos);
  const bool complete = m_inputRing && m_blockInfoRing && m_outputRing && m_outputInfoRing && m_stage1IRing &&
                        m_stage1QRing && m_finalIRing && m_finalQRing && m_stageInfoRing;
  // A partial set is of no use to the pipeline, so the rings that could be had are given back too.
  if (!complete) {
    FreeBuffersLocked();
    return kAllocationFailed;
  }
  m_inputRing->Clear();
  m_blockInfoRing->Clear();
  m_outputRing->Clear();
  m_outputInfoRing->Clear();
  m_stage1IRing->Clear();
  m_stage1QRing->Clear();
  m_finalIRing->Clear();
  m_finalQRing->Clear();
  m_stageInfoRing->Clear();
  m_endBlocksStored = 0;
  // The sizes are kept in atomics beside the rings, so that status and fill figures can be read
  // without the ring locks. They are set last: a size above zero means that all rings exist.
  m_inputRingSize.store(sizes.input);
  m_outputRingSize.store(sizes.output);
  return noError;
}

void IQStreamConsumer::FreeBuffers() {
  std::lock_guard<std::mutex> outputLock(m_outputLock);
  std::lock_guard<std::mutex> inputLock(m_inputLock);
  FreeBuffersLocked();
}

void IQStreamConsumer::FreeBuffersLocked() {
  m_inputRing.reset();
  m_blockInfoRing.reset();
  m_outputRing.reset();
  m_outputInfoRing.reset();
  m_stage1IRing.reset();
  m_stage1QRing.reset();
  m_finalIRing.reset();
  m_finalQRing.reset();
  m_stageInfoRing.reset();
  m_endBlocksStored = 0;
  // Zero tells BuffersAllocated that there are no rings, and makes FillPercent answer 0.
  m_inputRingSize.store(0);
  m_outputRingSize.store(0);
}

bool IQStreamConsumer::BuffersAllocated() const { return m_inputRingSize.load() > 0; }

std::int32_t IQStreamConsumer::GetInputRingSize() const { return m_inputRingSize.load(); }

std::int32_t IQStreamConsumer::GetOutputRingSize() const { return m_outputRingSize.load(); }

// ---- export accessors -------------------------------------------------------

void IQStreamConsumer::SetEnableProcessing(bool enabled) {
  // Switching off while the stream runs also asks for a reset, so that samples already queued are
  // thrown away instead of being delivered later. Switching on needs none, because CopyFrame
  // refused the frames in between.
  m_processingEnabled.store(enabled);
  if (!enabled && IsRunning() && !m_resetRequest.load()) {
    // The count is cleared before the request becomes visible. The other way round, a worker could
    // acknowledge first and have its acknowledgement wiped, and SyncReset would wait for it until
    // the stream stops.
    m_resetAcks.store(0);
    m_resetRequest.store(true);
  }
}

// Reports off while a reset is pending, as CopyFrame turns frames away until the first stage has
// served it.
bool IQStreamConsumer::GetEnableProcessing() const { return m_processingEnabled.load() && !m_resetRequest.load(); }

void IQStreamConsumer::ClearAllBuffers() {
  // A request already pending keeps the acknowledgements it has collected.
  if (!IsRunning() || m_resetRequest.load()) return;
  m_resetAcks.store(0);
  m_resetRequest.store(true);
}

void IQStreamConsumer::SetClientOutputLength(double ms) {
  std::lock_guard<std::mutex> lock(m_settingsLock);
  m_clientOutputLengthMs = ms;
  // Length and sample count exclude each other: the one set last clears the other. Zero in both
  // means an unlimited output.
  m_clientOutputSamples = 0;
}

void IQStreamConsumer::SetClientOutputSamples(std::uint64_t count) {
  std::lock_guard<std::mutex> lock(m_settingsLock);
  m_clientOutputSamples = count;
  m_clientOutputLengthMs = 0.0;
}

bool IQStreamConsumer::GetProcessingReady() {
  // The ready flag is set by the first stage once its thread has begun, so this stays false for a
  // moment after Start has returned.
  return IsRunning() && m_processingReady.load() && !m_resetRequest.load();
}

// ---- block intake: producer side ---------------------------------------------

void IQStreamConsumer::PacingSleep(std::int32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Puts the producer side back to "no frame seen" before a run. Start calls it while no worker
// exists, and the lock keeps it apart from a producer that may already be calling.
void IQStreamConsumer::ResetIntake() {
  std::lock_guard<std::mutex> lock(m_inputLock);
  m_framesProcessed.store(0);
  m_framesDropped.store(0);
  m_lastFrameId.store(0);
  m_firstBlock = true;
  m_blockRecord = FrameFooter{};
  m_blockFill = 0;
  m_inputOverflow.store(false);
  m_recordsWritten = 0;
  m_recordsRead = 0;
  m_endState.store(kNoEnd);
  m_endBlock.store(-1);
}

// Runs on the producer's thread for each frame. Appends the samples to the input ring and, beside
// that, builds the record of the open block from the frame footers; a frame that crosses a block
// boundary closes one record and begins the next. The running lock is taken before the input lock,
// as in EndOfData.
void IQStreamConsumer::CopyFrame(const std::uint8_t* frame) {
  if (frame == nullptr || !m_processingEnabled.load() || m_resetRequest.load()) return;
  // A frame taken under another tuning (still queued from before the run's
  // settings, or caught in a change) is not this stream's signal.  Before a
  // first valid frame nothing is open, so the first block starts at it;
  // later, the frames left out show as a gap in the block time stamps and
  // in the frame ids.  Simulation and playback turn the check off.
  if (!ValidateFrameHeader(frame)) return;
  // A stop waits for the running lock, which this thread would otherwise take
  // again at once for the next frame, frame after frame (a mutex is not fair):
  // once a stop has begun, frames no longer take it.
  if (m_stopping.load()) return;
  std::lock_guard<std::mutex> running(m_runningLock);
  // Has to be asked under the lock, since a stop may have cleared the flag while this thread
  // waited.
  if (!m_running.load()) return;
  std::unique_lock<std::mutex> input(m_inputLock);
  if (!m_inputRing || !m_blockInfoRing) return;
  const std::int32_t usable = m_inputRing->Capacity() - 1;
  const std::int32_t outputUsable = m_outputRing ? m_outputRing->Capacity() - 1 : 0;
  auto outputCount = [this] { return m_outputRing ? m_outputRing->Count() : 0; };
  // Two frames' room always stays free.
  auto full = [&] { return m_inputRing->Count() > usable - kFrameSampleBytes; };

  if (m_shared != nullptr && m_shared->pacingMode.load() == 3) {
    // Playback without skips is held back instead of losing frames.
    const std::int32_t in = m_inputRing->Count();
    // Braking begins at a ninth but the loop ends at a third, so a moderately filled ring costs
    // one pause per frame. With 900 usable samples, a fill of 150 sleeps once, while a fill of 400
    // sleeps until at most 300 are left or kPacingMaxSleeps is reached.
    if ((in > usable / 9 && !full()) || outputCount() > outputUsable / 3) {
      std::int32_t sleeps = 0;
      do {
        // The first stage needs the input lock to take blocks out; sleeping with it held would
        // keep the fill from ever falling.
        input.unlock();
        PacingSleep(kPacingSleepMs);
        input.lock();
        ++sleeps;
        if (m_shared->producerStopped.load() != 0) return;
        // A stop waits for the running lock that this frame holds.
        if (m_stopping.load()) return;
        // The lock was open during the sleep, so the ring pointer has to be looked at again.
        if (!m_inputRing) return;
      } while (!(m_inputRing->Count() <= usable / 3 && outputCount() <= outputUsable / 3) &&
               sleeps < kPacingMaxSleeps);
    }
  }

  if (full()) {
    // The frame is lost as a whole. m_lastFrameId is left as it was, so the next frame accepted
    // shows the loss as a gap in the ids and it is counted there.
    m_inputOverflow.store(true);
    SetDataReady();
    return;
  }

  const FrameFooter f = FrameFooter::Read(frame);
  // g is the open block's fill and l the part of this frame that belongs to it. If blocks had 100
  // samples and frames 30, a fill of 80 would give l = 20, and the other 10 samples would open the
  // next block.
  const std::int32_t g = m_blockFill;
  const bool completes = g + kFrameSamples >= kBlockSamples;
  const std::int32_t l = completes ? kBlockSamples - g : kFrameSamples;
  FrameFooter& rec = m_blockRecord;

  // a. The frame's status bits.
  rec.status = static_cast<std::uint16_t>(rec.status | (f.status & kFooterStatusBits));
  // b. Marks that fall into this block.  A mark whose index lies past the
  // frame's samples marks none of them: it is dropped, as it would otherwise
  // land in a later block or, past the 16-bit slot, anywhere.
  const std::int32_t t = f.triggerIndex;
  const std::int32_t t2 = f.secondTriggerIndex;
  const std::int32_t p = f.ppsIndex;
  const bool hasTrigger = (f.status & kTrigger) != 0 && t < kFrameSamples;
  const bool hasSecond = (f.status & kSecondTrigger) != 0 && t2 < kFrameSamples;
  const bool hasPps = (f.status & kPps) != 0 && p < kFrameSamples;
  // Mark indices count from the start of the block, hence g + t. The first trigger takes the first
  // slot, the next one the second; a further trigger in the same block has no slot left and is not
  // recorded.
  if (hasTrigger && t < l) {
    if ((rec.status & kTrigger) == 0) {
      rec.triggerIndex = static_cast<std::uint16_t>(g + t);
      rec.status |= kTrigger;
    } else if ((rec.status & kSecondTrigger) == 0) {
      rec.secondTriggerIndex = static_cast<std::uint16_t>(g + t);
      rec.status |= kSecondTrigger;
    }
  }
  // A second trigger only fills a free second slot, so it never replaces one that an earlier frame
  // of this block has set.
  if (hasSecond && t2 < l && (rec.status & kSecondTrigger) == 0) {
    rec.secondTriggerIndex = static_cast<std::uint16_t>(g + t2);
    rec.status |= kSecondTrigger;
  }
  // The 1PPS mark travels with the block, so that the first stage finds it.
  if (hasPps && p < l && (rec.status & kPps) == 0) {
    rec.ppsIndex = static_cast<std::uint16_t>(g + p);
    rec.status |= kPps;
  }

  if (completes) {
    // c. The block is complete; the rest of the frame opens the next one.
    if (m_blockInfoRing->Write(&rec, 1)) ++m_recordsWritten;
    FrameFooter next{};
    // Time stamp of the first sample of the next block: a frame stamped 5000 with l = 20 gives
    // 5020. It comes from the frame that ends the block, not from the old record, so frames lost
    // in between show up as a jump between the records.
    next.timeStamp = f.timeStamp + static_cast<std::uint64_t>(l);
    next.frameId = rec.frameId + 1;
    next.descriptor = f.descriptor;
    // At 0 the frame ended exactly with the block, and none of its status bits or marks may pass
    // on to the next one.
    m_blockFill = kFrameSamples - l;
    if (m_blockFill > 0) {
      next.status = static_cast<std::uint16_t>(f.status & kFooterStatusBits);
      if (hasTrigger && t >= l) {
        next.triggerIndex = static_cast<std::uint16_t>(t - l);
        next.status |= kTrigger;
      }
      if (hasSecond && t2 >= l) {
        // When the first trigger stayed in the closed block, the second one becomes the first of
        // the new block, leaving the second slot free for frames still to come.
        if ((next.status & kTrigger) == 0) {
          next.triggerIndex = static_cast<std::uint16_t>(t2 - l);
          next.status |= kTrigger;
        } else {
          next.secondTriggerIndex = static_cast<std::uint16_t>(t2 - l);
          next.status |= kSecondTrigger;
        }
      }
      if (hasPps && p >= l) {
        next.ppsIndex = static_cast<std::uint16_t>(p - l);
        next.status |= kPps;
      }
    }
    rec = next;
  } else {
    // d. The block stays open.
    if (m_firstBlock) {
      // Only the first block takes its stamp from its own first frame; for later blocks the record
      // was prepared when the block before was closed.
      m_firstBlock = false;
      rec.timeStamp = f.timeStamp;
      rec.frameId = 0;
      rec.descriptor = f.descriptor;
    }
    m_blockFill = g + kFrameSamples;
  }

  // e. The samples, and the frame count with the gaps in the frame ids.
  m_inputRing->Write(reinterpret_cast<const std::int16_t*>(frame), kFrameSamples);
  m_framesProcessed.fetch_add(1, std::memory_order_relaxed);
  const std::uint32_t last = m_lastFrameId.load(std::memory_order_relaxed);
  // Ids should rise by one: after 41, an id of 45 means 45 - 41 - 1 = 3 lost frames. The unsigned
  // arithmetic carries over a wrap of the counter, and a last id of 0 stands for "none yet".
  if (last != 0 && f.frameId != last + 1) {
    m_framesDropped.fetch_add(static_cast<std::uint32_t>(f.frameId - last - 1), std::memory_order_relaxed);
  }
  m_lastFrameId.store(f.frameId, std::memory_order_relaxed);

  // The fills are judged under the input lock, but the signal in pacing mode 2 is given after it
  // is released, so that the first stage is not held up by that call.
  const bool bothLow = m_inputRing->Count() < usable / 3 && outputCount() < outputUsable / 3;
  input.unlock();
  if (bothLow && m_shared != nullptr && m_shared->pacingMode.load() == 2) SetReady();
}

// Marks the end of the recorded data, so that the last samples are delivered even if they fill
// neither a block nor the client's minimum. Has no effect on file output, with processing off or
// during a reset, when no tail is waiting to be delivered.
void IQStreamConsumer::EndOfData() {
  std::lock_guard<std::mutex> running(m_runningLock);
  if (!m_running.load() || !m_clientOutput || !m_processingEnabled.load() || m_resetRequest.load()) return;
  std::lock_guard<std::mutex> input(m_inputLock);
  if (!m_inputRing || !m_blockInfoRing) return;
  // Without an open block the last record stored describes a full one.
  std::int32_t last = kBlockSamples;
  if (m_blockFill > 0) {
    // The open block ends with the samples it has.  Its record always finds
    // room: the input ring keeps two frames free, so the records stored stay
    // below the info ring's size.
    if (!m_blockInfoRing->Write(&m_blockRecord, 1)) return;
    ++m_recordsWritten;
    last = m_blockFill;
  }
  // Compared with m_recordsRead, this tells the first stage how many records still lie before the
  // end.
  m_endRecords = m_recordsWritten;
  m_endLastSamples = last;
  // Frames after the end (the source started again) open a block of their own.
  m_firstBlock = true;
  m_blockRecord = FrameFooter{};
  m_blockFill = 0;
  // Set last, after the counts it refers to; TakeEndOfDataBlock looks at them only once it sees
  // this state.
  m_endState.store(kEndMarked);
}

// Covers both waiting states: the end has been marked, or the number of the block that holds it is
// known.
bool IQStreamConsumer::EndOfDataPending() {
  const int state = m_endState.load();
  return m_running.load() && (state == kEndMarked || state == kEndBlockKnown);
}

// ---- block intake: first stage --------------------------------------------------

void IQStreamConsumer::ResetIntakeStatistics() {
  // Called by the first stage as its thread begins, because that thread keeps these figures during
  // the run. A previous time stamp of 0 means that there is no block to compare with yet.
  m_processedBlocks.store(0);
  m_discontinuityCount.store(0);
  m_maxInputFill.store(0);
  m_prevTimestamp = 0;
  m_pendingTriggerCount = 0;
  m_pendingPps = -1;
  std::fill(m_fillHistory.begin(), m_fillHistory.end(), 0);
  m_stageStats.Reset(m_blockPeriod);
}

void IQStreamConsumer::ResetInputPipeline() {
  std::lock_guard<std::mutex> lock(m_inputLock);
  // Samples, records, the open block and the waiting marks are dropped together; a record left
  // without its samples would shift every later block against its time stamp.
  if (m_inputRing) m_inputRing->Clear();
  if (m_blockInfoRing) m_blockInfoRing->Clear();
  m_inputOverflow.store(false);
  m_firstBlock = true;
  m_blockRecord = FrameFooter{};
  m_blockFill = 0;
  m_pendingTriggerCount = 0;
  m_pendingPps = -1;
  // The samples before an end are gone with the rings: nothing is left to deliver.
  m_recordsWritten = 0;
  m_recordsRead = 0;
  const int state = m_endState.load();
  // An end that was still waiting counts as served, otherwise EndOfDataPending would go on
  // reporting it although its samples are gone.
  if (state == kEndMarked || state == kEndBlockKnown) m_endState.store(kEndServed);
  // The previous time stamp stays: the first block after the reset is
  // checked against the last one taken before it, so that frames refused
  // while the reset was pending or processing was off show as a gap.
}

// Takes one processing block of several intake blocks and merges their records into info:
// continuity, status counts and marks in output samples. Returns false without taking anything
// when the block is not complete yet; the first stage then pauses and asks again. Only that stage
// may call it, as the block counter and the previous time stamp are kept without a lock.
bool IQStreamConsumer::ReadInputBlock(std::int32_t inputBlockSize, std::int32_t blockInfoCount,
                                      std::int16_t* samples, ProcBlockInfo& info) {
  if (samples == nullptr || inputBlockSize <= 0 || blockInfoCount <= 0 || blockInfoCount > kMaxBlockInfosPerRead) {
    return false;
  }
  if (!m_inputRing || !m_blockInfoRing) return false;
  const std::int32_t usable = m_inputRing->Capacity() - 1;
  const std::int32_t outputUsable = m_outputRing ? m_outputRing->Capacity() - 1 : 0;
  auto outputCount = [this] { return m_outputRing ? m_outputRing->Count() : 0; };

  // 1. The overflow latch clears once the ring has drained below half.
  if (m_dataReady.load() != 0 && m_inputRing->Count() < usable / 2) {
    m_dataReady.store(0);
    m_inputOverflow.store(false);
  }
  // Only the producer adds to the rings, so what is stored now stays stored.
  const std::int32_t count = m_inputRing->Count();
  // Samples and records are checked together, so the two reads below take matching parts of both
  // rings.
  if (!m_running.load() || count < inputBlockSize || m_blockInfoRing->Count() < blockInfoCount) return false;

  // 2. Fill statistics.
  const std::int64_t blockNumber = m_processedBlocks.load(std::memory_order_relaxed);
  if (count > m_maxInputFill.load(std::memory_order_relaxed)) m_maxInputFill.store(count, std::memory_order_relaxed);
  // The history covers the first kFillHistoryBlocks blocks of a run and is not overwritten later;
  // the status text lists it.
  if (blockNumber < kFillHistoryBlocks) m_fillHistory[static_cast<std::size_t>(blockNumber)] = count;

  // 3. The block and its records.
  FrameFooter infos[kMaxBlockInfosPerRead];
  {
    std::lock_guard<std::mutex> lock(m_inputLock);
    m_inputRing->Read(samples, inputBlockSize);
    m_blockInfoRing->Read(infos, blockInfoCount);
    m_recordsRead += static_cast<std::uint64_t>(blockInfoCount);
  }
  if (m_inputRing->Count() < usable / 3 && outputCount() < outputUsable / 3) Consumer::SetReady();

  // 4. Continuity.
  const std::int32_t f = blockInfoCount;
  info.Clear();
  info.timestamp = infos[0].timeStamp;
  info.blockNumber = blockNumber;
  info.inputSamples = inputBlockSize;
  // Whole output samples only: a shortened last block of 1000 input samples at decimation 16 gives
  // 62. The last stage recognises the end of the data by this smaller number.
  info.outputSamples = m_decimation > 0 ? inputBlockSize / m_decimation : 0;
  // Stamps count input samples, so the first record has to lie exactly one intake block after the
  // last record of the read before. The first block of a run has nothing to be compared with.
  info.discontinuityBefore =
      (blockNumber > 0 && m_prevTimestamp != 0 && infos[0].timeStamp - m_prevTimestamp != kBlockSamples) ? 1 : 0;
  // A reset that threw processed samples away also leaves a gap before this block.
  if (m_gapBeforeNextBlock) info.discontinuityBefore = 1;
  m_gapBeforeNextBlock = false;
  // f records in a row span f - 1 block lengths from the first stamp to the last; with four
  // records the difference has to be three times kBlockSamples.
  info.discontinuityInside =
      (infos[f - 1].timeStamp - infos[0].timeStamp != static_cast<std::uint64_t>(f - 1) * kBlockSamples) ? 1 : 0;
  if (info.discontinuityBefore || info.discontinuityInside) {
    const std::int64_t n = m_discontinuityCount.load(std::memory_order_relaxed);
    // The list keeps the first gaps only, while the counter goes on, so readers have to limit the
    // count to the list size.
    if (n < kDiscontinuityListSize) m_discontinuityBlocks[n] = blockNumber;
    m_discontinuityCount.store(n + 1, std::memory_order_relaxed);
  }
  m_prevTimestamp = infos[f - 1].timeStamp;

  // 5. The footers: status counts and marks in input samples.
  std::int32_t pps = -1;
  std::int32_t triggers[2 * kMaxBlockInfosPerRead];
  std::int32_t triggerCount = 0;
  for (std::int32_t j = 0; j < f; ++j) {
    // Footer indices start at 0 in each intake block; the base turns them into positions within
    // the whole processing block.
    const std::int32_t base = kBlockSamples * j;
    const std::uint16_t st = infos[j].status;
    if (st & 0x20) ++info.statusBit20Blocks;
    if (st & 0x01) ++info.overrangeBlocks;
    if (st & 0x0E) ++info.statusBlocks;
    if (pps < 0 && (st & kPps)) pps = base + infos[j].ppsIndex;
    // One record can add two triggers, so room for both is required before it is looked at. This
    // keeps the count at or below kMaxTriggers.
    if (triggerCount < kMaxTriggers - 1) {
      if (st & kTrigger) triggers[triggerCount++] = base + infos[j].triggerIndex;
      if (st & kSecondTrigger) triggers[triggerCount++] = base + infos[j].secondTriggerIndex;
    }
  }
  // The fill before this block was taken out, which is the level that ComputeAcqStatus compares
  // with its threshold.
  info.inputFill = count;
  info.inputOverflow = m_inputOverflow.load() ? 1 : 0;
  info.outputFill = -1;
  m_processedBlocks.store(blockNumber + 1, std::memory_order_relaxed);

  // 6. Output samples.
  PlaceMarks(info, pps, triggers, triggerCount);
  return true;
}

// Decides whether the next block is the one that ends the data, and if so cuts samples and records
// down to what is stored. The state is read once without the lock to keep the normal case cheap,
// then again under it, since a reset could have changed it.
bool IQStreamConsumer::TakeEndOfDataBlock(std::int32_t& samples, std::int32_t& records) {
  if (m_endState.load() != kEndMarked) return false;
  std::lock_guard<std::mutex> lock(m_inputLock);
  if (m_endState.load() != kEndMarked) return false;
  // If 10 records were written up to the end and 8 read, 2 are left. With four records per block
  // the caller then gets records = 2 and samples = one intake block plus the samples of the last
  // one.
  const std::uint64_t left = m_endRecords - m_recordsRead;
  const auto whole = static_cast<std::uint64_t>(records);
  // Whole blocks still come before the end.
  if (left > whole || (left == whole && m_endLastSamples == kBlockSamples)) return false;
  const std::int64_t taken = m_processedBlocks.load(std::memory_order_relaxed);
  if (left == 0) {
    // The data ended with the last block taken (or before any).
    m_endBlock.store(taken - 1);
    m_endState.store(taken > 0 ? kEndBlockKnown : kEndServed);
    return false;
  }
  records = static_cast<std::int32_t>(left);
  samples = (records - 1) * kBlockSamples + m_endLastSamples;
  // The last stage compares block numbers with this one to tell when the end has passed through
  // the pipeline.
  m_endBlock.store(taken);
  m_endState.store(kEndBlockKnown);
  return true;
}

// Converts marks from input samples to output samples of the filtered block. The filters delay the
// signal by x input samples, so a mark near the end of a block comes out in a later one and has to
// wait in m_pendingPps or m_pendingTriggers.
void IQStreamConsumer::PlaceMarks(ProcBlockInfo& info, std::int32_t ppsInput, const std::int32_t* triggersInput,
                                  std::int32_t triggerCount) {
  const double x = m_totalDelay;
  const double d = m_decimation > 0 ? m_decimation : 1;
  const std::int32_t a = info.outputSamples;
  // The first output sample belongs to input taken x samples earlier, so the block's time stamp
  // moves back by the delay.
  info.timestamp -= static_cast<std::uint64_t>(std::llround(x));

  // 1PPS: one pending mark at most.
  bool pendingLanded = false;
  if (m_pendingPps >= 0) {
    // Positions count from the start of the block before, so each block passed takes its a samples
    // off. With a = 256, a waiting mark at 275 lands at 19.
    const std::int32_t moved = m_pendingPps - a;
    if (moved < a) {
      info.ppsIndex = moved;
      m_pendingPps = -1;
      pendingLanded = true;
    } else {
      m_pendingPps = moved;
    }
  }
  if (ppsInput >= 0) {
    // With a delay of 100 and decimation 4, a mark at input sample 1000 comes out at (1000 + 100)
    // / 4 = 275. In a block of 256 output samples that lies past the end, so it waits for the next
    // block.
    const std::int32_t own = RoundIndex((ppsInput + x) / d);
    if (own >= a) {
      if (m_pendingPps < 0) m_pendingPps = own;
    } else if (!pendingLanded) {
      info.ppsIndex = own;
    }
  }

  // Triggers: the pending ones first, then this block's own.
  std::int32_t stillPending[kMaxTriggers];
  std::int32_t kept = 0;
  // Sorts a trigger into this block or among those that wait. Each list holds kMaxTriggers entries
  // and drops what comes after.
  auto place = [&](std::int32_t index) {
    if (index < a) {
      if (info.triggerCount < kMaxTriggers) info.triggerIndices[info.triggerCount++] = index;
    } else if (kept < kMaxTriggers) {
      stillPending[kept++] = index;
    }
  };
  // Waiting triggers come from earlier input, so placing them first keeps the list in time order
  // and gives them the slots if there are too many.
  for (std::int32_t i = 0; i < m_pendingTriggerCount; ++i) place(m_pendingTriggers[i] - a);
  for (std::int32_t i = 0; i < triggerCount; ++i) place(RoundIndex((triggersInput[i] + x) / d));
  std::copy(stillPending, stillPending + kept, m_pendingTriggers);
  m_pendingTriggerCount = kept;
}

// ---- process-wide buffer times --------------------------------------------------

ReturnStatus IQStreamConsumer::SetInputBufferTimeLength(double seconds) {
  // Takes effect at the next Start, which reads the time when it sizes the rings.
  return SetBufferTime(g_inputBufferTimeS, seconds, kDefaultInputBufferTimeS);
}

ReturnStatus IQStreamConsumer::SetOutputBufferTimeLength(double seconds) {
  return SetBufferTime(g_outputBufferTimeS, seconds, kDefaultOutputBufferTimeS);
}

double IQStreamConsumer::GetInputBufferTimeLength() { return g_inputBufferTimeS.load(); }

double IQStreamConsumer::GetOutputBufferTimeLength() { return g_outputBufferTimeS.load(); }

// ---- start and stop ---------------------------------------------------------------

ReturnStatus IQStreamConsumer::Start() {
  // Brings up a run: settings, rings, limit, files, state, then threads. A failure on the way
  // returns before a thread exists. Calling it during a run does nothing and returns noError.
  std::lock_guard<std::mutex> start(m_startLock);
  if (m_running.load()) return noError;
  // The stopper of the last run has served its request or ends now.
  JoinStopper();
  // Taken only after the old stopper has been joined: that thread takes this lock itself, so
  // joining it with the lock held could wait forever. The running flag is asked again because it
  // was first read without this lock.
  std::lock_guard<std::mutex> stop(m_stopLock);
  if (m_running.load()) return noError;
  std::lock_guard<std::mutex> settings(m_settingsLock);

  // 1. The requests made while the last run streamed, then the processing
  //    set-up; a set-up without a valid decimation must not start processing.
  if (m_outputPending) {
    m_outputPending = false;
    ApplyOutputConfiguration(m_pendingDestination, m_pendingDataType);
  }
  if (!ConfigureProcessing()) return errorParameter;
  if (m_setupPending) {
    m_setupPending = false;
    // ConfigureProcessing has already used the new bandwidth; what remains is to bring the client
    // block sizes in line with the new decimation.
    SetIQDataBufferSizeLocked(0, 0);
  }
  if (m_fileJiq && m_floatSamples) return kFileTypeNotSupported;

  // 2. The rings.
  const ReturnStatus allocated = AllocateBuffers(GetInputBufferTimeLength(), GetOutputBufferTimeLength());
  if (allocated != noError) {
    FreeBuffers();
    return allocated;
  }
  // Room for the records of the largest client read plus one, set aside now so that reads need not
  // allocate. The lower bound of 1 avoids a division by zero.
  m_clientInfos.resize(static_cast<std::size_t>(m_clientBlockMax / std::max(m_outputBlockSize, 1) + 1));

  // 3. The client output limit: a positive length applies to this start only.
  m_outputSampleLimit = 0;
  m_outputSamplesWritten = 0;
  if (m_clientOutput && (m_clientOutputLengthMs != 0.0 || m_clientOutputSamples != 0)) {
    std::uint64_t limit = m_clientOutputSamples;
    if (limit == 0) {
      // Used only when no sample count is set; the sign is left out. 10 ms at 1,000,000 samples
      // per second give 10000 samples.
      limit = static_cast<std::uint64_t>(std::llround(std::fabs(m_clientOutputLengthMs) * 0.001 * m_outputSampleRate));
    }
    // A limit of 0 means "unlimited" to the last stage, so a very short length that rounds to 0
    // must not get through; it becomes 100.
    m_outputSampleLimit = std::max<std::uint64_t>(limit, 100);
    // A negative length or a sample count stays and limits the following starts as well.
    if (m_clientOutputLengthMs > 0.0) m_clientOutputLengthMs = 0.0;
  }

  // 4. The run's files (the rings stay when they cannot be opened).
  const ReturnStatus files = OpenFiles();
  if (files != noError) return files;

  // 5. The start state.
  ResetIntake();
  m_stickyStatus.store(0);
  m_outputOverflow.store(false);
  m_resetRequest.store(false);
  m_resetAcks.store(0);
  m_processingReady.store(false);
  m_gapBeforeNextBlock = false;
  m_blockDroppedAtReset.store(false);
  m_clientInfo = IQStreamIQInfo{};
  {
    std::lock_guard<std::mutex> lock(m_stopperLock);
    // JoinStopper has left the quit flag set. Without clearing it, the new stopper would end at
    // once and a stop from inside the pipeline would never be carried out.
    m_internalStopRequest = false;
    m_stopperQuit = false;
  }

  // 6. The threads.
  StartThreads();
  return noError;
}

void IQStreamConsumer::StartThreads() {
  SetDataReady();
  Consumer::SetBlockFrames(kFramesPerProducerBlock);
  // Has to come before the threads, whose loops test the flag and would end straight away.
  SetRunning(true);
  // Running before any worker, so that a worker can ask for a stop as early as its first block.
  m_stopper = std::thread(&IQStreamConsumer::StopperLoop, this);
  if (m_fileOutputActive) {
    m_fileWriter = std::thread(&IQStreamConsumer::_fileWriterThread, this);
    RaiseWorkerPriority(m_fileWriter, "IQStream FileOut");
  }
  // Without remaining decimation the first stage writes straight into the final rings and these
  // two threads have nothing to do.
  if (m_twoStage) {
    m_stage2I = std::thread(&IQStreamConsumer::_stage2IThread, this);
    RaiseWorkerPriority(m_stage2I, "IQStream Stage2I");
    m_stage2Q = std::thread(&IQStreamConsumer::_stage2QThread, this);
    RaiseWorkerPriority(m_stage2Q, "IQStream Stage2Q");
  }
  m_mix2Eq = std::thread(&IQStreamConsumer::_mix2EqThread, this);
  RaiseWorkerPriority(m_mix2Eq, "IQStream Mix2EQ");
  // Started last, so that the stages behind it exist before the first block is passed on.
  m_stage1 = std::thread(&IQStreamConsumer::_stage1Thread, this);
  RaiseWorkerPriority(m_stage1, "IQStream Stage1");
}

// Stops the run and also ends the stopper thread. Can be called when nothing runs, as the
// destructor does; it then finds nothing to join.
void IQStreamConsumer::Stop() {
  {
    std::lock_guard<std::mutex> stop(m_stopLock);
    StopProcessing();
  }
  // m_stopLock has been released by now. Start takes the two locks the other way round, and the
  // stopper needs m_stopLock to finish before it can be joined.
  std::lock_guard<std::mutex> start(m_startLock);
  JoinStopper();
}

// Does the stop for both Stop and the stopper thread; both hold m_stopLock. A second call finds
// the flag cleared and no thread to join, so it writes no second status dump.
void IQStreamConsumer::StopProcessing() {
  // A frame held back by the stream-mode 3 pacing gives up the running lock.
  m_stopping.store(true);
  const bool wasRunning = m_running.load();
  if (wasRunning) {
    SetRunning(false);
    SetDataReady();
  }
  // The producer stops sending frames.
  if (Consumer::GetBlockFrames() != 0) Consumer::SetBlockFrames(0);
  m_processingReady.store(false);
  // Every worker loop tests m_running, which is already false. Joining here means that the files
  // and statistics below are no longer in use by a worker.
  for (std::thread* t : {&m_stage1, &m_stage2I, &m_stage2Q, &m_mix2Eq, &m_fileWriter}) {
    if (t->joinable()) t->join();
  }
  m_stopping.store(false);
  // Held for the status dump too, which reads the settings of the run that has just ended.
  std::lock_guard<std::mutex> settings(m_settingsLock);
  CloseFiles();
  if (wasRunning) WriteStatusDump();
}

// Asks for a stop from inside the pipeline. A worker cannot call StopProcessing itself, as that
// joins the worker's own thread; it only sets a flag and leaves the work to the stopper. Further
// requests in the same run are ignored.
void IQStreamConsumer::_InitiateInternalStop() {
  {
    std::lock_guard<std::mutex> lock(m_stopperLock);
    if (m_internalStopRequest) return;
    m_internalStopRequest = true;
  }
  m_stopperWake.notify_all();
  GlobalLogger& log = GlobalLogger::use();
  if (log.isSetCurrentLogMask(LOG_IQSTREAMCONSUMER)) {
    log.logMessage(LOG_IQSTREAMCONSUMER, "IQStreamConsumer::_InitiateInternalStop() - AutoStop");
  }
}

void IQStreamConsumer::StopperLoop() {
  {
    std::unique_lock<std::mutex> lock(m_stopperLock);
    // The condition is tested before waiting, so a request made before this thread got here is not
    // missed, and a wake-up without a cause goes back to waiting.
    m_stopperWake.wait(lock, [this] { return m_internalStopRequest || m_stopperQuit; });
    // A stop from outside has already done the work.
    if (m_stopperQuit) return;
  }
  std::lock_guard<std::mutex> stop(m_stopLock);
  StopProcessing();
}

// Tells the stopper to end and waits for it. Both callers hold m_startLock, so two threads never
// join it at once, and neither holds m_stopLock, which the stopper may still need.
void IQStreamConsumer::JoinStopper() {
  {
    std::lock_guard<std::mutex> lock(m_stopperLock);
    m_stopperQuit = true;
  }
  m_stopperWake.notify_all();
  if (m_stopper.joinable()) m_stopper.join();
}

// ---- pipeline threads -----------------------------------------------------------

void IQStreamConsumer::IdleSleep() {
  // The control value sets how workers wait: above 0 sleeps that many milliseconds, 0 gives up the
  // time slice, below 0 returns at once and keeps the thread spinning.
  const std::int32_t s = m_sleepControl.load(std::memory_order_relaxed);
  if (s > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(s));
  } else if (s == 0) {
    std::this_thread::yield();
  }
}

void IQStreamConsumer::WaitAtResetPoint() {
  if (!m_resetRequest.load()) return;
  // Has to be read before the acknowledgement. After it the first stage may finish the reset at
  // once, and a count read later would already include it, leaving this worker waiting for the
  // next reset. A counter serves better than the request flag, which a new request could raise
  // again unseen.
  const std::uint32_t served = m_resetsServed.load();
  m_resetAcks.fetch_add(1);
  while (m_resetsServed.load() == served && m_running.load()) IdleSleep();
}

// Carries out a pending reset on the first stage's thread. It waits until the other workers stand
// still in WaitAtResetPoint, empties the rings and releases them. Returns false only when the
// stream stops while it waits.
bool IQStreamConsumer::SyncReset() {
  if (!m_resetRequest.load()) return true;
  m_resetAcks.fetch_add(1);
  // This thread counts itself: first stage, two cascades and last stage make 4, without cascades
  // 2. The file writer is not among them; ClearOutputRings waits for the block it holds.
  const std::int32_t workers = m_twoStage ? 4 : 2;
  while (m_resetAcks.load() < workers) {
    if (!m_running.load()) return false;
    IdleSleep();
  }
  // Every worker waits at its reset point: the rings are ours.
  bool lost = m_blockDroppedAtReset.exchange(false);
  lost = lost || (m_inputRing && m_inputRing->Count() > 0);
  ResetInputPipeline();
  // The call stands left of the || on purpose: with lost first, a ring would not be emptied once
  // an earlier one had held data.
  lost = EmptyLocked(*m_stage1IRing, m_stage1ILock) || lost;
  lost = EmptyLocked(*m_stage1QRing, m_stage1QLock) || lost;
  lost = EmptyLocked(*m_finalIRing, m_finalILock) || lost;
  lost = EmptyLocked(*m_finalQRing, m_finalQLock) || lost;
  lost = EmptyLocked(*m_stageInfoRing, m_stageInfoLock) || lost;
  {
    std::unique_lock<std::mutex> lock(m_outputLock);
    lost = lost || m_outputRing->Count() > 0;
    ClearOutputRings(lock);
    m_outputOverflow.store(false);
  }
  m_stickyStatus.store(0);
  // The next block taken reports a gap before it, even if its time stamp follows on from the last
  // block read.
  if (lost) m_gapBeforeNextBlock = true;
  // The order matters: the count and the request are cleared before the served counter releases
  // the workers. Released earlier, a worker could see the old request and acknowledge it a second
  // time.
  m_resetAcks.store(0);
  m_resetRequest.store(false);
  m_resetsServed.fetch_add(1);
  return true;
}

// First stage: takes whole processing blocks from the input ring, down-converts them and passes on
// I, Q and the block's record. It also serves resets and finds the block that ends the data.
void IQStreamConsumer::_stage1Thread() {
  ResetIntakeStatistics();
  m_processingReady.store(true);
  const std::int32_t s = m_inputBlockSize;
  const std::int32_t f = s / kBlockSamples;
  const bool quarter = m_downConverter->IsQuarterRatePath();
  // With no further decimation the cascade threads do not run, so the samples go directly to the
  // rings the last stage reads. The references stay valid because the rings are freed only after
  // the threads have been joined.
  CircularBuffer<float>& iRing = m_twoStage ? *m_stage1IRing : *m_finalIRing;
  CircularBuffer<float>& qRing = m_twoStage ? *m_stage1QRing : *m_finalQRing;
  std::mutex& iLock = m_twoStage ? m_stage1ILock : m_finalILock;
  std::mutex& qLock = m_twoStage ? m_stage1QLock : m_finalQLock;
  std::vector<std::int16_t> samples(static_cast<std::size_t>(s));
  DSPL::VecReal32 iOut;
  DSPL::VecReal32 qOut;
  ProcBlockInfo info;
  auto keepTrying = [this] {
    if (!m_running.load() || m_resetRequest.load()) return false;
    IdleSleep();
    return true;
  };
  while (m_running.load()) {
    if (!SyncReset()) break;
    // Set afresh on each pass, as TakeEndOfDataBlock shortens both for the last block.
    std::int32_t take = s;
    std::int32_t records = f;
    const bool endsData = TakeEndOfDataBlock(take, records);
    if (!ReadInputBlock(take, records, samples.data(), info)) {
      IdleSleep();
      continue;
    }
    // The block that ends the data runs through the filters as a whole one.
    if (endsData) std::fill(samples.begin() + take, samples.end(), std::int16_t{0});
    // Only the computing is timed, not the waiting for input or for room, so the load shows how
    // much of a block's time the stage really needs.
    const std::uint64_t t0 = NowNs();
    const bool done = quarter ? m_downConverter->Stage1Quarter(samples.data(), s, iOut, qOut)
                              : m_downConverter->Stage1General(samples.data(), s, iOut, qOut);
    m_stageStats.Add(IQStreamStageStats::kStage1, IQStreamStageStats::ElapsedUs(t0, NowNs()));
    if (!done) {
      // Nothing of it reaches the output: the end need not wait for it.
      if (endsData) m_endState.store(kEndServed);
      continue;
    }
    // I and Q are stored together; a reset drops the block.
    bool iStored = false;
    bool qStored = false;
    for (;;) {
      if (!iStored) iStored = StoreRetrying(iRing, iLock, iOut.GetPtr(), iOut.GetSize(), [] { return false; });
      if (!qStored) qStored = StoreRetrying(qRing, qLock, qOut.GetPtr(), qOut.GetSize(), [] { return false; });
      if ((iStored && qStored) || !keepTrying()) break;
    }
    // The record goes in after both rails. The last stage reads it only once it has both, so the
    // two always belong to the same block.
    if (!(iStored && qStored) ||
        !StoreRetrying(*m_stageInfoRing, m_stageInfoLock, &info, 1, keepTrying)) {
      // A block dropped here is in no ring, so SyncReset could not see it; the flag makes it count
      // as a loss.
      if (m_resetRequest.load()) m_blockDroppedAtReset.store(true);
      continue;
    }
  }
}

void IQStreamConsumer::_stage2IThread() { CascadeLoop(0); }

void IQStreamConsumer::_stage2QThread() { CascadeLoop(1); }

void IQStreamConsumer::CascadeLoop(int rail) {
  CircularBuffer<float>& inRing = rail == 0 ? *m_stage1IRing : *m_stage1QRing;
  CircularBuffer<float>& outRing = rail == 0 ? *m_finalIRing : *m_finalQRing;
  std::mutex& inLock = rail == 0 ? m_stage1ILock : m_stage1QLock;
  std::mutex& outLock = rail == 0 ? m_finalILock : m_finalQLock;
  const int stage = rail == 0 ? IQStreamStageStats::kStage2I : IQStreamStageStats::kStage2Q;
  // Each rail arrives with half as many samples as the input block has.
  DSPL::VecReal32 in(m_inputBlockSize / 2);
  DSPL::VecReal32 out;
  auto keepTrying = [this] {
    if (!m_running.load() || m_resetRequest.load()) return false;
    IdleSleep();
    return true;
  };
  while (m_running.load()) {
    WaitAtResetPoint();
    if (!ReadLocked(inRing, inLock, in.GetPtr(), in.GetSize())) {
      IdleSleep();
      continue;
    }
    const std::uint64_t t0 = NowNs();
    const bool done = m_downConverter->DecimateStages(rail, in, out);
    m_stageStats.Add(stage, IQStreamStageStats::ElapsedUs(t0, NowNs()));
    if (!done) continue;
    if (!StoreRetrying(outRing, outLock, out.GetPtr(), out.GetSize(), keepTrying) && m_resetRequest.load()) {
      m_blockDroppedAtReset.store(true);
    }
  }
}

void IQStreamConsumer::_mix2EqThread() {
  const std::int32_t b = m_outputBlockSize;
  DSPL::VecReal32 iIn(b);
  DSPL::VecReal32 qIn(b);
  DSPL::VecCplx32 block(b);
  ProcBlockInfo info;
  // These remember what has been read over several passes, so a rail that arrives early is kept
  // until its partner and the record follow.
  bool haveI = false;
  bool haveQ = false;
  bool haveInfo = false;
  while (m_running.load()) {
    if (m_resetRequest.load()) {
      // What this stage holds belongs to the stream before the reset.
      if (haveI || haveQ || haveInfo) m_blockDroppedAtReset.store(true);
      haveI = haveQ = haveInfo = false;
      WaitAtResetPoint();
      continue;
    }
    if (!haveI) haveI = ReadLocked(*m_finalIRing, m_finalILock, iIn.GetPtr(), b);
    if (!haveQ) haveQ = ReadLocked(*m_finalQRing, m_finalQLock, qIn.GetPtr(), b);
    // Read only when both rails are there; record and samples leave their rings in the same order,
    // which keeps them paired.
    if (haveI && haveQ && !haveInfo) haveInfo = ReadLocked(*m_stageInfoRing, m_stageInfoLock, &info, 1);
    if (!(haveI && haveQ && haveInfo)) {
      IdleSleep();
      continue;
    }
    haveI = haveQ = haveInfo = false;
    DSPL::TargetLib::RealToCplx_32f(iIn.GetPtr(), qIn.GetPtr(), block.GetPtr(), b);
    const std::uint64_t t0 = NowNs();
    m_downConverter->Mix2AndEqualise(block);
    m_stageStats.Add(IQStreamStageStats::kMix2Eq, IQStreamStageStats::ElapsedUs(t0, NowNs()));

    bool limitReached = false;
    std::int32_t fill = 0;
    // The block that ends the data holds fewer recorded samples than a block;
    // one without any (the end left less than a decimation's worth) is not stored.
    const bool endsData = info.outputSamples < b;
    {
      std::unique_lock<std::mutex> lock(m_outputLock);
      if (m_outputClearRequest.exchange(false)) ClearOutputRings(lock);
      // Once the client output limit is reached no further block is stored:
      // the blocks that finish while the stopper ends the run are dropped.
      const bool limitHeld = m_outputSampleLimit != 0 && m_outputSamplesWritten >= m_outputSampleLimit;
      if (m_outputEnabled.load() && !limitHeld && info.outputSamples > 0) {
        // The record is written under the lock that made the samples visible, so a reader finds as
        // many records as blocks.
        if (FillOutputSlots(lock, block.GetPtr(), b)) {
          info.outputFill = m_outputRing->Count();
          // A loss is reported with the next block that could be stored, since the lost one has no
          // record of its own in the ring. After that the flag is cleared.
          info.outputOverflow = m_outputOverflow.load() ? 1 : 0;
          m_outputInfoRing->Write(&info, 1);
          if (endsData) ++m_endBlocksStored;
          // Whole blocks are counted, so the limit is rounded up: 10000 samples with blocks of
          // 4096 end after 3 blocks, at 12288.
          m_outputSamplesWritten += static_cast<std::uint64_t>(b);
          limitReached = m_outputSampleLimit != 0 && m_outputSamplesWritten >= m_outputSampleLimit;
          m_outputOverflow.store(false);
        } else {
          CountUpTo(m_outputWriteFailures, kOutputCounterLimit);
          m_outputOverflow.store(true);
        }
      }
      fill = m_outputRing->Count();
    }
    // Called after the output lock has been released, and carried out by the stopper thread, so
    // this stage can run to the end of its loop and be joined.
    if (limitReached) _InitiateInternalStop();
    // Stored or dropped, the block the end waits for has passed.
    int waiting = kEndBlockKnown;
    if (m_endState.load() == kEndBlockKnown && info.blockNumber >= m_endBlock.load()) {
      // Changes the state only if it is still the one just seen; an end marked in the meantime is
      // not overwritten.
      m_endState.compare_exchange_strong(waiting, kEndServed);
    }
    if (fill > m_maxOutputFill.load(std::memory_order_relaxed)) m_maxOutputFill.store(fill, std::memory_order_relaxed);
    // Counts each block that reaches this point, also one that was not offered to the ring because
    // output is off or the limit is reached.
    CountUpTo(m_outputWriteTries, kOutputCounterLimit);
  }
}

bool IQStreamConsumer::FillOutputSlots(std::unique_lock<std::mutex>& lock, const DSPL::Cplx32* block,
                                       std::int32_t n) {
  // The space can only grow while the lock is open below, because readers do nothing but remove
  // blocks, so this one test is enough.
  if (m_outputRing->Space() < n) return false;
  // Only this stage writes the output ring's free slots, and no clear runs
  // while it stores (the reset waits for it): the samples go in without the
  // lock, so that the reader is not held up for the copy.
  lock.unlock();
  m_outputRing->FillFree(block, n);
  lock.lock();
  // Until this commit the new samples do not count as stored, and no reader looks at the slots
  // being filled.
  return m_outputRing->Commit(n);
}

// The wait opens the passed lock, so callers must not rely on fill levels they read before.
// Samples, records and the count of end blocks are cleared together to stay in step.
void IQStreamConsumer::ClearOutputRings(std::unique_lock<std::mutex>& lock) {
  // The file writer reads the block it holds without the lock: emptied and
  // refilled, its slots would change under the write.
  m_fileBlockReleased.wait(lock, [this] { return !m_fileBlockHeld; });
  m_outputRing->Clear();
  m_outputInfoRing->Clear();
  m_endBlocksStored = 0;
}

// ---- client delivery ----------------------------------------------------------------

IQStreamOutputRing::Form IQStreamConsumer::OutputRingForm() const {
  // Int32 and both float outputs share the float form and are converted when read, so changing
  // between them does not need a new ring.
  return m_int16Samples ? IQStreamOutputRing::Form::Int16 : IQStreamOutputRing::Form::Float;
}

// Copies one connected piece of the ring to the client's buffer in the output type set now.
// Position and count are I/Q pairs, hence the factor 2: pair 100 begins at value 200. A read that
// wraps round the ring's end calls this once per piece.
void IQStreamConsumer::ConvertOut(const void* slots, std::int32_t at, std::int32_t count, void* out) const {
  const std::size_t values = 2 * static_cast<std::size_t>(count);
  if (m_outputRing->GetForm() == IQStreamOutputRing::Form::Int16) {
    // Stored by a run with int16 output; read in another form only when the
    // configuration changed after that run.
    const short* stored = static_cast<const short*>(slots);
    if (m_floatSamples) {
      DSPL::TargetLib::Convert_16s32f(stored, static_cast<float*>(out) + 2 * at, 2 * count);
    } else if (m_int32Samples) {
      DSPL::TargetLib::Convert_16s32s(stored, static_cast<int*>(out) + 2 * at, 2 * count);
    } else {
      std::memcpy(static_cast<short*>(out) + 2 * at, stored, values * sizeof(short));
    }
    return;
  }
  const float* stored = static_cast<const float*>(slots);
  if (m_floatSamples) {
    std::memcpy(static_cast<float*>(out) + 2 * at, stored, values * sizeof(float));
  } else if (m_int32Samples) {
    DSPL::TargetLib::Convert_32f32s(stored, static_cast<int*>(out) + 2 * at, 2 * count);
  } else {
    DSPL::TargetLib::Convert_32f16s(stored, static_cast<short*>(out) + 2 * at, 2 * count,
                                    DSPL::TargetLib::ConvertRoundNearest, 0);
  }
}

// Looks for a block with fewer samples than a full one, which marks the end of the data, and cuts
// the read off there. With blocks of 1024 and 300 samples in the third, n becomes 3 and samples 2
// * 1024 + 300 = 2348. The caller holds the output lock.
bool IQStreamConsumer::TrimAtEndOfData(std::int32_t stored, std::int32_t minimum, std::int32_t& n,
                                       std::int32_t& samples) {
  const std::int32_t a = m_outputBlockSize;
  const std::int32_t reach = std::min(stored < minimum ? stored / a : n, m_outputInfoRing->Count());
  ProcBlockInfo info;
  for (std::int32_t j = 0; j < reach; ++j) {
    if (!m_outputInfoRing->PeekAt(&info, 1, j)) return false;
    if (info.outputSamples < a) {
      n = j + 1;
      samples = j * a + info.outputSamples;
      return true;
    }
  }
  return false;
}

// Hands over as many whole blocks as are stored and fit into maximum, or none while fewer than
// minimum samples wait. With 12288 samples stored, blocks of 4096 and a maximum of 8192, two
// blocks go out and one stays. Only one thread may read at a time, as the records are merged from
// m_clientInfos after the lock is released.
std::int32_t IQStreamConsumer::ReadOutputBlocks(std::int32_t minimum, std::int32_t maximum, void* out,
                                                ProcBlockInfo* merged) {
  std::int32_t n = 0;
  std::int32_t samples = 0;
  const std::int32_t a = m_outputBlockSize;
  {
    std::lock_guard<std::mutex> lock(m_outputLock);
    if (!m_outputRing || !m_outputInfoRing || a <= 0) return 0;
    const std::int32_t stored = m_outputRing->Count();
    n = std::min(maximum, stored) / a;
    samples = n * a;
    const bool endsData = m_endBlocksStored > 0 && TrimAtEndOfData(stored, minimum, n, samples);
    // The end of the data lifts the minimum; a short tail would otherwise wait for samples that
    // never come.
    if (!endsData && stored < minimum) return 0;
    if (n <= 0) return 0;
    // Without a buffer this is only a question: the size is returned and the blocks stay in the
    // ring.
    if (out == nullptr) return samples;
    m_outputRing->VisitOldest(samples, [&](const void* slots, std::int32_t done, std::int32_t count) {
      ConvertOut(slots, done, count, out);
    });
    // The block that ends the data leaves the ring whole.
    m_outputRing->Skip(n * a);
    if (endsData) --m_endBlocksStored;
    // The records have to leave with their blocks even if nobody wants them, or later blocks would
    // be given the wrong ones.
    if (merged == nullptr) {
      m_outputInfoRing->Skip(n);
    } else {
      if (m_clientInfos.size() < static_cast<std::size_t>(n)) m_clientInfos.resize(static_cast<std::size_t>(n));
      if (!m_outputInfoRing->Read(m_clientInfos.data(), n)) return 0;
    }
  }
  if (merged != nullptr) *merged = MergeBlockInfos(m_clientInfos.data(), n, a);
  return samples;
}

// Makes one record of n successive blocks. Time stamp, block number and the gap before come from
// the first block; counts are added up, fills take their maximum and marks move to their place in
// the joined samples.
ProcBlockInfo IQStreamConsumer::MergeBlockInfos(const ProcBlockInfo* infos, std::int32_t n, std::int32_t blockSize) {
  ProcBlockInfo m;
  m.Clear();
  if (infos == nullptr || n <= 0) return m;
  m.timestamp = infos[0].timestamp;
  m.blockNumber = infos[0].blockNumber;
  m.discontinuityBefore = infos[0].discontinuityBefore;
  m.discontinuityInside = infos[0].discontinuityInside;
  for (std::int32_t i = 0; i < n; ++i) {
    const ProcBlockInfo& b = infos[i];
    const std::int32_t shift = i * blockSize;
    // A gap before any block but the first lies inside the joined data. The stamps are compared as
    // well: each block has to begin as many input samples after the previous one as that one
    // covered.
    if (i > 0 && (b.discontinuityBefore || b.discontinuityInside ||
                  b.timestamp - infos[i - 1].timestamp != static_cast<std::uint64_t>(infos[i - 1].inputSamples))) {
      m.discontinuityInside = 1;
    }
    m.inputSamples += b.inputSamples;
    m.outputSamples += b.outputSamples;
    m.statusBit20Blocks += b.statusBit20Blocks;
    m.overrangeBlocks += b.overrangeBlocks;
    m.statusBlocks += b.statusBlocks;
    // Only the first 1PPS mark is kept. At index 10 of the third block, with 1024 samples per
    // block, it becomes 2 * 1024 + 10 = 2058.
    if (m.ppsIndex < 0 && b.ppsIndex >= 0) m.ppsIndex = b.ppsIndex + shift;
    const std::int32_t count = std::clamp(b.triggerCount, 0, kMaxTriggers);
    for (std::int32_t k = 0; k < count && m.triggerCount < kMaxTriggers; ++k) {
      m.triggerIndices[m.triggerCount++] = b.triggerIndices[k] + shift;
    }
    m.inputFill = std::max(m.inputFill, b.inputFill);
    m.outputFill = std::max(m.outputFill, b.outputFill);
    if (b.inputOverflow) m.inputOverflow = 1;
    if (b.outputOverflow) m.outputOverflow = 1;
  }
  return m;
}

// Builds the client's status word: the low half describes the samples of this read, the high half
// collects what has been seen since the start or the last reset.
std::uint32_t IQStreamConsumer::ComputeAcqStatus(const ProcBlockInfo& merged) {
  std::uint32_t bits = 0;
  const bool before = merged.discontinuityBefore != 0;
  const bool inside = merged.discontinuityInside != 0;
  const std::int32_t inputUsable = m_inputRingSize.load();
  const std::int32_t outputUsable = m_outputRingSize.load();
  if (merged.overrangeBlocks > 0) bits |= 0x1;
  if (before || inside) bits |= 0x2;
  // Warns above three quarters of the ring: of 1000 usable samples, 751 set the bit and 750 do
  // not.
  if (inputUsable > 0 && merged.inputFill > 0.75 * inputUsable) bits |= 0x4;
  if (merged.inputOverflow) bits |= 0x8;
  if (outputUsable > 0 && merged.outputFill > 0.75 * outputUsable) bits |= 0x10;
  if (merged.outputOverflow) bits |= 0x20;
  if (m_extendedStatus.load()) {
    if (before) bits |= 0x2000;
    if (inside) bits |= 0x4000;
    if (merged.statusBit20Blocks > 0) bits |= 0x8000;
  }
  // fetch_or returns the value before the change, so the new bits have to be added again. With 0x2
  // collected earlier and 0x1 now, the result is 0x00030001.
  const std::uint32_t sticky = m_stickyStatus.fetch_or(bits) | bits;
  return bits | (sticky << 16);
}

std::int32_t IQStreamConsumer::GetIQData(void* buffer, IQStreamIQInfo* info, ProcBlockInfo* blockInfo) {
  if (!m_clientOutput) return 0;
  const std::int32_t minimum = m_clientBlockMin;
  const std::int32_t maximum = m_clientBlockMax;
  // A null buffer asks how many samples a read would return now; WaitForIQDataReady polls this
  // way.
  if (buffer == nullptr) return ReadOutputBlocks(minimum, maximum, nullptr, nullptr);

  ProcBlockInfo merged;
  const std::int32_t n = ReadOutputBlocks(minimum, maximum, buffer, &merged);
  if (n <= 0) return 0;
  m_clientInfo.timestamp = merged.timestamp;
  m_clientInfo.triggerCount = std::min(merged.triggerCount, kMaxTriggers);
  for (std::int32_t k = 0; k < kMaxTriggers; ++k) {
    // Unused entries are set to -1, so that indices of an earlier read do not remain behind the
    // valid ones.
    m_clientTriggers[k] = k < m_clientInfo.triggerCount ? merged.triggerIndices[k] : -1;
  }
  // The client receives a pointer to this object's own array, so the indices hold only until the
  // next read overwrites them.
  m_clientInfo.triggerIndices = m_clientTriggers;
  m_clientInfo.scaleFactor = m_scaleFactor;
  m_clientInfo.acquisitionStatus = ComputeAcqStatus(merged);
  if (info != nullptr) *info = m_clientInfo;
  if (blockInfo != nullptr) *blockInfo = merged;
  return n;
}

ReturnStatus IQStreamConsumer::WaitForIQDataReady(std::int32_t timeoutMs, bool* ready) {
  if (ready != nullptr) *ready = false;
  if (!m_running.load()) return kStreamNotRunning;
  // A negative time-out counts as 0, and the loop still looks at the ring once before it gives up.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  bool available = false;
  for (;;) {
    available = GetIQData(nullptr) > 0;
    if (available || m_statusCode.load() != 0 || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (ready != nullptr) *ready = available;
  // Running out of time is no error of its own: the status code is returned as it is, and the
  // caller has to look at ready.
  return m_statusCode.load();
}

// ---- equaliser --------------------------------------------------------------------

void IQStreamConsumer::GetEQCoefficients(std::int32_t* count, DSPL::Cplx32** taps) {
  m_downConverter->BuildEqualiser();
  // The taps are copied into a member so that the pointer handed out does not point into the down
  // converter; it holds until the next call. The client must not free it.
  m_eqCopy = m_downConverter->GetEqualiserTaps();
  const std::int32_t n = m_eqCopy.GetSize();
  if (count != nullptr) *count = n;
  if (taps != nullptr) *taps = n > 0 ? m_eqCopy.GetPtr() : nullptr;
}

void IQStreamConsumer::ApplyEQExternalData(std::int32_t count, DSPL::Cplx32* data, bool reset, double* delay) {
  // Samples that the stream has already equalised must not be filtered twice: the data stays as it
  // is and the delay is reported as 0. The delay is given even if no data is passed.
  const bool streamedEqualised = m_downConverter->GetEnableEQ();
  if (delay != nullptr) *delay = streamedEqualised ? 0.0 : m_downConverter->GetEqualiserDelay();
  if (streamedEqualised || count <= 0 || data == nullptr) return;
  m_eqWork.Import(data, count);
  // Clearing the filter's history suits data that does not follow on from the last call. Without a
  // reset, a long capture can be passed in several pieces.
  if (reset) m_downConverter->FlushEqualiser();
  m_downConverter->Equalise(m_eqWork);
  DSPL::TargetLib::Copy_32fc(m_eqWork.GetPtr(), data, count);
}

// ---- diagnostics --------------------------------------------------------------

bool IQStreamConsumer::StatusFileEnabled() { return g_statusFileEnabled.load(); }

double IQStreamConsumer::FillPercent(std::int64_t fill, std::int32_t usable) {
  // A size of 0 stands for rings that do not exist, and gives 0 percent instead of a division by
  // zero.
  return usable > 0 ? static_cast<double>(fill) / usable * 100.0 : 0.0;
}

// Copies the figures while the lock is held, so they belong together. GetAcqInfo instead returns a
// pointer to the shared structure, which the next call by any thread rewrites.
bool IQStreamConsumer::CopyAcqInfo(std::int32_t kind, IQStreamAcqStats* out) {
  std::lock_guard<std::mutex> lock(m_acqStatsLock);
  if (GetAcqInfoLocked(kind) == nullptr) return false;
  if (out != nullptr) *out = m_acqStats;
  return true;
}

const IQStreamAcqStats* IQStreamConsumer::GetAcqInfo(std::int32_t kind) {
  std::lock_guard<std::mutex> lock(m_acqStatsLock);
  return GetAcqInfoLocked(kind);
}

const IQStreamAcqStats* IQStreamConsumer::GetAcqInfoLocked(std::int32_t kind) {
  // Kind 1 is the only one answered; others get null, which CopyAcqInfo turns into false.
  if (kind != 1) return nullptr;
  for (int i = 0; i < 4; ++i) {
    // Loads are relative to the time one input block lasts; a stage that stays near 100 percent
    // can no longer keep up with the stream.
    m_acqStats.averageLoad[i] = m_stageStats.AverageLoad(i, m_blockPeriod);
    m_acqStats.maximumLoad[i] = m_stageStats.MaximumLoad(i, m_blockPeriod);
  }
  m_acqStats.inputFillMax = FillPercent(m_maxInputFill.load(), m_inputRingSize.load());
  m_acqStats.outputFillMax = FillPercent(m_maxOutputFill.load(), m_outputRingSize.load());
  m_acqStats.outputWriteTries = static_cast<std::int32_t>(m_outputWriteTries.load());
  m_acqStats.outputWriteFailures = static_cast<std::int32_t>(m_outputWriteFailures.load());
  m_acqStats.overrangeFileBlocks = m_overrangeFileBlocks.load();
  return &m_acqStats;
}

// Collects settings, device data and statistics of the run into one text. StopProcessing calls it
// through WriteStatusDump, after the workers have been joined and with m_settingsLock held, so the
// values no longer change while they are printed.
std::string IQStreamConsumer::BuildStatusText() {
  IQStreamAcqStats stats{};
  CopyAcqInfo(1, &stats);
  const IQStreamStatusContext& c = m_statusContext;
  const IQStreamDownConverter& dc = *m_downConverter;
  std::string s;
  Appendf(s, "%s-----------------\n", DSPL::TargetLib::GetCpuAndLibInfo());
  Appendf(s, "Device: Nom:%s  SN:%s  API:%s  FW:%s  FPGA:%s  HW:%s\n-----------------\n", c.nomenclature.c_str(),
          c.serialNumber.c_str(), c.apiVersion.c_str(), c.firmwareVersion.c_str(), c.fpgaVersion.c_str(),
          c.hardwareVersion.c_str());
  Appendf(s, "RL:%.2f  CF:%.6f  CFAtIf:%.6f  BWreq:%.6f  Fsin:%.6f\n", m_referenceLevel, m_centerFrequency / 1e6,
          m_ifCenterFrequency / 1e6, m_requestedBandwidth / 1e6, m_adcSampleRate / 1e6);
  Appendf(s, "BWact:%.6f  Dec:%i  Fsiq:%.6f  PathGain:%.3e=%.3f  Trigger:%s\n", m_acqBandwidth / 1e6, m_decimation,
          m_outputSampleRate / 1e6, m_gainScaling, 10.0 * std::log10(m_gainScaling), m_triggerMode.load() ? "ON" : "OFF");
  Appendf(s, "Output:%s  Datatype:%s  ", m_clientOutput ? "CLIENT" : "FILE",
          m_floatSamples ? "FLOAT32" : (m_int32Samples ? "INT32" : "INT16"));
  if (m_fileOutput) {
    Appendf(s, "FileType:%s:%s\n", m_fileJiq ? "JIQ" : "SIQ", m_fileSplit ? "SPLIT" : "COMBINED");
  } else {
    Appendf(s, "Client:  OutputMin/MaxSize:%i/%i\n", m_clientBlockMin, m_clientBlockMax);
  }
  Appendf(s, "Mix1: L=%i, Freq=%.3f Hz  Mix2: L=%i, Freq=%.3f Hz  Ffin=%.3f Hz\n", dc.GetFirstMixerTableLength(),
          dc.GetFirstMixerFrequency(), dc.GetSecondMixerTableLength(), dc.GetSecondMixerFrequency(),
          dc.GetFinalOffset());
  Appendf(s, "EQ:%s  Len:%i  Delay:%.3f  Trim: Len:%i Start:%i End:%i\n", dc.GetEnableEQ() ? "ENABLED" : "DISABLED",
          static_cast<int>(dc.GetEqualiserTaps().GetSize()), dc.GetEqualiserDelay(), dc.GetEqualiserFullLength(),
          dc.GetEqualiserFirst(), dc.GetEqualiserLast());
  Appendf(s, "TotalDelay:%.3f (IF samples)\n", m_totalDelay);
  RefPoint ref;
  // Without a reference time source the point keeps its zeros, and the UTC line shows 1970-01-01.
  if (m_refTime != nullptr) {
    m_refTime->GetReferenceTime(&ref.seconds, &ref.nanoseconds, &ref.timestamp);
    ref.rate = m_refTime->Rate();
    m_refTime->GetIntervalSinceRefTimeSet(&ref.sinceSetS);
  }
  std::tm utc{};
  std::tm local{};
  const std::time_t seconds = static_cast<std::time_t>(ref.seconds);
  gmtime_r(&seconds, &utc);
  vyx::os::localTime(ref.seconds, local);
  AppendRefTime(s, "RefTime(UTC): ", utc, ref);
  AppendRefTime(s, "RefTime(LCL): ", local, ref);
  s += "AcqInfo:  Load(Avg/Max):  " + LoadEntries(stats) + "\n";
  Appendf(s, "AcqInfo:  InFifoMax:%.1f  OutFifoMax:%.1f  OutFifoWrTry/Fail:%d/%d  OvrRngBlkCnt:%d\n",
          stats.inputFillMax, stats.outputFillMax, stats.outputWriteTries, stats.outputWriteFailures,
          stats.overrangeFileBlocks);
  if (!m_fileOutput) {
    Appendf(s, "ClientInfo:  Timestamp:%llu  TrigCnt:%i  TrigIdx:XXX  ScaleFactor:%.6e  AcqStatus:0x%08x\n",
            static_cast<unsigned long long>(m_clientInfo.timestamp), m_clientInfo.triggerCount,
            m_clientInfo.scaleFactor, m_clientInfo.acquisitionStatus);
  }
  Appendf(s, "IQProc:       InSize:%i   InFrms:%i  OutSize:%i\n", m_inputBlockSize, m_framesPerBlock,
          m_outputBlockSize);
  Appendf(s, "InputFrms:    Processed:%llu  Dropped:%llu  LastFID:%u\n",
          static_cast<unsigned long long>(m_framesProcessed.load()),
          static_cast<unsigned long long>(m_framesDropped.load()), m_lastFrameId.load());
  const std::int64_t discontinuities = m_discontinuityCount.load();
  Appendf(s, "ProcBlks:     Nblk:%lli  Ndiscon:%lli  (", static_cast<long long>(m_processedBlocks.load()),
          static_cast<long long>(discontinuities));
  // The counter goes on after the list is full, so the loop must stop at the list's size.
  for (std::int64_t i = 0; i < std::min<std::int64_t>(discontinuities, kDiscontinuityListSize); ++i) {
    Appendf(s, "%lli,", static_cast<long long>(m_discontinuityBlocks[i]));
  }
  s += ")\n";

  const double availableUs = m_stageStats.AvailableTimeS() * 1e6;
  s += "Processing        :     Stage1     Stage2I     Stage2Q     Mix2&EQ     FileOut       Total\n";
  s += "ProcExecCnt       : ";
  for (int i = 0; i < IQStreamStageStats::kStageCount; ++i) Appendf(s, "%10i  ", m_stageStats.Count(i));
  s += "\n";
  // One row of times or loads, a value per stage; the load rows end with their sum.
  const double periodS = m_stageStats.AvailableTimeS();
  // Prints one line of the table by asking value for each stage in turn, so that the columns match
  // the heading above.
  auto row = [&](const char* label, auto value, bool withTotal) {
    s += label;
    double total = 0.0;
    for (int i = 0; i < IQStreamStageStats::kStageCount; ++i) {
      const double v = value(i);
      total += v;
      Appendf(s, "%10.3f  ", v);
    }
    if (withTotal) Appendf(s, "%10.3f  ", total);
    s += "\n";
  };
  row("ProcAvailAvg (us) : ", [&](int) { return availableUs; }, false);
  row("ProcExecAvg (us)  : ", [&](int i) { return m_stageStats.AverageUs(i); }, false);
  row("ProcExecMax (us)  : ", [&](int i) { return m_stageStats.MaxUs(i); }, false);
  row("ProcExecAvg (%)   : ", [&](int i) { return m_stageStats.AverageLoad(i, periodS); }, true);
  // The stages run on threads of their own, so this total and the one above can pass 100 percent
  // without the stream falling behind.
  row("ProcExecMax (%)   : ", [&](int i) { return m_stageStats.MaximumLoad(i, periodS); }, true);

  const std::int32_t inputSize = m_inputRingSize.load();
  const std::int32_t outputSize = m_outputRingSize.load();
  const std::int32_t maxIn = m_maxInputFill.load();
  const std::int32_t maxOut = m_maxOutputFill.load();
  Appendf(s, "InFIFOMaxLvl  :  %i / %i -> %.3f%%  (%i)\n", maxIn, inputSize, FillPercent(maxIn, inputSize),
          inputSize / kBlockSamples);
  Appendf(s, "OutFIFOMaxLvl :  %i / %i -> %.3f%%  (%i)  WrTry:%lli WrFail:%lli\n", maxOut, outputSize,
          FillPercent(maxOut, outputSize), m_outputBlockSize > 0 ? outputSize / m_outputBlockSize : 0,
          static_cast<long long>(m_outputWriteTries.load()), static_cast<long long>(m_outputWriteFailures.load()));
  s += "Input FIFO Fill Level:\n";
  const std::int64_t recorded = std::min<std::int64_t>(m_processedBlocks.load(), kFillHistoryBlocks);
  for (std::int64_t j = 0; j < recorded; ++j) {
    const std::int32_t fill = m_fillHistory[static_cast<std::size_t>(j)];
    const double percent = FillPercent(fill, inputSize);
    // Levels up to 1 percent are left out, so only blocks where the input ring had really begun to
    // fill are listed.
    if (percent > 1.0) Appendf(s, "%5i:  %10i  %8.2f%%\n", static_cast<int>(j), fill, percent);
  }
  return s;
}

// Writes a short summary to the log if its mask is set, and the full text to the status file if
// one exists. The two are independent of each other.
void IQStreamConsumer::WriteStatusDump() {
  GlobalLogger& log = GlobalLogger::use();
  if (log.isSetCurrentLogMask(LOG_IQSTREAMCONSUMER)) {
    IQStreamAcqStats stats{};
    CopyAcqInfo(1, &stats);
    log.logMessage(LOG_IQSTREAMCONSUMER, "IQStream:  RL:%.2f  CF:%.6f  CFAtIf:%.6f  BWreq:%.6f  Fsin:%.6f",
                   m_referenceLevel, m_centerFrequency / 1e6, m_ifCenterFrequency / 1e6, m_requestedBandwidth / 1e6,
                   m_adcSampleRate / 1e6);
    log.logMessage(LOG_IQSTREAMCONSUMER, "IQStream:AcqInfo:  Load(Avg/Max):  %s", LoadEntries(stats).c_str());
    log.logMessage(LOG_IQSTREAMCONSUMER,
                   "IQStream:AcqInfo:  InFifoMax:%.1f  OutFifoMax:%.1f  OutFifoWrTry/Fail:%d/%d  OvrRngBlkCnt:%d",
                   stats.inputFillMax, stats.outputFillMax, stats.outputWriteTries, stats.outputWriteFailures,
                   stats.overrangeFileBlocks);
    log.logMessage(LOG_IQSTREAMCONSUMER,
                   "IQStream:InputFrms: Processed:%llu  Dropped:%llu  LastFID:%u  | ProcBlks: Nblk:%lli  Ndiscon:%lli",
                   static_cast<unsigned long long>(m_framesProcessed.load()),
                   static_cast<unsigned long long>(m_framesDropped.load()), m_lastFrameId.load(),
                   static_cast<long long>(m_processedBlocks.load()),
                   static_cast<long long>(m_discontinuityCount.load()));
  }
  if (!g_statusFileEnabled.load()) return;
  bool exists = false;
  const int fd = OpenStatusFile(exists);
  if (!exists) {
    // With neither file present the switch goes off for the rest of the process, so later stops do
    // not search again. A file that exists but cannot be opened leaves it on for another attempt.
    g_statusFileEnabled.store(false);
    return;
  }
  if (fd < 0) return;
  const std::string text = BuildStatusText();
  std::size_t done = 0;
  // write may take only part of the text, so it goes on from where it stopped. An interrupted call
  // is repeated; another error ends the loop and leaves a shortened file, as the dump must not
  // hold up the stop.
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

}  // namespace VYX_API
