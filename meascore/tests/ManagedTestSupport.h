#pragma once
// Helpers of the measurement binding layer's tests: managed arrays built
// from values, the reports of failed diagnostic assertions, and the message
// of a raised runtime exception.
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

}  // namespace MeasCoreManagedTest
