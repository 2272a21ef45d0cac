#pragma once
// Test support: the simulated board reset, the module library loaded and one
// device handle opened on it; all undone again at the end of the test.
#include "platform/fpgamodule/FpgaModuleApi.h"
#include "platform/fpgamodule/SimulatedBoard.h"

#include <gtest/gtest.h>

namespace vyx::fpga::test {

class SimulatedBoardSession {
public:
    // Call from SetUp (it asserts).
    void Open() {
        board.Reset();
        ASSERT_NE(okFrontPanelDLL_LoadLib(nullptr), 0);
        device = okFrontPanel_Construct();
        ASSERT_EQ(okFrontPanel_OpenBySerial(device, ""), ok_NoError);
        board.ClearCalls();
    }
    ~SimulatedBoardSession() {
        if (device != nullptr) okFrontPanel_Destruct(device);
        okFrontPanelDLL_FreeLib();
        board.Reset();
    }
    SimulatedBoard& board = SimulatedBoard::instance();
    okFrontPanel_HANDLE device = nullptr;
};

}  // namespace vyx::fpga::test
