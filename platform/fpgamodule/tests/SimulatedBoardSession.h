#pragma once
// Test support: the simulated board reset, the module library loaded and one
// device handle opened on it; all undone again at the end of the test.
#include "platform/fpgamodule/FpgaModuleApi.h"
#include "platform/fpgamodule/SimulatedBoard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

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

// A test on the opened board with the plain register and pipe calls.
class SimulatedBoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        session.Open();
        device = session.device;
    }
    std::uint32_t Read(std::uint32_t address) {
        std::uint32_t v = 0;
        EXPECT_EQ(okFrontPanel_ReadRegister(device, address, &v), ok_NoError);
        return v;
    }
    void Write(std::uint32_t address, std::uint32_t value) {
        ASSERT_EQ(okFrontPanel_WriteRegister(device, address, value), ok_NoError);
    }
    void Send(int pipe, const std::vector<unsigned char>& bytes) {
        ASSERT_EQ(okFrontPanel_WriteToBlockPipeIn(device, pipe, 16, static_cast<long>(bytes.size()), bytes.data()),
                  static_cast<long>(bytes.size()));
    }
    SimulatedBoardSession session;
    SimulatedBoard& board = session.board;
    okFrontPanel_HANDLE device = nullptr;
};

}  // namespace vyx::fpga::test
