// deps: entry_invoice core suite platform_vcl platform_db platform_oracle platform_os platform_base
// entry_invoice_links_bench.cpp - the entry-invoice editor's links: the
// purchase-order lookup over 10,000 orders of the supplier family (half of
// them offered), and a 20 MB attachment saved (its content bound as a BLOB)
// and opened (read back and written to its private temporary copy). The
// lookup against the statements it sent, replayed through the raw SQLite API
// as bench::Reproducao runs them (prepared once, values bound, the rows it
// read, the routines its columns call included); the attachment against the
// same statements prepared once on the raw API and a plain file write.
// Links_* / Raw_* is the overhead (aim: 1.5x).
#include "BancoBench.h"

#include "entry_invoice/AnexoTemporario.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Ordem_Novo.h"

#include "platform/db/Query.h"
#include "platform/os/Paths.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <string>

namespace {

using platform::Variant;

constexpr int kOrdens = 10000;
constexpr std::size_t kAnexo = 20u << 20;

struct Dados : bench::BancoBench {
  Dados() : BancoBench("entry_invoice_links_bench", true), conteudo(kAnexo, '\0') {
    for (std::size_t i = 0; i < conteudo.size(); ++i) conteudo[i] = char((i * 131) & 0xff);
    platform::oracle::Binds none;
    session->StartTransaction();
    for (int o = 0; o < kOrdens; ++o) {
      platform::oracle::Binds b{{"n", Variant(o + 1)}, {"d", Variant("OC-" + std::to_string(o + 1))},
                                {"r", Variant(o % 2 == 0 ? 0 : 10)}};
      session->Execute("INSERT INTO TALVO_MAT.ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, NUMERO_ORDEM, "
                       "DATA_EMISSAO, CODIGO_EMPRESA, CODIGO_FORNECEDOR, VALOR_TOTAL, ENVIADA, APROVADO, "
                       "CODIGO_INDICE) VALUES (2023, :n, :d, TRUNC(SYSDATE) - 10, 1, 10, 1000, 1, 'S', 1)",
                       b);
      session->Execute("INSERT INTO TALVO_MAT.ITEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, "
                       "CODIGO_MATERIAL, QUANTIDADE, QUANTIDADE_RECEBIDA, VALOR_UNITARIO, VALOR_TOTAL, APROVADO) "
                       "VALUES (:n, 2023, :n, 900, 10, :r, 100, 1000, 1)",
                       b);
    }
    session->Execute("INSERT INTO TALVO_MAT.NOTA_ENTRADA_ANEXOS (ID_NOTA_ENTRADA_ANEXOS, SEQUENCIAL_NOTA_ENTRADA, "
                     "DESCRICAO, NOME_ARQUIVO) VALUES (1, 1001, 'grande', 'grande.bin')",
                     none);
    session->Commit();
    Liga();
    destinoRaw = platform::os::JoinPath(platform::os::PrivateTempDir(), "grande_raw.bin");
  }
  std::string conteudo, destinoRaw;
};

Dados& dados() {
  static Dados d;
  return d;
}

int g_linhas = 0;

void pesquisa() {
  platform::db::TQuery q;
  q.DatabaseName = "Data_Base";
  q.SQL.SetText(entry_invoice::sql_vinculos::PesquisaOrdens());
  q.ParamByName("fornecedor").SetAsString("11222333000181");
  q.ParamByName("data_emissao").SetValue(Variant::FromDate(platform::Date()));
  q.ParamByName("codigo_empresa").SetAsFloat(1);
  q.Open();
  q.Last();
  g_linhas = q.RecordCount();
}

void Links_PesquisaOrdens(benchmark::State& state) {
  dados();
  for (auto _ : state) pesquisa();
  state.counters["linhas"] = g_linhas;
}
BENCHMARK(Links_PesquisaOrdens)->Unit(benchmark::kMillisecond);

/// The statements one lookup sent, replayed (bench::Reproducao: prepared once,
/// values bound, the rows the lookup read).
void Raw_PesquisaOrdens(benchmark::State& state) {
  dados();
  const auto replay = bench::Captura(*dados().session, pesquisa);
  for (auto _ : state)
    if (!bench::Executa(state, *replay)) break;
  bench::Conta(state, *replay);
}
BENCHMARK(Raw_PesquisaOrdens)->Unit(benchmark::kMillisecond);

void Links_Anexo20MB(benchmark::State& state) {
  Dados& d = dados();
  for (auto _ : state) {
    platform::db::TQuery u;
    u.DatabaseName = "Data_Base";
    u.SQL.SetText("UPDATE TALVO_MAT.NOTA_ENTRADA_ANEXOS SET ARQUIVO = :ARQUIVO WHERE ID_NOTA_ENTRADA_ANEXOS = :ID");
    u.ParamByName("ARQUIVO").DataType = platform::db::TFieldType::ftBlob;
    u.ParamByName("ARQUIVO").SetValue(Variant(d.conteudo));
    u.ParamByName("ID").SetAsInteger(1);
    u.ExecSQL();
    platform::db::TQuery q;
    q.DatabaseName = "Data_Base";
    q.SQL.SetText("SELECT NOME_ARQUIVO, ARQUIVO FROM TALVO_MAT.NOTA_ENTRADA_ANEXOS WHERE ID_NOTA_ENTRADA_ANEXOS = :ID");
    q.ParamByName("ID").SetAsInteger(1);
    q.Open();
    std::string outro;
    const std::string caminho = entry_invoice::GravaAnexoTemporario(q.FieldByName("NOME_ARQUIVO").AsString(),
                                                                    q.FieldByName("ARQUIVO").AsStringView(outro));
    benchmark::DoNotOptimize(caminho);
  }
}
BENCHMARK(Links_Anexo20MB)->Unit(benchmark::kMillisecond);

void Raw_Anexo20MB(benchmark::State& state) {
  Dados& d = dados();
  sqlite3* db = d.session->NativeHandle();
  const std::string upd = d.session->NativeText(
      "UPDATE TALVO_MAT.NOTA_ENTRADA_ANEXOS SET ARQUIVO = :ARQUIVO WHERE ID_NOTA_ENTRADA_ANEXOS = 1");
  const std::string sel = d.session->NativeText(
      "SELECT NOME_ARQUIVO, ARQUIVO FROM TALVO_MAT.NOTA_ENTRADA_ANEXOS WHERE ID_NOTA_ENTRADA_ANEXOS = 1");
  // Prepared once, as the engine keeps its statements.
  sqlite3_stmt* grava = nullptr;
  sqlite3_stmt* le = nullptr;
  sqlite3_prepare_v2(db, upd.c_str(), -1, &grava, nullptr);
  sqlite3_prepare_v2(db, sel.c_str(), -1, &le, nullptr);
  for (auto _ : state) {
    sqlite3_bind_blob(grava, 1, d.conteudo.data(), int(d.conteudo.size()), SQLITE_TRANSIENT);
    sqlite3_step(grava);
    sqlite3_reset(grava);
    if (sqlite3_step(le) == SQLITE_ROW) {
      const void* p = sqlite3_column_blob(le, 1);
      const int n = sqlite3_column_bytes(le, 1);
      const std::string tmp = d.destinoRaw + ".tmp";
      const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd >= 0) {
        benchmark::DoNotOptimize(::write(fd, p, std::size_t(n)));
        ::close(fd);
        ::rename(tmp.c_str(), d.destinoRaw.c_str());
      }
    }
    sqlite3_reset(le);
  }
  sqlite3_finalize(grava);
  sqlite3_finalize(le);
}
BENCHMARK(Raw_Anexo20MB)->Unit(benchmark::kMillisecond);

}  // namespace
