// deps: core platform_print platform_db platform_vcl platform_base PkgConfig::PRINT_CAIRO
// print_bench.cpp - a 10,000-row listing to PDF, against drawing the same
// strings at the same places straight with cairo.
//
// Listing_ToPDF is what a list's print button does after building the
// listing (TF_Listagem5 from a data grid): it walks the rows, lays the bands
// out over pages and draws the PDF. Raw_Cairo_SameStrings draws, with
// cairo_show_text, every string of the listing's pages at the position the
// listing gave it, in the same font and size, into a PDF of as many pages.
// The ratio of the two is the engine's overhead (aim: within 1.5x).
// Listing_Layout and Listing_Draw split Listing_ToPDF in its two steps.
#include "TextosCairo.h"

#include "core/forms/U_Listagem5.h"
#include "platform/db/MemoryData.h"
#include "platform/print/Render.h"
#include "platform/vcl/DBCtrls.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace platform::print;
using platform::db::TFieldType;

constexpr int kRows = 10000;

struct Listing {
  platform::db::TRxMemoryData data;
  platform::db::TDataSource ds{&data};
  platform::vcl::TDBGrid grid;
  core::TF_Listagem5 rep;
  Listing() {
    data.AddField("CODIGO", TFieldType::ftInteger);
    data.AddField("NOME", TFieldType::ftString, 40);
    data.AddField("CIDADE", TFieldType::ftString, 30);
    data.AddField("DATA", TFieldType::ftDateTime);
    data.AddField("VALOR", TFieldType::ftFloat);
    data.AddField("SITUACAO", TFieldType::ftString, 1);
    data.Open();
    for (int i = 1; i <= kRows; ++i)
      data.AppendRecord({i, "Fornecedor " + std::to_string(i * 7919 % 100000), "Chapecó",
                         platform::Variant::FromDate(45000 + i % 365), i * 12.34, i % 3 ? "A" : "F"});
    data.First();
    grid.SetDataSource(&ds);
    const int widths[] = {60, 200, 140, 80, 90, 40};
    for (int i = 0; i < data.FieldCount(); ++i)
      grid.AddColumn(data.Fields(i).FieldName(), data.Fields(i).FieldName(), widths[i]);
    rep.CriaRelatorio(&grid);
    rep.QRLabel1->Caption = "Listagem Fornecedores";
  }
};

void Listing_ToPDF(benchmark::State& state) {
  Listing l;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string pdf = RenderPDF(l.rep.Generate());
    bytes = pdf.size();
    benchmark::DoNotOptimize(pdf.data());
  }
  state.counters["pages"] = l.rep.PageCount();
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(Listing_ToPDF)->Unit(benchmark::kMillisecond);

void Listing_Layout(benchmark::State& state) {
  Listing l;
  for (auto _ : state) benchmark::DoNotOptimize(&l.rep.Generate());
}
BENCHMARK(Listing_Layout)->Unit(benchmark::kMillisecond);

void Listing_Draw(benchmark::State& state) {
  Listing l;
  const TReportDocument& doc = l.rep.Generate();
  for (auto _ : state) benchmark::DoNotOptimize(RenderPDF(doc).size());
}
BENCHMARK(Listing_Draw)->Unit(benchmark::kMillisecond);

void Raw_Cairo_SameStrings(benchmark::State& state) {
  Listing l;
  const bench::PaginasDeTexto pages = bench::TextosDe(l.rep.Generate());
  for (auto _ : state) benchmark::DoNotOptimize(bench::DesenhaTextos(pages).data());
}
BENCHMARK(Raw_Cairo_SameStrings)->Unit(benchmark::kMillisecond);

}  // namespace
