#pragma once
// The audio output seam: a sink plays 16-bit PCM buffers in the order they
// are queued and hands each buffer back when it is done with it, in the
// manner of a wave-out device.  What lies behind it: the ALSA default
// device (built when the ALSA library is found, used when the machine has an
// output device), a null sink that hands buffers back at the audio rate, and
// a WAV-file sink for listening tests.  OpenConfiguredSink picks one by the
// setting "AudioOutput" (vyx::os::readSetting of "SOFTWARE\Quvenne\VYX"):
//
//   (unset) or "default"   ALSA when it opens, else null
//   "alsa"                 the same
//   "null"                 the null sink
//   "wav" | "wav:NAME"     a WAV file "audio.wav" (or NAME) in the
//                          engineering folder, created 0600, no link followed
//
// Threads: Open, Queue and Close on the owner's threads, one at a time;
// done() runs on the sink's own thread, or within Queue for sinks that
// finish at once (the WAV file), so an owner never holds a lock in Queue
// that done() takes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vyx::audio {

struct AudioFormat {
  std::uint32_t sampleRate = 32000;
  std::uint16_t channels = 1;  // 16-bit samples, interleaved
};

class AudioSink {
 public:
  using Done = std::function<void(int id)>;

  virtual ~AudioSink() = default;
  // false when the output cannot be opened (nothing to close then).
  virtual bool Open(const AudioFormat& format, Done done) = 0;
  // Queues `count` samples; they stay untouched by the owner until done(id).
  // false: not queued (no done follows).
  virtual bool Queue(int id, const std::int16_t* samples, std::size_t count) = 0;
  // Stops at once: buffers not yet played are dropped without done; after
  // it returns the sink touches no buffer and calls done no more.
  virtual void Close() = 0;
  virtual const char* Name() const = 0;
};

inline constexpr const char* kAudioSettingsKey = "SOFTWARE\\Quvenne\\VYX";
inline constexpr const char* kAudioOutputSetting = "AudioOutput";
inline constexpr const char* kDefaultWavFile = "audio.wav";

std::unique_ptr<AudioSink> MakeNullSink();
// path: where the WAV file goes below the engineering folder.
std::unique_ptr<AudioSink> MakeWavFileSink(const std::string& path);
// Null when the build has no ALSA.
std::unique_ptr<AudioSink> MakeAlsaSink();
// The sink the setting asks for, opened; the null sink when the one asked
// for cannot be opened.
std::unique_ptr<AudioSink> OpenConfiguredSink(const AudioFormat& format, AudioSink::Done done);

}  // namespace vyx::audio
