// TesteEstacao.h - the fixture of the REST tests: a folder of the test's own
// with a suite database file, the workstation open on it (Estacao.h), and
// statements run straight on the file.
#pragma once

#include "integrations/rest/tests/Estacao.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace integrations::teste {

class TesteEstacao : public ::testing::Test {
 protected:
  /// prefixo names the test's folder under the temporary one.
  explicit TesteEstacao(const char* prefixo) : m_prefixo(prefixo) {}

  void SetUp() override {
    pasta = std::filesystem::temp_directory_path() /
            (m_prefixo + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(pasta);
    std::filesystem::create_directories(pasta);
    session = AbreEstacao(database, (pasta / "suite.db").string());
  }
  void TearDown() override {
    database.SetHandle(nullptr);
    session.reset();
    platform::db::TDatabase::SetConnectionFactory({});
    for (const char* n : {"SenhaRoleAplicacao", "PermiteSenhaHttpSemTLS", "TempoLimiteHttp", "CertificadosCA"})
      platform::os::SetSettingForTest(n, std::nullopt);
    std::filesystem::remove_all(pasta);
  }

  std::int64_t Exec(const std::string& sql, platform::oracle::Binds binds = {}) {
    return session->Execute(sql, binds);
  }
  /// The first column of every row, ";" between them, "~" for a null.
  std::string Coluna(const std::string& sql) {
    platform::oracle::Binds none;
    auto c = session->Query(sql, none);
    std::string r;
    while (c->Next()) r += (r.empty() ? "" : ";") + (c->Value(0).IsNull() ? "~" : c->Value(0).AsString());
    return r;
  }

  std::filesystem::path pasta;
  std::unique_ptr<platform::oracle::Session> session;
  platform::db::TDatabase database;

 private:
  std::string m_prefixo;
};

}  // namespace integrations::teste
