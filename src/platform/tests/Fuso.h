// Fuso.h - a test's time zone: TZ set for the scope, then put back.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace platform::teste {

class Fuso {
 public:
  explicit Fuso(const char* tz) {
    if (const char* v = std::getenv("TZ")) m_antes = v;
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  ~Fuso() {
    if (m_antes) ::setenv("TZ", m_antes->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }
  Fuso(const Fuso&) = delete;
  Fuso& operator=(const Fuso&) = delete;

 private:
  std::optional<std::string> m_antes;
};

}  // namespace platform::teste
