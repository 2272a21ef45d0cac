/*
 * Hands a frame group to the consumers in one of two ways, chosen by the source's skip count.
 * Without a skip the frames go straight through and the counter stays untouched. With a skip, the
 * caller's counter carries the frames dispatched since the last skip from call to call and decides
 * both when to re-arm and which consumers still take frames.
 */
#include "api/usb/FileProducer.h"

#include <algorithm>

#include "api/usb/FileFrameSource.h"

namespace VYX_API {

std::atomic<std::uint64_t> FileProducer::s_readyTimeouts{0};

FileProducer::~FileProducer() {
  // The thread calls the overridden dispatch: it ends before this part of the object goes.
  Disconnect();
}

void FileProducer::DispatchFrames(IFrame* group, IFrameSource* source, IThrottle*, std::uint64_t& counter) {
  // A source of another type counts as no skip, so file is non-null wherever the skip path uses
  // it.
  auto* file = dynamic_cast<FileFrameSource*>(source);
  const std::uint64_t skip = file != nullptr ? file->SkipFrames() : 0;
  const std::vector<IConsumer*>& consumers = Consumers();
  std::uint8_t* const first = group->GetData();
  const std::int32_t frames = group->FramesPerGroup();
  const std::size_t stride = static_cast<std::size_t>(group->FrameBytes());

  if (skip == 0) {
    std::uint8_t* frame = first;
    for (std::int32_t i = 0; i < frames; ++i, frame += stride) {
      for (IConsumer* c : consumers) {
        if (c->GetBlockFrames() > 0 && c->IsRunning() && c->GetStatusCode() == 0) c->CopyFrame(frame);
      }
    }
    return;
  }

  std::int32_t largest = 0;
  for (IConsumer* c : consumers) {
    if (c->IsRunning()) largest = std::max(largest, c->GetBlockFrames());
  }
  if (largest <= 0) return;
  if (counter >= static_cast<std::uint64_t>(largest)) {
    IConsumer* iq = IQBlockConsumer();
    for (IConsumer* c : consumers) {
      if (!c->IsRunning() || c->GetBlockFrames() <= 0) continue;
      if (c == iq && GetWaitForIQ() == 0) continue;
      if (!c->WaitForReady(kReadyWaitMs)) s_readyTimeouts.fetch_add(1);
    }
    for (IConsumer* c : consumers) c->ResetBuffers(true);
    counter = 0;
    file->Skip(skip);
  }
  for (IConsumer* c : consumers) {
    // A consumer whose block is already covered sits out until the next re-arm. With blocks of 4
    // and 10 and groups of 2, the first takes the groups at counter 0 and 2, the second those at 0
    // to 8; at 10 both start again.
    if (!c->IsRunning() || c->GetStatusCode() != 0 || c->GetBlockFrames() <= static_cast<std::int32_t>(counter)) {
      continue;
    }
    std::uint8_t* frame = first;
    for (std::int32_t i = 0; i < frames; ++i, frame += stride) c->CopyFrame(frame);
  }
  counter += static_cast<std::uint64_t>(frames);
}

}  // namespace VYX_API
