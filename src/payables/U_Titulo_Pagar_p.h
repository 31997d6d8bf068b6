// U_Titulo_Pagar_p.h - small routines the payable list and its record editor share.
#pragma once

#include "core/RotinasBanco.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"
#include "platform/Variant.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Dialogs.h"

#include <initializer_list>
#include <string>
#include <utility>

namespace payables::detalhe {

inline bool editando(const platform::db::TDataSet& q) {
  return q.State() == platform::db::TDataSetState::dsEdit || q.State() == platform::db::TDataSetState::dsInsert;
}

/// 0 for a null value.
inline double valorDe(const platform::Variant& v) { return v.IsClear() ? 0.0 : v.AsFloat(); }

/// First column of the first row of `sql` with the binds; Null without a row.
inline platform::Variant busca(const std::string& sql,
                               std::initializer_list<std::pair<const char*, platform::Variant>> binds) {
  auto q = core::NovaQuery();
  q->SQL.SetText(sql);
  for (const auto& [nome, valor] : binds) q->ParamByName(nome).SetValue(valor);
  q->Open();
  return q->IsEmpty() ? platform::Variant::Null() : q->Fields(0).Value();
}

/// A configuration column as a whole number; 0 without a value.
inline int configuracao(const char* coluna) { return static_cast<int>(valorDe(core::BuscaConfiguracao(coluna))); }

inline void foca(platform::vcl::TWinControl* c) {
  if (c && c->CanFocus()) c->SetFocus();
}

/// The box, the focus on `foco` when given, then the action aborted silently.
[[noreturn]] inline void recusa(const std::string& texto,
                                platform::vcl::TMsgDlgType tipo = platform::vcl::TMsgDlgType::mtWarning,
                                platform::vcl::TWinControl* foco = nullptr) {
  platform::vcl::MessageDlg(texto, tipo, platform::vcl::mbOK);
  foca(foco);
  platform::Abort();
}

/// A typed code must be a number: otherwise the message, the focus kept and the exit aborted.
inline void exigeNumero(platform::vcl::TWinControl* e, const std::string& texto) {
  double v = 0;
  if (platform::TryStrToFloat(platform::Trim(texto), v)) return;
  platform::vcl::MessageDlg("O código informado (" + texto + ") não é um número válido!",
                            platform::vcl::TMsgDlgType::mtError, platform::vcl::mbOK);
  foca(e);
  platform::Abort();
}

}  // namespace payables::detalhe
