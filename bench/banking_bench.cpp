// deps: banking platform_base
// banking_bench.cpp - barcode and payment line per title.
//
// One iteration computes the 44-digit barcode of a title through its bank's
// rules and the payment line from it; items per second is titles per second
// on one core (goal: over one million).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "banking/BancoBase.h"
#include "banking/blCobranca.h"
#include "banking/tests/TituloBase.h"
#include "platform/SysUtils.h"

namespace {

using banking::TblTitulo;

// The tests' title, with the nosso número, value and due date varied per n.
TblTitulo titulo(const char* banco, int n) {
  TblTitulo t = banking::teste::TituloBase(banco);
  t.NossoNumero = std::to_string(10000000 + n);
  t.ValorDocumento = platform::Currency::FromRaw(12345600 + n * 100);
  t.DataVencimento = platform::EncodeDate(2025, 3, 10) + n % 400;
  return t;
}

void CodigoELinha(benchmark::State& state, std::vector<const char*> bancos) {
  banking::RegistraClassesBanco();
  std::vector<TblTitulo> titulos;
  for (int i = 0; i < 256; ++i) titulos.push_back(titulo(bancos[i % bancos.size()], i));
  std::size_t i = 0;
  for (auto _ : state) {
    TblTitulo& t = titulos[i++ & 255];
    const banking::TblCobCodBar cb = t.CodigoBarra();
    std::string linha = cb.LinhaDigitavel();
    benchmark::DoNotOptimize(linha.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

BENCHMARK_CAPTURE(CodigoELinha, banco237, std::vector<const char*>{"237"});
BENCHMARK_CAPTURE(CodigoELinha, banco001, std::vector<const char*>{"001"});
BENCHMARK_CAPTURE(CodigoELinha, vinte_e_sete_bancos,
                  std::vector<const char*>{"001", "004", "021", "033", "104", "212", "224", "237",
                                           "246", "275", "329", "341", "347", "356", "399", "409",
                                           "422", "453", "457", "479", "604", "643", "653", "707",
                                           "745", "748", "756"});

void PadraoBarras(benchmark::State& state) {
  banking::RegistraClassesBanco();
  TblTitulo t = titulo("237", 1);
  const std::string codigo = t.CodigoBarra().Codigo;
  for (auto _ : state) {
    std::string p = banking::GerarPadraoBarras(codigo);
    benchmark::DoNotOptimize(p.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(PadraoBarras);

}  // namespace
