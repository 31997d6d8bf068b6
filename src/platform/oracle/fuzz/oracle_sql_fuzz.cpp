// oracle_sql_fuzz.cpp - arbitrary text through a suite session.
//
// The input is split on lines holding a lone "/" into up to eight
// statements, run in order on one fresh ":memory:" session with the suite
// installed, each through Query and then Execute with the same binds. An
// OracleError is an answer; anything else (a crash, a sanitizer report, a
// hang, a leak or another exception) is a finding.
#include "platform/SysUtils.h"
#include "platform/oracle/Session.h"
#include "suite/Suite.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace platform;
using namespace platform::oracle;

namespace {

std::vector<std::string_view> Statements(std::string_view text) {
  std::vector<std::string_view> out;
  while (out.size() < 8) {
    const std::size_t cut = text.find("\n/\n");
    if (cut == std::string_view::npos) break;
    out.push_back(text.substr(0, cut));
    text.remove_prefix(cut + 3);
  }
  out.push_back(text);
  return out;
}

Binds FreshBinds() {
  return {
      {"A", Variant(1)},
      {"b", Variant("2,5")},
      {"TEXTO", Variant("x'; DROP TABLE T --")},
      {"D", Variant::FromDate(EncodeDate(2024, 2, 29))},
      {"VAZIO", Variant("")},
      {"R", Variant::Null(), BindDirection::Out},
      {"IO", Variant(7), BindDirection::InOut},
  };
}

void Run(Session& s, std::string_view sql) {
  {
    Binds b = FreshBinds();
    try {
      auto c = s.Query(sql, b);
      for (int n = 0; n < 1000 && c->Next(); ++n)
        for (std::size_t i = 0; i < c->Columns().size(); ++i) (void)c->Value(i);
    } catch (const OracleError&) {
    }
  }
  {
    Binds b = FreshBinds();
    try {
      (void)s.Execute(sql, b);
    } catch (const OracleError&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool clock = [] {
    SetClock([] { return EncodeDate(2024, 3, 15) + EncodeTime(10, 30, 0, 0); });
    return true;
  }();
  (void)clock;
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto s = suite::CreateDatabase(":memory:");
  for (std::string_view sql : Statements(text)) Run(*s, sql);
  return 0;
}
