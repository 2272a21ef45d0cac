#pragma once
// Helpers of the measurement binding layer's tests: managed arrays built
// from values, the reports of failed diagnostic assertions, the message of a
// raised runtime exception, and a private ProgramData root with a settings
// file.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "meascore/managed/Debug.h"
#include "sigcore/managed/RuntimeExceptions.h"
#include "sigcore/managed/VYXArray.h"

namespace MeasCoreManagedTest {

using Quvenne::RF::VYX::Shared::FloatArray;
using Quvenne::RF::VYX::Shared::IQArray;

inline FloatArray Floats(const std::vector<float>& v) {
    FloatArray a;
    a.SetCount(static_cast<int>(v.size()));
    for (int i = 0; i < a.Count(); ++i) a[i] = v[static_cast<std::size_t>(i)];
    return a;
}

inline std::vector<float> Values(const FloatArray& a) {
    std::vector<float> v;
    for (int i = 0; i < a.Count(); ++i) v.push_back(a[i]);
    return v;
}

// Collects the reports of failed assertions while it lives.
class AssertionReports {
public:
    AssertionReports()
        : m_previous(System::Diagnostics::Debug::SetListener([this](const std::string& m) { reports.push_back(m); })) {}
    ~AssertionReports() { System::Diagnostics::Debug::SetListener(m_previous); }
    AssertionReports(const AssertionReports&) = delete;
    AssertionReports& operator=(const AssertionReports&) = delete;
    std::vector<std::string> reports;

private:
    System::Diagnostics::Debug::Listener m_previous;
};

// The message of the E that call raises ("" and a failure when none).
template <class E>
std::string MessageOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const E& e) {
        return e.Message();
    }
    ADD_FAILURE() << "nothing raised";
    return {};
}

// A private ProgramData root with the settings file text (none when empty).
class SettingsRoot {
public:
    explicit SettingsRoot(const std::string& text) {
        if (const char* old = std::getenv("VYX_PROGRAMDATA")) m_saved = old, m_had = true;
        m_root = std::filesystem::path(::testing::TempDir()) / ("settings-root-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root / "Quvenne" / "VYX");
        std::filesystem::permissions(m_root, std::filesystem::perms::owner_all);
        if (!text.empty()) std::ofstream(m_root / "Quvenne" / "VYX" / "settings.conf") << text;
        ::setenv("VYX_PROGRAMDATA", m_root.c_str(), 1);
        ::unsetenv("CISPRSimulation");
    }
    ~SettingsRoot() {
        if (m_had) ::setenv("VYX_PROGRAMDATA", m_saved.c_str(), 1);
        else ::unsetenv("VYX_PROGRAMDATA");
        ::unsetenv("CISPRSimulation");
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }

private:
    std::filesystem::path m_root;
    std::string m_saved;
    bool m_had = false;
};

}  // namespace MeasCoreManagedTest
