// NossoNumero.cpp - the package's block on the main connection and the number read back.
#include "banking/boleto/NossoNumero.h"

#include "core/RotinasBanco.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace banking {

// Assigns a receivable its bank number by running a stored procedure, then fetches the result with
// a separate lookup by the same key, since the procedure call itself hands nothing back.
std::string GeraNossoNumero(double SequencialTitulo) {
  {
    // Lives only in this inner block, so the lookup below runs after Commit; an exception from
    // ExecSQL leaves before it.
    platform::db::TransactionGuard tx(*platform::db::TDatabase::FindDatabase("Data_Base"));
    auto q = core::NovaQuery();
    q->SQL.SetText("begin\n  talvo_fin.pkg_titulo_receber.geranossonumero(:p_sequencial_titulo_receber);\nend;");
    q->ParamByName("p_sequencial_titulo_receber").SetAsFloat(SequencialTitulo);
    q->ExecSQL();
    tx.Commit();
  }
  const platform::Variant numero = core::BuscaValorCampo("TALVO_FIN.TITULO_RECEBER", "NUMERO_TITULO_BANCO",
                                                         "SEQUENCIAL_TITULO_RECEBER", "",
                                                         platform::Variant(SequencialTitulo));
  return numero.IsClear() ? "" : numero.AsString();
}

}  // namespace banking
