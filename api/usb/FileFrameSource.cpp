/*
 * Plays a recording file as a stream of frame groups. Open turns the percentages into byte
 * positions and Start seeks to the first of them. Each GetFrames call then reads into the same
 * reused group, so a caller must be done with one group before asking for the next. Past the end
 * position or at the end of the file, playback either loops or closes the file and reports the end
 * with that group; the listener's completion call waits for ReleaseFrames. Percent changes pass
 * through a locked slot to a second thread, so a slow listener does not hold up reading.
 */
#include "api/usb/FileFrameSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <thread>

#include "api/consumers/VYXVersionedHeaderFile.h"
#include "api/usb/FrameFooter.h"
#include "api/usb/UsbLog.h"
#include "hostutil/StringConversion.h"

namespace VYX_API {

std::uint64_t FileFrameSource::RoundHalfDown(double x) {
  // The negated test also sends NaN to 0. The upper limit below keeps the cast within 64 bits,
  // since converting a larger double is undefined. In between, 2.5 gives 2 and 2.6 gives 3.
  if (!(x > 0.0)) return 0;
  if (x >= 1.8e19) return UINT64_MAX;
  const double whole = std::floor(x);
  const auto n = static_cast<std::uint64_t>(whole);
  return x - whole > 0.5 ? n + 1 : n;
}

// For example, 50 % of a file of 101 blocks is 50.5, which rounds to 50; the header block makes it
// 51, so the offset is 835,584.
std::uint64_t FileFrameSource::PositionOf(double percent, std::uint64_t size) {
  const double blocks = percent / 100.0 * static_cast<double>(size) / static_cast<double>(kFrameBytes);
  return (RoundHalfDown(blocks) + 1) * kFrameBytes;
}

std::uint64_t FileFrameSource::SamplesPositionOf(double percent, std::uint64_t size) {
  const double records = percent / 100.0 * static_cast<double>(size) / static_cast<double>(kSampleRecordBytes);
  return RoundHalfDown(records) * kSampleRecordBytes;
}

bool FileFrameSource::IsSplitHeaderName(const std::string& path) {
  static constexpr char kHeaderExtension[] = ".k7h";
  constexpr std::size_t n = sizeof kHeaderExtension - 1;
  return path.size() > n && path.compare(path.size() - n, n, kHeaderExtension) == 0;
}

FileFrameSource::FileFrameSource(IPlaybackListener* listener, const StreamingParameters& params,
                                 std::int32_t framesPerGroup)
    : m_listener(listener),
      m_params(params),
      m_groupFrames(framesPerGroup > 0 ? framesPerGroup : 1),
      m_group(m_groupFrames) {
  // A skip of 0.001 s is 13.7 frames and becomes 14.
  m_skipFrames = RoundHalfDown(params.skipSeconds / kFrameSeconds);
  try {
    m_path = wstring2string(params.fileName);
  } catch (const std::exception&) {
    m_path.clear();
  }
  Open();
  // Started last, once the state the thread works on is set up.
  m_notifier = std::thread(&FileFrameSource::NotifierThread, this);
}

FileFrameSource::~FileFrameSource() {
  Close();
  {
    std::lock_guard<std::mutex> lock(m_notifyLock);
    m_notifyStop = true;
    // The notifier's wait tests only the pending flag, so stopping must raise it too; the thread
    // checks the stop flag before it would report a percent.
    m_notifyPending = true;
  }
  m_notifyWake.notify_all();
  if (m_notifier.joinable()) m_notifier.join();
}

bool FileFrameSource::Open() {
  // An open file is kept with its positions, so Start can call this whether or not an earlier run
  // closed it.
  if (m_fd >= 0) return true;
  if (m_path.empty()) {
    errno = EINVAL;
    return false;
  }
  m_split = IsSplitHeaderName(m_path);
  m_recordBytes = m_split ? kSampleRecordBytes : kFrameBytes;
  if (m_split && !ReadSplitHeader()) return false;
  // A split recording's frames are in the samples file of the same stem.
  const std::string data = m_split ? m_path.substr(0, m_path.size() - 4) + ".k7a" : m_path;
  const int fd = ::open(data.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return false;
  }
  m_fd = fd;
  m_size = static_cast<std::uint64_t>(st.st_size);
  const auto position = m_split ? &SamplesPositionOf : &PositionOf;
  m_startPosition = position(m_params.startPercent, m_size);
  m_endPosition = position(m_params.stopPercent, m_size);
  m_position = 0;
  return true;
}

bool FileFrameSource::ReadSplitHeader() {
  std::FILE* f = std::fopen(m_path.c_str(), "rbe");
  if (f == nullptr) return false;
  bool ok = true;
  try {
    VYXVersionedHeaderFile header(nullptr);
    header.Read(f);
    std::uint64_t first = 0;
    m_firstTimestamp = header.GetUInt64Item("Start_Timestamp", first) ? first : 0;
  } catch (const std::exception& e) {
    VYX_USB_LOG(LOG_ERROR, "ERROR: FileFrameSource - the header of %s cannot be read: %s", m_path.c_str(), e.what());
    errno = EINVAL;
    ok = false;
  }
  std::fclose(f);
  return ok;
}

void FileFrameSource::ExpandSampleRecords(std::int32_t frames, std::uint64_t first) {
  std::uint8_t* data = m_group.GetData();
  // From the last frame down: each record moves up to its frame's place
  // without overwriting the records below it.
  for (std::int32_t i = frames - 1; i >= 0; --i) {
    std::uint8_t* frame = data + static_cast<std::size_t>(i) * kFrameBytes;
    // Source and target overlap for small i, as they lie only 28 x i bytes apart, hence memmove.
    // Record 0 is already in place.
    if (i > 0) std::memmove(frame, data + static_cast<std::size_t>(i) * kSampleRecordBytes, kSampleRecordBytes);
    std::memset(frame + kSampleRecordBytes, 0, kFrameBytes - kSampleRecordBytes);
    const std::uint64_t index = first + static_cast<std::uint64_t>(i);
    FrameFooter footer;
    footer.frameId = static_cast<std::uint32_t>(index + 1);
    // The index counts from the file's first record, not from the start position, so a frame has
    // the same id and time stamp wherever playback begins and on every loop.
    footer.timeStamp = m_firstTimestamp + index * FrameFooter::SAMPLES_PER_FRAME;
    footer.Write(frame);
  }
}

void FileFrameSource::Close() {
  if (m_fd < 0) return;
  ::close(m_fd);
  m_fd = -1;
}

void FileFrameSource::Seek(std::uint64_t position) {
  if (m_fd < 0) return;
  // Beyond the end (or when the seek fails) the next read finds the end at once.
  if (position > m_size) position = m_size;
  if (::lseek(m_fd, static_cast<off_t>(position), SEEK_SET) < 0) {
    position = m_size;
    ::lseek(m_fd, 0, SEEK_END);
  }
  m_position = position;
}

void FileFrameSource::Start(const std::atomic<bool>*) {
  m_endPending = false;
  // The first position notice therefore comes only when the percent differs from 0.
  m_lastPercent = 0;
  if (!Open()) {
    const int error = errno;
    VYX_USB_LOG(LOG_ERROR, "ERROR: FileFrameSource - cannot open %s for playback: %s (%d); playback ends",
                m_path.c_str(), std::strerror(error), error);
    m_endPending = true;
    return;
  }
  Seek(m_startPosition);
}

void FileFrameSource::Skip(std::uint64_t frames) {
  if (m_fd < 0) return;
  const std::uint64_t bytes = frames * m_recordBytes;
  // The division rejects a frame count whose byte product would wrap, and the min keeps the
  // subtraction from going below zero. A skip that does not fit goes to the end of the file, where
  // the next read finds no data.
  const bool fits = frames <= UINT64_MAX / m_recordBytes && bytes <= m_size - std::min(m_position, m_size);
  Seek(fits ? m_position + bytes : m_size);
}

void FileFrameSource::EndPlayback(bool& disconnected, ReturnStatus& reason) {
  Close();
  m_endPending = false;
  disconnected = true;
  reason = kEndOfFile;
  m_completedPending = true;
}

// A percent the notifier has not yet taken is overwritten, so a slow listener gets the newest
// value rather than a backlog.
void FileFrameSource::Notify(std::int32_t percent) {
  {
    std::lock_guard<std::mutex> lock(m_notifyLock);
    m_notifyPercent = percent;
    m_notifyPending = true;
  }
  m_notifyWake.notify_one();
}

IFrame* FileFrameSource::GetFrames(bool& disconnected, ReturnStatus& reason, ResetEventHook) {
  if (m_endPending) {
    // No frames go out with this end, because the file could not be opened at Start.
    m_group.SetValid(false);
    EndPlayback(disconnected, reason);
    return &m_group;
  }
  if (m_fd < 0) {
    // Playback ended: the group stays invalid.  A live read waits for the
    // instrument, this one has nothing to wait for; without the pause the
    // producer thread, at real-time priority, would spin until the client
    // stops the run, and starve the consumers' threads on that processor.
    std::this_thread::sleep_for(kEndedPause);
    return &m_group;
  }
  m_group.SetValid(false);
  m_group.SetFrames(m_groupFrames);

  if (m_size > 0) {
    const auto percent = static_cast<std::int32_t>(m_position * 100 / m_size);
    if (percent != m_lastPercent) {
      m_lastPercent = percent;
      Notify(percent);
    }
  }
  // A group that begins exactly at the end position is still played, and the check is made only
  // between groups, so playback can run past the end position by up to a group.
  if (m_position > m_endPosition) {
    if (!m_params.loop) {
      EndPlayback(disconnected, reason);
      return &m_group;
    }
    Seek(m_startPosition);
  }

  // One read of the whole group; a short count is the end of the file.
  const std::size_t want = static_cast<std::size_t>(m_groupFrames) * m_recordBytes;
  // Taken before the read moves the position, because the footers need the index of the group's
  // first frame.
  const std::uint64_t firstRecord = m_position / m_recordBytes;
  std::uint8_t* data = m_group.GetData();
  std::size_t got = 0;
  while (got < want) {
    const ssize_t n = ::read(m_fd, data + got, want - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  m_position += got;
  // With 16,384-byte frames, 40,000 bytes read give 2 frames, and the remaining 7,232 bytes are
  // not handed out.
  const auto frames = static_cast<std::int32_t>(got / m_recordBytes);
  if (m_split && frames > 0) ExpandSampleRecords(frames, firstRecord);
  if (got < want) {
    if (m_params.loop) {
      Seek(m_startPosition);
    } else {
      EndPlayback(disconnected, reason);
    }
  }
  // This also applies when the end was just reported: the last whole frames go out as a valid
  // group alongside the disconnected flag.
  if (frames > 0) {
    m_group.SetFrames(frames);
    m_group.SetValid(true);
  }
  return &m_group;
}

void FileFrameSource::ReleaseFrames(IFrame* group, bool&, ReturnStatus&, ResetEventHook) {
  if (group != nullptr) group->SetValid(false);
  if (!m_completedPending) return;
  // Cleared before the call, so one end of playback gives one completed call.
  m_completedPending = false;
  if (m_listener != nullptr) m_listener->PlaybackCompleted();
}

void FileFrameSource::NotifierThread() {
  std::unique_lock<std::mutex> lock(m_notifyLock);
  for (;;) {
    m_notifyWake.wait(lock, [this] { return m_notifyPending; });
    // Cleared before the listener is called, so a percent posted during the call sets it again and
    // is reported in the next round.
    m_notifyPending = false;
    if (m_notifyStop) return;
    const std::int32_t percent = m_notifyPercent;
    // Without the lock held, the producer can post a new percent while the listener is still busy.
    lock.unlock();
    if (m_listener != nullptr) m_listener->PlaybackPosition(percent);
    lock.lock();
    // At most one call per 100 ms; the destructor does not wait for the rest.
    m_notifyWake.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_notifyStop; });
    if (m_notifyStop) return;
  }
}

}  // namespace VYX_API
