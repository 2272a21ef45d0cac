/*
 * Starts a MATLAB bridge and turns a DSPLException raised on the way into null, so that the caller
 * only tests a pointer; other exceptions pass through.
 */
#include "api/manager/DebugPlots.h"

#include "api/usb/UsbLog.h"
#include "sigcore/infra/DSPLException.h"

namespace VYX_API {

std::unique_ptr<DSPL::MLAccess> OpenDebugPlots(DSPL::MatlabServerConnector& connector, bool& failureLogged,
                                               const char* what) {
  try {
    return std::make_unique<DSPL::MLAccess>(nullptr, connector);
  } catch (const DSPL::DSPLException& e) {
    if (!failureLogged) {
      // Never cleared here, so a later success does not bring the message back.
      failureLogged = true;
      VYX_USB_LOG(LOG_ERROR, "%s (%s)", what, e.GetMessage());
    }
    return nullptr;
  }
}

}  // namespace VYX_API
