// The device manager's side of IQ streaming, audio and IF streaming: the
// consumers of their slots, the tuning they are handed, the streaming start,
// its state and its wait, and the stops at disconnect.
#include "api/consumers/AudioConsumer.h"
#include "api/consumers/AudioProcessing.h"
#include "api/consumers/FileConsumer.h"
#include "api/consumers/IQStreamConsumer.h"
#include "api/manager/cDataManager.h"
#include "api/usb/cUSBController.h"
#include "devices/common/cHW.h"

namespace VYX_API {

namespace {
constexpr ReturnStatus kIQStreamNotEnabled = 1304;
}

AudioConsumer* cDataManager::GetAudioConsumer() {
  return dynamic_cast<AudioConsumer*>(m_consumers[DeviceLayerFactory::CONSUMER_AUDIO].get());
}

FileConsumer* cDataManager::GetFileConsumer() {
  return dynamic_cast<FileConsumer*>(m_consumers[DeviceLayerFactory::CONSUMER_FILE].get());
}

void cDataManager::HandTuningToAudio() {
  AudioConsumer* audio = GetAudioConsumer();
  if (audio == nullptr) return;
  double tuned = m_cachedCenterFreq.value;
  if (m_hw) m_hw->GetCenterFreq(&tuned);
  audio->SetBandwidth(m_cachedIQBandwidth.value);
  audio->SetIFFrequency(m_hw ? m_hw->GetDigitalIFFreq() : 0.0);
  audio->SetSampleRate(m_limits.ADCSampleRate);
  audio->SetCenterFrequency(tuned);
}

ReturnStatus cDataManager::StartAudio() {
  AudioConsumer* audio = GetAudioConsumer();
  if (audio == nullptr) return errorNotSupported;
  HandTuningToAudio();
  return audio->Start(m_audioProcessing.get());
}

ReturnStatus cDataManager::StartIQStream() {
  IQStreamConsumer* stream = GetIQStreamConsumer();
  if (stream == nullptr) return errorNotSupported;
  if (stream->IsRunning()) return noError;
  if (_simMode && _usb) m_gainScaling = _usb->GetSampleScaling();
  double tuned = m_cachedCenterFreq.value;
  if (m_hw) m_hw->GetCenterFreq(&tuned);
  stream->SetReferenceLevel(m_cachedRefLevel.value);
  stream->SetCenterFrequency(tuned);
  stream->SetIFCenterFrequency(m_hw ? m_hw->GetDigitalIFFreq() : 0.0);
  stream->SetADCSampleRate(m_limits.ADCSampleRate);
  stream->SetGainScaling(m_gainScaling);
  return stream->Start();
}

ReturnStatus cDataManager::UpdateIQStreamAcqParameters() { return StartIQStream(); }

ReturnStatus cDataManager::GetIQStreamEnabled(bool* enabled) {
  if (enabled == nullptr) return errorParameter;
  IQStreamConsumer* stream = GetIQStreamConsumer();
  *enabled = stream != nullptr && stream->IsRunning();
  return noError;
}

ReturnStatus cDataManager::WaitForIQStreamDataReady(std::int32_t timeoutMs, bool* ready) {
  IQStreamConsumer* stream = GetIQStreamConsumer();
  if (stream == nullptr) {
    if (ready != nullptr) *ready = false;
    return kIQStreamNotEnabled;
  }
  return stream->WaitForIQDataReady(timeoutMs, ready);
}

void cDataManager::StopStreamingConsumers() {
  if (IQStreamConsumer* stream = GetIQStreamConsumer()) stream->Stop();
  if (AudioConsumer* audio = GetAudioConsumer()) audio->Stop();
  // A raw-frame recording in progress ends with the connection as well: its
  // writer would otherwise wait on a ring no frame reaches any more.
  if (FileConsumer* file = GetFileConsumer()) file->Stop();
}

}  // namespace VYX_API
