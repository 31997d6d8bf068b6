// U_Nota_Entrada_Detalhe_Historico_Equipamento_Novo.cpp - the asset history
// note editor: its controls, the asset search and the asset check on exit.
// The dataset's events (new key, the check on post) are the record editor's.
#include "entry_invoice/U_Nota_Entrada_Detalhe_Historico_Equipamento_Novo.h"

#include "core/RotinasBanco.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "entry_invoice/U_Nota_Entrada_Detalhe_Novo.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"

namespace entry_invoice {

using namespace platform::vcl;
using platform::Variant;
using platform::db::TDataSetState;

// Inner query shared by the asset search and the exit check, so both accept the same assets.
// DISTINCT folds an asset that several cost items of the invoice name into one row. Both callers
// wrap it as "SELECT * FROM (...)" and filter outside, so a column used there has to stay in this
// select list, and each caller sets :SEQUENCIAL_NOTA_ENTRADA itself.
const char* const kSqlBensDaNota =
    "SELECT /*PRG #1754*/ DISTINCT B.CODIGO_BEM, B.DESCRICAO, B.ID_BEM\n"
    "  FROM TALVO_FIS.BEM B, TALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA O\n"
    " WHERE O.ID_BEM = B.ID_BEM\n"
    "   AND O.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA\n";

// Builds the controls by hand and binds them to the record editor's DS_HistoricoEquip, so that
// data source has to exist before this form is created. The controls are owned by the form and the
// members only point at them. The editor is kept by reference and has to outlive the form.
TF_Nota_Entrada_Detalhe_Historico_Equipamento_Novo::TF_Nota_Entrada_Detalhe_Historico_Equipamento_Novo(
    TF_Nota_Entrada_Detalhe_Novo& editor)
    : TF_DetailGrid2(nullptr), m_editor(editor) {
  SetName("F_Nota_Entrada_Detalhe_Historico_Equipamento_Novo");
  SetCaption("Detalhes Histórico do Equipamento");
  SetBounds(0, 0, 560, 260);
  auto* painel = new TPanel(this);
  painel->SetName("Panel1");
  painel->SetParent(this);
  painel->SetBounds(0, 37, 560, 220);
  auto* rotulo = new TLabel(this);
  rotulo->SetName("Label1");
  rotulo->SetParent(painel);
  rotulo->SetCaption("Bem");
  rotulo->SetBounds(8, 4, 40, 16);
  DBEdit4 = new TDBEdit(this);
  DBEdit4->SetName("DBEdit4");
  DBEdit4->SetParent(painel);
  DBEdit4->SetBounds(8, 20, 90, 21);
  DBEdit4->SetDataSource(editor.DS_HistoricoEquip);
  DBEdit4->SetDataField("CODIGO_BEM");
  DBEdit4->OnExit = [this](TObject* s) { DBEdit4Exit(s); };
  DBEdit4->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
    // F3 goes through the button and only while it is enabled, so disabling the button also closes
    // the keyboard way into the search.
    if (key == VK_F3 && b_equipamento->Enabled()) b_equipamento->Click();
  };
  b_equipamento = new TSpeedButton(this);
  b_equipamento->SetName("b_equipamento");
  b_equipamento->SetParent(painel);
  b_equipamento->SetBounds(100, 20, 23, 22);
  b_equipamento->OnClick = [this](TObject* s) { b_equipamentoClick(s); };
  DBText5 = new TDBText(this);
  DBText5->SetName("DBText5");
  DBText5->SetParent(painel);
  DBText5->SetBounds(128, 22, 400, 17);
  DBText5->SetDataSource(editor.DS_HistoricoEquip);
  DBText5->SetDataField("DESCRICAO");
  auto* obs = new TLabel(this);
  obs->SetName("Label2");
  obs->SetParent(painel);
  obs->SetCaption("Observações");
  obs->SetBounds(8, 48, 80, 16);
  DBMemo1 = new TDBMemo(this);
  DBMemo1->SetName("DBMemo1");
  DBMemo1->SetParent(painel);
  DBMemo1->SetBounds(8, 64, 540, 140);
  DBMemo1->SetDataSource(editor.DS_HistoricoEquip);
  DBMemo1->SetDataField("OBSERVACOES");
  DBMemo1->MaxLength = 512;
  DBMemo1->WantTabs = true;
  SetActiveControl(DBEdit4);
}

TF_Nota_Entrada_Detalhe_Historico_Equipamento_Novo::~TF_Nota_Entrada_Detalhe_Historico_Equipamento_Novo() =
    default;

void TF_Nota_Entrada_Detalhe_Historico_Equipamento_Novo::FormCreate(TObject* Sender) {
  FirstTabField = DBEdit4;
  TF_DetailGrid2::FormCreate(Sender);
}

void TF_Nota_Entrada_Detalhe_Historico_Equipamento_Novo::b_equipamentoClick(TObject*) {
  if (DBEdit4->CanFocus()) DBEdit4->SetFocus();
  // The search form is shared through a core global: the first caller creates it and later ones
  // reuse it. That is why the query is closed and its text, parameter and options are all set
  // again below.
  if (!core::F_PesquisaGlobal) core::F_PesquisaGlobal = Create<core::TF_PesquisaGlobal>(nullptr);
  core::TF_PesquisaGlobal& p = *core::F_PesquisaGlobal;
  p.Query->Close();
  // The description filter sits outside the shared query and compares in upper case. Only the
  // invoice key is bound here; :WordSearch is left to the search form, which WordSearch = true
  // below switches on.
  p.Query->SQL.SetText(std::string("SELECT * FROM (") + kSqlBensDaNota +
                       ") WHERE UPPER(DESCRICAO) LIKE :WordSearch");
  p.Query->ParamByName("SEQUENCIAL_NOTA_ENTRADA")
      .SetValue(m_editor.MainTable->FieldByName("SEQUENCIAL_NOTA_ENTRADA").Value());
  p.ResultField = 1;
  p.WordSearch = true;
  const Variant escolha = p.Open();
  // A null result means nothing was chosen: the note keeps its asset and is not put into edit
  // state.
  if (escolha.IsNull()) return;
  platform::db::TDataSet& q = *m_editor.Q_HistoricoEquip;
  if (q.State() != TDataSetState::dsEdit && q.State() != TDataSetState::dsInsert) q.Edit();
  q.FieldByName("CODIGO_BEM").SetValue(escolha);
  // Runs the same check as leaving the field, which also fills ID_BEM and DESCRICAO for the code
  // just written.
  DBEdit4Exit(b_equipamento);
}

// Looks the typed code up among the invoice's assets. Without a match it shows the message,
// returns the focus to the field and aborts, so nothing is written. With a match it copies the
// three asset columns into the note.
void TF_Nota_Entrada_Detalhe_Historico_Equipamento_Novo::DBEdit4Exit(TObject*) {
  platform::db::TDataSet& q = *m_editor.Q_HistoricoEquip;
  auto bem = core::NovaQuery();
  bem->SQL.SetText(std::string("SELECT * FROM (") + kSqlBensDaNota + ") WHERE CODIGO_BEM = :CODIGO_BEM");
  bem->ParamByName("SEQUENCIAL_NOTA_ENTRADA")
      .SetValue(m_editor.MainTable->FieldByName("SEQUENCIAL_NOTA_ENTRADA").Value());
  bem->ParamByName("CODIGO_BEM").SetAsString(q.FieldByName("CODIGO_BEM").AsString());
  bem->Open();
  if (bem->IsEmpty()) {
    MessageDlg("Bem Inválido! Não existe lançamento para o mesmo nesta nota !", TMsgDlgType::mtInformation, mbOK);
    if (DBEdit4->CanFocus()) DBEdit4->SetFocus();
    platform::Abort();
  }
  // The fields can be written only in edit or insert state, so a dataset that is merely browsing
  // is switched first.
  if (q.State() != TDataSetState::dsEdit && q.State() != TDataSetState::dsInsert) q.Edit();
  // Code, id and description are written together from one row, so the note cannot hold the id of
  // one asset beside the code of another.
  for (const char* c : {"CODIGO_BEM", "ID_BEM", "DESCRICAO"}) q.FieldByName(c).SetValue(bem->FieldByName(c).Value());
}

TCustomForm* CriaHistoricoEquipamento(TF_Nota_Entrada_Detalhe_Novo& editor) {
  return Create<TF_Nota_Entrada_Detalhe_Historico_Equipamento_Novo>(editor);
}

}  // namespace entry_invoice
