// U_Consulta_Divergencia_Detalhe_Novo.cpp - the divergence window.
#include "entry_invoice/U_Consulta_Divergencia_Detalhe_Novo.h"

#include "platform/db/Query.h"
#include "platform/vcl/cxGrid.h"

namespace entry_invoice {

using namespace platform::vcl;

// Shows the open divergences of one invoice in a read-only grid. The query and its data source
// live in Impl, and the public pointers only refer to them. The constructor writes the statement
// but neither fills SEQUENCIAL_NOTA_ENTRADA nor opens the query, and FormShow does not either, so
// the code that shows the window has to do both. The grid then draws from DS_Compra and asks the
// style handler for the colours of each cell.
struct TF_Consulta_Divergencia_Detalhe_Novo::Impl {
  platform::db::TQuery compra;
  platform::db::TDataSource dsCompra{&compra};
};

TF_Consulta_Divergencia_Detalhe_Novo::TF_Consulta_Divergencia_Detalhe_Novo(TComponent* owner)
    : TF_Single_Form(owner), d(std::make_unique<Impl>()) {
  SetName("F_Consulta_Divergencia_Detalhe_Novo");
  SetCaption("Detalhes Divergências");
  SetBounds(0, 0, 720, 400);
  Q_Compra = &d->compra;
  DS_Compra = &d->dsCompra;
  Q_Compra->Name = "Q_Compra";
  Q_Compra->DatabaseName = "Data_Base";
  // NVL matters here: a null SITUACAO compared with 'R' would be neither true nor false and the
  // row would drop out, while read as 'P' it stays listed. NOT EXISTS removes a divergence as soon
  // as one NOTA_ENTRADA_OCORR_ITEM row refers to it.
  Q_Compra->SQL.SetText(
      "SELECT /*PRG #1754*/ D.DESCRICAO OCORRENCIA, D.VALOR_A, D.VALOR_B, D.TIPO\n"
      "  FROM TALVO_MAT.NOTA_ENTRADA_DIVERGENCIA D\n"
      " WHERE D.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n"
      "   AND NVL(D.SITUACAO, 'P') <> 'R'\n"
      "   AND NOT EXISTS (SELECT 1 FROM TALVO_MAT.NOTA_ENTRADA_OCORR_ITEM O\n"
      "                    WHERE O.ID_NOTA_ENTRADA_DIVERGENCIA = D.ID_NOTA_ENTRADA_DIVERGENCIA)\n"
      " ORDER BY D.ID_NOTA_ENTRADA_DIVERGENCIA");
  DS_Compra->Name = "DS_Compra";
  grdDivergencias = new TcxGrid(this);
  grdDivergencias->SetName("grdDivergencias");
  grdDivergencias->SetParent(this);
  // Under the toolbar, to the bottom.
  grdDivergencias->SetBounds(0, Panel_ToolBar->Height(), 720, 400 - Panel_ToolBar->Height());
  grdDivergenciasDBTableView1 = new TcxGridDBTableView(this);
  grdDivergenciasDBTableView1->SetName("grdDivergenciasDBTableView1");
  grdDivergenciasDBTableView1->DataController.DataSource = DS_Compra;
  grdDivergenciasDBTableView1->OptionsView.GroupByBox = false;
  grdDivergenciasDBTableView1->OptionsData.Editing = false;
  const std::pair<const char*, const char*> colunas[] = {
      {"Tipo", "TIPO"}, {"Ocorrência", "OCORRENCIA"}, {"Valor A", "VALOR_A"}, {"Valor B", "VALOR_B"}};
  for (const auto& [caption, campo] : colunas) {
    TcxGridDBColumn* c = grdDivergenciasDBTableView1->CreateColumn();
    // The field name completes the component name, as in "grdDivergenciasDBTableView1TIPO", so a
    // field listed twice would give two components the same name.
    c->SetName(std::string("grdDivergenciasDBTableView1") + campo);
    c->Caption = caption;
    c->DataBinding.FieldName = campo;
    c->Options.Editing = false;
  }
  grdDivergencias->AddLevel(grdDivergenciasDBTableView1);
  // The handler keeps a bare pointer to the form, so the view must not ask for styles once the
  // form is gone.
  grdDivergenciasDBTableView1->OnGetCellStyle = [this](TcxGridTableView& v, int r, TcxGridColumn* c, bool s,
                                                       TcxCellStyle& st) {
    grdDivergenciasDBTableView1CustomDrawCell(v, r, c, s, st);
  };
}

// Defined here because unique_ptr needs the complete Impl to delete it.
TF_Consulta_Divergencia_Detalhe_Novo::~TF_Consulta_Divergencia_Detalhe_Novo() = default;

void TF_Consulta_Divergencia_Detalhe_Novo::FormShow(TObject* Sender) {
  TF_Single_Form::FormShow(Sender);
  if (grdDivergencias->CanFocus()) grdDivergencias->SetFocus();
}

void TF_Consulta_Divergencia_Detalhe_Novo::grdDivergenciasDBTableView1CustomDrawCell(TcxGridTableView& view, int record,
                                                                                     TcxGridColumn*, bool selected,
                                                                                     TcxCellStyle& style) {
  // Selection is settled first and returns, so a selected mandatory row shows white on blue, not
  // red.
  if (selected) {
    style.TextColor = clWhite;
    style.Color = RGB(10, 36, 106);
    return;
  }
  // TIPO is looked up by field name whichever cell is being drawn, so the whole row takes one
  // colour. The grid must therefore keep a TIPO column. A null TIPO counts as not mandatory and
  // gives black.
  const auto tipo = view.Values(record, view.GetColumnByFieldName("TIPO"));
  style.TextColor = !tipo.IsClear() && tipo.AsString() == "O" ? clRed : clBlack;
}

}  // namespace entry_invoice
