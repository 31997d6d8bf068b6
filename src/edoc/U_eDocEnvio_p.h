// U_eDocEnvio_p.h - what the NF-e and CT-e sends share: a statement with its
// parameters, a state block, the lines of a reply and the key field of a
// consult line. Private to the edoc units.
#pragma once

#include "core/RotinasBanco.h"
#include "platform/Exception.h"
#include "platform/Variant.h"
#include "platform/db/Query.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace edoc::envio {

/// Runs one statement (a PL/SQL block or DML) with its parameters.
inline void executa(const std::string& sql, std::initializer_list<std::pair<const char*, platform::Variant>> ps) {
  auto q = core::NovaQuery();
  q->SQL.SetText(sql);
  for (const auto& [nome, valor] : ps) q->ParamByName(nome).SetValue(valor);
  q->ExecSQL();
}

/// A state block; a failure raised as prefix + CR + the database's text.
inline void estado(const std::string& prefixo, const std::string& sql,
            std::initializer_list<std::pair<const char*, platform::Variant>> ps) {
  try {
    executa(sql, ps);
  } catch (const platform::Exception& e) {
    throw platform::Exception(prefixo + "\r" + e.what());
  }
}

inline std::vector<std::string> linhas(const std::string& texto) {
  std::vector<std::string> r;
  std::string l;
  for (char c : texto) {
    if (c == '\n') {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      r.push_back(l);
      l.clear();
    } else {
      l += c;
    }
  }
  if (!l.empty()) r.push_back(l);
  return r;
}

/// The text between the first and the second delimiter; "" without them.
inline std::string segundoCampo(const std::string& linha, const std::string& delimitador) {
  const std::size_t a = linha.find(delimitador);
  if (a == std::string::npos) return {};
  const std::size_t b = linha.find(delimitador, a + delimitador.size());
  return b == std::string::npos ? std::string() : linha.substr(a + delimitador.size(), b - a - delimitador.size());
}

}  // namespace edoc::envio
