// LogFilho.cpp - a workstation that saves an invoice with its webhook and
// stops at one point of the save, for Reclassificacao_test to kill.
//
//   integrations_log_filho <database file> <point>
//
// At the point it writes the point's name and a newline to its standard
// output and waits to be killed. Points, in the order the save reaches them:
//
//   respondida      the service answered; the save's transaction is open
//   antesDoCommit   a later write of the save done, its commit not yet
//   depoisDoCommit  the save committed, the log's move not begun
//   movendo         the log row written to the table, the move not committed
//   movida          the move committed, the row not yet out of the journal
//
// The save sets ESPECIE of invoice 77 to 'NFE'. Exit status 2: the point was
// never reached; 3: the save failed.
#include "integrations/rest/Webhooks_API_Conn.h"
#include "integrations/rest/Webhooks_API_Reclassificacao.h"

#include "integrations/rest/tests/Estacao.h"
#include "platform/Exception.h"
#include "platform/db/Transaction.h"

#include <string>
#include <unistd.h>

namespace {

std::string g_ponto;

void chegou(const char* ponto) {
  if (g_ponto != ponto) return;
  const std::string linha = g_ponto + "\n";
  (void)!::write(STDOUT_FILENO, linha.data(), linha.size());
  for (;;) ::pause();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string arquivo = argv[1];
  g_ponto = argv[2];
  platform::db::TDatabase database;
  auto session = integrations::teste::AbreEstacao(database, arquivo);
  integrations::DefineEtapaMovimentoLogParaTeste([](integrations::EtapaMovimentoLog e) {
    switch (e) {
      case integrations::EtapaMovimentoLog::AntesDoCommit: chegou("movendo"); break;
      case integrations::EtapaMovimentoLog::DepoisDoCommit: chegou("movida"); break;
    }
  });
  int saida = 2;
  try {
    platform::oracle::Binds none;
    integrations::LogAposTransacao log;
    platform::db::TransactionGuard tx(database);
    session->Execute("UPDATE TALVO_MAT.NOTA_ENTRADA SET ESPECIE = 'NFE' WHERE SEQUENCIAL_NOTA_ENTRADA = 77", none);
    std::string envia = "S";
    integrations::EnviaReclassificacaoWebHooks(false, 77, "I", envia, [](double) { return true; });
    chegou("respondida");
    session->Execute("UPDATE TALVO_MAT.NOTA_ENTRADA SET VALOR_TOTAL = 10 WHERE SEQUENCIAL_NOTA_ENTRADA = 77", none);
    chegou("antesDoCommit");
    tx.Commit();
    chegou("depoisDoCommit");
  } catch (const platform::Exception&) {
    saida = 3;
  }
  database.SetHandle(nullptr);
  return saida;
}
