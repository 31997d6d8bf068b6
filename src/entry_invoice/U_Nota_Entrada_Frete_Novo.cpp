// U_Nota_Entrada_Frete_Novo.cpp - the freight apportionment's link editor.
#include "entry_invoice/U_Nota_Entrada_Frete_Novo.h"

#include "core/RotinasBanco.h"
#include "core/forms/Contratos.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "platform/SysUtils.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;
using platform::db::TQuery;

// Edits one line that ties a freight invoice to another entry invoice, writing straight into the
// detail editor's Q_Frete_Nota. The supplier comes first: leaving its field looks up the name and
// opens the invoice search, which lists that supplier's invoices for the main record's company.
// The user sees and types an invoice number, but the link needs the invoice's sequential, so
// saving or starting another line first runs ObtemSequencialNota, which finds it or aborts.
TF_Nota_Entrada_Frete_Novo::TF_Nota_Entrada_Frete_Novo(TF_Nota_Entrada_Detalhe_Novo& editor)
    : TF_DetailGrid2(nullptr), m_editor(editor) {
  SetName("F_Nota_Entrada_Frete_Novo");
  SetCaption("Rateio de Frete");
  SetBounds(0, 0, 480, 170);
  auto rotulo = [this](const char* texto, int y) {
    auto* l = new TLabel(this);
    l->SetParent(this);
    l->SetCaption(texto);
    l->SetBounds(8, y, 90, 16);
  };
  auto botao = [this](const char* nome, int x, int y) {
    auto* b = new TSpeedButton(this);
    b->SetName(nome);
    b->SetParent(this);
    b->SetBounds(x, y, 23, 22);
    return b;
  };
  rotulo("Fornecedor", 44);
  DBEdit1 = new TDBEdit(this);
  DBEdit1->SetName("DBEdit1");
  DBEdit1->SetParent(this);
  DBEdit1->SetBounds(8, 60, 80, 21);
  DBEdit1->SetDataSource(editor.DS_Frete_Nota);
  DBEdit1->SetDataField("CODIGO_FORNECEDOR");
  DBEdit1->OnExit = [this](TObject* s) { DBEdit1Exit(s); };
  DBEdit1->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
    if (key == VK_F3) b_fornecedor->Click();
  };
  b_fornecedor = botao("b_fornecedor", 90, 60);
  b_fornecedor->OnClick = [this](TObject* s) { b_fornecedorClick(s); };
  DBText1 = new TDBText(this);
  DBText1->SetName("DBText1");
  DBText1->SetParent(this);
  DBText1->SetBounds(118, 62, 340, 17);
  DBText1->SetDataSource(editor.DS_Frete_Nota);
  DBText1->SetDataField("RAZAO_SOCIAL");
  rotulo("Nota Entrada", 88);
  DBEdit2 = new TDBEdit(this);
  DBEdit2->SetName("DBEdit2");
  DBEdit2->SetParent(this);
  DBEdit2->SetBounds(8, 104, 100, 21);
  DBEdit2->SetDataSource(editor.DS_Frete_Nota);
  DBEdit2->SetDataField("NOTA_ENTRADA");
  b_Nota = botao("b_Nota", 110, 104);
  b_Nota->OnClick = [this](TObject* s) { b_NotaClick(s); };
}

void TF_Nota_Entrada_Frete_Novo::FormShow(TObject* Sender) {
  FirstTabField = DBEdit1;
  // The invoice search filters by supplier, so its button stays closed on each showing until
  // DBEdit1Exit finds a supplier typed.
  b_Nota->SetEnabled(false);
  TF_DetailGrid2::FormShow(Sender);
}

void TF_Nota_Entrada_Frete_Novo::b_fornecedorClick(TObject*) {
  if (DBEdit1->CanFocus()) DBEdit1->SetFocus();
  core::TF_PesquisaGlobal2* p = core::F_PesquisaGlobal2;
  if (!p) core::Indisponivel("A pesquisa de fornecedores");
  // The first number after the SQL matches the place of the column used below, here 2 for the
  // supplier's code. The same holds for the other searches: 1 takes the invoice number and 6 the
  // sequential.
  const Variant v = p->Open(
      "SELECT razao_social \"Razão Social\", codigo_fornecedor \"Código\", cgc \"CGC\", "
      "nome_fantasia \"Fantasia\" FROM TALVO_MAT.Fornecedor",
      2, 1, 1, core::pgStyle::pgWordSearch);
  if (v.IsClear()) return;
  TQuery& q = *m_editor.Q_Frete_Nota;
  // A field can be written only in edit or insert state; a line already being edited or inserted
  // is left in its state.
  if (q.State() != TDataSetState::dsEdit && q.State() != TDataSetState::dsInsert) q.Edit();
  q.FieldByName("CODIGO_FORNECEDOR").SetValue(v);
  DBEdit1->SetText(v.AsString());
  // Called by hand because setting the text from code is no exit from the field: it fills in the
  // supplier's name and enables the invoice button.
  DBEdit1Exit(DBEdit1);
}

void TF_Nota_Entrada_Frete_Novo::DBEdit1Exit(TObject*) {
  TQuery& q = *m_editor.Q_Frete_Nota;
  // While the row is only being browsed nothing is written, so tabbing through the field does not
  // change it. In edit or insert state an empty code clears the name, so that no former supplier's
  // name stays beside it.
  if (q.State() == TDataSetState::dsEdit || q.State() == TDataSetState::dsInsert) {
    const Variant codigo = q.FieldByName("CODIGO_FORNECEDOR").Value();
    const Variant razao = codigo.IsClear() ? Variant::Null()
                                           : core::BuscaValorCampo("TALVO_MAT.Fornecedor", "Razao_Social",
                                                                   "codigo_Fornecedor", "", codigo);
    q.FieldByName("RAZAO_SOCIAL").SetValue(razao);
  }
  // Goes by the text on screen, whatever the state of the row.
  b_Nota->SetEnabled(!DBEdit1->Text().empty());
}

// Picks only the invoice number. Several invoices may share it, so the sequential is left to
// ObtemSequencialNota at saving time.
void TF_Nota_Entrada_Frete_Novo::b_NotaClick(TObject*) {
  if (DBEdit2->CanFocus()) DBEdit2->SetFocus();
  core::TF_PesquisaGlobal2* p = core::F_PesquisaGlobal2;
  if (!p) core::Indisponivel("A pesquisa de notas de entrada");
  TQuery& q = *m_editor.Q_Frete_Nota;
  const double fornecedor = q.FieldByName("CODIGO_FORNECEDOR").AsFloat();
  const double empresa = m_editor.MainTable->FieldByName("CODIGO_EMPRESA").AsFloat();
  // Numbers of the row and the session only: both are numeric values written as numbers.
  const Variant v = p->Open(
      "SELECT NOTA_ENTRADA \"Nota Entrada\", SERIE \"Série\", ESPECIE \"Espécie\", DATA_ENTRADA \"Data Entrada\" "
      "FROM TALVO_MAT.NOTA_ENTRADA WHERE CODIGO_FORNECEDOR = " + platform::FloatToStr(fornecedor) +
          " AND CODIGO_EMPRESA = " + platform::FloatToStr(empresa) + " ORDER BY DATA_EMISSAO DESC",
      1, 2, 1, core::pgStyle::pgWordSearch);
  // A cancelled search leaves the row and its state as they were.
  if (v.IsClear()) return;
  if (q.State() != TDataSetState::dsEdit && q.State() != TDataSetState::dsInsert) q.Edit();
  q.FieldByName("NOTA_ENTRADA").SetAsString(v.AsString());
  DBEdit2->SetText(v.AsString());
}

// Turns the typed number into SEQUENCIAL_NOTA_ENTRADA. One match is taken silently, several are
// offered for a choice, and none, like a bad number or a cancelled choice, ends in Abort, so the
// callers never reach the base's action without a sequential set.
void TF_Nota_Entrada_Frete_Novo::ObtemSequencialNota() {
  TQuery& q = *m_editor.Q_Frete_Nota;
  // Trimmed first, so " 1234 " is accepted as 1234, while "12A" or an empty field is refused.
  const std::string texto = platform::Trim(DBEdit2->Text());
  std::int64_t numero = 0;
  if (!platform::TryStrToInt64(texto, numero)) {
    // Nothing (or no whole number) typed: the link would be saved without the invoice it names.
    MessageDlg("Informe o número da nota de entrada do rateio (somente algarismos)!", TMsgDlgType::mtWarning, mbOK);
    if (DBEdit2->CanFocus()) DBEdit2->SetFocus();
    platform::Abort();
  }
  auto c = core::NovaQuery();
  c->SQL.SetText(
      "SELECT /*PRG #1754*/ NOTA_ENTRADA \"Nota Entrada\", SERIE \"Série\", ESPECIE \"Espécie\",\n"
      "       DATA_ENTRADA \"Data Entrada\", DATA_EMISSAO \"Data Emissão\", SEQUENCIAL_NOTA_ENTRADA \"Sequencial\"\n"
      "  FROM TALVO_MAT.Nota_Entrada\n"
      " WHERE NOTA_ENTRADA = :numero AND CODIGO_FORNECEDOR = :fornecedor AND CODIGO_EMPRESA = :empresa\n"
      " ORDER BY DATA_EMISSAO DESC");
  c->ParamByName("numero").SetAsFloat(static_cast<double>(numero));
  // With no supplier in the row the parameter is null; an equality with null matches nothing, so
  // the case ends in the message for an invoice not found.
  c->ParamByName("fornecedor").SetValue(q.FieldByName("CODIGO_FORNECEDOR").Value());
  c->ParamByName("empresa").SetAsFloat(m_editor.MainTable->FieldByName("CODIGO_EMPRESA").AsFloat());
  c->Open();
  if (c->IsEmpty()) {
    // The row would keep a key of another invoice (or none) under the number shown.
    MessageDlg("Nota de Entrada " + texto + " não encontrada para este Fornecedor nesta empresa!",
               TMsgDlgType::mtWarning, mbOK);
    if (DBEdit2->CanFocus()) DBEdit2->SetFocus();
    platform::Abort();
  }
  // The sequential is rewritten on each call, so a number changed since the last save cannot keep
  // the earlier invoice's key.
  if (c->RecordCount() == 1) {
    q.FieldByName("SEQUENCIAL_NOTA_ENTRADA").SetValue(c->FieldByName("Sequencial").Value());
    return;
  }
  Application->MessageBox("Existe  mais de uma Nota de Entrada com o Número " + texto +
                              " cadastrada para este Fornecedor\rPor favor clique em OK e selecione a Nota desejada",
                          "Atenção", MB_OK | MB_ICONWARNING);
  core::TF_PesquisaGlobal2* p = core::F_PesquisaGlobal2;
  if (!p) core::Indisponivel("A pesquisa de notas de entrada");
  // The same three conditions as the query above, so the choice shows the very invoices just
  // counted, for example one number used in two series. The values go into the text because the
  // search is given plain SQL with no parameters.
  const Variant v = p->Open(
      "SELECT NOTA_ENTRADA \"Nota Entrada\", SERIE \"Série\", ESPECIE \"Espécie\", DATA_ENTRADA \"Data Entrada\", "
      "DATA_EMISSAO \"Data Emissão\", SEQUENCIAL_NOTA_ENTRADA \"Sequencial\" FROM TALVO_MAT.Nota_Entrada "
      "WHERE NOTA_ENTRADA = " + std::to_string(numero) + " AND CODIGO_FORNECEDOR = " +
          platform::FloatToStr(q.FieldByName("CODIGO_FORNECEDOR").AsFloat()) + " AND CODIGO_EMPRESA = " +
          platform::FloatToStr(m_editor.MainTable->FieldByName("CODIGO_EMPRESA").AsFloat()) +
          " ORDER BY DATA_EMISSAO DESC",
      6, 2, 1, core::pgStyle::pgWordSearch);
  // Cancelled: the save does not go on under a key the choice did not name.
  if (v.IsClear()) platform::Abort();
  q.FieldByName("SEQUENCIAL_NOTA_ENTRADA").SetValue(v);
}

// The order matters: the sequential must be in the row before the base saves it, and an Abort in
// ObtemSequencialNota skips the base call, leaving the form open on the line for correction.
void TF_Nota_Entrada_Frete_Novo::B_GravaClick(TObject* Sender) {
  ExecutaOnExit();
  ObtemSequencialNota();
  TF_DetailGrid2::B_GravaClick(Sender);
}

// A new line leaves the current one behind, so that one has to pass the same lookup first; if it
// aborts, no new line is begun.
void TF_Nota_Entrada_Frete_Novo::B_NovoClick(TObject* Sender) {
  ExecutaOnExit();
  ObtemSequencialNota();
  TF_DetailGrid2::B_NovoClick(Sender);
}

}  // namespace entry_invoice
