#pragma once
// The interface library's hardware configuration file as the device
// libraries' hardware models see it (ConfigFileBase): the record a test sets,
// with every reload and reset counted.
#include <vector>

#include "api/hardware/ConfigFileBase.h"

namespace VYX_API::test {

class FakeConfigFile : public VYX_API::ConfigFileBase {
 public:
  VYX_API::HwConfigSettings settings{};
  std::vector<bool> resets;
  int reloads = 0;
  VYX_API::HwConfigSettings* GetSettings(VYX_API::HwConfigSettings* out) override {
    if (out != nullptr) *out = settings;
    return out;
  }
  bool Reload() override {
    ++reloads;
    return false;
  }
  void Reset(bool loaded) override { resets.push_back(loaded); }
};

}  // namespace VYX_API::test
