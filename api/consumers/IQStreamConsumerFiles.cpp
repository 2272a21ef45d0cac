// File output of IQStreamConsumer: the file settings, the run's file names,
// the file writer thread and the headers of the ".siq", ".jiq" and MIDAS
// formats (see IQStreamConsumer.h).
#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <cwchar>
#include <stdexcept>

#include "api/consumers/IQStreamConsumer.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"
#include "hostutil/StringConversion.h"
#include "platform/os/Clock.h"
#include "sigcore/infra/TargetLib.h"

namespace VYX_API {

namespace {

// Lower bound for a run with a set file length; OpenFiles applies it after rounding. At 1 MHz a
// length of 0.05 ms gives 50 samples and is raised to 100. A run with no length set has no limit
// and does not use it.
constexpr std::uint64_t kMinimumFileSamples = 100;
// The most one write of samples puts in the file: larger writes cost the
// operating system less per byte up to about this size, and more beyond it.
constexpr std::int64_t kFileWriteBytes = 1024 << 10;
constexpr std::size_t kIdentityChars = 99;  // a 100-character text field with its NUL
constexpr const char* kSourceText = "Quvenne.RF.Talsen.Sources.RFInputSource";

// printf-style text appended to out.
void AppendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats twice: a first pass without a buffer measures the text, a second writes it into the
// grown string. The measuring pass uses up its argument list, so it works on a copy. A format
// error or an empty result leaves out unchanged.
void AppendFormat(std::string& out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n > 0) {
    const std::size_t at = out.size();
    // vsnprintf also writes a terminating zero, so one character more is reserved and then cut off
    // again. Appending 2 characters to 3 grows the string to 6 and ends at 5.
    out.resize(at + static_cast<std::size_t>(n) + 1);
    std::vsnprintf(out.data() + at, static_cast<std::size_t>(n) + 1, format, args);
    out.resize(at + static_cast<std::size_t>(n));
  }
  va_end(args);
}

// Each byte becomes one wide character with no decoding, so the text must be plain ASCII.
std::wstring WidenAscii(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// Monotonic time for measuring how long a write takes. Only differences between two calls mean
// something; it is no calendar time.
std::uint64_t SteadyNs() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// The texts of one calendar time of the headers.
struct TimeTexts {
  // Zero padding keeps the width of this text steady, so a header rebuilt at the stop does not
  // grow because a time changed.
  std::string seconds;          // "%012llu.%09llu"
  std::string utc;              // "%04d-%02d-%02dT%02d:%02d:%02d.%09d"
  std::string local;            // the same in local time
  // Used for the DateTime element of the ".jiq" header, the one place that states the offset from
  // UTC.
  std::string localWithOffset;  // local text with "+hh:mm" or "-hh:mm"
};

// The tm fields count years from 1900 and months from 0, so tm_year 124 with tm_mon 0 prints as
// "2024-01". The nanoseconds must be the part below one second to fit their nine digits.
std::string CalendarText(const std::tm& t, std::uint64_t nanoseconds) {
  std::string s;
  AppendFormat(s, "%04d-%02d-%02dT%02d:%02d:%02d.%09d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
               t.tm_sec, static_cast<int>(nanoseconds));
  return s;
}

// Any value other than 2 and 3 reads "System", including the 0 that BuildFileHeader passes when no
// source callback is set.
const char* RefTimeSourceText(std::int32_t source) {
  if (source == 3) return "UserCa";
  if (source == 2) return "GnssRx";
  return "System";
}

// Unlike the time reference, 1 has a text of its own here; 0 and unknown values read "Intern".
const char* FreqRefSourceText(std::int32_t source) {
  if (source == 3) return "UserCa";
  if (source == 2) return "GnssRx";
  if (source == 1) return "ExtRef";
  return "Intern";
}

std::string Clip(const std::string& text) { return text.substr(0, std::min(text.size(), kIdentityChars)); }

// Length of a wide text of at most limit + 1 characters (null: 0).
std::size_t BoundedLength(const wchar_t* text, std::size_t limit) {
  // Looking one character past the limit lets the caller tell a text that just fits from one that
  // is too long, without reading further. With a limit of 10, a text of 50 characters gives 11.
  return text == nullptr ? 0 : wcsnlen(text, limit + 1);
}

}  // namespace

// ---- settings ------------------------------------------------------------------------

ReturnStatus IQStreamConsumer::SetDiskFilenameBase(const wchar_t* folder, const wchar_t* baseName) {
  const std::size_t folderChars = BoundedLength(folder, kMaxNameChars);
  const std::size_t baseChars = BoundedLength(baseName, kMaxNameChars);
  // A cut name would write another file than the one the client named.
  if (folderChars > kMaxNameChars || baseChars > kMaxNameChars) return errorParameter;
  // A null folder or name counts as an empty one; its length is 0 as well.
  std::wstring f(folder == nullptr ? L"" : folder, folderChars);
  std::wstring b(baseName == nullptr ? L"" : baseName, baseChars);
  // The converted texts are dropped: this trial finds a name that cannot be converted now, while
  // the client can still react, instead of at the start of the run in OpenFiles.
  try {
    (void)wstring2string(f);
    (void)wstring2string(b);
  } catch (const std::range_error&) {
    return errorParameter;
  }
  // Both texts change together under the lock, and after every check has passed, so a refused call
  // leaves the earlier pair in place.
  std::lock_guard<std::mutex> lock(m_settingsLock);
  m_folder = RecordingFolder(std::move(f));
  m_baseName = std::move(b);
  return noError;
}

// The control value selects the suffix that MakeFileNames adds: -1 the time suffix, 0 or more a
// counter that starts at this value, less than -1 no suffix. Setting it again restarts the
// counter.
void IQStreamConsumer::SetDiskFilenameSuffix(std::int32_t control) {
  std::lock_guard<std::mutex> lock(m_settingsLock);
  m_suffixControl = control;
  m_suffixCounter = control;
}

// Each value is loaded on its own, so during a run the fields need not belong to the same moment.
void IQStreamConsumer::GetFileInfo(IQStreamFileInfo* info) {
  if (info == nullptr) return;
  info->numberSamples = m_samplesWritten.load();
  info->sample0Timestamp = m_sample0Timestamp.load();
  info->triggerIndex = m_triggerIndex.load();
  info->triggerTimestamp = m_triggerTimestamp.load();
  info->acqStatus = m_fileAcqStatus.load();
  // The client gets pointers to this object's own strings. They hold until MakeFileNames builds
  // the names of the next run, so a client that needs them longer must copy the text.
  info->filenames = m_fileNamePointers;
}

// Either pointer may be null. The writing flag is true from the open on in a run without trigger
// mode, and from the trigger on otherwise.
void IQStreamConsumer::GetDiskFileWriteStatus(bool* complete, bool* writing) {
  if (complete != nullptr) *complete = m_fileComplete.load();
  if (writing != nullptr) *writing = m_writingStarted.load();
}

// ---- names ------------------------------------------------------------------------------

void IQStreamConsumer::MakeFileTimeSuffix() {
  // One call delivers the suffix text and the calendar fields together, so the time in the file
  // name and the FileDateTime line of the header have the same origin.
  const std::string suffix = m_fileSource.TimeSuffix(&m_fileTime, &m_fileTimeMs);
  m_timestampSuffix = WidenAscii(suffix);
  char text[64];
  // strftime has no field for milliseconds; BuildFileHeader appends m_fileTimeMs behind this text.
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &m_fileTime);
  m_fileTimeText = text;
}

// Joins folder, base name and suffix with no separator of its own, then adds the format's endings.
// With folder "/data/", base name "run", counter 7 and a split ".siq" form the names are
// "/data/run-00007.siqd" for the samples and "/data/run-00007.siqh" for the header. Each call with
// a counter uses up one number.
void IQStreamConsumer::MakeFileNames() {
  m_suffix.clear();
  if (m_suffixControl == -1) {
    m_suffix = m_timestampSuffix;
  } else if (m_suffixControl >= 0) {
    wchar_t number[32];
    std::swprintf(number, 32, L"-%05i", m_suffixCounter);
    m_suffix = number;
    // The counter stays at INT32_MAX, because one step more would overflow the signed value.
    if (m_suffixCounter < INT32_MAX) ++m_suffixCounter;
  }
  m_dataFileName = m_folder + m_baseName + m_suffix;
  // The ".jiq" ending wins if both format flags are set. Without a split, header and data share
  // one name.
  if (m_fileJiq || m_fileSiq) {
    m_dataFileName += m_fileJiq ? L".jiq" : L".siq";
    m_headerFileName = m_dataFileName;
    if (m_fileSplit) {
      m_headerFileName += L'h';
      m_dataFileName += L'd';
    }
  } else if (m_fileSplit) {
    // The header name has to be formed first, while m_dataFileName is still without an ending.
    m_headerFileName = m_dataFileName + L".cdif";
    m_dataFileName += L".det";
  } else {
    m_dataFileName += L".cdif";
    m_headerFileName = m_dataFileName;
  }
  // Taken last, since appending to the strings above may move their characters. Index 0 is the
  // data file and index 1 the header file.
  m_fileNamePointers[0] = m_dataFileName.c_str();
  m_fileNamePointers[1] = m_headerFileName.c_str();
}

// ---- open and close -----------------------------------------------------------------------

ReturnStatus IQStreamConsumer::OpenFiles() {
  GlobalLogger& log = GlobalLogger::use();
  // Holds for this run what the client's setting was at the start. Every failure below clears it,
  // which makes CloseFiles skip the header work.
  m_fileOutputActive = m_fileOutput;
  if (!m_fileOutputActive) return noError;
  // Refused before any counter, name or file of the earlier run is touched.
  if (m_fileJiq && m_floatSamples) {
    m_fileOutputActive = false;
    return kFileTypeNotSupported;
  }
  // A write failure of the last run no longer describes this one.
  std::int32_t failed = kFileCannotBeCreated;
  // The exchange acts only if the status is this very code; any other status stays as it is.
  m_statusCode.compare_exchange_strong(failed, 0);

  // Zero stands for no limit; the writer thread tests for it before it compares.
  m_fileSampleLimit = 0;
  if (m_fileLengthMs > 0.0) {
    // Milliseconds times samples per second: 10 ms at 1 MHz gives 10000 samples.
    const double wanted = std::round(m_fileLengthMs * 0.001 * m_outputSampleRate);
    m_fileSampleLimit = std::max<std::uint64_t>(kMinimumFileSamples, static_cast<std::uint64_t>(wanted));
  }
  m_samplesWritten.store(0);
  m_fileComplete.store(false);
  // Without trigger mode writing may start with the first block; with it, the writer thread sets
  // this flag when it meets a trigger.
  m_writingStarted.store(!m_triggerMode.load());
  // Zero also means "not known yet" for both timestamps: GetHeaderTimes then falls back to other
  // times. They must therefore be cleared before the first header is built below.
  m_sample0Timestamp.store(0);
  m_sample0Seconds = 0;
  m_sample0Nanoseconds = 0;
  m_triggerIndex.store(0);
  m_triggerTimestamp.store(0);
  m_triggerSeconds = 0;
  m_triggerNanoseconds = 0;
  m_discontinuityFileBlocks.store(0);
  m_overrangeFileBlocks.store(0);
  m_fileAcqStatus.store(0);
  m_headerBytesAtOpen = 0;
  m_dataStartBytes = 0;
  // A writer that falls behind takes the blocks stored for writes of up to
  // kFileWriteBytes; one that keeps up finds one block at a time.
  const std::int64_t blockBytes = std::max<std::int64_t>(m_outputBlockSize, 1) * m_bytesPerSample;
  // With blocks of 4096 samples of 8 bytes, one block is 32768 bytes and 32 of them make up
  // 1048576 bytes. A block larger than the whole limit still goes out, one at a time.
  m_fileBatchBlocks = static_cast<std::int32_t>(std::max<std::int64_t>(kFileWriteBytes / blockBytes, 1));
  const std::size_t batchValues = static_cast<std::size_t>(2 * std::max(m_outputBlockSize, 0)) *
                                  static_cast<std::size_t>(m_fileBatchBlocks);
  // Only int32 output is converted before it is written; for the other forms the buffer stays
  // empty and takes no room.
  m_fileInt32.assign(!m_floatSamples && m_int32Samples ? batchValues : 0, 0);

  // Must come before MakeFileNames, which reads the time suffix made here.
  MakeFileTimeSuffix();
  MakeFileNames();

  // Common exit for every failure after the names are known: logs the cause, closes whatever is
  // open already and switches file output off for the run. It prints errno, so failures that do
  // not come from a system call set a fitting value first.
  auto refuse = [&](const char* what) {
    if (log.isSetCurrentLogMask(LOG_ERROR)) {
      log.logMessage(LOG_ERROR, "ERROR: IQStreamConsumer::OpenFiles - %s %s: %s", what,
                     RecordingLogName(m_dataFileName).c_str(), std::strerror(errno));
    }
    CloseFileHandles();
    m_fileOutputActive = false;
    return kFileCannotBeCreated;
  };
  std::string dataPath;
  std::string headerPath;
  try {
    dataPath = wstring2string(m_dataFileName);
    headerPath = wstring2string(m_headerFileName);
  } catch (const std::range_error&) {
    errno = EINVAL;
    return refuse("no file name for");
  }
  // The mode truncates a file of the same name, and "e" keeps the descriptor from being inherited
  // by programs the process starts.
  m_dataFile = std::fopen(dataPath.c_str(), "wbe");
  if (m_dataFile == nullptr) return refuse("cannot create");
  // Unbuffered: every block goes to the system in one write, whose refusal
  // shows at once and whose count is what the file holds.
  std::setvbuf(m_dataFile, nullptr, _IONBF, 0);
  if (m_fileSplit) {
    m_headerFile = std::fopen(headerPath.c_str(), "wbe");
    if (m_headerFile == nullptr) return refuse("cannot create the header file of");
  } else {
    // One stream under two names in the single-file form. CloseFileHandles compares the two so
    // that it is not closed twice.
    m_headerFile = m_dataFile;
  }

  if (m_fileMidas) {
    const MidasHeader::DataFormat format = m_floatSamples   ? MidasHeader::FORMAT_CF
                                           : m_int32Samples ? MidasHeader::FORMAT_CL
                                                            : MidasHeader::FORMAT_CI;
    const bool connected = FileConnected();
    // Without a connected source, or without its callback, the header gets empty identity texts
    // instead of failing the start.
    const IQStreamStatusContext id =
        connected && m_fileSource.identity ? m_fileSource.identity() : IQStreamStatusContext{};
    // Kept in named strings so that the character pointers passed on below stay valid through the
    // calls.
    const std::string nomenclature = Clip(id.nomenclature), serial = Clip(id.serialNumber),
                      hardware = Clip(id.hardwareVersion), library = Clip(id.apiVersion),
                      firmware = Clip(id.firmwareVersion), fpga = Clip(id.fpgaVersion);
    m_midasHeader.SetDataConfig(format, m_fileSplit);
    // The chain ends at the first refusal. The result is looked at once, together with that of
    // Initialize.
    const bool configured =
        m_midasHeader.SetSampleInfo(m_outputSampleRate, m_acqBandwidth) &&
        m_midasHeader.SetDeviceVersionInfo(nomenclature.c_str(), serial.c_str(), hardware.c_str()) &&
        m_midasHeader.SetSwFwVersionInfo(library.c_str(), firmware.c_str(), fpga.c_str());
    m_midasHeader.SetRefLevel(connected && m_fileSource.referenceLevel ? m_fileSource.referenceLevel() : 0.0);
    m_midasHeader.SetCtrFrequency(connected && m_fileSource.centerFrequency ? m_fileSource.centerFrequency() : 0.0);
    m_midasHeader.SetCtrFrequencyAtIf(0.0);
    if (!configured || !m_midasHeader.Initialize(m_headerFile, m_dataFile)) {
      // Gives the log a defined cause, whatever errno held before.
      errno = EIO;
      return refuse("cannot write the header of");
    }
    // Position of sample 0 in the data file. WriteFileSamples needs it to find its place again
    // after a short write.
    m_dataStartBytes = m_fileSplit ? 0 : MidasHeader::SIZE_HCBBuffer;
  } else {
    // Built now also for the split form, whose header is written at the
    // stop: a header that cannot fit fails the start, not the recording.
    DSPL::VecUInt8 header;
    if (!BuildFileHeader(header)) {
      errno = ENAMETOOLONG;
      return refuse("the header does not fit its buffer for");
    }
    if (!m_fileSplit) {
      const std::size_t bytes = static_cast<std::size_t>(header.GetSize());
      // This header is provisional: it states 0 samples and the times known so far. CloseFiles
      // writes the final one over it.
      if (std::fwrite(header.GetPtr(), 1, bytes, m_dataFile) != bytes) return refuse("cannot write the header of");
      // CloseFiles compares the final header with this length before it overwrites anything.
      m_headerBytesAtOpen = bytes;
      m_dataStartBytes = static_cast<std::int64_t>(bytes);
    }
  }
  return noError;
}

// Works for any mix of open and null handles, so OpenFiles can use it halfway through. A failed
// close is logged and the handle dropped all the same, because a stream may not be used after
// fclose, whatever that returned.
void IQStreamConsumer::CloseFileHandles() {
  if (m_headerFile != nullptr && m_headerFile != m_dataFile && std::fclose(m_headerFile) != 0) {
    GlobalLogger& log = GlobalLogger::use();
    if (log.isSetCurrentLogMask(LOG_ERROR)) {
      log.logMessage(LOG_ERROR, "ERROR: IQStreamConsumer::CloseFiles - closing %s failed: %s",
                     RecordingLogName(m_headerFileName).c_str(), std::strerror(errno));
    }
  }
  if (m_dataFile != nullptr && std::fclose(m_dataFile) != 0) {
    GlobalLogger& log = GlobalLogger::use();
    if (log.isSetCurrentLogMask(LOG_ERROR)) {
      log.logMessage(LOG_ERROR, "ERROR: IQStreamConsumer::CloseFiles - closing %s failed: %s",
                     RecordingLogName(m_dataFileName).c_str(), std::strerror(errno));
    }
  }
  m_headerFile = nullptr;
  m_dataFile = nullptr;
}

// Builds the header again with the final counts and times, puts it in place and closes the files.
// It reads times that the writer thread fills without a lock, so that thread must have ended
// before.
void IQStreamConsumer::CloseFiles() {
  // Passed over when file output was off or OpenFiles failed; the flags at the end are set in
  // either case.
  if (m_fileOutputActive && m_dataFile != nullptr) {
    GlobalLogger& log = GlobalLogger::use();
    auto report = [&](const char* what) {
      if (log.isSetCurrentLogMask(LOG_ERROR)) {
        log.logMessage(LOG_ERROR, "ERROR: IQStreamConsumer::CloseFiles - %s %s", what,
                       RecordingLogName(m_headerFileName).c_str());
      }
    };
    DSPL::VecUInt8 header;
    // For MIDAS this adds the final keywords to m_midasHeader and leaves the vector empty; the
    // text formats come back as bytes.
    const bool built = BuildFileHeader(header);
    if (m_fileMidas) {
      const HeaderTimes times = GetHeaderTimes();
      // Size of the sample data alone, without the header: 1000 samples of 4 bytes give 4000.
      const std::uint64_t bytes = m_samplesWritten.load() * static_cast<std::uint64_t>(m_bytesPerSample);
      if (!built || !m_midasHeader.Finalize(bytes, times.sample0Seconds, times.sample0Nanoseconds)) {
        report("the final header was refused for");
      }
    } else if (!built) {
      report("the final header does not fit its buffer for");
    } else if (header.GetSize() > 0) {
      // In the single-file form the header stream is the data stream and stands behind the
      // samples, hence the seek to the start. The flush makes a split header file, which is
      // buffered, report a write error here.
      const std::size_t bytes = static_cast<std::size_t>(header.GetSize());
      // The samples follow the provisional header: a final header of
      // another length would overwrite them.
      if (!m_fileSplit && bytes != m_headerBytesAtOpen) {
        report("the final header changed its length; kept the provisional one in");
      } else if (fseeko(m_headerFile, 0, SEEK_SET) != 0 ||
                 std::fwrite(header.GetPtr(), 1, bytes, m_headerFile) != bytes || std::fflush(m_headerFile) != 0) {
        report("writing the final header failed for");
      }
    }
  }
  CloseFileHandles();
  m_fileOutputActive = false;
  // Set even if no trigger came or no file was open, so that a client polling
  // GetDiskFileWriteStatus does not wait for ever.
  m_writingStarted.store(true);
  m_fileComplete.store(true);
}

// ---- the writer ------------------------------------------------------------------------------

bool IQStreamConsumer::HoldFileBlocks(std::int32_t maximum, HeldFileBlocks* held, ProcBlockInfo* infos) {
  // Lends the writer up to maximum whole blocks without copying their samples: held points into
  // the ring, and those slots stay occupied until ReleaseFileBlocks. Returns false, with nothing
  // held, if not one whole block is ready.
  const std::int32_t b = m_outputBlockSize;
  {
    std::lock_guard<std::mutex> lock(m_outputLock);
    if (!m_outputRing || !m_outputInfoRing || b <= 0) return false;
    // A block counts only if both its samples and its info are there. With 10000 samples in blocks
    // of 4096, 3 infos and a maximum of 32, the result is 2 blocks.
    const std::int32_t blocks = std::min({maximum, m_outputRing->Count() / b, m_outputInfoRing->Count()});
    if (blocks <= 0) return false;
    *held = HeldFileBlocks{};
    held->blocks = blocks;
    // The held samples can wrap around the end of the ring and then come in two pieces. The size
    // of the second is not kept, as it is whatever the first leaves over.
    m_outputRing->VisitOldest(blocks * b, [held](const void* slots, std::int32_t done, std::int32_t count) {
      if (done == 0) {
        held->first = slots;
        held->firstCount = count;
      } else {
        held->second = slots;
      }
    });
    // The infos are copied to the caller's array, so they remain usable on their own;
    // ReleaseFileBlocks skips just the samples.
    m_outputInfoRing->Read(infos, blocks);
    // Marks the slots as in use after the lock is let go. ReleaseFileBlocks clears the mark and
    // wakes whoever waits for that.
    m_fileBlockHeld = true;
  }
  // Needs no lock, since infos belongs to the caller.
  for (std::int32_t i = 0; i < held->blocks; ++i) infos[i] = MergeBlockInfos(&infos[i], 1, b);
  return true;
}

// Takes the number that HoldFileBlocks returned, including blocks that were not written, and ends
// the use of the held pointers.
void IQStreamConsumer::ReleaseFileBlocks(std::int32_t blocks) {
  {
    std::lock_guard<std::mutex> lock(m_outputLock);
    m_outputRing->Skip(blocks * m_outputBlockSize);
    m_fileBlockHeld = false;
  }
  // Notified after the lock is given up, so a woken thread can take it at once.
  m_fileBlockReleased.notify_all();
}

// Returns true if all n samples went out. The samples of a short write are counted too, so
// m_samplesWritten tells what the file holds in either case.
bool IQStreamConsumer::WriteFileSamples(const HeldFileBlocks& held, std::int32_t from, std::int32_t n) {
  // The samples [from, from + n) of the held blocks, in the ring's one or
  // two pieces: piece(slots, samplesDone, samples).
  const std::size_t sampleBytes = m_outputRing->SampleBytes();
  auto at = [sampleBytes](const void* slots, std::int32_t k) {
    return static_cast<const void*>(static_cast<const char*>(slots) + static_cast<std::size_t>(k) * sampleBytes);
  };
  auto pieces = [&](auto piece) {
    // Example: with 6000 samples in the first piece, from 4096 and n 8192, the first piece gives
    // 6000 - 4096 = 1904 samples and the second the other 6288 from its start. With from 8192 the
    // first gives none and the second begins at its sample 2192.
    const std::int32_t inFirst = std::clamp(held.firstCount - from, 0, n);
    if (inFirst > 0) piece(at(held.first, from), 0, inFirst);
    if (inFirst < n) piece(at(held.second, std::max(from - held.firstCount, 0)), inFirst, n - inFirst);
  };
  std::size_t done = 0;
  if (!m_int32Samples) {
    // Float and int16 samples are held in the file's form (the start makes
    // the ring for the run's form before the files open): they go to the
    // file straight from the ring, in two writes where they wrap around its
    // end (once a lap).
    bool refused = false;
    pieces([&](const void* slots, std::int32_t, std::int32_t k) {
      // After a short first piece the second must stay out, or the file would have a gap in the
      // middle of its samples.
      if (refused) return;
      const std::size_t count = static_cast<std::size_t>(k);
      // The element size is one whole sample, so the returned count is in samples and leaves out a
      // partly written one.
      const std::size_t put = std::fwrite(slots, sampleBytes, count, m_dataFile);
      done += put;
      refused = put != count;
    });
  } else {
    // The second argument is the place in the run, so both pieces land one behind the other and a
    // single write takes them.
    pieces([this](const void* slots, std::int32_t at, std::int32_t k) { ConvertOut(slots, at, k, m_fileInt32.data()); });
    done = std::fwrite(m_fileInt32.data(), 2 * sizeof(std::int32_t), static_cast<std::size_t>(n), m_dataFile);
  }
  // fetch_add returns the old count; adding done again gives the new total.
  const std::uint64_t written = m_samplesWritten.fetch_add(done) + done;
  if (done == static_cast<std::size_t>(n)) return true;
  // What the file holds ends with the last whole sample that was written.
  const int error = errno;
  std::clearerr(m_dataFile);
  // Puts the stream behind the last whole sample, past any fragment. With data starting at byte
  // 1024 and 1000 samples of 4 bytes this is byte 5024.
  fseeko(m_dataFile, static_cast<off_t>(m_dataStartBytes + static_cast<std::int64_t>(written) * m_bytesPerSample),
         SEEK_SET);
  errno = error;
  return false;
}

void IQStreamConsumer::FileWriteFailed(const char* what) {
  // Read before anything else, since storing the status and logging could disturb it.
  const int error = errno;
  // Stays readable after the run; the next OpenFiles clears it.
  m_statusCode.store(kFileCannotBeCreated);
  GlobalLogger& log = GlobalLogger::use();
  if (log.isSetCurrentLogMask(LOG_ERROR)) {
    log.logMessage(LOG_ERROR, "ERROR: IQStreamConsumer::_fileWriterThread - %s %s failed after %llu samples: %s",
                   what, RecordingLogName(m_dataFileName).c_str(), static_cast<unsigned long long>(m_samplesWritten.load()),
                   std::strerror(error));
  }
  _InitiateInternalStop();
}

// Runs until m_running drops or a write fails. Each pass borrows the blocks that are ready, plans
// which of them form one run, writes that run and then books the blocks that are whole in the
// file.
void IQStreamConsumer::_fileWriterThread() {
  // Loaded once, so the call with true and the later one with false go to the same function even
  // if the client changes it during the run.
  const IQStreamWriteStatusCallback callback = m_writeStatusCallback.load();
  if (callback != nullptr) callback(true);
  const std::int32_t b = m_outputBlockSize;
  // Timestamps count at the rate before decimation, so an index within a block is multiplied by
  // this to become a timestamp distance.
  const std::uint64_t decimation = static_cast<std::uint64_t>(std::max(m_decimation, 1));
  const std::uint64_t limit = m_fileSampleLimit;
  const std::int32_t batch = std::max(m_fileBatchBlocks, 1);
  std::vector<ProcBlockInfo> infos(static_cast<std::size_t>(batch));
  std::vector<std::uint64_t> samples(static_cast<std::size_t>(batch));  // what each held block puts in the file
  bool firstBlock = true;
  while (m_running.load()) {
    HeldFileBlocks held;
    if (!HoldFileBlocks(batch, &held, infos.data())) {
      IdleSleep();
      continue;
    }
    // Every way out of this pass gives the blocks back to the ring.
    struct Release {
      IQStreamConsumer* self;
      std::int32_t blocks;
      // Runs on each continue, on the break and at the end of the pass. The held pointers must not
      // be used after that.
      ~Release() { self->ReleaseFileBlocks(blocks); }
    } release{this, held.blocks};

    // The held blocks' samples that go to the file are one run: only blocks
    // before the start (the skipped first one, those before the trigger) and
    // after the sample limit are passed over.  The run goes out in one write.
    const std::uint64_t before = m_samplesWritten.load();
    std::uint64_t pending = 0;
    std::int32_t runStart = -1;  // the run's first block
    std::int32_t runEnd = 0;     // one past its last
    bool limitReached = false;
    // Only plans: nothing is written in this loop. Timestamps and flags are set here, while the
    // sample count changes with the write.
    for (std::int32_t i = 0; i < held.blocks && !limitReached; ++i) {
      const ProcBlockInfo& info = infos[static_cast<std::size_t>(i)];
      samples[static_cast<std::size_t>(i)] = 0;
      // Cleared whether or not the block is skipped, so the skip setting is looked at once in a
      // run.
      if (firstBlock) {
        firstBlock = false;
        if (m_skipFirstBlock.load()) continue;
      }
      if (!m_writingStarted.load() && info.triggerCount > 0) {
        const std::uint64_t index = static_cast<std::uint64_t>(std::max(info.triggerIndices[0], 0));
        // With a block timestamp of 1000000, index 50 and decimation 4 the trigger lies at
        // 1000200.
        const std::uint64_t timestamp = info.timestamp + index * decimation;
        m_triggerIndex.store(index);
        m_triggerTimestamp.store(timestamp);
        if (FileConnected()) m_fileSource.TimeFromTimestamp(timestamp, &m_triggerSeconds, &m_triggerNanoseconds);
        // The block with the trigger is itself written from its first sample on. It is the first
        // in the file, so the index within the block is also the index within the file.
        m_writingStarted.store(true);
      }
      if (m_fileComplete.load() || !m_writingStarted.load()) continue;
      // What the count will be once the blocks planned so far are written.
      const std::uint64_t written = before + pending;
      std::uint64_t n = static_cast<std::uint64_t>(b);
      // Cuts the last block to the limit: with 10000 samples wanted and blocks of 4096, the third
      // gives 10000 - 8192 = 1808.
      if (limit != 0 && written + n > limit) n = limit - written;
      // True for one block of the run, the first that goes to the file; its time becomes the time
      // of sample 0.
      if (n > 0 && written == 0) {
        if (FileConnected()) m_fileSource.TimeFromTimestamp(info.timestamp, &m_sample0Seconds, &m_sample0Nanoseconds);
        m_sample0Timestamp.store(info.timestamp);
      }
      if (runStart < 0) runStart = i;
      runEnd = i + 1;
      samples[static_cast<std::size_t>(i)] = n;
      pending += n;
      limitReached = limit != 0 && written + n >= limit;
    }
    // Nothing to write in this pass; the blocks still go back to the ring.
    if (runStart < 0) continue;

    const std::uint64_t t0 = SteadyNs();
    const bool ok = pending == 0 || WriteFileSamples(held, runStart * b, static_cast<std::int32_t>(pending));
    const double us = IQStreamStageStats::ElapsedUs(t0, SteadyNs());
    // The blocks the file now holds whole, each with its share of the write.
    std::uint64_t covered = m_samplesWritten.load() - before;
    for (std::int32_t i = runStart; i < runEnd; ++i) {
      const std::uint64_t n = samples[static_cast<std::size_t>(i)];
      if (n > covered) break;
      covered -= n;
      // The blocks share one write, so each gets time by its samples: 3 equal blocks in 300 us
      // count 100 us each.
      m_stageStats.Add(IQStreamStageStats::kFileOut,
                       pending > 0 ? us * static_cast<double>(n) / static_cast<double>(pending) : us);
      // Reached only if the last block is whole in the file; a short write leaves the loop earlier
      // and does not report the file as complete.
      if (i + 1 == runEnd && limitReached) {
        _InitiateInternalStop();
        m_fileComplete.store(true);
      }
      const ProcBlockInfo& info = infos[static_cast<std::size_t>(i)];
      // Each block replaces the value, so the final header shows the status of the last whole
      // block.
      m_fileAcqStatus.store(ComputeAcqStatus(info));
      // The count stops at its limit. Testing and adding in two steps is enough, as this thread
      // alone adds during the run.
      if ((info.discontinuityBefore || info.discontinuityInside) &&
          m_discontinuityFileBlocks.load() < kFileBlockCountLimit) {
        m_discontinuityFileBlocks.fetch_add(1);
      }
      if (info.overrangeBlocks > 0 && m_overrangeFileBlocks.load() < kFileBlockCountLimit) {
        m_overrangeFileBlocks.fetch_add(1);
      }
    }
    // Handled after the booking, so blocks that were written whole before the failure are still
    // counted.
    if (!ok) {
      FileWriteFailed("writing samples to");
      break;
    }
  }
  if (callback != nullptr) callback(false);
}

// ---- headers ---------------------------------------------------------------------------------

IQStreamConsumer::HeaderTimes IQStreamConsumer::GetHeaderTimes() const {
  // Collects the times for both headers, the provisional and the final one. Before the first
  // sample is written the reference time stands in for that of sample 0, if the source offers one;
  // without a trigger its time equals that of sample 0 and the position is 0.
  HeaderTimes t;
  if (m_sample0Timestamp.load() != 0) {
    t.sample0Seconds = m_sample0Seconds;
    t.sample0Nanoseconds = m_sample0Nanoseconds;
  } else if (m_fileSource.referenceTime) {
    m_fileSource.referenceTime(&t.sample0Seconds, &t.sample0Nanoseconds);
  }
  t.triggerSeconds = t.sample0Seconds;
  t.triggerNanoseconds = t.sample0Nanoseconds;
  if (m_triggerTimestamp.load() != 0) {
    t.triggerSeconds = m_triggerSeconds;
    t.triggerNanoseconds = m_triggerNanoseconds;
  }
  // Subtracting the whole seconds first keeps the precision that a double would lose on full
  // times. Sample 0 at 100 s and 900000000 ns with a trigger at 101 s and 100000000 ns gives 1 -
  // 0.8 = 0.2 s.
  t.triggerPosition = static_cast<double>(t.triggerSeconds - t.sample0Seconds) +
                      (static_cast<double>(t.triggerNanoseconds) - static_cast<double>(t.sample0Nanoseconds)) * 1e-9;
  return t;
}

// Called at the open and again at the close, with whatever counts and times hold then. Returns
// false if the header does not fit. A MIDAS run gets its keywords in m_midasHeader and out stays
// empty.
bool IQStreamConsumer::BuildFileHeader(DSPL::VecUInt8& out) {
  out.Resize(0);
  const bool connected = FileConnected();
  IQStreamStatusContext id = connected && m_fileSource.identity ? m_fileSource.identity() : IQStreamStatusContext{};
  for (std::string* text : {&id.nomenclature, &id.serialNumber, &id.apiVersion, &id.firmwareVersion,
                            &id.fpgaVersion, &id.hardwareVersion}) {
    *text = Clip(*text);
  }

  const HeaderTimes times = GetHeaderTimes();
  if (m_fileMidas) {
    // The same object serves both calls, so without this the second call would add its keywords to
    // those of the first.
    m_midasHeader.ClearUserExtendedHeader();
    const double position = times.triggerPosition;
    const std::int32_t index = static_cast<std::int32_t>(m_triggerIndex.load());
    const std::int32_t status = static_cast<std::int32_t>(m_fileAcqStatus.load());
    return m_midasHeader.AddUserExtendedHeaderKeyword_VyxStdInfo(
               m_scaleFactor, static_cast<std::int64_t>(m_samplesWritten.load())) > 0 &&
           m_midasHeader.AddUserExtendedHeaderKeyword("VYX_TRIG_OFFSET", 'D', &position,
                                                      static_cast<MidasHeader::UnitCode>(2), 1) > 0 &&
           m_midasHeader.AddUserExtendedHeaderKeyword("VYX_TRIG_INDEX", 'L', &index, MidasHeader::UNITS_NONE, 1) >
               0 &&
           m_midasHeader.AddUserExtendedHeaderKeyword("VYX_ACQ_STATUS", 'L', &status, MidasHeader::UNITS_NONE, 1) > 0;
  }
  // No text header belongs to any other format: success with an empty vector, so the callers write
  // nothing.
  if (!m_fileSiq && !m_fileJiq) return true;

  // ---- the values of both text formats ----
  const char* numberFormat = m_floatSamples ? "Single" : (m_int32Samples ? "Int32" : "Int16");
  std::string hardware;
  AppendFormat(hardware, "%s,%s,%s", id.nomenclature.c_str(), id.serialNumber.c_str(), id.hardwareVersion.c_str());
  std::string software;
  AppendFormat(software, "%s,%s,%s", id.apiVersion.c_str(), id.firmwareVersion.c_str(), id.fpgaVersion.c_str());

  auto texts = [this](std::int64_t seconds, std::uint64_t nanoseconds) {
    TimeTexts t;
    AppendFormat(t.seconds, "%012llu.%09llu", static_cast<unsigned long long>(seconds),
                 static_cast<unsigned long long>(nanoseconds));
    std::tm utc{};
    const std::time_t s = static_cast<std::time_t>(seconds);
    gmtime_r(&s, &utc);
    std::tm local{};
    m_fileSource.LocalTime(seconds, local);
    t.utc = CalendarText(utc, nanoseconds);
    t.local = CalendarText(local, nanoseconds);
    // The difference of the clock times is off by a day if the two dates differ. UTC 23:30 with
    // local 01:00 gives -81000 s; the later local day adds 86400, which leaves 5400 and prints
    // "+01:30".
    int offset = (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) -
                 (utc.tm_hour * 3600 + utc.tm_min * 60 + utc.tm_sec);
    // Year and day of the year in one number that keeps its order across New Year: 400 is more
    // than any day of the year, so 1 January is above 31 December of the year before.
    const long localDay = static_cast<long>(local.tm_year) * 400 + local.tm_yday;
    const long utcDay = static_cast<long>(utc.tm_year) * 400 + utc.tm_yday;
    if (localDay > utcDay) offset += 86400;
    if (localDay < utcDay) offset -= 86400;
    // Splitting the magnitude keeps the sign out of the minutes: -12600 s gives "-03:30".
    const int magnitude = std::abs(offset);
    AppendFormat(t.localWithOffset, "%s%c%02d:%02d", t.local.c_str(), offset < 0 ? '-' : '+', magnitude / 3600,
                 magnitude % 3600 / 60);
    return t;
  };
  const TimeTexts t0 = texts(times.sample0Seconds, times.sample0Nanoseconds);
  const TimeTexts tT = texts(times.triggerSeconds, times.triggerNanoseconds);
  const double triggerPosition = times.triggerPosition;
  const char* refTimeSource =
      RefTimeSourceText(m_fileSource.referenceTimeSource ? m_fileSource.referenceTimeSource() : 0);
  const char* freqRefSource =
      FreqRefSourceText(m_fileSource.frequencyReferenceSource ? m_fileSource.frequencyReferenceSource() : 0);
  const long long samples = static_cast<long long>(m_samplesWritten.load());
  const int triggerIndex = static_cast<int>(m_triggerIndex.load());
  const unsigned status = m_fileAcqStatus.load();

  std::string h;
  if (m_fileSiq) {
    // States the padded length of the whole header, not that of the lines.
    AppendFormat(h, "%s:%i,%i\r\n", "VYXSIQHT", static_cast<int>(kSiqHeaderBytes), 1);
    AppendFormat(h, "FileDateTime:%s.%03d\r\n", m_fileTimeText.c_str(), m_fileTimeMs);
    AppendFormat(h, "Hardware:%s\r\n", hardware.c_str());
    AppendFormat(h, "Software/Firmware:%s\r\n", software.c_str());
    AppendFormat(h, "ReferenceLevel:%.2f\r\n", m_referenceLevel);
    AppendFormat(h, "CenterFrequency:%.2f\r\n", m_centerFrequency);
    AppendFormat(h, "SampleRate:%.3f\r\n", m_outputSampleRate);
    AppendFormat(h, "AcqBandwidth:%.2f\r\n", m_acqBandwidth);
    AppendFormat(h, "NumberSamples:%lli\r\n", samples);
    AppendFormat(h, "NumberFormat:IQ-%s\r\n", numberFormat);
    AppendFormat(h, "DataScale:%.7E\r\n", m_scaleFactor);
    AppendFormat(h, "DataEndian:%s\r\n", "Little");
    AppendFormat(h, "RecordUtcSec:%s\r\n", t0.seconds.c_str());
    AppendFormat(h, "RecordUtcTime:%s\r\n", t0.utc.c_str());
    AppendFormat(h, "RecordLclTime:%s\r\n", t0.local.c_str());
    AppendFormat(h, "TriggerIndex:%d\r\n", triggerIndex);
    AppendFormat(h, "TriggerUtcSec:%s\r\n", tT.seconds.c_str());
    AppendFormat(h, "TriggerUtcTime:%s\r\n", tT.utc.c_str());
    AppendFormat(h, "TriggerLclTime:%s\r\n", tT.local.c_str());
    AppendFormat(h, "AcqStatus:0x%08X\r\n", status);
    AppendFormat(h, "RefTimeSource:%s\r\n", refTimeSource);
    AppendFormat(h, "FreqRefSource:%s\r\n", freqRefSource);
    // The lines and their terminating zero (which becomes a space) fit.
    if (h.size() >= kSiqHeaderBytes) return false;
    // Padding to one fixed length is what lets the final header replace the provisional one in
    // front of the samples.
    h.resize(kSiqHeaderBytes, ' ');
  } else {
    const double rate = m_outputSampleRate;
    const double bw = m_acqBandwidth;
    // The offset is a placeholder of nine digits, since the header's length is known only at the
    // end. The line is replaced there.
    AppendFormat(h, "<DataFile offset=\"%09i\" version=\"%s\">\r\n", 0, "0.3");
    const std::size_t firstLine = h.size();
    h += "<DataSetsCollection>\r\n";
    AppendFormat(h, "<DataSets version=\"%i\" count=\"%i\">\r\n", 0, 1);
    h += "<DataDescription>\r\n";
    // A rate that is whole to within 0.0001 Hz is printed without decimals: 56000000 stays
    // "56000000", while 1234.5 becomes "1234.500".
    if (std::fabs(rate - std::round(rate)) > 0.0001) {
      AppendFormat(h, "<SamplingFrequency units=\"Hz\">%.3f</SamplingFrequency>\r\n", rate);
    } else {
      AppendFormat(h, "<SamplingFrequency units=\"Hz\">%.0f</SamplingFrequency>\r\n", rate);
    }
    // A fixed width gives the 0 of the provisional header and the final count the same room. This
    // header has no fixed total size, so such fields keep its length steady.
    AppendFormat(h, "<NumberSamples>%015lli</NumberSamples>\r\n", samples);
    h += "<SamplesType>IQ</SamplesType>\r\n";
    AppendFormat(h, "<NumberFormat>%s</NumberFormat>\r\n", numberFormat);
    AppendFormat(h, "<Endian>%s</Endian>\r\n", "Little");
    AppendFormat(h, "<Scaling>%.10E</Scaling>\r\n", m_scaleFactor);
    AppendFormat(h, "<DateTime>%s</DateTime>\r\n", t0.localWithOffset.c_str());
    h += "</DataDescription>\r\n";
    h += "<DataSet>\r\n";
    // Twenty characters in all, zero padded: 0.2 is written as "0000000.200000000000".
    AppendFormat(h, "<TriggerPosition units=\"Seconds\">%020.12f</TriggerPosition>\r\n", triggerPosition);
    AppendFormat(h, "<TimestampOffset units=\"Seconds\">%020.12f</TimestampOffset>\r\n", 0.0);
    h += "<FastFrameID>-1</FastFrameID>\r\n<IDInFastFrame>-1</IDInFastFrame>\r\n"
         "<TotalInFastFrame>0</TotalInFastFrame>\r\n<Errors/>\r\n</DataSet>\r\n";
    AppendFormat(h, "<ProductSpecific name=\"%s\">\r\n", id.nomenclature.c_str());
    AppendFormat(h, "<Source>%s</Source>\r\n", kSourceText);
    AppendFormat(h, "<SerialNumber>%s</SerialNumber>\r\n", id.serialNumber.c_str());
    AppendFormat(h, "<FirmwareVersion>%s</FirmwareVersion>\r\n", software.c_str());
    h += "<OptionKey/>\r\n";
    AppendFormat(h, "<Frequency units=\"Hz\">%.0f</Frequency>\r\n", m_centerFrequency);
    AppendFormat(h, "<AcquisitionBandwidth units=\"Hz\">%.0f</AcquisitionBandwidth>\r\n", bw);
    // The board and span maxima repeat the bandwidth and sample rate of this run.
    AppendFormat(h, "<MaxBoardSpan units=\"Hz\">%.0f</MaxBoardSpan>\r\n", bw);
    AppendFormat(h, "<MaxBoardSamplingFrequency units=\"Hz\">%.0f</MaxBoardSamplingFrequency>\r\n", rate);
    AppendFormat(h, "<MaxSpan units=\"Hz\">%.0f</MaxSpan>\r\n", bw);
    AppendFormat(h, "<HighResolutionMode>%s</HighResolutionMode>\r\n", "false");
    AppendFormat(h, "<PreAcquisitionLength units=\"Seconds\">%.0f</PreAcquisitionLength>\r\n", 0.0);
    AppendFormat(h, "<PostAcquisitionLength units=\"Seconds\">%.0f</PostAcquisitionLength>\r\n", 0.0);
    AppendFormat(h, "<RFAttenuation units=\"dB\">%.0f</RFAttenuation>\r\n", 0.0);
    AppendFormat(h, "<DitherOn>%s</DitherOn>\r\n", "false");
    AppendFormat(h, "<Preamp>%s</Preamp>\r\n", "false");
    AppendFormat(h, "<ReferenceLevel units=\"dBm\">%.0f</ReferenceLevel>\r\n", m_referenceLevel);
    AppendFormat(h, "<TriggerOutputOffset units=\"Seconds\">%.0f</TriggerOutputOffset>\r\n", 0.0);
    AppendFormat(h, "<FreqRefSource>%s</FreqRefSource>\r\n", freqRefSource);
    AppendFormat(h, "<RefTimeSource>%s</RefTimeSource>\r\n", refTimeSource);
    AppendFormat(h, "<AcqStatus>:0x%08X</AcqStatus>\r\n", status);
    AppendFormat(h, "<RecordUtcSec units=\"Seconds\">%s</RecordUtcSec>\r\n", t0.seconds.c_str());
    AppendFormat(h, "<RecordUtcTime>%s</RecordUtcTime>\r\n", t0.utc.c_str());
    AppendFormat(h, "<RecordLclTime>%s</RecordLclTime>\r\n", t0.local.c_str());
    // Padded for the same reason as the sample count: the index is still 0 when the provisional
    // header is built.
    AppendFormat(h, "<TriggerIndex>%010d</TriggerIndex>\r\n", triggerIndex);
    AppendFormat(h, "<TriggerUtcSec units=\"Seconds\">%s</TriggerUtcSec>\r\n", tT.seconds.c_str());
    AppendFormat(h, "<TriggerUtcTime>%s</TriggerUtcTime>\r\n", tT.utc.c_str());
    AppendFormat(h, "<TriggerLclTime>%s</TriggerLclTime>\r\n", tT.local.c_str());
    AppendFormat(h, "<Status>%s</Status>\r\n", "0");
    h += "</ProductSpecific>\r\n</DataSets>\r\n</DataSetsCollection>\r\n";
    h += "<Setup>\r\n";
    AppendFormat(h, "<VYXPersist version=\"%s\">\r\n", "1.12");
    AppendFormat(h, "<Application>%s</Application>\r\n", "VYXD010");
    h += "<Internal>\r\n</Internal>\r\n";
    AppendFormat(h, "<SourcePlugins>\r\n<SourceType name=\"%s\" />\r\n</SourcePlugins>\r\n", kSourceText);
    h += "<Analysis>\r\n";
    h += "<ActiveMeas>specan</ActiveMeas>\r\n";
    h += "<Measurements>\r\n<Meas>specan</Meas>\r\n<Meas>timeoverview</Meas>\r\n</Measurements>\r\n";
    h += "<Sys>\r\n<Internal>\r\n<Composite pid=\"sysPluginState\" collection=\"t\">\r\n<Items>\r\n";
    h += "<Composite pid=\"freqParams\" collection=\"t\">\r\n<Items>\r\n";
    // Writes one parameter of the setup part, its value rounded to a whole number.
    auto numeric = [&h](const char* pid, const char* name, double value, const char* units) {
      AppendFormat(h,
                   "<NumericParameter pid=\"%s\" name=\"%s\">\r\n<Value>%.0f</Value>\r\n<Auto>false</Auto>\r\n"
                   "<Units>%s</Units>\r\n</NumericParameter>\r\n",
                   pid, name, value, units);
    };
    numeric("globalcenter", "Frequency", m_centerFrequency, "None");
    numeric("globalrange", "Span", bw, "None");
    // The step is a tenth of the bandwidth: 4 MHz for 40 MHz.
    numeric("globalstepSize", "Step Size", bw / 10.0, "None");
    h += "</Items>\r\n</Composite>\r\n";
    numeric("refLvl", "Reference Level", m_referenceLevel, "dBm");
    h += "</Items>\r\n</Composite>\r\n</Internal>\r\n</Sys>\r\n";
    h += "</Analysis>\r\n";
    h += "</VYXPersist>\r\n";
    h += "</Setup>\r\n";
    h += "</DataFile>";
    // Rounds the length up to a multiple of 8 with spaces behind the closing tag, where XML allows
    // them: 5003 becomes 5010 / 8 * 8 = 5008.
    if (h.size() % 8 != 0) h.resize((h.size() + 7) / 8 * 8, ' ');
    if (h.size() > kJiqHeaderCapacity) return false;
    std::string first;
    // Now the offset is known: the padded length, where the samples begin in a single file, for
    // example "000005008".
    AppendFormat(first, "<DataFile offset=\"%09i\" version=\"%s\">\r\n", static_cast<int>(h.size()), "0.3");
    // A first line of another length would shift the rest and make the offset it states wrong.
    if (first.size() != firstLine) return false;
    h.replace(0, firstLine, first);
  }
  // Takes exactly the characters of the text, without a terminating zero, so the vector's size is
  // the header's length in the file.
  out.Import(reinterpret_cast<const unsigned char*>(h.data()), static_cast<int>(h.size()));
  return true;
}

}  // namespace VYX_API
