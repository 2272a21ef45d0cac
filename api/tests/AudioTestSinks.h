#pragma once
// Audio outputs for the player and consumer tests: one that records what it
// is given and hands buffers back when the test says so (or at once), and
// the same that never hands anything back.
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/AudioSink.h"

namespace VYX_API::test {

struct SinkRecord {
  std::mutex mutex;
  std::vector<int> queuedIds;
  std::vector<std::int16_t> samples;  // everything queued, in order
  std::deque<int> held;               // queued, not yet handed back
  bool closed = false;
  bool opened = false;
  vyx::audio::AudioSink::Done done;

  std::size_t Queued() {
    std::lock_guard<std::mutex> lock(mutex);
    return queuedIds.size();
  }
  // Hands the oldest held buffer back; false when none is held.
  bool ReturnOne() {
    vyx::audio::AudioSink::Done d;
    int id = -1;
    {
      std::lock_guard<std::mutex> lock(mutex);
      if (held.empty() || closed) return false;
      id = held.front();
      held.pop_front();
      d = done;
    }
    if (d) d(id);
    return true;
  }
};

class RecordingSink : public vyx::audio::AudioSink {
 public:
  // returnAtOnce: hand each buffer back within Queue.
  RecordingSink(std::shared_ptr<SinkRecord> record, bool returnAtOnce, bool opens = true)
      : m_record(std::move(record)), m_returnAtOnce(returnAtOnce), m_opens(opens) {}
  bool Open(const vyx::audio::AudioFormat& format, Done done) override {
    std::lock_guard<std::mutex> lock(m_record->mutex);
    if (!m_opens || format.sampleRate != 32000 || format.channels != 1) return false;
    m_record->done = std::move(done);
    m_record->opened = true;
    return true;
  }
  bool Queue(int id, const std::int16_t* samples, std::size_t count) override {
    {
      std::lock_guard<std::mutex> lock(m_record->mutex);
      if (m_record->closed) return false;
      m_record->queuedIds.push_back(id);
      m_record->samples.insert(m_record->samples.end(), samples, samples + count);
      m_record->held.push_back(id);
    }
    if (m_returnAtOnce) m_record->ReturnOne();
    return true;
  }
  void Close() override {
    std::lock_guard<std::mutex> lock(m_record->mutex);
    m_record->closed = true;
  }
  const char* Name() const override { return "recording"; }

 private:
  std::shared_ptr<SinkRecord> m_record;
  bool m_returnAtOnce;
  bool m_opens;
};

// A fresh folder as the current directory for the scope (the link file
// "sharedmem" is made there), removed with its content afterwards.
class ScopedCurrentFolder {
 public:
  ScopedCurrentFolder() {
    m_previous = std::filesystem::current_path();
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp != nullptr ? tmp : "/tmp") + "/vyx-audio-XXXXXX";
    std::vector<char> name(templ.begin(), templ.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) != nullptr) {
      m_path = name.data();
      std::filesystem::current_path(m_path);
    }
  }
  ~ScopedCurrentFolder() {
    std::error_code ec;
    std::filesystem::current_path(m_previous, ec);
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
  }
  bool Made() const { return !m_path.empty(); }

 private:
  std::filesystem::path m_previous;
  std::string m_path;
};

// Sets an environment variable (which overrides the settings file) for the scope.
struct ScopedEnv {
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() { unsetenv(m_name.c_str()); }
  std::string m_name;
};

}  // namespace VYX_API::test
