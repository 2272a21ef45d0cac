// Private shared-object prefix and engineering folder for this test process: the producer
// and the frame statistics log and write engineering files.
#include "platform/os/tests/PrivateTestPrefix.h"

static ::testing::Environment* const g_privatePrefix =
    ::testing::AddGlobalTestEnvironment(new vyx::test::PrivateTestPrefix);
