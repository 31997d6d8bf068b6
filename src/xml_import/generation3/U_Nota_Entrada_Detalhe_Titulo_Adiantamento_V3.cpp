// U_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3.cpp - the supplier-advance
// picker: its grid over the import's advances query and the addition of the
// selected titles to the import's installments.
#include "xml_import/generation3/U_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3.h"

#include "core/RotinasBanco.h"
#include "core/forms/C_EntryGrid2.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Titulo_Adiantamento.h"
#include "platform/db/MemoryData.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "xml_import/generation3/U_Nota_Entrada_DE_PARA_Produtos_V3_Novo.h"

#include <cassert>

namespace xml_import::generation3 {

using namespace platform::vcl;
using platform::Variant;

TF_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3* F_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3 = nullptr;

namespace {

// Gives the open import form whose query and installment table the picker works on. The assert is
// gone in NDEBUG builds, so callers check the unit variable first; SomaValorAbertoSelecionados
// relies on the click handler having done so.
TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& importacao() {
  assert(F_Nota_Entrada_DE_PARA_Produtos_V3_Novo && "the picker works on an open import form");
  return *F_Nota_Entrada_DE_PARA_Produtos_V3_Novo;
}

}  // namespace

TF_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3::TF_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3(TComponent* owner)
    : TF_Single_Form(owner) {
  SetName("F_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3");
  SetCaption("Titulo Adiantamento");
  SetBounds(0, 0, 980, 420);
  // Under the toolbar: the button, then the titles.
  const int topo = Panel_ToolBar->Height();
  btnAdicionaVencimento = new TSpeedButton(this);
  btnAdicionaVencimento->SetName("btnAdicionaVencimento");
  btnAdicionaVencimento->SetParent(this);
  btnAdicionaVencimento->SetBounds(4, topo + 4, 160, 26);
  btnAdicionaVencimento->SetCaption("Adiciona no Vencimento");
  btnAdicionaVencimento->SetHint("Adiciona no Vencimento");
  btnAdicionaVencimento->OnClick = [this](TObject* s) { btnAdicionaVencimentoClick(s); };
  DBGrid1 = new TDBGrid(this);
  DBGrid1->SetName("DBGrid1");
  DBGrid1->SetParent(this);
  // The grid starts below the button, at topo + 4 + 26 + 4, and takes the rest of the 420 pixels.
  // With a 40-pixel toolbar it starts at 74 and is 346 high.
  DBGrid1->SetBounds(0, topo + 34, 980, 420 - topo - 34);
  DBGrid1->Options |= dgMultiSelect | dgEditing;
  // Without an open import form the grid gets no data source; calling importacao() here regardless
  // would trip its assert.
  if (F_Nota_Entrada_DE_PARA_Produtos_V3_Novo) DBGrid1->SetDataSource(importacao().DS_Titulo_Adiantamento);
  entry_invoice::ColunasAdiantamento(*DBGrid1, 90);
  DBGrid1->OnTitleClick = [this](TColumn* c) { DBGrid1TitleClick(c); };
}

TF_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3::~TF_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3() {
  // The comparison leaves the variable alone when the instance being destroyed is not the one it
  // names.
  if (F_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3 == this) F_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3 = nullptr;
}

void TF_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3::DBGrid1TitleClick(TColumn* Column) {
  core::CliqueTituloGrid(DBGrid1, Column);
}

// Visits the selected rows by bookmark, so it leaves the query on the last one visited and does
// not go back. An empty selection gives 0.
double TF_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3::SomaValorAbertoSelecionados() {
  platform::db::TQuery& q = *importacao().Q_Titulo_Adiantamento;
  double soma = 0;
  for (const platform::db::TBookmark& b : DBGrid1->SelectedRows()) {
    q.GotoBookmark(b);
    soma += q.FieldByName("VALOR_ABERTO").AsFloat();
  }
  return soma;
}

void TF_Nota_Entrada_Detalhe_Titulo_Adiantamento_V3::btnAdicionaVencimentoClick(TObject*) {
  if (!F_Nota_Entrada_DE_PARA_Produtos_V3_Novo) return;
  TF_Nota_Entrada_DE_PARA_Produtos_V3_Novo& f = importacao();
  platform::db::TQuery& q = *f.Q_Titulo_Adiantamento;
  platform::db::TRxMemoryData& titulos = *f.RxMTitulos;
  const std::size_t selecionados = DBGrid1->SelectedRows().size();
  if (selecionados == 0) {
    MessageDlg("ATENÇÃO: É necessário selecionar o(s) Titulo(s) !", TMsgDlgType::mtError, mbOK);
    DBGrid1->SetFocus();
    return;
  }
  // The sum is checked for several titles together; a single title is instead cut to the total
  // when its row is written. With a total of 100, titles of 60 and 50 are refused, 60 and 40 pass,
  // and one title of 150 goes in as 100.
  if (selecionados > 1) {
    const double soma = SomaValorAbertoSelecionados();
    if (soma == 0 && rVALOR_TOTAL == 0) {
      MessageDlg("Atenção! Não é possível adicionar título, pois o valor total da nota é igual a zero!",
                 TMsgDlgType::mtWarning, mbOK);
      DBGrid1->SetFocus();
      return;
    }
    if (soma > rVALOR_TOTAL) {
      MessageDlg("Atenção! Não é possível adicionar título, pois a somatória dos títulos é superior ao valor total "
                 "da nota!",
                 TMsgDlgType::mtWarning, mbOK);
      DBGrid1->SetFocus();
      return;
    }
  }
  core::LimpaClausulaIn(1);
  // Scans the live installment table, so it also sees titles appended earlier in the same click.
  auto jaNaNota = [&](double sequencial) {
    for (int r = 1; r <= titulos.RecordCount(); ++r)
      if (titulos.RowValue(r, "SequencialTitulo").AsFloat() == sequencial) return true;
    return false;
  };
  // Walks the whole query and asks the grid about each row, so installments are added in query
  // order. First() is needed because the sum above moved the cursor.
  for (q.First(); !q.Eof(); q.Next()) {
    if (!DBGrid1->CurrentRowSelected()) continue;
    const double sequencial = q.FieldByName("SEQUENCIAL_TITULO_PAGAR").AsFloat();
    if (jaNaNota(sequencial)) continue;
    if (q.FieldByName("DATA_BAIXA").Value().IsClear()) {
      MessageDlg("O adiantamento não está liquidado! Efetue a liquidação deste título (" +
                     q.FieldByName("NUMERO_TITULO").AsString() +
                     ") para poder inclui-lo nos Vencimentos desta Nota!",
                 TMsgDlgType::mtError, mbOK);
      // Rows appended before the unsettled title stay in the installments, and the titles after it
      // are not reached.
      q.Close();
      q.Open();
      return;
    }
    const double aberto = q.FieldByName("VALOR_ABERTO").AsFloat();
    titulos.Append();
    titulos.FieldByName("Valor").SetAsFloat(aberto > rVALOR_TOTAL ? rVALOR_TOTAL : aberto);
    titulos.FieldByName("NumeroDuplicata").SetAsString(q.FieldByName("NUMERO_TITULO").AsString());
    titulos.FieldByName("DataVencimento").SetValue(q.FieldByName("DATA_VENCIMENTO").Value());
    titulos.FieldByName("Fornecedor").SetValue(q.FieldByName("CODIGO_FORNECEDOR").Value());
    titulos.FieldByName("RazaoSocial").SetAsString(q.FieldByName("RAZAO_SOCIAL_FORNECEDOR").AsString());
    titulos.FieldByName("Sequencial").SetValue(q.FieldByName("SEQUENCIAL_TITULO_PAGAR").Value());
    titulos.FieldByName("Aprovado").SetValue(q.FieldByName("SITUACAO_APROVACAO").Value());
    // jaNaNota compares this field, so it must hold the title's own number; otherwise a second
    // click would add the same title again.
    titulos.FieldByName("SequencialTitulo").SetAsFloat(sequencial);
    titulos.FieldByName("Adiantamento").SetAsInteger(1);
    titulos.Post();
    core::InsereClausulaIn(1, Variant(sequencial));
  }
  q.Close();
  q.Open();
  // The bookmarks were taken on the result just closed, so the selection is dropped after the
  // reopen.
  DBGrid1->ClearSelection();
}

}  // namespace xml_import::generation3
