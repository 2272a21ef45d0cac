/*
 * Defines the virtual destructor that lets a base pointer delete derived corrections.
 */
#include "devices/common/IFNormCorrectionBase.h"

namespace VYX_API {

IFNormCorrectionBase::~IFNormCorrectionBase() = default;

}  // namespace VYX_API
