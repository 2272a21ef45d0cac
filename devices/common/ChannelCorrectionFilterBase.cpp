/*
 * Emits the interface's virtual destructor once, outside the header its implementers include.
 */
#include "devices/common/ChannelCorrectionFilterBase.h"

namespace VYX_API {

ChannelCorrectionFilterBase::~ChannelCorrectionFilterBase() = default;

}  // namespace VYX_API
