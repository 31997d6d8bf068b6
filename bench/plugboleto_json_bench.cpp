// deps: banking_boleto platform_db platform_base
// plugboleto_json_bench.cpp - the boleto service's title JSON of 1,000
// titles through the column map (every member by the title rules, the text
// written), against building the same objects with nlohmann directly from
// the same values.
//
// The ratio Mapa_MilTitulos / Nlohmann_MilTitulos is the map's overhead
// (aim: within 1.5x).
#include "Escala.h"

#include "banking/boleto/UDeDadosParaJSON.h"
#include "platform/SysUtils.h"
#include "platform/db/MemoryData.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using banking::Json;
using platform::Variant;
using platform::db::TFieldType;

const int kTitulos = bench::Tamanho(1000, 10);

/// The titles: every mapped column, as the boleto selection types them.
struct Titulos {
  platform::db::TRxMemoryData q;
  Titulos() {
    for (const banking::TDeDadosParaJSON& e : banking::MapeamentoTituloPlugBoleto())
      if (!e.NomeColunaDataSet.empty() && !q.FindField(e.NomeColunaDataSet))
        q.AddField(e.NomeColunaDataSet, e.NomeColunaDataSet == "VALOR" || e.NomeColunaDataSet == "MULTA"
                                            ? TFieldType::ftFloat
                                            : TFieldType::ftString,
                   e.NomeColunaDataSet == "VALOR" || e.NomeColunaDataSet == "MULTA" ? 0 : 100);
    q.Open();
    for (int i = 0; i < kTitulos; ++i) {
      q.Append();
      for (int f = 0; f < q.FieldCount(); ++f) {
        platform::db::TField& c = q.Fields(f);
        if (c.DataType() == TFieldType::ftFloat) c.SetAsFloat(1000.0 + i);
        else c.SetAsString(c.FieldName() + " " + std::to_string(i) + " ÁGUA");
      }
      q.Post();
    }
  }
};

Titulos& titulos() {
  static Titulos t;
  return t;
}

/// The titles' JSON through the column map.
std::string pelo_mapa() {
  platform::db::TRxMemoryData& q = titulos().q;
  Json lista = Json::array();
  for (q.First(); !q.Eof(); q.Next()) {
    Json o = Json::object();
    banking::AcrescentaMembros(o, q, banking::MapeamentoTituloPlugBoleto(), banking::TRegraJSON::Titulo);
    lista.push_back(std::move(o));
  }
  return lista.dump();
}

void Mapa_MilTitulos(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) bytes += pelo_mapa().size();
  benchmark::DoNotOptimize(bytes);
  state.counters["titulos"] = kTitulos;
}
BENCHMARK(Mapa_MilTitulos)->Unit(benchmark::kMillisecond);

/// The same members from the same values, written by hand: no map, no rules looked up.
struct Direto {
  struct Membro {
    std::string api;
    platform::db::TField* campo;
    bool dinheiro;
  };
  std::vector<Membro> membros;
  Direto() {
    platform::db::TRxMemoryData& q = titulos().q;
    for (const banking::TDeDadosParaJSON& e : banking::MapeamentoTituloPlugBoleto())
      membros.push_back({e.NomeColunaAPI, e.NomeColunaDataSet.empty() ? nullptr : q.FindField(e.NomeColunaDataSet),
                         e.TipoDoCampoJSON == banking::TJSONTipoCampo::tpMoney});
  }
  std::string operator()() const {
    platform::db::TRxMemoryData& q = titulos().q;
    Json lista = Json::array();
    for (q.First(); !q.Eof(); q.Next()) {
      Json o = Json::object();
      for (const Membro& m : membros) {
        if (!m.campo) o[m.api] = "";
        else if (m.dinheiro) o[m.api] = platform::FormatFloat("#,##0.00", m.campo->AsFloat());
        else {
          std::string t = m.campo->AsString();
          for (std::size_t p = 0; (p = t.find("Á", p)) != std::string::npos;) t.replace(p, 2, "A");
          o[m.api] = std::move(t);
        }
      }
      lista.push_back(std::move(o));
    }
    return lista.dump();
  }
};

void Nlohmann_MilTitulos(benchmark::State& state) {
  const Direto direto;
  // the two sides write the same text, or the ratio compares different work
  if (direto() != pelo_mapa()) {
    state.SkipWithError("the hand-built JSON differs from the map's");
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) bytes += direto().size();
  benchmark::DoNotOptimize(bytes);
  state.counters["titulos"] = kTitulos;
}
BENCHMARK(Nlohmann_MilTitulos)->Unit(benchmark::kMillisecond);

}  // namespace
