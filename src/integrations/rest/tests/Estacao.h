// Estacao.h - a workstation of the connector's tests: the settings, the
// main connection "Data_Base" on a suite database file and the opener of
// the connector's own connections, on the same file.
#pragma once

#include "platform/StringList.h"
#include "platform/db/Database.h"
#include "platform/oracle/Session.h"
#include "platform/os/Settings.h"
#include "suite/Suite.h"

#include <memory>
#include <string>

namespace integrations::teste {

constexpr const char* kRole = "role-de-teste";

/// Opens the file arquivo (made when absent) and adopts it as database "Data_Base".
inline std::unique_ptr<platform::oracle::Session> AbreEstacao(platform::db::TDatabase& database,
                                                              const std::string& arquivo) {
  platform::os::SetSettingForTest("SenhaRoleAplicacao", std::string(kRole));
  platform::os::SetSettingForTest("PermiteSenhaHttpSemTLS", std::string("1"));
  platform::os::SetSettingForTest("TempoLimiteHttp", std::string("2"));
  auto session = suite::CreateDatabase(arquivo);
  platform::db::TDatabase::SetConnectionFactory([](const platform::TStringList& p) {
    auto s = platform::oracle::Session::Open(p.Values("SERVER NAME"));
    suite::Install(*s);
    return s;
  });
  platform::TStringList params;
  params.Add("SERVER NAME=" + arquivo);
  params.Add("USER NAME=DEMO");
  params.Add("PASSWORD=x");
  database.DatabaseName = "Data_Base";
  database.SetParams(params);
  database.SetHandle(session.get());
  return session;
}

}  // namespace integrations::teste
