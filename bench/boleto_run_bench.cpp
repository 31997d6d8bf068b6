// deps: banking_boleto banking core integrations suite platform_print platform_db platform_oracle platform_os platform_base
// boleto_run_bench.cpp - a boleto run over 300 receivables of key 10 (each
// numbered, filled, written to PDF and stored with its payment line; no
// homologation row, no e-mail, no merged print), against its statements
// replayed through the raw SQLite API on the same connection plus the same
// 300 boletos written to PDF alone.
//
// The ratio Run_300 / (Sqlite_Run_300 + Pdf_300) is the form's overhead
// (aim: within 1.5x).
#include "BancoBench.h"

#include "banking/BancoBase.h"
#include "banking/boleto/U_EdocImpressaoBoleto.h"
#include "core/RotinasBanco.h"
#include "platform/SysUtils.h"
#include "platform/os/Paths.h"
#include "platform/vcl/Forms.h"
#include "suite/Suite.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

using platform::Variant;

const int kTitulos = bench::Tamanho(300, 5);

struct Dados : bench::BancoBench {
  Dados() : BancoBench("boleto_run_bench", true) {
    session->SetUser(suite::kDemoUser, 1);
    platform::oracle::Binds none;
    session->Execute("DELETE FROM TALVO_FIN.HOMOLOGACAO_BOLETO", none);
    session->StartTransaction();
    for (int i = 0; i < kTitulos; ++i) {
      platform::oracle::Binds b{{"s", Variant(100000 + i)}, {"v", Variant(100.0 + i)}, {"d", Variant(i % 60)}};
      session->Execute(
          "INSERT INTO TALVO_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, CODIGO_EMPRESA, CODIGO_EMPRESA_LOCAL, "
          "VALOR, VALOR_RECEBIDO, CODIGO_BANCO, CODIGO_CLIENTE, CODIGO_REPRESENTANTE, NUMERO_TITULO, ID_ESPECIE_COBRANCA, "
          "MULTA, MORA_DIARIA, DATA_EMISSAO, DATA_VENCIMENTO_ORIGINAL, DATA_VENCIMENTO) "
          "VALUES (:s, 1, 1, :v, 0, 1, 20, 5, TO_CHAR(:s) || '/1', 71, 2, 0.5, TRUNC(SYSDATE), "
          "TRUNC(SYSDATE) + 10 + :d, TRUNC(SYSDATE) + 10 + :d)",
          b);
      platform::oracle::Binds k{{"s", Variant(100000 + i)}};
      session->Execute("INSERT INTO TALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (10, :s)", k);
    }
    session->Commit();
    Liga();
    banking::RegistraClassesBanco();
  }
  /// The receivables as before a run: no number, no stored boleto.
  void Limpa() {
    // the run's PDFs stay in the private temporary folder, as a run leaves them
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(platform::os::PrivateTempDir(), ec))
      if (e.path().filename().string().rfind("Tit", 0) == 0 && e.path().extension() == ".pdf")
        std::filesystem::remove(e.path(), ec);
    platform::oracle::Binds none;
    session->Execute("DELETE FROM TALVO_FIN.TITULO_RECEBER_BOLETO", none);
    session->Execute("UPDATE TALVO_FIN.TITULO_RECEBER SET NUMERO_TITULO_BANCO = NULL, LINHA_DIGITAVEL_BOLETO = NULL",
                     none);
  }
};

Dados& dados() {
  static Dados d;
  return d;
}

/// One run; `ultimo` gets the last receivable's filled boleto.
void roda(banking::TblTitulo* ultimo = nullptr) {
  auto* f = platform::vcl::Create<banking::TF_eDocImpressaoBoleto>(nullptr);
  f->Faturamento = 1;
  const bool ok = f->GerarBoleto("M", "I", 0, platform::Date(), "", false, false, false);
  if (ultimo && f->blBoleto) *ultimo = *f->blBoleto;
  f->Free();
  if (!ok) throw std::runtime_error("the run failed");
}

void Run_300(benchmark::State& state) {
  dados();
  dados().Limpa();
  roda();  // warm, as the raw side's capture is
  for (auto _ : state) {
    state.PauseTiming();
    dados().Limpa();
    state.ResumeTiming();
    roda();
  }
  state.counters["titulos"] = kTitulos;
}
BENCHMARK(Run_300)->Unit(benchmark::kMillisecond);

void Sqlite_Run_300(benchmark::State& state) {
  dados();
  dados().Limpa();
  const auto replay = bench::Captura(*dados().session, [] { roda(); }, [] { dados().Limpa(); });
  for (auto _ : state) {
    state.PauseTiming();
    dados().Limpa();
    state.ResumeTiming();
    if (!bench::Executa(state, *replay)) break;
  }
  bench::Conta(state, *replay);
}
BENCHMARK(Sqlite_Run_300)->Unit(benchmark::kMillisecond);

/// The same number of boletos written to PDF by the component alone (the last receivable's, filled by a run).
void Pdf_300(benchmark::State& state) {
  dados();
  dados().Limpa();
  banking::TblTitulo ultimo;
  roda(&ultimo);
  std::vector<banking::TblTitulo> boletos(std::size_t(kTitulos), ultimo);
  for (auto _ : state) {
    for (banking::TblTitulo& t : boletos) {
      platform::TStringList instrucoes;
      const std::string pdf = t.GerarPDF("X", "M", instrucoes);
      std::remove(pdf.c_str());
    }
  }
  state.counters["titulos"] = kTitulos;
}
BENCHMARK(Pdf_300)->Unit(benchmark::kMillisecond);

}  // namespace
