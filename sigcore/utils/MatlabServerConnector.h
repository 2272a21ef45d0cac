#pragma once
// Creates (or attaches to) the MATLAB automation server registered under a
// program identifier, for CMatlabEngine.  The default connector stands for
// this platform, where no automation server is registered: it reports the
// server missing, so every bridge construction fails with the bridge's
// "MATLAB access error".  Tests and any stand-in service pass their own.
#include <memory>
#include <string>

#include "sigcore/SigCoreExport.h"
#include "sigcore/utils/MatlabServer.h"

namespace DSPL {

class SIGCORE_EXPORT MatlabServerConnector {
public:
    // The result code of a program identifier that no server is registered under.
    static constexpr int kClassNotRegistered = static_cast<int>(0x80040154u);

    virtual ~MatlabServerConnector();

    // 0 and server set to the instance, or the failure code (server left null).
    virtual int Connect(const std::string& programId, std::shared_ptr<MatlabServer>& server) = 0;

    // The connector of this platform (reports kClassNotRegistered); shared,
    // stateless.
    static MatlabServerConnector& Default();
};

}  // namespace DSPL
