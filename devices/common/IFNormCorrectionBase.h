#pragma once
// Base of the IF normalisation correction that the alignment attaches to the
// channel corrections; its operations are the device library's own.

namespace VYX_API {

class IFNormCorrectionBase {
 public:
  /* 0 */ virtual ~IFNormCorrectionBase();
};

}  // namespace VYX_API
