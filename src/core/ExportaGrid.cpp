// ExportaGrid.cpp - a grid's view written to an .xlsx or .xls file.
//
// What goes out is the top level's view as the user sees it: the visible
// columns in their order under their captions (row 1, bold), the records in
// view order (by the sorted column), then the footer summaries as the
// footer shows them. Numbers, currency, dates and booleans are typed
// cells; a column's display format becomes the cell's number format when
// the spreadsheet can read it; lookup and image columns give the text they
// show. Our grid groups no rows, so every record is exported; detail
// levels are not.
#include "core/RotinasArquivo.h"

#include "core/Planilha.h"
#include "platform/SysUtils.h"
#include "platform/db/DataSet.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/cxGrid.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

namespace core {

using namespace platform::vcl;
using platform::Variant;
using platform::VarType;

namespace {

/// A display mask of the platform (FormatFloat) as the spreadsheet's number
/// format: "," anywhere asks for thousands ("#,##0"); "" (general) for masks
/// holding anything but digits placeholders, point, comma and percent.
std::string mascaraPlanilha(std::string_view mascara) {
  if (mascara.empty() || mascara.find_first_not_of("#0.,%") != std::string_view::npos) return {};
  if (mascara.find(',') == std::string_view::npos) return std::string(mascara);
  const std::size_t ponto = mascara.find('.');
  std::string decimais = ponto == std::string_view::npos ? "" : std::string(mascara.substr(ponto));
  decimais.erase(std::remove(decimais.begin(), decimais.end(), ','), decimais.end());
  return "#,##0" + decimais;
}

struct Coluna {
  TcxGridColumn* coluna;
  platform::db::TField* campo;  ///< nullptr when the view's dataset lacks it
  std::string mascara;
  bool texto;  ///< lookup and image columns: the text shown
};

void escreveValor(TPlanilha& p, int linha, int k, const Variant& v, const Coluna& c) {
  switch (v.Type()) {
    case VarType::Empty:
    case VarType::Null:
      return;
    case VarType::Integer:
    case VarType::Int64:
    case VarType::Double:
      p.Numero(linha, k, v.AsFloat(), c.mascara);
      return;
    case VarType::Currency:
      p.Numero(linha, k, v.AsFloat(), c.mascara.empty() ? "#,##0.00" : c.mascara);
      return;
    case VarType::Boolean:
      p.Logico(linha, k, v.AsBoolean());
      return;
    case VarType::Date:
      p.DataHora(linha, k, v.AsDateTime());
      return;
    case VarType::String:
      p.Texto(linha, k, v.AsString());
      return;
  }
}

void exporta(TcxGrid& grid, FormatoPlanilha formato, const std::string& arquivo) {
  TcxGridTableView* view = grid.LevelCount() > 0 ? grid.LevelView(0) : nullptr;
  platform::db::TDataSet* ds = view ? view->DataSet() : nullptr;
  const bool dados = ds && ds->Active();

  std::vector<Coluna> colunas;
  for (int i = 0; view && i < view->ColumnCount(); ++i) {
    TcxGridColumn* c = view->Columns(i);
    if (!c->Visible) continue;
    platform::db::TField* f = dados ? ds->FindField(c->DataBinding.FieldName) : nullptr;
    std::string mascara = mascaraPlanilha(c->Properties.DisplayFormat);
    if (mascara.empty() && f) mascara = mascaraPlanilha(f->DisplayFormat);
    if (mascara.empty() && c->Kind == TcxColumnKind::Currency) mascara = "#,##0.00";
    const bool texto =
        c->Kind == TcxColumnKind::LookupComboBox || c->Kind == TcxColumnKind::ImageComboBox;
    colunas.push_back({c, f, std::move(mascara), texto});
  }

  // Footer lines: one per summary of the same column, in the footer's order.
  std::vector<std::vector<std::string>> rodape(colunas.size());
  std::size_t linhasRodape = 0;
  if (view && view->OptionsView.Footer)
    for (std::size_t s = 0; s < view->FooterSummaryItems.size(); ++s)
      for (std::size_t k = 0; k < colunas.size(); ++k)
        if (view->FooterSummaryItems[s].Column == colunas[k].coluna) {
          rodape[k].push_back(view->FooterSummaryText(int(s)));
          linhasRodape = std::max(linhasRodape, rodape[k].size());
        }

  const std::vector<int> ordem = dados ? view->ViewOrder() : std::vector<int>{};
  const long long linhas = 1 + (long long)ordem.size() + (long long)linhasRodape;
  if (linhas > TPlanilha::MaxLinhas(formato))
    throw EPlanilhaError("O grid tem " + platform::FormatFloat("#,##0", double(linhas)) +
                         " linhas a exportar; o formato aceita até " +
                         platform::FormatFloat("#,##0", TPlanilha::MaxLinhas(formato)) + ".");
  if ((long long)colunas.size() > TPlanilha::MaxColunas(formato))
    throw EPlanilhaError("O grid tem " + std::to_string(colunas.size()) +
                         " colunas a exportar; o formato aceita até " +
                         std::to_string(TPlanilha::MaxColunas(formato)) + ".");

  auto p = TPlanilha::Cria(formato, arquivo, "Plan1");
  for (std::size_t k = 0; k < colunas.size(); ++k) {
    p->Largura(int(k), std::max(1.0, colunas[k].coluna->Width / 7.0));
    p->Titulo(0, int(k), colunas[k].coluna->Caption);
  }
  int linha = 1;
  for (int registro : ordem) {
    for (std::size_t k = 0; k < colunas.size(); ++k) {
      const Coluna& c = colunas[k];
      if (!c.campo) continue;
      if (c.texto) p->Texto(linha, int(k), view->DisplayText(registro, c.coluna));
      else escreveValor(*p, linha, int(k), ds->RowValue(registro + 1, *c.campo), c);
    }
    ++linha;
  }
  for (std::size_t r = 0; r < linhasRodape; ++r, ++linha)
    for (std::size_t k = 0; k < colunas.size(); ++k)
      if (r < rodape[k].size()) p->Titulo(linha, int(k), rodape[k][r]);
  p->Fecha();
}

}  // namespace

void ExportaGridExcel(TcxGrid& Grid) {
  TSaveDialog dialogo;
  dialogo.Title = "Exportar dados do grid";
  dialogo.Filter = "Excel XLSX (*.xlsx)|*.XLSX|Excel XLS (*.xls)|*.XLS";
  dialogo.DefaultExt = "Null";
  if (!dialogo.Execute()) return;
  const std::string arquivo = dialogo.FileName;
  struct stat st {};
  if (::stat(arquivo.c_str(), &st) == 0 &&
      MessageDlg("Arquivo já existe. Deseja substituí-lo?", TMsgDlgType::mtConfirmation, mbYesNo) !=
          mrYes)
    return;
  const std::string extensao =
      platform::UpperCase(std::filesystem::path(arquivo).extension().string());
  FormatoPlanilha formato;
  if (extensao == ".XLS") formato = FormatoPlanilha::Xls;
  else if (extensao == ".XLSX") formato = FormatoPlanilha::Xlsx;
  else throw EArquivoError("Extensão de arquivo não suportada!");
  {
    TCursorGuard ampulheta;
    exporta(Grid, formato, arquivo);
  }
  MessageDlg("Exportação do grid concluída.", TMsgDlgType::mtInformation, mbOK);
}

}  // namespace core
