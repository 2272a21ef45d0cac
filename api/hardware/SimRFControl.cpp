/*
 * Passes both constructor arguments straight to RFControl and adds no state.
 */
#include "api/hardware/SimRFControl.h"

namespace VYX_API {

SimRFControl::SimRFControl(DataManagerBase* manager, cUSBControlBase* controller) : RFControl(manager, controller) {}

SimRFControl::~SimRFControl() = default;

}  // namespace VYX_API
