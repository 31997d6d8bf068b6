// ContaBoleto.cpp - the homologation check made before boletos are printed.
//
// A bank account and collection type are admitted to boleto printing when
// TALVO_FIN.HOMOLOGACAO_BOLETO holds their row; otherwise the user is told
// to call the administrator. Exports ContaBoletoHomologada.
#include "core/ContaBoleto.h"

#include "core/utils/ChaveBoleto.h"
#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

namespace core {

bool ContaBoletoHomologada(std::string_view Conta, double SeqContaCorrente,
                           double IdEspecieCobranca) {
  platform::db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.Add("SELECT 1 FROM TALVO_FIN.HOMOLOGACAO_BOLETO");
  q.SQL.Add(" WHERE ID_ESPECIE_COBRANCA = :ID_ESPECIE_COBRANCA");
  q.SQL.Add("   AND SEQUENCIAL_CONTA_CORRENTE = :SEQUENCIAL_CONTA_CORRENTE");
  q.ParamByName("ID_ESPECIE_COBRANCA").SetAsFloat(IdEspecieCobranca);
  q.ParamByName("SEQUENCIAL_CONTA_CORRENTE").SetAsFloat(SeqContaCorrente);
  q.Open();
  if (!q.IsEmpty()) return true;
  platform::vcl::Application->MessageBox(MensagemContaNaoHomologada(Conta, IdEspecieCobranca),
                                         ".:: Advertência ::.",
                                         platform::vcl::MB_OK | platform::vcl::MB_ICONWARNING);
  return false;
}

}  // namespace core
