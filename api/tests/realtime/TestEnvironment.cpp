// Private shared-object prefix and engineering folder for this test process.
#include "platform/os/tests/PrivateTestPrefix.h"

static ::testing::Environment* const g_privatePrefix =
    ::testing::AddGlobalTestEnvironment(new vyx::test::PrivateTestPrefix);
