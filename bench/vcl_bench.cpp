// deps: platform_vcl platform_vcl_demo
// vcl_bench.cpp - costs of the form layer: focus moves through a large
// form, drawing a form as text, and a footer sum over a large dataset (which
// walks the rows and comes back to the current one).
#include "platform/db/DataSet.h"
#include "platform/db/MemoryData.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/console/ConsoleRenderer.h"
#include "platform/vcl/console/demo/SampleForm.h"
#include "platform/vcl/cxGrid.h"

#include <benchmark/benchmark.h>

using namespace platform::vcl;

static void BM_EnterAsTabAcross200Edits(benchmark::State& state) {
  auto* f = Create<TForm>(nullptr);
  for (int i = 0; i < 200; ++i) (new TEdit(f))->SetParent(f);
  f->OnKeyPress = [f](TObject*, char& key) {
    key = 0;
    f->SelectNext(f->ActiveControl(), true, true);
  };
  f->Show();
  for (auto _ : state) f->DispatchKey(VK_RETURN);
  f->Free();
}
BENCHMARK(BM_EnterAsTabAcross200Edits);

static void BM_RenderSampleForm(benchmark::State& state) {
  auto* f = Create<TF_Produtos>(nullptr);
  f->Show();
  for (auto _ : state) benchmark::DoNotOptimize(RenderForm(*f));
  f->Free();
}
BENCHMARK(BM_RenderSampleForm);

static void BM_FooterSum(benchmark::State& state) {
  platform::db::TRxMemoryData q;
  q.AddField("VALOR", platform::db::TFieldType::ftFloat);
  q.Open();
  for (int i = 0; i < state.range(0); ++i) q.AppendRecord({double(i)});
  platform::db::TDataSource ds(&q);
  TComponent owner;
  auto* view = new TcxGridDBTableView(&owner);
  view->DataController.DataSource = &ds;
  auto* col = view->CreateColumn();
  col->DataBinding.FieldName = "VALOR";
  view->FooterSummaryItems.push_back({col, "", TcxSummaryKind::skSum, ",0.00"});
  for (auto _ : state) benchmark::DoNotOptimize(view->FooterSummaryText(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FooterSum)->Arg(1000)->Arg(10000);
