// The audio outputs: the null sink hands buffers back in order and stops
// at Close; the WAV-file sink writes a PCM file with its sizes kept up to
// date; the setting picks the sink.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/AudioSink.h"
#include "platform/os/EngineeringDir.h"

namespace vyx::audio {
namespace {

struct Returns {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<int> ids;
  AudioSink::Done Done() {
    return [this](int id) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        ids.push_back(id);
      }
      changed.notify_all();
    };
  }
  // Waits (as a guard against a hang, not a timing check) for n returns.
  bool WaitFor(std::size_t n) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), [&] { return ids.size() >= n; });
  }
};

// The setting comes from the environment, which overrides the file.
struct ScopedSetting {
  explicit ScopedSetting(const char* value) {
    if (value != nullptr) {
      setenv(kAudioOutputSetting, value, 1);
    } else {
      unsetenv(kAudioOutputSetting);
    }
  }
  ~ScopedSetting() { unsetenv(kAudioOutputSetting); }
};

TEST(NullAudioSink, HandsBuffersBackInTheOrderQueued) {
  Returns r;
  auto sink = MakeNullSink();
  ASSERT_TRUE(sink->Open(AudioFormat{}, r.Done()));
  std::vector<std::int16_t> samples(320);  // 10 ms each
  for (int id : {3, 1, 2}) EXPECT_TRUE(sink->Queue(id, samples.data(), samples.size()));
  ASSERT_TRUE(r.WaitFor(3));
  EXPECT_EQ(r.ids, (std::vector<int>{3, 1, 2}));
  sink->Close();
  EXPECT_FALSE(sink->Queue(4, samples.data(), samples.size())) << "closed";
}

TEST(NullAudioSink, CloseDropsWhatIsStillQueued) {
  Returns r;
  auto sink = MakeNullSink();
  ASSERT_TRUE(sink->Open(AudioFormat{}, r.Done()));
  std::vector<std::int16_t> samples(32000 * 60);  // a minute: never played before Close
  EXPECT_TRUE(sink->Queue(7, samples.data(), samples.size()));
  sink->Close();
  std::lock_guard<std::mutex> lock(r.mutex);
  EXPECT_TRUE(r.ids.empty());
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::uint32_t Le32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
  return v;
}

TEST(WavFileAudioSink, WritesA16BitPcmFileAndHandsEachBufferBack) {
  const std::string name = "wav-sink-test.wav";
  const std::string path = vyx::os::engineeringFilePath(name);
  ::unlink(path.c_str());
  Returns r;
  {
    auto sink = MakeWavFileSink(name);
    ASSERT_TRUE(sink->Open(AudioFormat{32000, 1}, r.Done()));
    const std::vector<std::int16_t> a = {1, -2, 300}, b = {-32768, 32767};
    EXPECT_TRUE(sink->Queue(0, a.data(), a.size()));
    EXPECT_TRUE(sink->Queue(1, b.data(), b.size()));
    EXPECT_EQ(r.ids, (std::vector<int>{0, 1})) << "handed back at once";
    // The sizes are right before Close.
    const std::string open = ReadFile(path);
    ASSERT_EQ(open.size(), 44u + 10u);
    EXPECT_EQ(Le32(open, 40), 10u);
  }
  const std::string f = ReadFile(path);
  ASSERT_EQ(f.size(), 54u);
  EXPECT_EQ(f.substr(0, 4), "RIFF");
  EXPECT_EQ(Le32(f, 4), 46u);
  EXPECT_EQ(f.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(Le32(f, 16), 16u);
  EXPECT_EQ(Le32(f, 20) & 0xFFFF, 1u);          // PCM
  EXPECT_EQ(Le32(f, 20) >> 16, 1u);             // mono
  EXPECT_EQ(Le32(f, 24), 32000u);
  EXPECT_EQ(Le32(f, 28), 64000u);
  EXPECT_EQ(Le32(f, 32), 2u | (16u << 16));     // block alignment, bits
  EXPECT_EQ(f.substr(36, 4), "data");
  std::vector<std::int16_t> data(5);
  std::memcpy(data.data(), f.data() + 44, 10);
  EXPECT_EQ(data, (std::vector<std::int16_t>{1, -2, 300, -32768, 32767}));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(WavFileAudioSink, RefusesANameThatClimbsOutOfTheEngineeringFolder) {
  Returns r;
  auto sink = MakeWavFileSink("../outside.wav");
  EXPECT_FALSE(sink->Open(AudioFormat{}, r.Done()));
}

TEST(AudioSinkSetting, PicksTheSinkTheSettingNames) {
  Returns r;
  {
    ScopedSetting s("null");
    EXPECT_STREQ(OpenConfiguredSink(AudioFormat{}, r.Done())->Name(), "null");
  }
  {
    ScopedSetting s("wav:setting-test.wav");
    auto sink = OpenConfiguredSink(AudioFormat{}, r.Done());
    EXPECT_STREQ(sink->Name(), "wav");
    sink->Close();
    EXPECT_EQ(ReadFile(vyx::os::engineeringFilePath("setting-test.wav")).size(), 44u);
  }
  {
    ScopedSetting s("WAV");
    EXPECT_STREQ(OpenConfiguredSink(AudioFormat{}, r.Done())->Name(), "wav");
  }
  {
    // A WAV file that cannot be made leaves the null sink.
    ScopedSetting s("wav:../outside.wav");
    EXPECT_STREQ(OpenConfiguredSink(AudioFormat{}, r.Done())->Name(), "null");
  }
  {
    // The default: the ALSA device when the build has ALSA and the machine a device, else null.
    ScopedSetting s(nullptr);
    const std::string name = OpenConfiguredSink(AudioFormat{}, r.Done())->Name();
    EXPECT_TRUE(name == "alsa" || name == "null") << name;
    if (!MakeAlsaSink()) {
      EXPECT_EQ(name, "null");
    }
  }
}

}  // namespace
}  // namespace vyx::audio
