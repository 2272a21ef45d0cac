// The AUDIO_ functions of the C interface with their older names: the audio
// consumer of the connected manager and the manager's demodulator.  Each
// checks the connection first; the start goes through the manager, which
// hands the consumer the current tuning.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "api/consumers/AudioConsumer.h"
#include "api/consumers/AudioProcessing.h"
#include "api/exports/ConnectedExport.h"
#include "api/exports/VYX_API.h"
#include "api/manager/cDataManager.h"

using VYX_API::AudioConsumer;
using VYX_API::cDataManager;
using VYX_API::ConnectedStatus;
using VYX_API::WriteResult;

// The client's callbacks are stored as they are.
static_assert(std::is_same_v<::AudioDataCallback, AudioConsumer::DataCallback>);
static_assert(std::is_same_v<::AudioDebugCallback, AudioConsumer::StatusCallback>);

namespace {

// body(consumer) with the connection check first; 9901 when the manager has
// no audio consumer.
template <class Body>
ReturnStatus WithAudio(const char* name, Body&& body) noexcept {
  return ConnectedStatus(name, [&](cDataManager& manager) -> ReturnStatus {
    AudioConsumer* audio = manager.GetAudioConsumer();
    if (audio == nullptr) return VYX_API::errorNotSupported;
    return body(*audio);
  });
}

// body(processing): the manager's demodulator, made with the manager.
template <class Body>
ReturnStatus WithProcessing(const char* name, Body&& body) noexcept {
  return ConnectedStatus(name, [&](cDataManager& manager) -> ReturnStatus {
    VYX_API::AudioProcessing* processing = manager.GetAudioProcessing();
    if (processing == nullptr) return VYX_API::errorNotSupported;
    return body(*processing);
  });
}

}  // namespace

extern "C" {

ReturnStatus AUDIO_Start(void) {
  return ConnectedStatus("AUDIO_Start", [](cDataManager& m) { return m.StartAudio(); });
}

ReturnStatus AUDIO_StartAudio(void) { return AUDIO_Start(); }

ReturnStatus AUDIO_Stop(void) {
  return WithAudio("AUDIO_Stop", [](AudioConsumer& a) {
    a.Stop();
    return VYX_API::noError;
  });
}

ReturnStatus AUDIO_StopAudio(void) { return AUDIO_Stop(); }

ReturnStatus AUDIO_Running(bool* running) {
  return WithAudio("AUDIO_Running", [&](AudioConsumer& a) { return WriteResult(running, a.IsRunning()); });
}

ReturnStatus AUDIO_GetEnable(bool* enabled) { return AUDIO_Running(enabled); }

ReturnStatus AUDIO_GetData(int16_t* data, int inSize, uint16_t* outSize) {
  return WithAudio("AUDIO_GetData", [&](AudioConsumer& a) -> ReturnStatus {
    if (data == nullptr || outSize == nullptr || inSize < 0) return VYX_API::errorParameter;
    // The count answered is 16-bit: a larger buffer takes at most that many.
    const auto wanted = static_cast<std::uint16_t>(std::min<int>(inSize, std::numeric_limits<std::uint16_t>::max()));
    *outSize = a.GetData(data, wanted);
    return VYX_API::noError;
  });
}

ReturnStatus AUDIO_RegisterDataCallback(AudioDataCallback callback) {
  return WithAudio("AUDIO_RegisterDataCallback", [&](AudioConsumer& a) {
    a.RegisterDataCallback(callback);
    return VYX_API::noError;
  });
}

ReturnStatus AUDIO_RegisterDebugCallback(AudioDebugCallback callback) {
  return WithAudio("AUDIO_RegisterDebugCallback", [&](AudioConsumer& a) {
    a.RegisterStatusCallback(callback);
    return VYX_API::noError;
  });
}

ReturnStatus AUDIO_GetOverflow(bool* overflow, uint64_t* droppedBlocks) {
  return WithAudio("AUDIO_GetOverflow", [&](AudioConsumer& a) -> ReturnStatus {
    if (overflow == nullptr || droppedBlocks == nullptr) return VYX_API::errorParameter;
    // One reading, so that the flag and the count agree.
    const std::uint64_t dropped = a.GetDroppedBlocks();
    *overflow = dropped > 0;
    *droppedBlocks = dropped;
    return VYX_API::noError;
  });
}

ReturnStatus AUDIO_SetMode(int mode) {
  return WithAudio("AUDIO_SetMode", [&](AudioConsumer& a) {
    a.SetMode(mode);
    return VYX_API::noError;
  });
}

ReturnStatus AUDIO_GetMode(int* mode) {
  return WithAudio("AUDIO_GetMode", [&](AudioConsumer& a) { return WriteResult(mode, a.GetMode()); });
}

ReturnStatus AUDIO_SetVolume(float volume) {
  return WithProcessing("AUDIO_SetVolume", [&](VYX_API::AudioProcessing& p) {
    // Any volume is taken as given: only a number is (it scales every sample).
    if (!std::isfinite(volume)) return VYX_API::errorParameter;
    p.SetVolume(volume);
    return VYX_API::noError;
  });
}

ReturnStatus AUDIO_GetVolume(float* volume) {
  return WithProcessing("AUDIO_GetVolume",
                        [&](VYX_API::AudioProcessing& p) { return WriteResult(volume, p.GetVolume()); });
}

ReturnStatus AUDIO_SetMute(bool mute) {
  return WithAudio("AUDIO_SetMute", [&](AudioConsumer& a) {
    a.SetMute(mute);
    return VYX_API::noError;
  });
}

ReturnStatus AUDIO_GetMute(bool* mute) {
  return WithAudio("AUDIO_GetMute", [&](AudioConsumer& a) { return WriteResult(mute, a.GetMute()); });
}

ReturnStatus AUDIO_SetFrequencyOffset(double hertz) {
  return WithAudio("AUDIO_SetFrequencyOffset", [&](AudioConsumer& a) { return a.SetFrequencyOffset(hertz); });
}

ReturnStatus AUDIO_GetFrequencyOffset(double* hertz) {
  return WithAudio("AUDIO_GetFrequencyOffset",
                   [&](AudioConsumer& a) { return WriteResult(hertz, a.GetFrequencyOffset()); });
}

}  // extern "C"
