// deps: edoc core suite platform_vcl platform_db platform_oracle platform_base
// edoc_nfce_tx2_bench.cpp - the NFC-e TX2 builder on a coupon of 300 items
// (gerarTX2NFCe: header, totals, items, payments, e-mail lines), against the
// very statements it sent, captured from the connection and replayed through
// the raw SQLite API with their rows read (bench::Reproducao).
// Gerenciador_* / Sqlite_* is the builder's overhead (aim: 1.5x).
#include "BancoBench.h"

#include "edoc/U_eDoc.h"
#include "edoc/pdv/Global_Library.h"

#include "platform/db/Query.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <benchmark/benchmark.h>

namespace {

using edoc::TF_eDoc;
using platform::Variant;

// One seeded coupon serves two benchmarks: the first times the form building its TX2 block, the
// second replays the statements such a build sent. Both reach the session and the form through
// dados(), which constructs them on first use, so whichever benchmark runs first does the seeding
// ahead of its timed loop. gera() is the shared unit of work, timed directly in one and handed to
// bench::Captura in the other, and the two results stay comparable only while both go through it.
constexpr int kCupom = 880001;

struct Dados : bench::BancoBench {
  Dados() : BancoBench("edoc_nfce_tx2_bench", true) {
    session->SetUser(suite::kDemoUser, 1);
    itens = bench::Tamanho(300, 5);
    platform::oracle::Binds none;
    session->StartTransaction();
    session->Execute("INSERT INTO TALVO_PDV.PARAMETROS (CODIGO_EMPRESA, EDOC_HOST, EDOC_PORTA, EDOC_GRUPO, "
                     "EDOC_USUARIO, EDOC_SENHA, EDOC_DELIMITADOR, VERSAO_XML_NFCE, VERSAO_XML, "
                     "IDENTIFICACAO_AMBIENTE_NFCE) VALUES (1, 'https://127.0.0.1', '1', 'G', 'u', 's', '|', '4.00', "
                     "'4.00', 1)",
                     none);
    session->Execute("INSERT INTO TALVO_PDV.PARAMETRO_EMPRESA (CODIGO_EMPRESA, CODIGO_MUNICIPIO) VALUES (1, '3550308')",
                     none);
    session->Execute("INSERT INTO TALVO_PDV.PDV (SEQUENCIAL_PDV, CODIGO_EMPRESA, ATIVO, FORMA_IMPRESSAO, "
                     "NFCE_IMPRESSORA) VALUES (1, 1, 1, 'E', 'Caixa')",
                     none);
    session->Execute("INSERT INTO TALVO_PDV.FORMA_PAGAMENTO (ID_FORMA_PAGAMENTO, CODIGO_NFCE, DESCRICAO, ATIVO) "
                     "VALUES (1, '01', 'Dinheiro', 1)",
                     none);
    platform::oracle::Binds c{{"id", Variant(kCupom)}};
    session->Execute("INSERT INTO TALVO_PDV.CUPOM (ID_CUPOM, SITUACAO, CHAVE_ACESSO, NUMERO_CUPOM, SERIE_CUPOM, "
                     "DATA_EMISSAO, TIPO_EMISSAO_NFCE, CODIGO_EMPRESA, SEQUENCIAL_PDV, CPF, EMAIL, VALOR_TROCO) "
                     "VALUES (:id, 'D', '35260112345678000195650010008800011000012347', :id, '1', SYSDATE, 1, 1, 1, "
                     "'00000000000', 'cliente@exemplo.com', 0.5)",
                     c);
    session->Execute("INSERT INTO TALVO_PDV.CUPOM_RECEBIMENTO (ID_CUPOM_RECEBIMENTO, ID_CUPOM, ID_FORMA_PAGAMENTO, "
                     "ORIGEM, VALOR) VALUES (1, :id, 1, 'M', 2000)",
                     c);
    for (int i = 0; i < itens; ++i) {
      // Item keys are the coupon number times 1000 plus the index: 880001000, 880001001 and so on,
      // distinct for up to 1000 items and within a 32-bit int. :n counts from 1 and is used twice,
      // so i = 2 gives sequence 3 and product 'P3'. The amounts agree with each other: 2 x 3.5 =
      // 7, and 18% of 7 is 1.26.
      platform::oracle::Binds bi{{"item", Variant(kCupom * 1000 + i)}, {"id", Variant(kCupom)}, {"n", Variant(i + 1)}};
      session->Execute("INSERT INTO TALVO_PDV.CUPOM_ITEM (ID_CUPOM_ITEM, ID_CUPOM, SEQUENCIAL_INS, CODIGO_PRODUTO, "
                       "DESCRICAO, NCM, CFOP, CODIGO_NATUREZA, NATUREZA, UNIDADE, QUANTIDADE, VALOR_UNITARIO, "
                       "VALOR_TOTAL, ORIGEM, CST_ICMS, BASE_ICMS, ALIQUOTA_ICMS, VALOR_ICMS, CST_PIS, CST_COFINS, "
                       "VALOR_TRIBUTOS) VALUES (:item, :id, :n, 'P' || :n, 'PRODUTO', '0201.30.00', '5102', '5102', "
                       "'Venda', 'KG', 2, 3.5, 7, 0, '000', 7, 18, 1.26, '01', '01', 1)",
                       bi);
    }
    session->Commit();
    Liga();
    // The session is registered globally before the form is created and given its parameters; the
    // destructor undoes these steps in reverse.
    edoc::Global_Library::DefineDBXConnection(session.get());
    form = platform::vcl::Create<TF_eDoc>(nullptr);
    form->lblAmbiente->SetCaption("Produção");
    form->setarParametrosEDocNFCe(1, edoc::TTipoConexao::tcDBE, 1, edoc::TOrigemEnvio_Log::oePDV);
  }
  // The form is freed while the connection is still registered. The global pointer is then cleared
  // before the base class part, which holds the session, is destroyed, so it is not left dangling.
  ~Dados() {
    form->Free();
    edoc::Global_Library::DefineDBXConnection(nullptr);
  }
  TF_eDoc* form = nullptr;
  int itens = 0;
};

Dados& dados() {
  static Dados d;
  return d;
}

/// The coupon's block built.
void gera() {
  edoc::TNFCe r;
  r.id_NFCe = kCupom;
  dados().form->gerarTX2NFCe(r, nullptr);
  benchmark::DoNotOptimize(r.NFCe.size());
}

void Gerenciador_TX2CupomTrezentosItens(benchmark::State& state) {
  dados();
  for (auto _ : state) gera();
}
BENCHMARK(Gerenciador_TX2CupomTrezentosItens)->Unit(benchmark::kMillisecond);

void Sqlite_TX2CupomTrezentosItens(benchmark::State& state) {
  // The capture runs ahead of the loop, so recording costs no measured time. Its argument dados()
  // also makes sure the coupon exists when this benchmark is run alone.
  const auto replay = bench::Captura(*dados().session, [] { gera(); });
  for (auto _ : state)
    if (!bench::Executa(state, *replay)) break;
  bench::Conta(state, *replay);
}
BENCHMARK(Sqlite_TX2CupomTrezentosItens)->Unit(benchmark::kMillisecond);

}  // namespace
