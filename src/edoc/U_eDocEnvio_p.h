// U_eDocEnvio_p.h - what the NF-e, CT-e, MDF-e and NFS-e tabs share: a
// statement with its parameters, a state block, the lines of a reply, the
// key field of a consult line, the discard at the manager and the check of
// an e-mail or export selection. Private to the edoc units.
#pragma once

#include "core/RotinasBanco.h"
#include "edoc/U_eDoc.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/Variant.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"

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

/// The document dropped at the manager (POST `caminho`); any failure raised as
/// "Problemas ao descartar " + rotulo + " do Manager e-Doc!" + its text, but
/// one whose text holds `naoEncontrado` (when given), which counts as done.
inline void descarta(TF_eDoc& f, const std::string& caminho, const char* rotulo,
                     const std::vector<std::pair<std::string, std::string>>& campos,
                     const char* naoEncontrado = nullptr) {
  try {
    f.validaException(f.Conexao().Post(caminho, campos));
  } catch (const std::exception& e) {
    if (naoEncontrado && std::string(e.what()).find(naoEncontrado) != std::string::npos) return;
    throw platform::Exception(std::string("Problemas ao descartar ") + rotulo + " do Manager e-Doc!" + e.what());
  }
}

/// Stops with a warning unless the selection, walked from its first row, has a
/// row and every row's one-letter `situacao` is among `aceitas`; the warning
/// names the others' `numero` between `antes` and `depois`; `vazio` is the
/// warning of none.
inline void exigeSituacoes(platform::db::TDataSet& q, const char* situacao, const char* numero,
                           const std::string& aceitas, const std::string& antes, const std::string& depois,
                           const char* vazio) {
  auto texto = [&q](const char* c) { return platform::Trim(q.FieldByName(c).AsString()); };
  std::string recusadas;
  bool algum = false;
  for (q.First(); !q.Eof(); q.Next()) {
    algum = true;
    const std::string s = texto(situacao);
    if (s.size() != 1 || aceitas.find(s) == std::string::npos) recusadas += (recusadas.empty() ? "" : ",") + texto(numero);
  }
  q.First();
  const auto para = [](const std::string& t) {
    platform::vcl::MessageDlg(t, platform::vcl::TMsgDlgType::mtWarning, platform::vcl::mbOK);
    platform::Abort();
  };
  if (!recusadas.empty()) para(antes + recusadas + depois);
  if (!algum) para(vazio);
}

/// The same for the e-mail and the export: authorised or cancelled only.
inline void exigeAutorizadasOuCanceladas(platform::db::TDataSet& q, const char* situacao, const char* numero,
                                         const std::string& antes, const std::string& depois, const char* vazio) {
  exigeSituacoes(q, situacao, numero, "AC", antes, depois, vazio);
}

}  // namespace edoc::envio
