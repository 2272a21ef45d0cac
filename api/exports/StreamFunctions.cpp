// The IQSTREAM_ functions of the C interface: the IQ streaming consumer of
// the connected manager, its settings, its start and stop through the
// manager, the client blocks and the file counters.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <cwchar>
#include <type_traits>

#include "api/consumers/IQStreamConsumer.h"
#include "api/exports/ConnectedExport.h"
#include "api/exports/VYX_API.h"
#include "api/manager/cDataManager.h"

using VYX_API::cDataManager;
using VYX_API::ConnectedStatus;
using VYX_API::GuardedStatus;
using VYX_API::IQStreamConsumer;
using VYX_API::WriteResult;

// IQSTREAM_GetIQData copies the consumer's record into the client's with memcpy, which is right
// only while the two layouts agree. The offset check catches a reordering that leaves the size
// unchanged.
static_assert(sizeof(::IQStreamIQInfo) == sizeof(VYX_API::IQStreamIQInfo) &&
                  offsetof(::IQStreamIQInfo, acqStatus) == offsetof(VYX_API::IQStreamIQInfo, acquisitionStatus),
              "the client's block record has the consumer's layout");
// The same condition for the memcpy in IQSTREAM_GetFileInfo.
static_assert(sizeof(::IQStreamFileInfo) == sizeof(VYX_API::IQStreamFileInfo) &&
                  offsetof(::IQStreamFileInfo, filenames) == offsetof(VYX_API::IQStreamFileInfo, filenames),
              "the client's file record has the consumer's layout");
// The client's function pointer is passed to the consumer without a cast, so both declarations
// must name the identical type.
static_assert(std::is_same_v<::IQStreamWriteStatusCallback, VYX_API::IQStreamWriteStatusCallback>);
// The same condition for the memcpy in IQSTREAM_GetAcqInfo.
static_assert(sizeof(::IQStreamAcqInfo) == sizeof(VYX_API::IQStreamAcqStats) &&
                  offsetof(::IQStreamAcqInfo, overrangeFileBlocks) ==
                      offsetof(VYX_API::IQStreamAcqStats, overrangeFileBlocks),
              "the client's statistics record has the consumer's layout");

namespace {

// Wide characters of the narrow base name, the terminator included.
constexpr std::size_t kNarrowBaseChars = 500;
// The bandwidth asked for lies above the stream's maximum (the maximum is used).
constexpr ReturnStatus kBandwidthHeld = 1303;

// body(consumer) with the connection check first; 9901 when the manager has
// no IQ streaming consumer.
template <class Body>
ReturnStatus WithStream(const char* name, Body&& body) noexcept {
  // The order matters: the consumer is asked for only after the connection check has supplied a
  // manager. The body gets a reference and needs no null test of its own.
  return ConnectedStatus(name, [&](cDataManager& manager) -> ReturnStatus {
    IQStreamConsumer* stream = manager.GetIQStreamConsumer();
    if (stream == nullptr) return VYX_API::errorNotSupported;
    return body(*stream);
  });
}

// The same without the connection check: the manager's consumer while one
// exists (101 without a manager, which holds the consumer).
template <class Body>
ReturnStatus WithStreamUnchecked(const char* name, Body&& body) noexcept {
  // GuardedStatus supplies no manager, so the current one is fetched and tested here. The status,
  // sleep and block-skip calls use this form, so they still answer where the connection check
  // would refuse them. As with WithStream, noexcept means an exception that got past the guard
  // would end the process, not unwind into a C caller.
  return GuardedStatus(name, [&]() -> ReturnStatus {
    cDataManager* manager = cDataManager::Current();
    if (manager == nullptr) return VYX_API::errorNotConnected;
    IQStreamConsumer* stream = manager->GetIQStreamConsumer();
    if (stream == nullptr) return VYX_API::errorNotSupported;
    return body(*stream);
  });
}

}  // namespace

extern "C" {

ReturnStatus IQSTREAM_GetMaxAcqBandwidth(double* bw) {
  return WithStream("IQSTREAM_GetMaxAcqBandwidth",
                    [&](IQStreamConsumer& s) { return WriteResult(bw, s.GetMaxAcqBandwidth()); });
}

ReturnStatus IQSTREAM_GetMinAcqBandwidth(double* bw) {
  return WithStream("IQSTREAM_GetMinAcqBandwidth",
                    [&](IQStreamConsumer& s) { return WriteResult(bw, s.GetMinAcqBandwidth()); });
}

// Brings the bandwidth into the consumer's range and then sets it through the measurement manager.
// That is why the function starts from ConnectedStatus: it needs the manager as well as the
// consumer.
ReturnStatus IQSTREAM_SetAcqBandwidth(double bw) {
  return ConnectedStatus("IQSTREAM_SetAcqBandwidth", [&](cDataManager& m) -> ReturnStatus {
    IQStreamConsumer* stream = m.GetIQStreamConsumer();
    if (stream == nullptr) return VYX_API::errorNotSupported;
    // A NaN passes no limit and is refused; an infinity is held like any value out of the range.
    if (std::isnan(bw)) return VYX_API::errorParameter;
    ReturnStatus clamped = VYX_API::noError;
    // Only the upper limit is reported. With a range of 1 to 40 MHz, for instance, a request for
    // 60 MHz sets 40 MHz and answers 1303, while a request for 0.5 MHz sets 1 MHz without a
    // notice.
    if (bw < stream->GetMinAcqBandwidth()) {
      bw = stream->GetMinAcqBandwidth();
    } else if (bw > stream->GetMaxAcqBandwidth()) {
      bw = stream->GetMaxAcqBandwidth();
      clamped = kBandwidthHeld;
    }
    const ReturnStatus status = m.Measurement().SetIQBandwidth(bw);
    // Once the request was cut to the maximum the answer is 1303, whatever SetIQBandwidth
    // returned. In the other cases its status goes to the client.
    return clamped != VYX_API::noError ? clamped : status;
  });
}

// Both outputs are filled by one call of the consumer, and the export itself reports no error
// beyond those of WithStream.
ReturnStatus IQSTREAM_GetAcqParameters(double* bwActual, double* sampleRate) {
  return WithStream("IQSTREAM_GetAcqParameters", [&](IQStreamConsumer& s) {
    s.GetAcqParameters(bwActual, sampleRate);
    return VYX_API::noError;
  });
}

ReturnStatus IQSTREAM_SetEnableEQ(bool enable) {
  return WithStream("IQSTREAM_SetEnableEQ", [&](IQStreamConsumer& s) {
    s.SetEnableEQ(enable);
    return VYX_API::noError;
  });
}

// Hands out an address and does not copy the coefficients, so the client supplies no array and
// must not free what it gets.
ReturnStatus IQSTREAM_GetEQCoefficients(int* count, Cplx32** coefficients) {
  return WithStream("IQSTREAM_GetEQCoefficients", [&](IQStreamConsumer& s) -> ReturnStatus {
    if (count == nullptr || coefficients == nullptr) return VYX_API::errorParameter;
    static_assert(sizeof(::Cplx32) == sizeof(DSPL::Cplx32));
    // Starts as null, so the client gets a null pointer, not a stray one, if the consumer sets
    // none.
    DSPL::Cplx32* taps = nullptr;
    s.GetEQCoefficients(count, &taps);
    *coefficients = reinterpret_cast<::Cplx32*>(taps);
    return VYX_API::noError;
  });
}

ReturnStatus IQSTREAM_ApplyEQ_ExternalData(int count, Cplx32* data, int reset, double* delay) {
  return WithStream("IQSTREAM_ApplyEQ_ExternalData", [&](IQStreamConsumer& s) -> ReturnStatus {
    // A null pointer is accepted together with a count of 0, since there is then nothing to read.
    // A negative count is refused before it can reach the consumer as a length.
    if (count < 0 || (count > 0 && data == nullptr)) return VYX_API::errorParameter;
    // The C interface carries the reset switch as an int: any value other than 0 counts as true.
    s.ApplyEQExternalData(count, reinterpret_cast<DSPL::Cplx32*>(data), reset != 0, delay);
    return VYX_API::noError;
  });
}

ReturnStatus IQSTREAM_SetOutputConfiguration(int destination, int dataType) {
  return WithStream("IQSTREAM_SetOutputConfiguration",
                    [&](IQStreamConsumer& s) { return s.SetOutputConfiguration(destination, dataType); });
}

ReturnStatus IQSTREAM_SetDiskFilenameBaseW(const wchar_t* base) {
  return WithStream("IQSTREAM_SetDiskFilenameBaseW", [&](IQStreamConsumer& s) -> ReturnStatus {
    if (base == nullptr) return VYX_API::errorParameter;
    return s.SetDiskFilenameBase(L"", base);
  });
}

ReturnStatus IQSTREAM_SetDiskFilenameBase(const char* base) {
  return WithStream("IQSTREAM_SetDiskFilenameBase", [&](IQStreamConsumer& s) -> ReturnStatus {
    if (base == nullptr) return VYX_API::errorParameter;
    // The narrow name in the current locale's encoding, cut to the buffer.
    wchar_t wide[kNarrowBaseChars];
    // A conversion state of its own, starting in the initial state, keeps this call independent of
    // the state the C library shares between calls that pass none.
    std::mbstate_t state{};
    // mbsrtowcs moves the pointer it is given, so it works on a copy of the client's.
    const char* from = base;
    // The limit of 499 leaves the last element free. A name that fills it is cut there and gets no
    // terminator from mbsrtowcs.
    const std::size_t n = std::mbsrtowcs(wide, &from, kNarrowBaseChars - 1, &state);
    // The value -1 reports bytes that are invalid in the current locale. It has to be caught
    // before n is used as an index.
    if (n == static_cast<std::size_t>(-1)) return VYX_API::errorParameter;
    // Covers both cases: for "abc" n is 3 and the existing terminator is written again; for a cut
    // name n is 499 and this is the only terminator.
    wide[n] = L'\0';
    return s.SetDiskFilenameBase(L"", wide);
  });
}

ReturnStatus IQSTREAM_SetDiskFilenameSuffix(int suffixMode) {
  return WithStream("IQSTREAM_SetDiskFilenameSuffix", [&](IQStreamConsumer& s) {
    s.SetDiskFilenameSuffix(suffixMode);
    return VYX_API::noError;
  });
}

ReturnStatus IQSTREAM_SetDiskFileLength(int milliseconds) {
  return WithStream("IQSTREAM_SetDiskFileLength", [&](IQStreamConsumer& s) {
    s.SetDiskFileLength(milliseconds);
    return VYX_API::noError;
  });
}

ReturnStatus IQSTREAM_SetDiskFileWriteStatusCallback(IQStreamWriteStatusCallback callback) {
  return WithStream("IQSTREAM_SetDiskFileWriteStatusCallback", [&](IQStreamConsumer& s) {
    s.SetDiskFileWriteStatusCallback(callback);
    return VYX_API::noError;
  });
}

ReturnStatus IQSTREAM_SetIQDataBufferSize(int samples) {
  return WithStream("IQSTREAM_SetIQDataBufferSize", [&](IQStreamConsumer& s) {
    // The consumer takes two values here; the C interface offers one and passes it for both.
    s.SetIQDataBufferSize(samples, samples);
    return VYX_API::noError;
  });
}

ReturnStatus IQSTREAM_GetIQDataBufferSize(int* samples) {
  return WithStream("IQSTREAM_GetIQDataBufferSize",
                    [&](IQStreamConsumer& s) { return WriteResult(samples, s.GetIQDataBufferSize()); });
}

// The buffer time lengths are reached through static functions of the consumer class, so the four
// calls for them need neither a connection nor a manager and can be made before an instrument is
// opened.
ReturnStatus IQSTREAM_SetInputBufferTimeLength(double seconds) {
  return GuardedStatus("IQSTREAM_SetInputBufferTimeLength",
                       [&] { return IQStreamConsumer::SetInputBufferTimeLength(seconds); });
}

ReturnStatus IQSTREAM_GetInputBufferTimeLength(double* seconds) {
  return GuardedStatus("IQSTREAM_GetInputBufferTimeLength",
                       [&] { return WriteResult(seconds, IQStreamConsumer::GetInputBufferTimeLength()); });
}

// Like the input length, this answers with the status of the consumer class, so a refused value is
// visible to the client.
ReturnStatus IQSTREAM_SetOutputBufferTimeLength(double seconds) {
  return GuardedStatus("IQSTREAM_SetOutputBufferTimeLength",
                       [&] { return IQStreamConsumer::SetOutputBufferTimeLength(seconds); });
}

ReturnStatus IQSTREAM_GetOutputBufferTimeLength(double* seconds) {
  return GuardedStatus("IQSTREAM_GetOutputBufferTimeLength",
                       [&] { return WriteResult(seconds, IQStreamConsumer::GetOutputBufferTimeLength()); });
}

// The start goes through the manager and returns its status, whereas IQSTREAM_Stop acts on the
// consumer directly and returns noError once it has reached one.
ReturnStatus IQSTREAM_Start(void) {
  return ConnectedStatus("IQSTREAM_Start", [](cDataManager& m) { return m.StartIQStream(); });
}

ReturnStatus IQSTREAM_Stop(void) {
  return WithStream("IQSTREAM_Stop", [](IQStreamConsumer& s) {
    s.Stop();
    return VYX_API::noError;
  });
}

// The manager, which also starts the stream, is asked for the state here, not the consumer.
ReturnStatus IQSTREAM_GetEnable(bool* enabled) {
  return ConnectedStatus("IQSTREAM_GetEnable", [&](cDataManager& m) { return m.GetIQStreamEnabled(enabled); });
}

ReturnStatus IQSTREAM_GetEnabled(bool* enabled) { return IQSTREAM_GetEnable(enabled); }

// Processing and output have separate switches in the consumer; setting one through these exports
// makes no call for the other.
ReturnStatus IQSTREAM_SetEnableProcessing(bool enable) {
  return WithStream("IQSTREAM_SetEnableProcessing", [&](IQStreamConsumer& s) {
    s.SetEnableProcessing(enable);
    return VYX_API::noError;
  });
}

ReturnStatus IQSTREAM_GetEnableProcessing(bool* enabled) {
  return WithStream("IQSTREAM_GetEnableProcessing",
                    [&](IQStreamConsumer& s) { return WriteResult(enabled, s.GetEnableProcessing()); });
}

ReturnStatus IQSTREAM_ClearAllBuffers(void) {
  return WithStream("IQSTREAM_ClearAllBuffers", [](IQStreamConsumer& s) {
    s.ClearAllBuffers();
    return VYX_API::noError;
  });
}

ReturnStatus IQSTREAM_SetEnableOutput(bool enable) {
  return WithStream("IQSTREAM_SetEnableOutput", [&](IQStreamConsumer& s) {
    s.SetEnableOutput(enable);
    return VYX_API::noError;
  });
}

ReturnStatus IQSTREAM_GetEnableOutput(bool* enabled) {
  return WithStream("IQSTREAM_GetEnableOutput",
                    [&](IQStreamConsumer& s) { return WriteResult(enabled, s.GetEnableOutput()); });
}

ReturnStatus IQSTREAM_ClearOutputBuffer(void) {
  return WithStream("IQSTREAM_ClearOutputBuffer", [](IQStreamConsumer& s) {
    s.ClearOutputBuffer();
    return VYX_API::noError;
  });
}

// Length in milliseconds. IQSTREAM_SetClientOutputSamples reaches the consumer through a different
// setter and takes a sample count instead.
ReturnStatus IQSTREAM_SetClientOutputLength(int milliseconds) {
  return WithStream("IQSTREAM_SetClientOutputLength", [&](IQStreamConsumer& s) {
    s.SetClientOutputLength(milliseconds);
    return VYX_API::noError;
  });
}

ReturnStatus IQSTREAM_SetClientOutputSamples(const uint64_t* samples) {
  // The count is taken now: the consumer keeps no pointer into the client's memory.
  return WithStream("IQSTREAM_SetClientOutputSamples", [&](IQStreamConsumer& s) -> ReturnStatus {
    if (samples == nullptr) return VYX_API::errorParameter;
    s.SetClientOutputSamples(*samples);
    return VYX_API::noError;
  });
}

// Looks at the state and returns at once. IQSTREAM_WaitForIQDataReady is the call that takes a
// timeout.
ReturnStatus IQSTREAM_GetProcessingReady(bool* ready) {
  return WithStream("IQSTREAM_GetProcessingReady",
                    [&](IQStreamConsumer& s) { return WriteResult(ready, s.GetProcessingReady()); });
}

// The wait is a function of the manager, so the connection check is used directly. The null test
// comes first, so a missing flag is refused without waiting.
ReturnStatus IQSTREAM_WaitForIQDataReady(int timeoutMs, bool* ready) {
  return ConnectedStatus("IQSTREAM_WaitForIQDataReady", [&](cDataManager& m) -> ReturnStatus {
    if (ready == nullptr) return VYX_API::errorParameter;
    return m.WaitForIQStreamDataReady(timeoutMs, ready);
  });
}

// Takes one block from the consumer. No buffer length is passed along, so the client's memory must
// already be large enough; IQSTREAM_GetIQDataBufferSize gives the size in samples, and the bytes
// per sample depend on the data type that was configured.
ReturnStatus IQSTREAM_GetIQData(void* iqData, int* numSamples, IQStreamIQInfo* info) {
  return WithStream("IQSTREAM_GetIQData", [&](IQStreamConsumer& s) -> ReturnStatus {
    if (iqData == nullptr || numSamples == nullptr) return VYX_API::errorParameter;
    // A local record lets the client leave out info while the consumer still gets a valid address
    // to write to.
    VYX_API::IQStreamIQInfo taken{};
    *numSamples = s.GetIQData(iqData, &taken);
    // Without samples the client's record keeps its old content. The status is noError in that
    // case too, so a client has to look at the count before it uses either the data or the record.
    if (*numSamples > 0 && info != nullptr) std::memcpy(info, &taken, sizeof taken);
    return VYX_API::noError;
  });
}

ReturnStatus IQSTREAM_GetDiskFileWriteStatus(bool* complete, bool* writing) {
  return WithStream("IQSTREAM_GetDiskFileWriteStatus", [&](IQStreamConsumer& s) {
    s.GetDiskFileWriteStatus(complete, writing);
    return VYX_API::noError;
  });
}

ReturnStatus IQSTREAM_GetFileInfo(IQStreamFileInfo* info) {
  return WithStream("IQSTREAM_GetFileInfo", [&](IQStreamConsumer& s) -> ReturnStatus {
    if (info == nullptr) return VYX_API::errorParameter;
    // The counters are collected in a zeroed local record first, so members the consumer leaves
    // alone reach the client as zero.
    VYX_API::IQStreamFileInfo counters{};
    s.GetFileInfo(&counters);
    std::memcpy(info, &counters, sizeof counters);
    return VYX_API::noError;
  });
}

// A second name for the same call; both report under the name IQSTREAM_GetFileInfo.
ReturnStatus IQSTREAM_GetDiskFileInfo(IQStreamFileInfo* info) { return IQSTREAM_GetFileInfo(info); }

// Clears what IQSTREAM_GetAcqInfo reports on; both skip the connection check, so they can be used
// as a pair under the same conditions.
ReturnStatus IQSTREAM_ClearAcqStatus(void) {
  return WithStreamUnchecked("IQSTREAM_ClearAcqStatus", [](IQStreamConsumer& s) {
    s.ClearAcqStatus();
    return VYX_API::noError;
  });
}

ReturnStatus IQSTREAM_GetAcqInfo(int kind, IQStreamAcqInfo* info) {
  // A copy, not the consumer's record: that one goes with the manager.
  return WithStreamUnchecked("IQSTREAM_GetAcqInfo", [&](IQStreamConsumer& s) -> ReturnStatus {
    if (info == nullptr) return VYX_API::errorParameter;
    VYX_API::IQStreamAcqStats stats{};
    // The consumer decides which kinds exist. For a kind it refuses, the client gets
    // errorParameter and its record is not touched.
    if (!s.CopyAcqInfo(kind, &stats)) return VYX_API::errorParameter;
    std::memcpy(info, &stats, sizeof stats);
    return VYX_API::noError;
  });
}

// The value goes to the consumer as given; switching the sleep on or off is the separate call
// below.
ReturnStatus IQSTREAM_SetThreadSleepControl(int milliseconds) {
  return WithStreamUnchecked("IQSTREAM_SetThreadSleepControl", [&](IQStreamConsumer& s) {
    s.SetThreadSleepControl(milliseconds);
    return VYX_API::noError;
  });
}

ReturnStatus IQSTREAM_SetThreadSleepEnable(bool enable) {
  return WithStreamUnchecked("IQSTREAM_SetThreadSleepEnable", [&](IQStreamConsumer& s) {
    s.SetThreadSleepEnable(enable);
    return VYX_API::noError;
  });
}

ReturnStatus IQSTREAM_SetFileWriteFirstBlockSkip(int blocks) {
  // The writer can leave out the first block of a run, no more.
  return WithStreamUnchecked("IQSTREAM_SetFileWriteFirstBlockSkip", [&](IQStreamConsumer& s) {
    // The count becomes a switch: 1 and 5 both skip one block, 0 and -2 both skip none.
    s.SetFileWriteFirstBlockSkip(blocks > 0);
    return VYX_API::noError;
  });
}

}  // extern "C"

// ============================================================================
// IF streaming: the raw-frame recorder of the connected manager (files or
// client blocks), with the older StreamADCToDisk names.  The file naming
// settings are the process's one record (IFStreamDiskSettings), which the
// recorder's setters reach; every setting answers 1202 while recording.

#include "api/consumers/FileConsumer.h"

using VYX_API::FileConsumer;

// IFSTREAM_GetIFData copies this record with memcpy. Comparing two offsets besides the size
// catches members that moved inside the record.
static_assert(sizeof(::IFStreamDataInfo) == sizeof(VYX_API::IFStreamFrameInfo) &&
                  offsetof(::IFStreamDataInfo, triggerIndices) == offsetof(VYX_API::IFStreamFrameInfo, triggerIndices) &&
                  offsetof(::IFStreamDataInfo, acqStatus) == offsetof(VYX_API::IFStreamFrameInfo, statusFlags),
              "the client's IF block record has the recorder's layout");
// The callback is registered without a cast, so the two types must be identical.
static_assert(std::is_same_v<::IFStreamStateChangeCallback, VYX_API::IFStreamStateCallback>);

namespace {

// 3105: IF streaming needs a live instrument.
constexpr ReturnStatus kNoHardware = 3105;

// body(recorder) with the connection check first; 9901 when the manager has
// no recorder.
template <class Body>
ReturnStatus WithRecorder(const char* name, Body&& body) noexcept {
  // The body receives the manager besides the recorder because IFSTREAM_SetEnable has to ask it
  // about simulation; the other bodies leave it unnamed.
  return ConnectedStatus(name, [&](cDataManager& manager) -> ReturnStatus {
    FileConsumer* recorder = manager.GetFileConsumer();
    if (recorder == nullptr) return VYX_API::errorNotSupported;
    return body(manager, *recorder);
  });
}

}  // namespace

extern "C" {

// Switches the recorder on or off and returns the status of that start or stop, so a start that
// fails is reported here.
ReturnStatus IFSTREAM_SetEnable(bool enable) {
  return WithRecorder("IFSTREAM_SetEnable", [&](cDataManager& m, FileConsumer& r) -> ReturnStatus {
    // Switching off is handled before the instrument test, so it is passed to the recorder in
    // simulation as well instead of being answered with 3105.
    if (!enable) return r.Stop();
    // Simulation and playback have no instrument whose frames could be recorded.
    if (m.GetSimMode()) return kNoHardware;
    return r.Start();
  });
}

// The older names only forward. The checks and the name given to the connection check are
// therefore those of the IFSTREAM_ call, and a change made there covers both.
ReturnStatus SetStreamADCToDiskEnabled(bool enable) { return IFSTREAM_SetEnable(enable); }

// Reports whether the recorder is running at this moment, not whether it was asked to run.
ReturnStatus IFSTREAM_GetActiveStatus(bool* active) {
  return WithRecorder("IFSTREAM_GetActiveStatus",
                      [&](cDataManager&, FileConsumer& r) { return WriteResult(active, r.IsRunning()); });
}

ReturnStatus GetStreamADCToDiskActive(bool* active) { return IFSTREAM_GetActiveStatus(active); }

ReturnStatus IFSTREAM_SetOutputConfiguration(int configuration) {
  return WithRecorder("IFSTREAM_SetOutputConfiguration",
                      [&](cDataManager&, FileConsumer& r) { return r.SetOutputConfiguration(configuration); });
}

ReturnStatus IFSTREAM_SetDiskFileMode(int mode) {
  return WithRecorder("IFSTREAM_SetDiskFileMode",
                      [&](cDataManager&, FileConsumer& r) { return r.SetDiskFileMode(mode); });
}

ReturnStatus SetStreamADCToDiskMode(int mode) { return IFSTREAM_SetDiskFileMode(mode); }

// The path goes to the recorder as narrow text, without the conversion to wide characters that
// IQSTREAM_SetDiskFilenameBase makes. Only a null pointer is refused here.
ReturnStatus IFSTREAM_SetDiskFilePath(const char* path) {
  return WithRecorder("IFSTREAM_SetDiskFilePath", [&](cDataManager&, FileConsumer& r) -> ReturnStatus {
    if (path == nullptr) return VYX_API::errorParameter;
    return r.SetDiskPath(path);
  });
}

ReturnStatus SetStreamADCToDiskPath(const char* path) { return IFSTREAM_SetDiskFilePath(path); }

ReturnStatus IFSTREAM_SetDiskFilenameBase(const char* base) {
  return WithRecorder("IFSTREAM_SetDiskFilenameBase", [&](cDataManager&, FileConsumer& r) -> ReturnStatus {
    if (base == nullptr) return VYX_API::errorParameter;
    // Unlike the IQ counterpart there is no length limit in this function; the recorder gets the
    // client's text as it is.
    return r.SetDiskFilenameBase(base);
  });
}

ReturnStatus SetStreamADCToDiskFilenameBase(const char* base) { return IFSTREAM_SetDiskFilenameBase(base); }

ReturnStatus IFSTREAM_SetDiskFilenameSuffix(int suffixMode) {
  return WithRecorder("IFSTREAM_SetDiskFilenameSuffix",
                      [&](cDataManager&, FileConsumer& r) { return r.SetDiskFilenameSuffix(suffixMode); });
}

ReturnStatus SetStreamADCToDiskFilenameSuffix(int suffixMode) { return IFSTREAM_SetDiskFilenameSuffix(suffixMode); }

// The count is not examined here. The client gets the recorder's own status, which also tells it
// when the setting was refused during a recording.
ReturnStatus IFSTREAM_SetDiskFileCount(int count) {
  return WithRecorder("IFSTREAM_SetDiskFileCount",
                      [&](cDataManager&, FileConsumer& r) { return r.SetDiskFileCount(count); });
}

ReturnStatus SetStreamADCToDiskMaxFileCount(int count) { return IFSTREAM_SetDiskFileCount(count); }

ReturnStatus IFSTREAM_SetDiskFileLength(int milliseconds) {
  return WithRecorder("IFSTREAM_SetDiskFileLength",
                      [&](cDataManager&, FileConsumer& r) { return r.SetDiskFileLength(milliseconds); });
}

ReturnStatus SetStreamADCToDiskMaxTime(int milliseconds) { return IFSTREAM_SetDiskFileLength(milliseconds); }

// Registration has only this older name. It returns the recorder's status, so unlike the IQ
// write-status callback it can be refused.
ReturnStatus RegisterStreamADCStateChangeCallback(IFStreamStateChangeCallback callback) {
  return WithRecorder("RegisterStreamADCStateChangeCallback",
                      [&](cDataManager&, FileConsumer& r) { return r.RegisterStateChangeCallback(callback); });
}

// The size comes from a static function and does not depend on the recorder found. The call still
// goes through WithRecorder, so it answers with an error when there is no connection or no
// recorder.
ReturnStatus IFSTREAM_GetIFDataBufferSize(int* bufferSize, int* numSamples) {
  return WithRecorder("IFSTREAM_GetIFDataBufferSize", [&](cDataManager&, FileConsumer&) {
    return FileConsumer::GetIFDataBufferSize(bufferSize, numSamples);
  });
}

// Unlike IQSTREAM_GetIQData, the info record is required here. The sample buffer and the count are
// passed to the recorder without a test in this function.
ReturnStatus IFSTREAM_GetIFData(int16_t* data, int* numSamples, IFStreamDataInfo* info) {
  return WithRecorder("IFSTREAM_GetIFData", [&](cDataManager&, FileConsumer& r) -> ReturnStatus {
    if (info == nullptr) return VYX_API::errorParameter;
    VYX_API::IFStreamFrameInfo taken{};
    const ReturnStatus status = r.GetIFData(data, numSamples, &taken);
    // The copy is made whatever the status is. The local record starts zeroed, so after a failed
    // call the client sees zeros in the members the recorder did not fill, never values from its
    // previous block.
    std::memcpy(info, &taken, sizeof taken);
    return status;
  });
}

// The client passes the address of a pointer, not a buffer: the recorder supplies the memory with
// the frames, and the byte and frame counts describe it.
ReturnStatus IFSTREAM_GetIFFrames(uint8_t** data, int* numBytes, int* numFrames) {
  return WithRecorder("IFSTREAM_GetIFFrames",
                      [&](cDataManager&, FileConsumer& r) { return r.GetIFFrames(data, numBytes, numFrames); });
}

ReturnStatus IFSTREAM_GetAcqParameters(double* bandwidth, double* sampleRate, double* ifCenter) {
  return WithRecorder("IFSTREAM_GetAcqParameters", [&](cDataManager&, FileConsumer& r) {
    return r.GetAcqParameters(bandwidth, sampleRate, ifCenter);
  });
}

ReturnStatus IFSTREAM_GetScalingParameters(double* scale, double* ifCenter) {
  return WithRecorder("IFSTREAM_GetScalingParameters",
                      [&](cDataManager&, FileConsumer& r) { return r.GetScalingParameters(scale, ifCenter); });
}

// The three curves are handed out as pointers in the same way, so no array of the client's is
// filled and none of these pointers is the client's to free.
ReturnStatus IFSTREAM_GetEQParameters(int* count, float** freq, float** ampl, float** phase) {
  return WithRecorder("IFSTREAM_GetEQParameters",
                      [&](cDataManager&, FileConsumer& r) { return r.GetEQParameters(count, freq, ampl, phase); });
}

}  // extern "C"
