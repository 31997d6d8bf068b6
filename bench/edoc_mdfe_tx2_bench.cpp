// deps: edoc core suite platform_vcl platform_db platform_oracle platform_base
// edoc_mdfe_tx2_bench.cpp - the MDF-e TX2 builder over one MDF-e carrying
// 2,000 NF-e unloaded in 50 municipalities (gerarTX2MDFe: every block, the
// key, the hash, the text stored), against the very statements it sent,
// captured from the connection and replayed through the raw SQLite API with
// their rows read (bench::Reproducao), plus its lines by plain string building.
// Gerenciador_* / Sqlite_* is the builder's overhead (aim: 1.5x).
#include "BancoBench.h"

#include "edoc/U_eDoc.h"

#include "platform/db/Query.h"
#include "platform/os/Settings.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using edoc::TF_eDoc;
using platform::Variant;

// The INSERT statements below spell this id out as 880001 in their text, so a change here has to
// be made there too.
constexpr int kMDFe = 880001;
// Notes run from 880000 to 881999 at full size. The range includes the MDF-e's own id, which does
// no harm because the two live in different tables.
constexpr int kPrimeiraNota = 880000;
constexpr int kPrimeiraCidade = 88000;

struct Dados : bench::BancoBench {
  Dados() : BancoBench("edoc_mdfe_tx2_bench", true) {
    session->SetUser(suite::kDemoUser, 1);
    // An override that lasts beyond the form, so the destructor takes it away again.
    platform::os::SetSettingForTest("FusoHorarioSessao", std::string("-03:00"));
    const int notas = bench::Tamanho(2000, 20);
    const int cidades = bench::Tamanho(50, 5);
    platform::oracle::Binds none;
    session->StartTransaction();
    // The totals are literals worked out for the full load, 2,000 notes of 1,000 each making
    // 2,000,000, and do not follow notas. The number 9001 and series 1 also appear inside the
    // 44-digit key.
    session->Execute(
        "INSERT INTO TALVO_FIS.MDFE (ID_MDFE, NUMERO_MDFE, SERIE, CHAVE_ACESSO, CODIGO_EMPRESA, TIPO_EMITENTE, EMITENTE_NOME, "
        "EMITENTE_CNPJ, EMITENTE_UF_CODIGO_IBGE, EMITENTE_MUNICIPIO_CODIGO, VEICULO1_PLACA, DATA_EMISSAO, "
        "TOTAL_VALOR_MERCADORIA_TRANSP, TOTAL_QUANTIDADE_NFE, SITUACAO_FECHAMENTO, SITUACAO_MDFE, FORMA_EMISSAO, "
        "MODAL, TIPO_TRANSPORTADOR, VERSAO_PROCESSO, UF_INICIO, UF_FIM, RNTRC, EMITENTE_IE, EMITENTE_ENDERECO, "
        "EMITENTE_NUMERO, EMITENTE_BAIRRO, EMITENTE_MUNICIPIO, EMITENTE_CEP, EMITENTE_UF, UNIDADE_PESO, PESO_BRUTO, "
        "TIPO_CARGA, PRODUTO_PREDOMINANTE, VEICULO1_CODIGO, VEICULO1_TARA, VEICULO1_CAPACIDADE_KG, "
        "VEICULO1_TIPO_RODADO, VEICULO1_TIPO_CARROCERIA, VEICULO1_UF) VALUES (880001, 9001, 1, "
        "'35260312345678000195580010000090011000077770', 1, 2, "
        "'FRIGORIFICO TALVO LTDA', '12345678000195', 35, 3550308, 'ABC1D23', SYSDATE, 2000000, 2000, 'F', 'D', 1, "
        "1, 'ETC', 'TALVO 1.0', 'SP', 'SP', '12345', '123456789110', 'RUA DAS CARNES', '100', 'CENTRO', "
        "'SAO PAULO', '01001-000', 'SP', '01', 40000, 5, 'CARNE BOVINA', 'CAV01', 8000, 20000, 3, 2, 'SP')",
        none);
    // With no column list, the values here and in the next INSERT depend on the column order of
    // their tables.
    session->Execute("INSERT INTO TALVO_FIS.MDFE_LOCAL_CARREGAMENTO VALUES (880001, 880001, '3550308', 'SAO PAULO')",
                     none);
    session->Execute("INSERT INTO TALVO_FIS.MDFE_MOTORISTA VALUES (880001, 880001, NULL, 'JOSE MOTORISTA', "
                     "'11144477735')",
                     none);
    for (int c = 0; c < cidades; ++c) {
      platform::oracle::Binds b{{"id", Variant(kPrimeiraCidade + c)}, {"ibge", Variant(std::to_string(3500000 + c))},
                                {"nome", Variant("CIDADE " + std::to_string(c))}};
      session->Execute("INSERT INTO TALVO_FIN.CIDADE (ID_CIDADE, DESCRICAO, UF, CODIGO_MUNICIPIO_IBGE) "
                       "VALUES (:id, :nome, 'SP', :ibge)",
                       b);
    }
    for (int n = 0; n < notas; ++n) {
      const int id = kPrimeiraNota + n;
      // Nine digits with leading zeros, 880000 becoming 000880000, keep the key at 25 + 9 + 10 =
      // 44 characters.
      std::string num = std::to_string(id);
      num = std::string(9 - num.size(), '0') + num;
      platform::oracle::Binds b{{"id", Variant(id)},
                                {"k", Variant("3526011234567800019555001" + num + "1000012340")},
                                {"cidade", Variant(kPrimeiraCidade + n % cidades)}};
      session->Execute("INSERT INTO TALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, EMITENTE, SITUACAO, FORMA_EMISSAO, "
                       "CODIGO_EMPRESA, CHAVE_ACESSO, VALOR_TOTAL) VALUES (:id, 0, 'A', 1, 1, :k, 1000)",
                       b);
      session->Execute("INSERT INTO TALVO_FIS.MDFE_DOCUMENTO (ID_MDFE_DOCUMENTO, ID_MDFE, ID_NOTA_FISCAL, "
                       "MODELO_TIPO, MUNICIPIO_DESCARREGAMENTO_ID) VALUES (:id, 880001, :id, 3, :cidade)",
                       b);
    }
    session->Commit();
    Liga();
    form = platform::vcl::Create<TF_eDoc>(nullptr);
    form->Q_Parametros->ParamByName("CODIGO_EMPRESA").SetValue(Variant(1));
    form->Q_Parametros->Open();
    form->lblAmbiente->SetCaption("Homologação");
  }
  // The form goes first, while the time zone override is still in place, and the override is
  // cleared after it.
  ~Dados() {
    form->Free();
    platform::os::SetSettingForTest("FusoHorarioSessao", std::nullopt);
  }
  TF_eDoc* form = nullptr;
};

Dados& dados() {
  static Dados d;
  return d;
}

/// The lines of the last round, each split at its first "=" (name, value; no value for a keyword).
std::vector<std::pair<std::string, std::optional<std::string>>>& partes() {
  // State shared by the two halves of the comparison: gera() refills it and monta() reads it, so
  // monta() has nothing to build until gera() has run once.
  static std::vector<std::pair<std::string, std::optional<std::string>>> p;
  return p;
}

/// The MDF-e's text built and stored.
void gera() {
  edoc::TMDFe m;
  m.id_mdfe = kMDFe;
  dados().form->gerarTX2MDFe(m, 77);
  partes().clear();
  for (const std::string& l : m.MDFe) {
    // Only the first "=" splits, so "a=b=c" gives "a" and "b=c". A line ending in "=" gets an
    // empty value rather than none, which lets monta() put the "=" back.
    const std::size_t p = l.find('=');
    if (p == std::string::npos) partes().emplace_back(l, std::nullopt);
    else partes().emplace_back(l.substr(0, p), l.substr(p + 1));
  }
  benchmark::DoNotOptimize(m.MDFe.size());
}

/// The same lines by plain string building, then the text.
void monta() {
  // Rebuilds each line from its two parts, then joins them with a CRLF after every line, the last
  // included. The lines go through a list first, so the work covers both building and joining.
  std::vector<std::string> lista;
  lista.reserve(partes().size());
  for (const auto& [nome, valor] : partes()) lista.push_back(valor ? nome + "=" + *valor : nome);
  std::string texto;
  for (const std::string& l : lista) texto += l + "\r\n";
  benchmark::DoNotOptimize(texto.data());
}

void Gerenciador_TX2MDFeDoisMilDocumentos(benchmark::State& state) {
  dados();
  for (auto _ : state) gera();
}
BENCHMARK(Gerenciador_TX2MDFeDoisMilDocumentos)->Unit(benchmark::kMillisecond);

void Sqlite_TX2MDFeDoisMilDocumentos(benchmark::State& state) {
  // The capture has to come before the loop for a second reason: its gera() call fills partes(),
  // which monta() needs.
  const auto replay = bench::Captura(*dados().session, [] { gera(); });
  // Each round is the replayed SQL plus the string work, so the baseline covers building the text
  // as well as the database. A false from Executa ends the loop before monta() runs.
  for (auto _ : state) {
    if (!bench::Executa(state, *replay)) break;
    monta();
  }
  bench::Conta(state, *replay);
}
BENCHMARK(Sqlite_TX2MDFeDoisMilDocumentos)->Unit(benchmark::kMillisecond);

}  // namespace
