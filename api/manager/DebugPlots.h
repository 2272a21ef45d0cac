#pragma once
// The MATLAB bridge of the library's engineering plots (OPT_VNA_MATLAB and
// the like).  On this platform the bridge usually cannot start; its owner
// then skips the plots and says why once.
#include <memory>

#include "sigcore/utils/MatlabAccess.h"
#include "sigcore/utils/MatlabServerConnector.h"

namespace VYX_API {

// A bridge through connector, or null when it cannot start; the first such
// failure of an owner (failureLogged: the owner's flag, set here) is logged
// under LOG_ERROR as "<what> (<reason>)".
std::unique_ptr<DSPL::MLAccess> OpenDebugPlots(DSPL::MatlabServerConnector& connector, bool& failureLogged,
                                               const char* what);

}  // namespace VYX_API
