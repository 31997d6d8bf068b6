// U_Titulo_Pagar_Detalhe_Modalidade_p.h - small routines the modality
// editor's launch-form, database-list and favoured-bank units share.
#pragma once

#include "core/RotinasBanco.h"
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade.h"
#include "platform/SysUtils.h"
#include "platform/Variant.h"
#include "platform/db/Query.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace payables::modalidade {

/// A code in a list written as text ("01, 03, 05"): whether it occurs in it; an empty code in none.
inline bool contem(std::string_view lista, const std::string& codigo) {
  return !codigo.empty() && lista.find(codigo) != std::string_view::npos;
}

/// The columns set to Null.
inline void limpa(platform::db::TQuery& m, std::initializer_list<const char*> colunas) {
  for (const char* c : colunas) m.FieldByName(c).Clear();
}

/// The INSS payment parameter cleared.
inline void limpaInss(platform::db::TQuery& m) { limpa(m, {"CODIGO_PARAMETRO_PAG_INSS", "ID_PARAMETRO_PAGAMENTO_INSS"}); }
/// The contributor cleared.
inline void limpaContribuinte(platform::db::TQuery& m) { limpa(m, {"TIPO_CONTRIBUINTE", "ID_CONTRIBUINTE"}); }
/// The favoured account cleared: agency, account and their digits.
inline void limpaConta(platform::db::TQuery& m) {
  limpa(m, {"CODIGO_AGENCIA_FORNECEDOR", "DIGITO_AGENCIA_FORNECEDOR", "CONTA_CORRENTE_FORNECEDOR",
            "DIGITO_CONTA_FORNECEDOR"});
}
/// The account and the favoured bank with its name cleared.
inline void limpaDadosBancarios(platform::db::TQuery& m) {
  limpaConta(m);
  limpa(m, {"CODIGO_BANCO_FORNECEDOR", "BANCO_CREDITO"});
}

/// The name of a bank; Null when there is none.
inline platform::Variant nomeBanco(const platform::Variant& codigo) {
  if (codigo.IsClear()) return platform::Variant::Null();
  return core::BuscaValorCampo("TALVO_FIN.BANCO", "NOME", "CODIGO_BANCO", "", platform::Variant(codigo.AsString()));
}

/// The supplier's PIX key and key type into the row's empty key columns (the empty text for a supplier without).
void ChavePixDoFornecedor(platform::db::TQuery& m, const platform::Variant& fornecedor);

/// The first bank of: the stored row's favoured bank, the title supplier's bank, the supplier entity's first
/// active account's bank; false when the title is not found.
bool BancoDoFornecedor(const platform::db::TQuery& m, platform::Variant& banco);

}  // namespace payables::modalidade
