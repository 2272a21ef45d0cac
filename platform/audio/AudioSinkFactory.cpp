/*
 * Turns the setting's text into a sink kind and file name, then opens that sink or falls back.
 */
#include <cctype>
#include <string>

#include "platform/audio/AudioSink.h"
#include "platform/os/Settings.h"

namespace vyx::audio {

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::unique_ptr<AudioSink> OpenConfiguredSink(const AudioFormat& format, AudioSink::Done done) {
  std::string choice;
  if (vyx::os::readSetting(kAudioSettingsKey, kAudioOutputSetting, choice) != 0) choice.clear();
  // Only the kind is lowercased: "WAV:My.wav" gives "wav", while the name keeps its case.
  const std::string kind = Lower(choice.substr(0, choice.find(':')));
  std::unique_ptr<AudioSink> sink;
  if (kind == "wav") {
    const std::size_t colon = choice.find(':');
    sink = MakeWavFileSink(colon == std::string::npos || colon + 1 == choice.size() ? kDefaultWavFile
                                                                                   : choice.substr(colon + 1));
  } else if (kind != "null") {
    // Unset or unknown kinds also land here; the result may be null.
    sink = MakeAlsaSink();
  }
  // Passes a copy of done, because the fallback below still needs it.
  if (sink && sink->Open(format, done)) return sink;
  sink = MakeNullSink();
  sink->Open(format, std::move(done));
  return sink;
}

}  // namespace vyx::audio
