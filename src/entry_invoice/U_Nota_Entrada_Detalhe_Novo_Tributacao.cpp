// U_Nota_Entrada_Detalhe_Novo_Tributacao.cpp - the record editor's taxes:
// the regeneration of the automatic tax lines every item post, "Processar"
// and the closing of an imported invoice share.
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"

#include "core/RotinasBanco.h"
#include "entry_invoice/U_Nota_Entrada_Novo.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace entry_invoice {

void TF_Nota_Entrada_Detalhe_Novo::GeraTributacaoAutomatica() {
  const double nota = NotaImportadaXML ? SequenceNotaEntradaImportacao : chaveNota();
  platform::db::TransactionGuard tx(*platform::db::TDatabase::FindDatabase("Data_Base"));
  auto apaga = core::NovaQuery();
  apaga->SQL.Add("delete /*PRG# 4488*/ talvo_mat.tributacao_entrada where SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA");
  apaga->SQL.Add("  and nvl(origem,'A') = 'A' ");
  apaga->ParamByName("SEQUENCIAL_NOTA_ENTRADA").SetAsFloat(nota);
  apaga->ExecSQL();
  // No COMMIT in the block: it would end the caller's transaction.
  auto gera = core::NovaQuery();
  gera->SQL.Add("BEGIN");
  gera->SQL.Add(" talvo_mat.pkg_tributacao_entrada.gera_tributacao_item(:sequencial_nota);");
  gera->SQL.Add("END;");
  gera->ParamByName("sequencial_nota").SetAsFloat(nota);
  gera->ExecSQL();
  tx.Commit();
}

}  // namespace entry_invoice
