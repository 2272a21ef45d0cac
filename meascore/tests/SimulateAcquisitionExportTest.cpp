// The plain exported functions drive one process-wide simulation: strings
// replace the control file, GetCntlFile reports the settings taken by the
// last call, and the scope and IF forms write real samples.
#include "meascore/SimulateAcquisition.h"
#include "meascore/tests/SimTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace DSPL::SimTest {

TEST(SimulateAcquisitionExports, StringsSteerTheProcessWideSimulationAndGetCntlFileReportsTheirUse) {
    EngineeringFolder folder;
    SimulateRFAcquisition_SetParamStrings("CWREL 2e6", "SIG -20", "NOISE -200");
    std::vector<Cplx32> rf(2048);
    SimulateRFAcquisition(2048, 40.96e6, 1e9, 40e6, rf.data());
    EXPECT_EQ(GetCntlFile(), 1);
    EXPECT_NEAR(std::abs(ToneAt(rf, 2e6 / 40.96e6)), std::pow(10.0, -30.0 / 20.0), 1e-4);
    SimulateRFAcquisition(2048, 40.96e6, 1e9, 40e6, rf.data());
    EXPECT_EQ(GetCntlFile(), 0);

    // Scope mode turns CWREL into a 100 MHz tone; real parts only.
    std::vector<float> scope(2048);
    SimulateScopeAcquisition(2048, 250e6, scope.data());
    EXPECT_NEAR(std::abs(ToneAt(scope, 100e6 / 250e6)), std::pow(10.0, -30.0 / 20.0) / 2, 1e-4);

    std::vector<float> ifSamples(2048);
    SimulateIFAcquisition(2048, 250e6, 20e6, ifSamples.data());
    EXPECT_EQ(GetCntlFile(), 0);
    EXPECT_GT(MeanPower(ifSamples), 0.0);

    SimulateRFAcquisition_SetParamStrings(nullptr, nullptr, nullptr);
    SimulateRFAcquisition(2048, 40.96e6, 1e9, 40e6, rf.data());
    EXPECT_EQ(GetCntlFile(), 0);  // empty text is invalid: the default comb
}

}  // namespace DSPL::SimTest
