// The EMI-detector bindings' simulation switch from the settings value
// "CISPRSimulation": 0 gives 10 acquisitions, another count that count, and
// a missing or unusable value no simulation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "meascore/managed/CisprSimulationSwitch.h"

using Quvenne::RF::Talsen::MeasCore::CisprSimulationSwitch;
namespace fs = std::filesystem;

namespace {

// A private ProgramData root with the settings file text (none when empty).
class SettingsRoot {
public:
    explicit SettingsRoot(const std::string& text) {
        if (const char* old = std::getenv("VYX_PROGRAMDATA")) m_saved = old, m_had = true;
        m_root = fs::path(::testing::TempDir()) / ("cispr-switch-" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "Quvenne" / "VYX");
        fs::permissions(m_root, fs::perms::owner_all);
        if (!text.empty()) std::ofstream(m_root / "Quvenne" / "VYX" / "settings.conf") << text;
        ::setenv("VYX_PROGRAMDATA", m_root.c_str(), 1);
        ::unsetenv("CISPRSimulation");
    }
    ~SettingsRoot() {
        if (m_had) ::setenv("VYX_PROGRAMDATA", m_saved.c_str(), 1);
        else ::unsetenv("VYX_PROGRAMDATA");
        ::unsetenv("CISPRSimulation");
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }

private:
    fs::path m_root;
    std::string m_saved;
    bool m_had = false;
};

}  // namespace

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
        if (c.simulation) {
            EXPECT_EQ(s.acquisitions, c.acquisitions);
        }
    }
}

TEST(CisprSimulationSwitch, TheEnvironmentVariableOverridesTheFile) {
    SettingsRoot root("CISPRSimulation=25\n");
    ::setenv("CISPRSimulation", "7", 1);
    const CisprSimulationSwitch s = CisprSimulationSwitch::Read();
    EXPECT_TRUE(s.simulation);
    EXPECT_EQ(s.acquisitions, 7);
}
