#pragma once
// Test support for the board-control library: a private settings root with
// the default design file named, the simulated board reset, the library's
// standard output captured while an object is made or used, and the
// objects' devices and the module library released at the end (the object
// itself releases nothing).  The constructor may raise the test thread to a
// real-time policy; the fixture puts it back.
#include "api/tests/support/ScopedProgramDataRoot.h"
#include "platform/fpgamodule/SimulatedBoard.h"
#include "tools/fpgadspbench/tests/BoardTestSupport.h"
#include "tools/patgenctl/CPatGenCtl.h"
#include "tools/patgenctl/PatGenCtlSettings.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace vyx::patgen::test {

class PatGenCtlFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv(kPatGenBitfileSetting, "top.bit", 1);
        ::unsetenv(vyx::fpga::kFpgaModuleLibrarySetting);
        board.Reset();
    }
    void TearDown() override {
        for (okCFrontPanel* device : m_devices) delete device;
        okFrontPanelDLL_FreeLib();
        ::unsetenv(kPatGenBitfileSetting);
        board.Reset();
    }

    // A new object, with what its constructor printed in `text`.
    std::unique_ptr<CPatGenCtl> Make(std::string& text) {
        ::testing::internal::CaptureStdout();
        auto ctl = std::make_unique<CPatGenCtl>();
        text = ::testing::internal::GetCapturedStdout();
        m_raised = ThreadIsRealTime();
        const sched_param normal{};
        ::pthread_setschedparam(::pthread_self(), SCHED_OTHER, &normal);
        if (ctl->m_device != nullptr) m_devices.push_back(ctl->m_device);
        return ctl;
    }
    // A brought-up object with the board's record cleared.
    std::unique_ptr<CPatGenCtl> MakeUp() {
        std::string text;
        auto ctl = Make(text);
        EXPECT_NE(ctl->m_device, nullptr) << text;
        board.ClearCalls();
        return ctl;
    }
    // The line the constructor prints when the thread's real-time request
    // was refused (this depends on the rights the test runs with).
    std::string PriorityLine() const { return m_raised ? "" : "\nSet process priority failed.\n"; }

    static bool ThreadIsRealTime() {
        int policy = 0;
        sched_param param{};
        return ::pthread_getschedparam(::pthread_self(), &policy, &param) == 0 && policy == SCHED_FIFO;
    }
    void Faults(void (*set)(vyx::fpga::SimulatedBoardFaults&)) {
        vyx::fpga::SimulatedBoardFaults f;
        set(f);
        board.SetFaults(f);
    }

    VYX_API::test::ScopedProgramDataRoot root{"patgenctl"};
    vyx::fpga::SimulatedBoard& board = vyx::fpga::SimulatedBoard::instance();
    bool m_raised = false;

private:
    std::vector<okCFrontPanel*> m_devices;
};

}  // namespace vyx::patgen::test
