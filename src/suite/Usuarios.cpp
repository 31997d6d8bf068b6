// Usuarios.cpp - the database users' passwords, as the server keeps them.
//
// A password is stored only as its crypt(3) string (yescrypt: the method,
// its cost, a random salt and the hash), in TALVO.USUARIO_BANCO; checking
// hashes the candidate with the stored string's own settings and compares in
// constant time. Every copy of a password made here is overwritten before
// it is freed.
#include "suite/Suite.h"

#include "platform/SysUtils.h"
#include "platform/oracle/Session.h"

#include <crypt.h>

#include <cstring>
#include <memory>

namespace suite {

namespace {

using platform::Variant;
using platform::oracle::Binds;
using platform::oracle::OracleError;

/// crypt_data wiped when it goes.
struct AreaCrypt {
  crypt_data d{};
  ~AreaCrypt() { explicit_bzero(&d, sizeof d); }
};

std::string nomeUsuario(const std::string& u) { return platform::AnsiUpperCase(platform::Trim(u)); }

}  // namespace

void DefineSenha(platform::oracle::Session& s, const std::string& usuario, const std::string& senha) {
  if (senha.empty()) throw OracleError("ORA-01005: null password given; logon denied");
  char sal[CRYPT_GENSALT_OUTPUT_SIZE];
  if (!crypt_gensalt_rn("$y$", 0, nullptr, 0, sal, sizeof sal))
    throw OracleError("ORA-28000: não foi possível gerar o sal da senha");
  auto area = std::make_unique<AreaCrypt>();
  const char* hash = crypt_rn(senha.c_str(), sal, &area->d, sizeof area->d);
  if (!hash || hash[0] == '*') throw OracleError("ORA-28000: não foi possível cifrar a senha");
  Binds b{{"u", Variant(nomeUsuario(usuario))}, {"h", Variant(std::string(hash))}};
  s.Execute("DELETE FROM TALVO.USUARIO_BANCO WHERE USERNAME = :u", b);
  s.Execute("INSERT INTO TALVO.USUARIO_BANCO (USERNAME, SENHA_HASH) VALUES (:u, :h)", b);
}

bool ConfereSenha(platform::oracle::Session& s, const std::string& usuario, const std::string& senha) {
  if (senha.empty()) return false;
  Binds b{{"u", Variant(nomeUsuario(usuario))}};
  auto c = s.Query("SELECT SENHA_HASH FROM TALVO.USUARIO_BANCO WHERE USERNAME = :u", b);
  if (!c->Next()) return false;
  const std::string guardado = c->Value(0).AsString();
  auto area = std::make_unique<AreaCrypt>();
  const char* hash = crypt_rn(senha.c_str(), guardado.c_str(), &area->d, sizeof area->d);
  if (!hash || hash[0] == '*') return false;
  const std::size_t n = std::strlen(hash);
  if (n != guardado.size()) return false;
  unsigned char diferenca = 0;
  for (std::size_t i = 0; i < n; ++i) diferenca |= (unsigned char)(hash[i] ^ guardado[i]);
  return diferenca == 0;
}

}  // namespace suite
