/*
 * Anchors the interface's vtable through its one out-of-line virtual member.
 */
#include "sigcore/utils/MatlabServer.h"

namespace DSPL {

MatlabServer::~MatlabServer() = default;

}  // namespace DSPL
