#pragma once
// Test helper: the process's local-time zone set for the scope's time (for
// example "UTC0", so that a date-time text is the same on every machine),
// and the zone as it was afterwards.
#include <cstdlib>
#include <ctime>
#include <string>

namespace VYX_API::test {

class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    const char* old = std::getenv("TZ");
    m_had = old != nullptr;
    if (m_had) m_old = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ZoneScope() {
    if (m_had) {
      ::setenv("TZ", m_old.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  ZoneScope(const ZoneScope&) = delete;
  ZoneScope& operator=(const ZoneScope&) = delete;

 private:
  bool m_had = false;
  std::string m_old;
};

}  // namespace VYX_API::test
