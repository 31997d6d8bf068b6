// GravacaoComum.h - what the import saves read rows and codes with: a row of
// a memory table by its number, the "Agrupar Qtde" mark, the three-digit
// codes of the situation tables, a query of a statement text.
#pragma once

#include "core/RotinasBanco.h"
#include "platform/Variant.h"
#include "platform/db/MemoryData.h"
#include "platform/db/Query.h"
#include "platform/oracle/Lexer.h"

#include <memory>
#include <string>

namespace xml_import::gravacao {

/// One row of a memory table as a save reads it: empty and unset as 0 and "".
struct Linha {
  platform::db::TRxMemoryData& t;
  int r;
  platform::Variant v(const char* c) const { return t.RowValue(r, c); }
  double n(const char* c) const {
    const platform::Variant x = v(c);
    return x.IsClear() || x.AsString().empty() ? 0 : x.AsFloat();
  }
  std::string s(const char* c) const {
    const platform::Variant x = v(c);
    return x.IsClear() ? std::string() : x.AsString();
  }
};

/// The "Agrupar Qtde" check box's value: marked or not.
inline bool Marcado(const platform::Variant& v) {
  if (v.IsClear()) return false;
  const std::string s = v.AsString();
  return s == "True" || s == "true" || s == "1" || s == "-1";
}

/// Filled on the left with "0" to three characters.
inline std::string TresDigitos(const std::string& codigo) {
  return codigo.size() >= 3 ? codigo : std::string(3 - codigo.size(), '0') + codigo;
}

inline std::unique_ptr<platform::db::TQuery> Consulta(const std::string& sql) {
  auto q = core::NovaQuery();
  q->SQL.SetText(sql);
  return q;
}

/// The next values of one sequence, as core::BuscaSequencia gives them, from
/// one query kept for a save's loop.
class Sequencia {
 public:
  explicit Sequencia(const std::string& nome) : m_nome(nome) {}
  double Proxima() {
    if (!m_q) {
      // A name that is no plain sequence name takes BuscaSequencia's own refusal.
      if (!platform::oracle::IsPlainName(m_nome, true)) return core::BuscaSequencia(m_nome);
      m_q = Consulta("SELECT " + m_nome + ".NEXTVAL SEQUENCIAL FROM DUAL");
    }
    try {
      m_q->Close();
      m_q->Open();
      return m_q->FieldByName("SEQUENCIAL").AsFloat();
    } catch (const platform::Exception&) {
      throw platform::Exception("Sequence " + m_nome + " não existe!");
    }
  }

 private:
  std::string m_nome;
  std::unique_ptr<platform::db::TQuery> m_q;
};

}  // namespace xml_import::gravacao
