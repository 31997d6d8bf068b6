// deps: core platform_vcl platform_db platform_base
// export_bench.cpp - a grid of 100,000 rows by 10 columns exported to .xlsx,
// against writing the same cells straight with libxlsxwriter.
//
// The ratio of ExportaGridExcel_Xlsx to Libxlsxwriter_Direto is the export's
// overhead (aim: within 1.5x): reading every cell of the grid's view in
// place, typing it, and the temporary file renamed at the end. The direct
// writer takes its values from arrays made beforehand, in the same
// constant-memory mode, with the same formats (libxlsxwriter comes with core). Ten columns: a code, five
// numbers (two currency), three texts and a date.
#include "Escala.h"

#include "core/RotinasArquivo.h"
#include "platform/SysUtils.h"
#include "platform/db/MemoryData.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/cxGrid.h"

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TFieldType;

const int kRows = bench::Tamanho(100000, 2000);

const char* const kTitulos[] = {"Código", "Quantidade", "Valor", "Desconto", "Peso", "Total",
                                "Produto", "Unidade", "Fornecedor", "Emissão"};

struct Linha {
  int codigo;
  double numeros[5];
  std::string textos[3];
  double data;
};

std::vector<Linha> linhas() {
  std::vector<Linha> r(kRows);
  for (int i = 0; i < kRows; ++i) {
    Linha& l = r[std::size_t(i)];
    l.codigo = i;
    l.numeros[0] = i % 97;
    l.numeros[1] = i * 1.25;
    l.numeros[2] = (i % 13) * 0.5;
    l.numeros[3] = i * 0.001;
    l.numeros[4] = i * 1.25 - (i % 13) * 0.5;
    l.textos[0] = "PRODUTO " + std::to_string(i);
    l.textos[1] = i % 2 ? "KG" : "UN";
    l.textos[2] = "FORNECEDOR " + std::to_string(i % 1000);
    l.data = 45000.0 + i % 365;
  }
  return r;
}

/// Answers the save dialog with the file, every question with Yes, every message with OK.
class Respostas : public TModalDriver {
 public:
  explicit Respostas(std::string arquivo) : m_arquivo(std::move(arquivo)), m_antes(SetModalDriver(this)) {}
  ~Respostas() override { SetModalDriver(m_antes); }
  bool Step(TCustomForm&) override { return false; }
  DialogAnswer Answer(const DialogRequest& r) override {
    if (r.kind == DialogKind::SaveDialog) return {mrOk, m_arquivo};
    return {r.buttons & mbYes ? mrYes : mrOk, ""};
  }

 private:
  std::string m_arquivo;
  TModalDriver* m_antes;
};

std::string arquivo(const char* nome) {
  return "/tmp/" + std::string(nome) + "_" + std::to_string(::getpid()) + ".xlsx";
}

void ExportaGridExcel_Xlsx(benchmark::State& state) {
  const std::vector<Linha> dados = linhas();
  platform::db::TRxMemoryData q;
  q.AddField("CODIGO", TFieldType::ftInteger);
  q.AddField("QUANTIDADE", TFieldType::ftFloat);
  q.AddField("VALOR", TFieldType::ftCurrency);
  q.AddField("DESCONTO", TFieldType::ftCurrency);
  q.AddField("PESO", TFieldType::ftFloat);
  q.AddField("TOTAL", TFieldType::ftFloat);
  q.AddField("PRODUTO", TFieldType::ftString, 40);
  q.AddField("UNIDADE", TFieldType::ftString, 2);
  q.AddField("FORNECEDOR", TFieldType::ftString, 40);
  q.AddField("EMISSAO", TFieldType::ftDate);
  q.Open();
  for (const Linha& l : dados)
    q.AppendRecord({l.codigo, l.numeros[0], platform::Currency::FromDouble(l.numeros[1]),
                    platform::Currency::FromDouble(l.numeros[2]), l.numeros[3], l.numeros[4], l.textos[0],
                    l.textos[1], l.textos[2], Variant::FromDate(l.data)});
  platform::db::TDataSource ds(&q);
  auto* f = new TForm(nullptr);
  auto* grid = new TcxGrid(f);
  grid->SetParent(f);
  auto* view = new TcxGridDBTableView(f);
  view->DataController.DataSource = &ds;
  grid->AddLevel(view);
  for (int i = 0; i < q.FieldCount(); ++i) {
    TcxGridColumn* c = view->CreateColumn();
    c->DataBinding.FieldName = q.Fields(i).FieldName();
    c->Caption = kTitulos[i];
  }
  const std::string nome = arquivo("export_bench_grid");
  Respostas respostas(nome);
  for (auto _ : state) core::ExportaGridExcel(*grid);
  std::remove(nome.c_str());
  f->Free();
}
BENCHMARK(ExportaGridExcel_Xlsx)->Unit(benchmark::kMillisecond);

void Libxlsxwriter_Direto(benchmark::State& state) {
  const std::vector<Linha> dados = linhas();
  const std::string nome = arquivo("export_bench_direto");
  for (auto _ : state) {
    lxw_workbook_options opcoes{};
    opcoes.constant_memory = LXW_TRUE;
    opcoes.use_zip64 = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(nome.c_str(), &opcoes);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Plan1");
    lxw_format* negrito = workbook_add_format(wb);
    format_set_bold(negrito);
    lxw_format* moeda = workbook_add_format(wb);
    format_set_num_format(moeda, "#,##0.00");
    lxw_format* data = workbook_add_format(wb);
    format_set_num_format(data, "dd/mm/yyyy");
    for (int c = 0; c < 10; ++c) {
      worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), 64 / 7.0, nullptr);
      worksheet_write_string(ws, 0, lxw_col_t(c), kTitulos[c], negrito);
    }
    for (int r = 0; r < kRows; ++r) {
      const Linha& l = dados[std::size_t(r)];
      const lxw_row_t row = lxw_row_t(r + 1);
      worksheet_write_number(ws, row, 0, l.codigo, nullptr);
      for (int k = 0; k < 5; ++k)
        worksheet_write_number(ws, row, lxw_col_t(1 + k), l.numeros[k], k == 1 || k == 2 ? moeda : nullptr);
      for (int k = 0; k < 3; ++k) worksheet_write_string(ws, row, lxw_col_t(6 + k), l.textos[k].c_str(), nullptr);
      worksheet_write_number(ws, row, 9, l.data, data);
    }
    workbook_close(wb);
  }
  std::remove(nome.c_str());
}
BENCHMARK(Libxlsxwriter_Direto)->Unit(benchmark::kMillisecond);

}  // namespace
