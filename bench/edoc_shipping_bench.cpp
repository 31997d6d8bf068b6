// deps: edoc core suite platform_vcl platform_db platform_oracle platform_os platform_base
// edoc_shipping_bench.cpp - one NF-e's shipping file of 5,000 boxes in a
// layout of 30 fields (gerarArquivoExpedicao, format P: the column checks,
// the data query, every value's mask statement, the file, its notification
// and attachment), against the very statements it sent, captured from the
// connection and replayed through the raw SQLite API with their rows read
// (bench::Reproducao), plus the same file built by plain appends of its
// values (";" between them, CR LF after each box), written and read back.
// Gerenciador_* / Sqlite_* is the writer's overhead (aim: 1.5x).
#include "BancoBench.h"

#include "core/RotinasBanco.h"
#include "edoc/U_eDoc.h"

#include "platform/db/Query.h"
#include "platform/os/Paths.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ScriptedDriver.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using edoc::TF_eDoc;
using platform::Variant;

// A note with thousands of boxes and a layout of 30 fields is seeded once, then its shipping file
// is produced in two ways. The first benchmark calls the form's writer through gera(); the second
// captures the statements of such a call, fetches the file it queued, cuts it into values and
// times the replay plus a plain rebuild of the same bytes. The capture must therefore come before
// ultimoArquivo(), which reads what that run stored. Both sides share the form and the open field
// query held by the static Dados.
constexpr int kNota = 880001;
// The seeding SQL and the field query spell 880 and 880001 out as literals, so a change to kLayout
// or kNota has to be made there too, or gera() asks for rows that were not seeded.
constexpr int kLayout = 880;

struct Dados : bench::BancoBench {
  Dados() : BancoBench("edoc_shipping_bench", true) {
    session->SetUser(suite::kDemoUser, 1);
    const int caixas = bench::Tamanho(5000, 20);
    platform::oracle::Binds none;
    session->StartTransaction();
    // These rows hang together by their literal ids: the note, its outgoing record, the order item
    // and the recipient's e-mail use 880001, the message text and the layout 880. The UPDATE has
    // an effect only if company 1 already has a parameter row.
    const char* inicio[] = {
        "INSERT INTO TALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, EMITENTE, SITUACAO, CODIGO_EMPRESA, TIPO_DOCUMENTO, "
        "NUMERO_DOCUMENTO, SERIE, NOME_DEST, ID_ENTIDADE_DEST, CHAVE_ACESSO, DATA_EMISSAO) VALUES (880001, 0, 'A', "
        "1, 1, 77, '1', 'CLIENTE', 880001, '35260112345678000195550010000000771000012340', SYSDATE)",
        "INSERT INTO TALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SEQUENCIAL_PEDIDO, "
        "NUMERO_PEDIDO, ID_NOTA_FISCAL, DATA_SAIDA) VALUES (880001, 1, 77, 880001, 4455, 880001, SYSDATE)",
        "INSERT INTO TALVO_VEN.ITEM_PEDIDO (NUMERO_PEDIDO, CODIGO_PRODUTO, SEQUENCIAL_ITEM_PEDIDO, "
        "SEQUENCIAL_PEDIDO) VALUES (4455, 77, 880001, 880001)",
        "INSERT INTO TALVO_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) "
        "VALUES (880001, 880001, 'FA', 'expedicao@cliente.com.br')",
        "INSERT INTO TALVO.PROCESSO_NOTIFICACAO (ID_PROCESSO_NOTIFICACAO, DESCRICAO, REMETENTE_DEFAULT) "
        "VALUES (7, 'EXPEDICAO', 'expedicao@demo.com.br')",
        "INSERT INTO TALVO.AUTO_TEXTO (ID_AUTO_TEXTO, ID_PROCESSO_NOTIFICACAO, ASSUNTO, MENSAGEM) "
        "VALUES (880, 7, 'Pedido <NUMERO_PEDIDO>', 'Segue o arquivo do pedido <NUMERO_PEDIDO>.')",
        "UPDATE TALVO_VEN.PARAMETROS SET ID_AUTO_TEXTO_EXPED_FAT_EMAIL = 880 WHERE CODIGO_EMPRESA = 1",
        "INSERT INTO TALVO_VEN.LAYOUT_ARQUIVO_EXP_REC (ID_LAYOUT_ARQUIVO_EXP_REC, ATIVO, EXPEDICAO, FORMATO) "
        "VALUES (880, 1, 1, 'P')",
    };
    for (const char* s : inicio) session->Execute(s, none);
    for (int i = 0; i < caixas; ++i) {
      // The same :i keys the order's box and its stock lot, which pairs them one to one. Weights
      // rise by an eighth, which a double holds exactly: box 5 weighs 10 + 5 / 8.0 = 10.625. The
      // divisor must stay floating point, or eight boxes in a row would share a weight.
      platform::oracle::Binds b{{"i", Variant(880000 + i)}, {"c", Variant("CX" + std::to_string(i))},
                                {"p", Variant(10.0 + i / 8.0)}};
      session->Execute("INSERT INTO TALVO_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, PESO) "
                       "VALUES (:i, 880001, :p)",
                       b);
      session->Execute("INSERT INTO TALVO_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_ITEM_PEDIDO_LOTE, NUMERO_CAIXA, "
                       "DATA_PRODUCAO, DATA_VALIDADE, DATA_ABATE, CODIGO_SIF, ID_PALLET_EXPEDICAO, TARA_TOTAL, "
                       "QUANTIDADE) VALUES (:i, :i, :c, SYSDATE - 2, SYSDATE + 90, SYSDATE - 3, '1234', 'PL7', "
                       "0.35, 1)",
                       b);
    }
    // 30 fields: every kind, each with its mask
    const std::pair<const char*, const char*> campos[] = {
        {"NUMERO_DOCUMENTO", "999999999"}, {"SERIE", "XXX"},           {"CHAVE_ACESSO", "X"},
        {"DATA_EMISSAO", "dd/mm/yyyy"},    {"NOME_DEST", "XXXXXXXXXXXXXXXXXXXX"},
        {"NUMERO_PEDIDO", "0000000000"},   {"SEQUENCIAL_ROMANEIO", "999999"},
        {"DATA_SAIDA", "HH24:MI:SS"},      {"PESO_BRUTO_NOTA", "9999999,999"},
        {"CODIGO_PRODUTO", "000000"},      {"NUMERO_CAIXA", "XXXXXXXXXX"},
        {"DATA_PRODUCAO", "yyyymmdd"},     {"DATA_VALIDADE", "dd/mm/yyyy"},
        {"DATA_ABATE", "ddmmyy"},          {"CODIGO_SIF", "XXXXXX"},
        {"ID_PALLET_EXPEDICAO", "XXXX"},   {"PESO_LIQUIDO", "99999,99"},
        {"TARA_TOTAL", "990,999"},         {"QUANTIDADE", "0000"},
        {"TEXTO_FIXO", "CLIENTE;01"},      {"ZEROS", "000000"},
        {"PESO_LIQUIDO", "00000,000"},     {"NUMERO_CAIXA", "XXXXXX"},
        {"DATA_SAIDA", "HH24MI"},          {"QUANTIDADE", "99"},
        {"TEXTO_FIXO", "BR"},              {"CODIGO_PRODUTO", "9999999999"},
        {"DATA_VALIDADE", "yyyy-mm-dd"},   {"TARA_TOTAL", "999,99"},
        {"NUMERO_DOCUMENTO", "000000000"},
    };
    int ordem = 0;
    for (const auto& [campo, mascara] : campos) {
      // Incremented before use, so positions run from 1 to 30 and row ids from 880001 to 880030.
      // The field query sorts by this position, which makes the array's order the column order.
      // Repeated names such as PESO_LIQUIDO are separate rows with their own masks.
      ++ordem;
      platform::oracle::Binds b{{"i", Variant(880000 + ordem)}, {"o", Variant(ordem)}, {"c", Variant(campo)},
                                {"f", Variant(mascara)}};
      session->Execute("INSERT INTO TALVO_VEN.LAYOUT_EXP_REC_CAMPOS (ID_LAYOUT_EXP_REC_CAMPOS, "
                       "ID_LAYOUT_ARQUIVO_EXP_REC, ORDEM, CAMPO, FORMATO) VALUES (:i, 880, :o, :c, :f)",
                       b);
    }
    session->Commit();
    Liga();
    form = platform::vcl::Create<TF_eDoc>(nullptr);
    // Opened after the commit and kept open, so the timed rounds do not pay for reading the
    // layout; gera() passes this same query to the writer every time.
    campos_ = core::NovaQuery();
    campos_->SQL.SetText("SELECT V.CAMPO, V.DESCRICAO, V.FORMATO FROM TALVO_VEN.V_ARQUIVO_EXPEDICAO V\n"
                         " WHERE V.ID_LAYOUT_ARQUIVO_EXP_REC = 880 ORDER BY V.ORDEM");
    campos_->Open();
  }
  // The query is released before the form, and both go before the inherited session is destroyed.
  ~Dados() {
    campos_.reset();
    form->Free();
  }
  TF_eDoc* form = nullptr;
  std::unique_ptr<platform::db::TQuery> campos_;
};

Dados& dados() {
  static Dados d;
  return d;
}

/// The file of the NF-e written and queued once.
void gera() {
  Dados& d = dados();
  d.form->gerarArquivoExpedicao(*d.campos_, "77", Variant(1), "CLIENTE", kLayout, kNota, 880001);
}

/// The last queued file.
std::string ultimoArquivo() {
  platform::oracle::Binds none;
  // The highest id stands for the newest attachment. On an empty table MAX gives NULL, the
  // comparison matches no row and the result is an empty string, which the caller reports as an
  // error.
  auto c = dados().session->Query(
      "SELECT ANEXO FROM TALVO.NOTIFICACAO_ANEXO WHERE ID_NOTIFICACAO_ANEXO = "
      "(SELECT MAX(ID_NOTIFICACAO_ANEXO) FROM TALVO.NOTIFICACAO_ANEXO)",
      none);
  return c->Next() ? c->Value(0).AsString() : std::string();
}

void Gerenciador_ArquivoExpedicaoCincoMilCaixas(benchmark::State& state) {
  dados();
  for (auto _ : state) gera();
  // Checked after the loop, so it reflects the state the last round left and adds nothing to the
  // timing.
  if (dados().form->FcontrolaExibicaoMSGExpedicao != 1) state.SkipWithError("the writer wrote no file");
}
BENCHMARK(Gerenciador_ArquivoExpedicaoCincoMilCaixas)->Unit(benchmark::kMillisecond);

void Sqlite_ArquivoExpedicaoCincoMilCaixas(benchmark::State& state) {
  const auto replay = bench::Captura(*dados().session, [] { gera(); });
  const std::string arquivo = ultimoArquivo();
  if (arquivo.empty()) {
    state.SkipWithError("the writer wrote no file");
    return;
  }
  // the file's values, box by box
  std::vector<std::vector<std::string>> caixas;
  // Each pass takes one box, from de up to its CR LF. A tail without a line end is dropped here,
  // and the comparison with monta() below then fails.
  for (std::size_t de = 0; de < arquivo.size();) {
    const std::size_t fim = arquivo.find("\r\n", de);
    if (fim == std::string::npos) break;
    auto& valores = caixas.emplace_back();
    for (std::size_t v = de;;) {
      // The search for ";" can run past this box into the next one, or return npos, so it is
      // capped at fim. For "A;B" and CR LF, the cuts fall at 1 and 3, giving "A" and "B", and the
      // next box starts at 5. Empty fields are kept as empty strings. A value that itself contains
      // ";" would become two pieces, which monta() joins back to the same text.
      const std::size_t corte = std::min(arquivo.find(';', v), fim);
      valores.push_back(arquivo.substr(v, corte - v));
      if (corte == fim) break;
      v = corte + 1;
    }
    de = fim + 2;
  }
  // Captures caixas by reference and rebuilds the text from nothing on each call, so the check
  // before the loop and the timed rounds run the same code.
  const auto monta = [&caixas] {
    std::string t;
    for (const auto& valores : caixas) {
      for (std::size_t i = 0; i < valores.size(); ++i) {
        if (i > 0) t += ';';
        t += valores[i];
      }
      t += "\r\n";
    }
    return t;
  };
  // Proves that the rebuilt text equals the writer's file byte for byte; otherwise the two
  // benchmarks would be timing different output.
  if (monta() != arquivo) {
    state.SkipWithError("the file is not its values joined by \";\"");
    return;
  }
  const std::string caminho = platform::os::PrivateTempDir() + "/edoc_shipping_bench.txt";
  for (auto _ : state) {
    if (!bench::Executa(state, *replay)) break;
    const std::string texto = monta();
    // Binary mode on both the write and the read keeps CR LF as it is on platforms that translate
    // line ends. The file is closed before it is reopened, so buffered bytes have been handed over
    // by then.
    if (std::FILE* f = std::fopen(caminho.c_str(), "wb")) {
      std::fwrite(texto.data(), 1, texto.size(), f);
      std::fclose(f);
    }
    std::ifstream in(caminho, std::ios::binary);
    benchmark::DoNotOptimize(std::string(std::istreambuf_iterator<char>(in), {}).size());
    // Removed inside the timed loop, so each round creates the file anew and the removal counts as
    // part of its cost.
    std::remove(caminho.c_str());
  }
  bench::Conta(state, *replay);
  state.counters["bytes"] = double(arquivo.size());
}
BENCHMARK(Sqlite_ArquivoExpedicaoCincoMilCaixas)->Unit(benchmark::kMillisecond);

}  // namespace
