// deps: banking platform_base platform_os
// cnab_bench.cpp - a remittance file of many titles against writing the same
// bytes with plain buffered output.
//
// Each iteration writes the remittance of the collection with GerarRemessa
// (records built field by field, temporary file, flush to disk, rename) and
// then the same lines, already built, through an std::ofstream flushed to
// disk the same way. The time reported is the remittance's; the counters
// give both times, their ratio, and the time of building the records in
// memory alone (the bank's writer without the file). CNAB 400 files hold 100,000 titles; a
// CNAB 240 file of bank 104 holds at most 49,999 (five-digit record numbers
// in its one batch), so that layout runs with 49,999.
#include "Escala.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "banking/BancoBase.h"
#include "banking/blCobrancaArquivos.h"
#include "platform/StringList.h"
#include "platform/os/Paths.h"

namespace {

using namespace banking;
using Relogio = std::chrono::steady_clock;

TblTitulo titulo(const char* banco, int i) {
  TblTitulo t;
  TblCedente& c = t.Cedente;
  c.TipoInscricao = TTipoInscricao::tiPessoaJuridica;
  c.NumeroCPFCGC = "12345678000195";
  c.Nome = "Agro Indústria Talvo Ltda";
  c.CodigoCedente = "123456";
  c.ContaBancaria.Banco.SetCodigo(banco);
  c.ContaBancaria.CodigoAgencia = "1234";
  c.ContaBancaria.DigitoAgencia = "7";
  c.ContaBancaria.NumeroConta = "12345";
  c.ContaBancaria.DigitoConta = "6";
  t.SeuNumero = "NF" + std::to_string(i);
  t.NossoNumero = std::to_string(10'000'000 + i);
  t.Carteira = "109";
  t.NumeroDocumento = std::to_string(i);
  t.EspecieDocumento = TEspecieDocumento::edDuplicataMercantil;
  t.DataDocumento = platform::EncodeDate(2024, 12, 20);
  t.DataVencimento = platform::EncodeDate(2025, 3, 10) + i % 90;
  t.ValorDocumento = platform::Currency::FromRaw(1'000'000 + 137 * i);
  t.ValorMoraJuros = platform::Currency::FromRaw(4100);
  t.DataDesconto = platform::EncodeDate(2025, 3, 5);
  t.ValorDesconto = platform::Currency::FromInt(10);
  t.Instrucoes.Add("Juros de 1% ao dia");
  TblPessoa& s = t.Sacado;
  s.TipoInscricao = TTipoInscricao::tiPessoaFisica;
  s.NumeroCPFCGC = "12345678901";
  s.Nome = "José da Silva Comércio de Cereais";
  s.Endereco.Rua = "Rua das Flores";
  s.Endereco.Numero = std::to_string(i % 2000);
  s.Endereco.Complemento = "Sala 3";
  s.Endereco.Bairro = "Centro";
  s.Endereco.CEP = "01310100";
  s.Endereco.Cidade = "São Paulo";
  s.Endereco.Estado = "SP";
  return t;
}

// Plain buffered output of the lines, flushed to disk as the remittance is.
void escritaSimples(const platform::TStringList& linhas, const std::string& caminho) {
  {
    std::ofstream out(caminho, std::ios::binary | std::ios::trunc);
    for (const std::string& l : linhas.Lines()) out << l << "\r\n";
  }
  const int fd = ::open(caminho.c_str(), O_WRONLY);
  ::fdatasync(fd);
  ::close(fd);
}

void remessa(benchmark::State& state, const char* banco, TLayoutArquivo layout, int titulos) {
  RegistraClassesBanco();
  TblCobranca cob;
  cob.LayoutArquivo = layout;
  cob.NumeroArquivo = 1;
  cob.DataArquivo = platform::EncodeDate(2025, 3, 14);
  for (int i = 0; i < titulos; ++i) cob.Titulos.Add(titulo(banco, i));
  cob.NomeArquivo = platform::os::JoinPath(platform::os::TempDir(),
                                           "cnab_bench_" + std::to_string(::getpid()) + ".rem");
  const std::string referencia = cob.NomeArquivo + ".ref";

  // the same lines, built once
  if (!cob.GerarRemessa()) state.SkipWithError("remessa recusada");
  platform::TStringList linhas;
  linhas.LoadFromFile(cob.NomeArquivo);

  const std::unique_ptr<TblBancoBase> banco_ = ClasseDoBanco(banco)->cria();
  double tRemessa = 0, tSimples = 0, tRegistros = 0;
  for (auto _ : state) {
    const auto a = Relogio::now();
    benchmark::DoNotOptimize(cob.GerarRemessa());
    const auto b = Relogio::now();
    escritaSimples(linhas, referencia);
    const auto c = Relogio::now();
    platform::TStringList emMemoria;
    banco_->GerarRemessa(cob, emMemoria);
    const auto d = Relogio::now();
    const double r = std::chrono::duration<double>(b - a).count();
    tRemessa += r;
    tSimples += std::chrono::duration<double>(c - b).count();
    tRegistros += std::chrono::duration<double>(d - c).count();
    state.SetIterationTime(r);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ms_remessa"] = 1000 * tRemessa / n;
  state.counters["ms_simples"] = 1000 * tSimples / n;
  state.counters["ms_registros"] = 1000 * tRegistros / n;  // the records alone, in memory
  state.counters["razao"] = tRemessa / tSimples;
  state.SetItemsProcessed(state.iterations() * titulos);
  std::remove(cob.NomeArquivo.c_str());
  std::remove(referencia.c_str());
}

void BM_Remessa341Cnab400(benchmark::State& s) { remessa(s, "341", TLayoutArquivo::laCNAB400, bench::Tamanho(100'000, 2'000)); }
void BM_Remessa104Cnab400(benchmark::State& s) { remessa(s, "104", TLayoutArquivo::laCNAB400, bench::Tamanho(100'000, 2'000)); }
void BM_Remessa104Cnab240(benchmark::State& s) { remessa(s, "104", TLayoutArquivo::laCNAB240, bench::Tamanho(49'999, 2'000)); }

BENCHMARK(BM_Remessa341Cnab400)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(bench::Minimo(2));
BENCHMARK(BM_Remessa104Cnab400)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(bench::Minimo(2));
BENCHMARK(BM_Remessa104Cnab240)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(bench::Minimo(2));

}  // namespace
