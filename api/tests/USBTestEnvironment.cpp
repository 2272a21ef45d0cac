// Private shared-object prefix and engineering folder for this test process,
// so that the named USB mutex and the shared log of one test never meet
// those of a test running beside it.
#include "platform/os/tests/PrivateTestPrefix.h"

static ::testing::Environment* const g_usbPrivatePrefix =
    ::testing::AddGlobalTestEnvironment(new vyx::test::PrivateTestPrefix);
