/*
 * Defines the virtual destructor through which derived corrections are deleted by base pointer.
 */
#include "devices/common/HDRNormCorrectionBase.h"

namespace VYX_API {

HDRNormCorrectionBase::~HDRNormCorrectionBase() = default;

}  // namespace VYX_API
