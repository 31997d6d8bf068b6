// deps: edoc banking_boleto core suite platform_vcl platform_db platform_oracle platform_base
// edoc_documents_bench.cpp - "Documentos" on a shipping manifest of 500
// authorised invoices paid by boleto, 3 open receivables each, every invoice
// ticked: the route read from the open titles of the manifest (the boleto
// area's selection over 1,500 titles), the selection into keys 7 and 9, the
// documents' kinds, the settled-title and homologation checks, the boleto
// form's run (a double: its own cost is the boleto run's bench), the voucher
// and the stub list shown and closed; against the very statements it sent,
// captured from the connection and replayed through the raw SQLite API
// (bench::Reproducao). Gerenciador_* / Sqlite_* is the form's overhead (aim:
// 1.5x).
#include "BancoBench.h"

#include "banking/boleto/SelecaoBoleto.h"
#include "core/forms/ContratosFaturamento.h"
#include "edoc/U_eDoc.h"

#include "platform/db/Query.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ScriptedDriver.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/UserInput.h"

#include <benchmark/benchmark.h>

namespace {

using edoc::TF_eDoc;
using platform::Variant;

struct Dados : bench::BancoBench {
  Dados() : BancoBench("edoc_documents_bench", true) {
    session->SetUser(suite::kDemoUser, 1);
    const int n = bench::Tamanho(500, 12);
    platform::oracle::Binds none;
    session->StartTransaction();
    session->Execute("INSERT INTO TALVO_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA) VALUES (700, 1)", none);
    session->Execute("INSERT INTO TALVO_FIN.HOMOLOGACAO_BOLETO (ID_HOMOLOGACAO_BOLETO, SEQUENCIAL_CONTA_CORRENTE, "
                     "ID_ESPECIE_COBRANCA, HOMOLOGADO) VALUES (9071, 1, 71, 1)",
                     none);
    for (int i = 0; i < n; ++i) {
      const int id = 600000 + i;
      platform::oracle::Binds b{{"id", Variant(id)}, {"n", Variant(i + 1)}};
      session->Execute("INSERT INTO TALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, EMITENTE, SITUACAO, FORMA_EMISSAO, "
                       "CODIGO_EMPRESA, TIPO_DOCUMENTO, NUMERO_DOCUMENTO, SERIE, ESPECIE, NOME_DEST, VALOR_TOTAL, "
                       "DATA_EMISSAO, CHAVE_ACESSO) VALUES (:id, 0, 'A', 1, 1, 1, :n, '1', 'NFe', 'CLIENTE', 300, "
                       "SYSDATE, '3526011234567800019555001000' || :id || '1000012340')",
                       b);
      session->Execute("INSERT INTO TALVO_VEN.PEDIDO (NUMERO_PEDIDO, SEQUENCIAL_PEDIDO, ID_ESPECIE_COBRANCA, "
                       "CODIGO_EMPRESA, CODIGO_CLIENTE, SEQUENCIAL_ROMANEIO, REENTREGA, SITUACAO) "
                       "VALUES (:id, :id, 71, 1, 20, 700, 0, 'F')",
                       b);
      session->Execute("INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
                       "SEQUENCIAL_ROMANEIO, ID_NOTA_FISCAL, SEQUENCIAL_PEDIDO, CODIGO_CLIENTE, VALOR_TOTAL, SITUACAO) "
                       "VALUES (:id, 1, :n, 700, :id, :id, 20, 300, 'I')",
                       b);
      for (int p = 0; p < 3; ++p) {
        platform::oracle::Binds t{{"t", Variant(id * 10 + p)}, {"id", Variant(id)}, {"d", Variant(30 * (p + 1))}};
        session->Execute("INSERT INTO TALVO_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, VALOR, "
                         "VALOR_RECEBIDO, CODIGO_BANCO, CODIGO_CLIENTE, CODIGO_REPRESENTANTE, ID_ESPECIE_COBRANCA, "
                         "CODIGO_EMPRESA_LOCAL, NUMERO_TITULO, NUMERO_TITULO_BANCO, DATA_EMISSAO, "
                         "DATA_VENCIMENTO_ORIGINAL, DATA_VENCIMENTO) VALUES (:t, 1, 100, 0, 1, 20, 5, 71, 1, "
                         ":id || '/' || :d, :t, TRUNC(SYSDATE), TRUNC(SYSDATE) + :d, TRUNC(SYSDATE) + :d)",
                         t);
        session->Execute("INSERT INTO TALVO_FIN.RELACIONAMENTO_TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, "
                         "SEQUENCIAL_NOTA_SAIDA, SEQUENCIAL_PEDIDO) VALUES (:t, :id, :id)",
                         t);
      }
    }
    session->Commit();
    session->Execute("INSERT INTO TALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (14, 700)", none);
    Liga();
    // the boleto area's selection of the open titles, and its form's run as a double
    core::SelecaoTitulosBoleto().Registra([] { return banking::sql_boleto_laser(); });
    core::GeracaoBoletos().Registra([this](double, int, int, bool, bool) {
      ++boletos;
      return true;
    });
    form = platform::vcl::Create<TF_eDoc>(nullptr);
    for (platform::vcl::TTabSheet* t : {form->TabSheetNFe, form->TabSheetCTe, form->TabSheetNFSe,
                                        form->TabSheetOrdemCompra, form->TabSheetViagem, form->TabSheetMDFe})
      t->SetTabVisible(false);
    form->PageControl1->SetActivePage(form->TabSheetRomaneio);
    form->Q_Romaneio->Open();
    platform::vcl::TScriptedDriver script;
    script.Reply(platform::vcl::IDNO);
    form->marcarSelecaoRomaneio(1);
  }
  ~Dados() {
    form->Free();
    core::GeracaoBoletos().Registra({});
    core::SelecaoTitulosBoleto().Registra({});
  }
  TF_eDoc* form = nullptr;
  int boletos = 0;
};

Dados& dados() {
  static Dados d;
  return d;
}

/// "Documentos" once, the stub list's preview closed.
void documentos() {
  platform::vcl::TScriptedDriver script;
  script.On("F_Preview", [](platform::vcl::TCustomForm& f) { platform::vcl::UserClick(f, "B_Sair"); });
  dados().form->btnDocumentosClick(nullptr);
  if (!script.Done()) throw std::runtime_error("the stub list was not shown");
}

void Gerenciador_DocumentosQuinhentasNotas(benchmark::State& state) {
  dados();
  const int antes = dados().boletos;
  for (auto _ : state) documentos();
  if (dados().boletos == antes) state.SkipWithError("the boleto form was not run");
}
BENCHMARK(Gerenciador_DocumentosQuinhentasNotas)->Unit(benchmark::kMillisecond);

void Sqlite_DocumentosQuinhentasNotas(benchmark::State& state) {
  const auto replay = bench::Captura(*dados().session, [] { documentos(); });
  for (auto _ : state)
    if (!bench::Executa(state, *replay)) break;
  bench::Conta(state, *replay);
}
BENCHMARK(Sqlite_DocumentosQuinhentasNotas)->Unit(benchmark::kMillisecond);

}  // namespace
