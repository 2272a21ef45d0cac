// The EMI-detector bindings' simulation switch from the settings value
// "CISPRSimulation": 0 gives 10 acquisitions, another count that count, and
// a missing or unusable value no simulation.
#include <gtest/gtest.h>

#include <string>

#include "meascore/managed/CisprSimulationSwitch.h"
#include "meascore/tests/ManagedTestSupport.h"

using MeasCoreManagedTest::SettingsRoot;
using Quvenne::RF::Talsen::MeasCore::CisprSimulationSwitch;

// Each row pairs one settings text with the expected switch state. Decimal and hexadecimal counts
// are both read, so 0x3 gives 3, while 4294967295, one less than 2 to the 32nd and too large for a
// signed 32-bit int, leaves simulation off just as plain text does.
TEST(CisprSimulationSwitch, TheSettingsValueSwitchesSimulationAndGivesItsCount) {
    const struct {
        const char* file;
        bool simulation;
        int acquisitions;
    } cases[] = {
        {"CISPRSimulation=0\n", true, 10},  {"CISPRSimulation=25\n", true, 25},
        {"CISPRSimulation=0x3\n", true, 3}, {"", false, 0},
        {"Other=5\n", false, 0},            {"CISPRSimulation=many\n", false, 0},
        {"CISPRSimulation=4294967295\n", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        SettingsRoot root(c.file);
        const CisprSimulationSwitch s = CisprSimulationSwitch::Read();
        EXPECT_EQ(s.simulation, c.simulation);
        // With simulation off the count is not compared, so the 0 in those rows is only a filler.
        if (c.simulation) {
            EXPECT_EQ(s.acquisitions, c.acquisitions);
        }
    }
}

TEST(CisprSimulationSwitch, TheEnvironmentVariableOverridesTheFile) {
    // The file gives 25 and the variable 7, so a count of 7 can only have come from the
    // environment.
    SettingsRoot root("CISPRSimulation=25\n");
    ::setenv("CISPRSimulation", "7", 1);
    const CisprSimulationSwitch s = CisprSimulationSwitch::Read();
    EXPECT_TRUE(s.simulation);
    EXPECT_EQ(s.acquisitions, 7);
}
