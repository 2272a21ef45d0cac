#pragma once
// SigCore's tests use the shared scratch folder of the test helpers.
#include "platform/os/tests/ScratchFolder.h"

namespace SigCoreTest {
using vyx::test::ReadBytes;
using vyx::test::ReadText;
using vyx::test::ScratchFolder;
using vyx::test::WriteBytes;
}  // namespace SigCoreTest
