#pragma once
// The frame descriptor a swept acquisition was registered under, with the
// acquisition's configuration: the swept consumer matches arriving frames to
// the acquisition by this descriptor.
#include <cstdint>
#include <memory>

#include "api/swept/SweptAcquisitionConfig.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT SweptConsumerFrameDescriptor {
 public:
  SweptConsumerFrameDescriptor(std::uint16_t descriptor, std::unique_ptr<SweptAcquisitionConfig> configuration)
      : frameDescriptor(descriptor), config(std::move(configuration)) {}
  virtual ~SweptConsumerFrameDescriptor() = default;

  // The 16-bit descriptor of the settings the acquisition was made under.
  std::uint32_t frameDescriptor = 0;
  // Never null: the registration supplies an empty configuration for none.
  std::unique_ptr<SweptAcquisitionConfig> config;
};

}  // namespace VYX_API
