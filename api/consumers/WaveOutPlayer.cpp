/*
 * Audio passes through a ring of buffers in a fixed order. Play copies bytes into the current
 * buffer, and once it is full it goes first to the shared-memory link and then to the sink, which
 * returns it through Completed, possibly on another thread. A buffer still queued to the device is
 * not written, so Play first has AcquireCurrent confirm that the current one is back. Where both
 * locks are needed, m_lock is taken before m_countLock; Completed takes only the latter, so a
 * return can get through while Play waits.
 */
#include "api/consumers/WaveOutPlayer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"
#include "platform/os/Settings.h"
#include "sigcore/infra/TargetLib.h"

namespace VYX_API {

namespace {

// WriteLink stores native int32 values straight into the mapping, with no byte swapping.
static_assert(std::endian::native == std::endian::little, "the link block is little-endian");

void LogLink(const char* what, int err) {
  GlobalLogger& log = GlobalLogger::use();
  if (log.isSetCurrentLogMask(LOG_TRACE)) {
    log.logMessage(LOG_TRACE, "-WaveOutPlayer: shared-memory link off, %s (%s)", what, std::strerror(err));
  }
}

}  // namespace

// The completion callback captures this, so the sink must be closed before the members go. A given
// sink that fails to open is kept, and GetSinkName still names it.
WaveOutPlayer::WaveOutPlayer(std::unique_ptr<vyx::audio::AudioSink> sink, Waits waits)
    : m_waits(waits), m_buffers(static_cast<std::size_t>(kBufferCount) * kBufferSamples, 0) {
  vyx::audio::AudioFormat format;
  format.sampleRate = kSampleRate;
  format.channels = 1;
  auto done = [this](int id) { Completed(id); };
  if (sink) {
    m_sink = std::move(sink);
    m_deviceOpen = m_sink->Open(format, done);
  } else {
    m_sink = vyx::audio::OpenConfiguredSink(format, done);
    m_deviceOpen = m_sink != nullptr;
  }
  GlobalLogger& log = GlobalLogger::use();
  if (log.isSetCurrentLogMask(LOG_TRACE)) {
    log.logMessage(LOG_TRACE, "-WaveOutPlayer: audio output %s%s", GetSinkName(), m_deviceOpen ? "" : " not opened");
  }
}

WaveOutPlayer::~WaveOutPlayer() {
  {
    // The device's buffers come back, or the wait gives up: a device that
    // never returns them must not hold the destruction.
    std::unique_lock<std::mutex> count(m_countLock);
    // Returns at once when nothing is queued, as with a device that never opened. The count lock
    // is released before Close, so late completions can still take it.
    m_returned.wait_for(count, std::chrono::milliseconds(m_waits.closeMs),
                        [this] { return m_freeBuffers == kBufferCount; });
  }
  if (m_sink) m_sink->Close();
  std::lock_guard<std::mutex> lock(m_lock);
  CloseLinkLocked();
}

const char* WaveOutPlayer::GetSinkName() const { return m_sink ? m_sink->Name() : "none"; }

int WaveOutPlayer::GetFreeBuffers() {
  std::lock_guard<std::mutex> count(m_countLock);
  return m_freeBuffers;
}

std::uint64_t WaveOutPlayer::GetDroppedBlocks() {
  std::lock_guard<std::mutex> count(m_countLock);
  return m_dropped;
}

void WaveOutPlayer::Completed(int id) {
  {
    std::lock_guard<std::mutex> count(m_countLock);
    // A repeated or unknown id is ignored; otherwise the free count could rise above kBufferCount.
    if (id < 0 || id >= kBufferCount || !m_queued[static_cast<std::size_t>(id)]) return;
    m_queued[static_cast<std::size_t>(id)] = false;
    ++m_freeBuffers;
    m_stalled = false;
  }
  m_returned.notify_all();
}

// The caller holds the count lock through count; the wait releases it so that Completed can run.
// It waits for the current buffer in particular, since another one coming back does not let the
// ring advance.
bool WaveOutPlayer::AcquireCurrent(std::unique_lock<std::mutex>& count) {
  auto back = [this] { return !m_queued[static_cast<std::size_t>(m_current)]; };
  if (back()) return true;
  // A device that kept every buffer the last time gets no second wait until one comes back.
  if (m_stalled) return false;
  if (m_returned.wait_for(count, std::chrono::milliseconds(m_waits.playMs), back)) return true;
  m_stalled = true;
  return false;
}

// Ownership is recorded before Queue, because a completion arriving earlier would be ignored and
// the buffer would stay marked as queued. With no open device the buffer stays free, so Play keeps
// cycling and the link is still fed.
void WaveOutPlayer::Submit(int id) {
  if (!m_deviceOpen) return;
  {
    std::lock_guard<std::mutex> count(m_countLock);
    m_queued[static_cast<std::size_t>(id)] = true;
    --m_freeBuffers;
  }
  // Without the count lock: a sink may hand the buffer back within Queue.
  if (!m_sink->Queue(id, m_buffers.data() + static_cast<std::size_t>(id) * kBufferSamples, kBufferSamples)) {
    Completed(id);
  }
}

// The caller holds m_lock. One buffer takes 4 + 4,096 * 4 = 16,388 bytes at the start of the
// mapping.
void WaveOutPlayer::WriteLink(const std::int16_t* samples) {
  if (!m_linkOn || m_linkWrite == nullptr) return;
  m_linkWrite[0] = kBufferSamples;
  DSPL::TargetLib::Convert_16s32s(samples, m_linkWrite + 1, kBufferSamples);
}

// Between calls the current buffer is never full. From an empty buffer, 5,000 samples are 10,000
// bytes: 8,192 fill and submit it, and 1,808 start the next.
void WaveOutPlayer::Play(const std::int16_t* samples, std::uint16_t count) {
  if (samples == nullptr || count == 0) return;
  std::lock_guard<std::mutex> lock(m_lock);
  const auto* src = reinterpret_cast<const unsigned char*>(samples);
  std::size_t remaining = static_cast<std::size_t>(count) * 2u;
  while (remaining > 0) {
    {
      std::unique_lock<std::mutex> owned(m_countLock);
      if (!AcquireCurrent(owned)) {
        // Counts once per call, however much is lost; parts of the block already copied stay.
        ++m_dropped;
        return;
      }
    }
    const std::size_t id = static_cast<std::size_t>(m_current);
    auto* buffer = reinterpret_cast<unsigned char*>(m_buffers.data() + id * kBufferSamples);
    const std::size_t space = kBufferBytes - static_cast<std::size_t>(m_filled[id]);
    // Strictly less: a block that exactly fills the buffer submits it now, not on the next call.
    if (remaining < space) {
      std::memcpy(buffer + m_filled[id], src, remaining);
      m_filled[id] += static_cast<int>(remaining);
      return;
    }
    std::memcpy(buffer + m_filled[id], src, space);
    src += space;
    remaining -= space;
    m_filled[id] = kBufferBytes;
    // Must precede Submit, after which the samples belong to the device.
    WriteLink(m_buffers.data() + id * kBufferSamples);
    Submit(m_current);
    m_current = (m_current + 1) % kBufferCount;
    m_filled[static_cast<std::size_t>(m_current)] = 0;
  }
}

void WaveOutPlayer::ReadLinkOption() {
  std::lock_guard<std::mutex> lock(m_lock);
  CloseLinkLocked();
  std::uint32_t value = 0;
  if (vyx::os::readSettingUInt32(vyx::audio::kAudioSettingsKey, kLinkSetting, value) != 0 || value == 0) return;
  // OpenLink alone only maps the file; WriteLink stays idle until the pointer and flag are set
  // here.
  if (OpenLinkLocked()) {
    m_linkWrite = static_cast<std::int32_t*>(m_linkView);
    m_linkOn = true;
  }
}

bool WaveOutPlayer::OpenLink() {
  std::lock_guard<std::mutex> lock(m_lock);
  return OpenLinkLocked();
}

bool WaveOutPlayer::OpenLinkLocked() {
  CloseLinkLocked();
  // No link is followed: a "sharedmem" planted as a link cannot point the
  // audio at another file.
  int fd = ::open(kLinkFileName, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  bool created = false;
  struct stat st {};
  // A file of any other size or kind is closed here and goes through the creating path below.
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) != kLinkBytes)) {
    ::close(fd);
    fd = -1;
  }
  if (fd < 0) {
    fd = ::open(kLinkFileName, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      LogLink("\"sharedmem\" not created", errno);
      return false;
    }
    // The mode given to open applies only to a newly created file, so fchmod sets it on an
    // existing one too.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fchmod(fd, 0600) != 0 ||
        ::ftruncate(fd, static_cast<off_t>(kLinkBytes)) != 0) {
      LogLink("\"sharedmem\" not sized", errno);
      ::close(fd);
      return false;
    }
    created = true;
  }
  void* view = ::mmap(nullptr, kLinkBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (view == MAP_FAILED) {
    LogLink("\"sharedmem\" not mapped", errno);
    ::close(fd);
    return false;
  }
  // A child process gets no copy of the mapping.
  (void)::madvise(view, kLinkBytes, MADV_DONTFORK);
  if (created) std::memset(view, 0, kLinkBytes);
  // The members are set only once everything has succeeded, so a failed open leaves the closed
  // state.
  m_linkFd = fd;
  m_linkView = view;
  return true;
}

// Can be called repeatedly: the null view and the -1 descriptor mark what is already released. The
// caller holds m_lock, which keeps WriteLink off the view while it is unmapped.
void WaveOutPlayer::CloseLinkLocked() {
  m_linkOn = false;
  m_linkWrite = nullptr;
  if (m_linkView != nullptr) {
    ::munmap(m_linkView, kLinkBytes);
    m_linkView = nullptr;
  }
  if (m_linkFd >= 0) {
    ::close(m_linkFd);
    m_linkFd = -1;
  }
}

void WaveOutPlayer::CloseLink() {
  std::lock_guard<std::mutex> lock(m_lock);
  CloseLinkLocked();
}

bool WaveOutPlayer::IsLinkOn() {
  std::lock_guard<std::mutex> lock(m_lock);
  return m_linkOn;
}

}  // namespace VYX_API
