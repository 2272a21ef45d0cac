#pragma once
// Base of the HDR normalisation correction that the alignment attaches to the
// channel corrections; its operations are the device library's own.

namespace VYX_API {

class HDRNormCorrectionBase {
 public:
  /* 0 */ virtual ~HDRNormCorrectionBase();
};

}  // namespace VYX_API
