#include "sigcore/utils/MatlabServerConnector.h"

namespace DSPL {

namespace {

class NoServerConnector : public MatlabServerConnector {
public:
    int Connect(const std::string&, std::shared_ptr<MatlabServer>& server) override {
        server.reset();
        return kClassNotRegistered;
    }
};

}  // namespace

MatlabServerConnector::~MatlabServerConnector() = default;

MatlabServerConnector& MatlabServerConnector::Default() {
    // Never destroyed: a library thread may still use it while the process exits.
    static NoServerConnector* const connector = new NoServerConnector();
    return *connector;
}

}  // namespace DSPL
