#pragma once
// The playback frame source: feeds a raw-frame recording (".k7f": one
// 16,384-byte header block, then whole 16,384-byte frames) into the producer
// in place of the instrument, so that every consumer sees played-back frames
// as live ones.  It plays a percentage range of the file, optionally loops,
// tells the device manager the playback position (a notifier thread, at most
// every 100 ms and only when the percent changed) and the end of playback
// (reported to the producer as 1210, which in playback is no disconnect, with
// the group that finds it; the listener's completed call follows when that
// group is given back, so that the producer can first let the consumers
// deliver what they hold of the last frames).
//
// Positions: start = (N(start % / 100 x S / 16,384) + 1) x 16,384, end
// likewise with the stop percent (S the file's size, N(x) the whole part of x
// plus 1 when the fraction exceeds 0.5); the added block skips the header, so
// 0 % is the first frame.  The skip count of fast playback, K = N(skip
// seconds / one frame's 7.301785714285715e-5 s), is applied by the file
// producer's dispatch through Skip.
//
// A split recording (a ".k7h" file of the header block alone beside a ".k7a"
// of the frames' samples without their footers) plays from the header's
// name: the source reads the ".k7a" of the same stem, 16,356 bytes a frame,
// takes the positions over it without a header block (start = N(start % /
// 100 x S / 16,356) x 16,356, S its size) and gives every frame a footer of
// its own, as the frames were recorded back to back: time stamps from the
// header's "Start_Timestamp" (the first frame's) on, 8,178 a frame, frame
// ids from 1 at the file's first frame, no flags, descriptor 0 (what the
// footers held beyond that is not in the file).
//
// A read that ends inside a group hands out only the whole frames it read.
// A file that cannot be reopened at Start ends playback as the end of the
// file does (logged).  Only the producer thread calls the source; the
// notifier thread only reads the percent handed over under the source's lock.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <chrono>
#include <thread>

#include "api/usb/BasicFrame.h"
#include "api/usb/IFrameSource.h"
#include "api/usb/IPlaybackListener.h"
#include "api/usb/StreamingParameters.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT FileFrameSource : public IFrameSource {
 public:
  static constexpr ReturnStatus kEndOfFile = 1210;
  static constexpr std::uint64_t kFrameBytes = 16384;
  // The samples of one frame in a split recording's ".k7a".
  static constexpr std::uint64_t kSampleRecordBytes = 16356;
  static constexpr double kFrameSeconds = 7.301785714285715e-5;
  // How long a GetFrames after the end of the playback waits before it
  // answers that there is nothing.
  static constexpr std::chrono::milliseconds kEndedPause{1};
  // Frames per group: real-time playback, fast playback.
  static constexpr std::int32_t kRealTimeGroupFrames = 16;
  static constexpr std::int32_t kFastGroupFrames = 1;

  // N(x): the whole part of x, plus 1 when its fraction exceeds 0.5 (0 for x <= 0).
  static std::uint64_t RoundHalfDown(double x);
  // The byte offset of a percent of a file of size bytes.
  static std::uint64_t PositionOf(double percent, std::uint64_t size);
  // The same in a split recording's samples file of size bytes.
  static std::uint64_t SamplesPositionOf(double percent, std::uint64_t size);
  // True for the name of a split recording's header file (".k7h").
  static bool IsSplitHeaderName(const std::string& path);

  // listener: borrowed, may be null.  Opens the file, computes the positions and
  // starts the notifier thread; a file that cannot be opened is retried at Start.
  FileFrameSource(IPlaybackListener* listener, const StreamingParameters& params, std::int32_t framesPerGroup);
  ~FileFrameSource() override;
  FileFrameSource(const FileFrameSource&) = delete;
  FileFrameSource& operator=(const FileFrameSource&) = delete;

  // Reopens the file when an earlier run closed it, then seeks to the start position.
  void Start(const std::atomic<bool>* running) override;
  void Stop() override {}
  IFrame* GetFrames(bool& disconnected, ReturnStatus& reason, ResetEventHook hook) override;
  void ReleaseFrames(IFrame* group, bool& disconnected, ReturnStatus& reason, ResetEventHook hook) override;

  // K, the frames the fast playback skips after each complete acquisition.
  std::uint64_t SkipFrames() const { return m_skipFrames; }
  // Moves the read position forward by frames x 16,384 bytes (to the end of the
  // file when that fails).
  void Skip(std::uint64_t frames);

  bool IsOpen() const { return m_fd >= 0; }
  // True while a split recording plays (FileSize and the positions are then the ".k7a"'s).
  bool PlaysSplitRecording() const { return m_split; }
  std::uint64_t FileSize() const { return m_size; }
  std::uint64_t StartPosition() const { return m_startPosition; }
  std::uint64_t EndPosition() const { return m_endPosition; }
  // The current read position (bytes from the file's start).
  std::uint64_t Position() const { return m_position; }
  std::int32_t GroupFrames() const { return m_groupFrames; }

 private:
  // A group whose frame count a short read lowers.
  class Group : public BasicFrame {
   public:
    explicit Group(std::int32_t frames) : BasicFrame(frames) {}
    void SetFrames(std::int32_t frames) { m_framesPerGroup = frames; }
  };

  bool Open();
  // A split recording: the first frame's time stamp from the header file into
  // m_firstTimestamp (0 when the header holds none); false when it cannot be read.
  bool ReadSplitHeader();
  // Turns the frames samples of a split recording at the group's start into
  // whole frames with their footers; first: the index in the file of the first.
  void ExpandSampleRecords(std::int32_t frames, std::uint64_t first);
  void Close();
  void Seek(std::uint64_t position);
  // Closes the file and reports the end: 1210 now, the manager's replay-complete
  // flag and completed callback when the group is given back.
  void EndPlayback(bool& disconnected, ReturnStatus& reason);
  void Notify(std::int32_t percent);
  void NotifierThread();

  IPlaybackListener* m_listener;
  StreamingParameters m_params;
  std::string m_path;  // UTF-8; empty when the name has no UTF-8 form
  bool m_split = false;                       // the name is a split recording's header file
  std::uint64_t m_recordBytes = kFrameBytes;  // bytes a frame takes in the file read
  std::uint64_t m_firstTimestamp = 0;         // split recording: the first frame's time stamp
  std::int32_t m_groupFrames;
  Group m_group;
  std::uint64_t m_skipFrames = 0;
  int m_fd = -1;
  std::uint64_t m_size = 0;
  std::uint64_t m_position = 0;
  std::uint64_t m_startPosition = 0;
  std::uint64_t m_endPosition = 0;
  // Set when Start could not reopen the file: the next GetFrames reports the end.
  bool m_endPending = false;
  // The end was reported with the group out: the listener hears of it at ReleaseFrames.
  bool m_completedPending = false;
  std::int32_t m_lastPercent = 0;

  std::mutex m_notifyLock;
  std::condition_variable m_notifyWake;
  bool m_notifyStop = false;
  bool m_notifyPending = false;
  std::int32_t m_notifyPercent = 0;
  std::thread m_notifier;
};

}  // namespace VYX_API
