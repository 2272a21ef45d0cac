// The EMI-detector bindings: the "CISPRSimulation" switch replaces the
// acquisition count of the native plan (0 gives 10, 25 gives 25, none the
// native plan), the bandwidth tables and the CISPR-detector test forward to
// the native ones, and the EMC binding's window-less detector refuses a
// plan instead of inventing one.
#include <gtest/gtest.h>

#include "meascore/CISPRDetector.h"
#include "meascore/EMCDetector.h"
#include "meascore/managed/CISPRWrapper.h"
#include "meascore/managed/EMCWrapper.h"
#include "meascore/tests/ManagedTestSupport.h"
#include "sigcore/managed/DSPLExceptionCatcher.h"

namespace Quvenne::RF::Talsen::MeasCore {
using MeasCoreManagedTest::SettingsRoot;
using Quvenne::RF::VYX::DSPLWrapper::DSPLExceptionCatcher;

TEST(CISPRWrapper, TheSimulationSwitchReplacesTheNativeAcquisitionCount) {
    // A native detector planned with the same type, frequency and bandwidth supplies the reference
    // time and count.
    DSPL::CISPRDetector native(1e9);
    native.SetDetector(DSPL::CISPRQPk);
    double nativeT2 = 0.0;
    int nativeN = 0;
    native.GetHWAcqParameters(nativeT2, nativeN, 200e6, 120e3);
    // If the native count happened to be 10 or 25, a wrapper that ignored the switch would still
    // pass, so the test stops here in that case.
    ASSERT_NE(nativeN, 10);
    ASSERT_NE(nativeN, 25);
    // The row with -3 expects the native count: a negative value does not switch simulation on.
    const struct {
        const char* file;
        int n;
    } cases[] = {{"", nativeN}, {"CISPRSimulation=0\n", 10}, {"CISPRSimulation=25\n", 25},
                 {"CISPRSimulation=-3\n", nativeN}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The settings have to be in place before the wrapper is constructed, so that it finds
        // this case's value whenever it reads the switch.
        SettingsRoot root(c.file);
        CISPRWrapper wrapper;
        double T2 = 0.0;
        int N = 0;
        wrapper.GetAcqParameters(DetectorType::CISPRQPk, 200e6, 120e3, T2, N);
        EXPECT_EQ(N, c.n);
        // Simulation changes only the count; the acquisition time stays the native one in every
        // row.
        EXPECT_EQ(T2, nativeT2);
    }
}

TEST(EMCWrapper, TheWindowlessDetectorRefusesAPlanInEitherMode) {
    for (const char* file : {"", "CISPRSimulation=25\n"}) {
        SCOPED_TRACE(file);
        SettingsRoot root(file);
        EMCWrapper wrapper;
        // A non-empty text stands for simulation on, so this confirms that the second pass really
        // runs in the other mode.
        EXPECT_EQ(wrapper.IsSimulation(), *file != '\0');
        double T2 = -1.0;
        int N = -1;
        try {
            // The refusal must hold with simulation on too: the configured 25 must not stand in
            // for a plan that could not be made.
            wrapper.GetAcqParameters(DetectorType::CISPRPk, 200e6, 120e3, T2, N, -1.0);
            ADD_FAILURE() << "a plan without a window was answered";
        } catch (const DSPLExceptionCatcher& e) {
            // The code is checked as well as the type, because other native errors arrive as the
            // same exception class.
            EXPECT_EQ(e.ErrorCode, 10002);
        }
    }
}

TEST(DetectorWrappers, TablesAndTheCisprTestForwardToTheNativeOnes) {
    double d = 0, lo = 0, hi = 0, nd = 0, nlo = 0, nhi = 0;
    CISPRWrapper::Get6dBBW(50e6, DetectorType::CISPRAvg, d, lo, hi);
    // The native call takes its three outputs first and the wrapper takes them last, so the order
    // default, minimum, maximum must survive the reshuffle.
    DSPL::CISPRDetector::Get6dBBW(nd, nlo, nhi, 50e6, DSPL::CISPRAvg);
    EXPECT_EQ(d, nd);
    EXPECT_EQ(lo, nlo);
    EXPECT_EQ(hi, nhi);
    // A fixed figure besides the comparison: 50 MHz lies above 30 MHz and below 1 GHz, where the
    // standard bandwidth is 120 kHz.
    EXPECT_EQ(d, 120e3);
    EMCWrapper::GetRBWValue(50e6, EMCFilterType::FCC, d, lo, hi);
    DSPL::EMCDetector::GetRBWValue(nd, nlo, nhi, 50e6, DSPL::EMCFilterType::FCC);
    EXPECT_EQ(d, nd);
    EXPECT_EQ(lo, nlo);
    EXPECT_EQ(hi, nhi);
    // The values 0 to 11 are walked by number, which pins the managed enumeration's numbering: 9
    // and 10 must be refused although 8 and 11 on either side are accepted.
    for (int v = 0; v <= 11; ++v) {
        const auto t = static_cast<DetectorType>(v);
        const bool cispr = v == 6 || v == 7 || v == 8 || v == 11;
        EXPECT_EQ(CISPRWrapper::IsCISPRDetector(t), cispr) << v;
        EXPECT_EQ(EMCWrapper::IsCISPRDetector(t), cispr) << v;
    }
}

}  // namespace Quvenne::RF::Talsen::MeasCore
