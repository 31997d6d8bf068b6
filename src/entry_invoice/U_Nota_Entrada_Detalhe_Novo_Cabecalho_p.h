// U_Nota_Entrada_Detalhe_Novo_Cabecalho_p.h - what the units of the header
// fields share: reading a row by bound values, the header's state, the
// messages of refusals. For U_Nota_Entrada_Detalhe_Novo_*.cpp only.
#pragma once

#include "core/RotinasBanco.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo_p.h"
#include "platform/SysUtils.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

namespace entry_invoice::cabecalho {

/// The statement opened with its parameters bound; the query stays open for reading.
inline std::unique_ptr<platform::db::TQuery> Consulta(
    std::initializer_list<const char*> linhas,
    std::initializer_list<std::pair<const char*, platform::Variant>> params = {}) {
  auto q = core::NovaQuery();
  for (const char* l : linhas) q->SQL.Add(l);
  for (const auto& [nome, valor] : params) q->ParamByName(nome).SetValue(valor);
  q->Open();
  return q;
}

inline bool EmEdicao(const platform::db::TDataSet& ds) {
  return ds.State() == platform::db::TDataSetState::dsEdit || ds.State() == platform::db::TDataSetState::dsInsert;
}

/// Puts the header in edit state when it is in neither edit nor insert.
inline void Edita(platform::db::TDataSet& ds) {
  if (!EmEdicao(ds)) ds.Edit();
}

/// A numeric column of the current row; 0 when null.
inline int Inteiro(platform::db::TDataSet& ds, const char* campo) {
  const platform::db::TField& f = ds.FieldByName(campo);
  return f.IsNull() ? 0 : f.AsInteger();
}

inline bool Vazio(const platform::db::TField& f) { return f.IsNull() || platform::Trim(f.AsString()).empty(); }

/// A warning with the editor's caption, then a silent abort.
[[noreturn]] void Advertencia(const std::string& texto);
/// A warning with the editor's caption; the work goes on.
void Aviso(const std::string& texto);
/// Focuses the control when it can take the focus.
void Foca(platform::vcl::TWinControl* c);

}  // namespace entry_invoice::cabecalho
