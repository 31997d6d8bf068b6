// U_Config_Boleto.cpp - the field editor of a barcode type's layout: its
// controls on F_TipoCodBar's DS_Config_Boleto, the exit of "Campo" and the
// lookup of the payment-modality table's columns.
#include "banking/cadastro/U_Config_Boleto.h"

#include "banking/cadastro/Controles.h"
#include "banking/cadastro/U_TipoCodBar.h"
#include "core/forms/U_PesquisaGlobal.h"
#include "platform/SysUtils.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"

namespace banking {

using namespace platform::vcl;
using cadastro::CriaControle;
using cadastro::CampoDe;
using cadastro::CriaRotulo;
using platform::Variant;
using platform::db::TDataSetState;

// The controls bind to the data source of the type editor, so each change goes straight to its
// Q_Config_Boleto. That editor is held by reference and must outlive this form.
TF_Config_Boleto::TF_Config_Boleto(TComponent* owner, TF_TipoCodBar& tipo) : TF_DetailGrid2(owner), m_tipo(tipo) {
  SetName("F_Config_Boleto");
  SetCaption("Detalhes Pagamento Eletrônico");
  SetBounds(0, 0, 460, 260);
  platform::db::TDataSource* ds = tipo.DS_Config_Boleto;
  DBEdit1 = CampoDe<TDBEdit>(this, this, "DBEdit1", ds, "ORDEM", 8, 60, 60);
  CriaRotulo(this, this, "Label1", "Ordem", 8, 44, DBEdit1);
  DBEdit2 = CampoDe<TDBEdit>(this, this, "DBEdit2", ds, "NOME_CAMPO", 76, 60, 220);
  CriaRotulo(this, this, "Label2", "Campo", 76, 44, DBEdit2);
  B_Campo = CriaControle<TSpeedButton>(this, this, "B_Campo", 298, 59, 23, 22);
  DBEdit3 = CampoDe<TDBEdit>(this, this, "DBEdit3", ds, "DESCRICAO", 8, 104, 300);
  CriaRotulo(this, this, "Label3", "Descrição", 8, 88, DBEdit3);
  DBEdit4 = CampoDe<TDBEdit>(this, this, "DBEdit4", ds, "POSICAO", 8, 148, 60);
  CriaRotulo(this, this, "Label4", "Posição", 8, 132, DBEdit4);
  DBEdit5 = CampoDe<TDBEdit>(this, this, "DBEdit5", ds, "TAMANHO", 76, 148, 60);
  CriaRotulo(this, this, "Label5", "Tamanho", 76, 132, DBEdit5);
  DBRadioGroup1 = CampoDe<TDBRadioGroup>(this, this, "DBRadioGroup1", ds, "TIPO", 160, 132, 200, 60);
  DBRadioGroup1->SetCaption(" Tipo ");
  DBRadioGroup1->Items().Add("Código Barra");
  DBRadioGroup1->Items().Add("Linha Digitável");
  // Paired with Items by position, so "Linha Digitável", the second item, is stored as "1".
  DBRadioGroup1->Values = {"0", "1"};
  DBEdit2->OnExit = [this](TObject* s) { DBEdit2Exit(s); };
  B_Campo->OnClick = [this](TObject* s) { B_CampoClick(s); };
  DBEdit2->OnKeyDown = [this](TObject*, WORD& key, TShiftState) {
    if (key == VK_F3 && B_Campo->Enabled()) B_Campo->Click();
  };
}

TF_Config_Boleto::~TF_Config_Boleto() = default;

void TF_Config_Boleto::FormShow(TObject* Sender) {
  // Tabbing starts at "Campo" and not at "Ordem", which stands first on the form; it is set before
  // the base FormShow so that the base finds it in place.
  FirstTabField = DBEdit2;
  TF_DetailGrid2::FormShow(Sender);
}

// An empty name passes without a message. An invalid one only shows the message and returns
// without Abort, so the user can leave the field and the description is not filled from a bad
// name.
void TF_Config_Boleto::DBEdit2Exit(TObject*) {
  platform::db::TQuery& q = *m_tipo.Q_Config_Boleto;
  const std::string nome = q.FieldByName("NOME_CAMPO").AsString();
  if (nome.empty()) return;
  if (!CampoModalidadeValido(nome, "/*PRG# 3496*/")) {
    MessageDlg("Nome de Campo Inválido!", TMsgDlgType::mtError, mbOK);
    return;
  }
  // Only a new row with a blank description takes the name: entering VALOR there gives the
  // description VALOR. On an existing row, or over a text already typed, nothing changes.
  if (q.State() == TDataSetState::dsInsert && platform::Trim(q.FieldByName("DESCRICAO").AsString()).empty())
    q.FieldByName("DESCRICAO").SetAsString(nome);
}

void TF_Config_Boleto::B_CampoClick(TObject*) {
  if (DBEdit2->CanFocus()) DBEdit2->SetFocus();
  if (!core::F_PesquisaGlobal) core::F_PesquisaGlobal = Create<core::TF_PesquisaGlobal>(nullptr);
  core::TF_PesquisaGlobal& p = *core::F_PesquisaGlobal;
  p.Query->Close();
  // The choices come from Oracle's data dictionary, so a column added to the table appears in the
  // lookup without a change here. The dictionary keeps ordinary names in upper case, which is why
  // both literals are written that way.
  p.Query->SQL.SetText(
      "SELECT /*PRG# 3496*/ COLUMN_NAME \"Nome do Campo\"\n  FROM ALL_TAB_COLUMNS\n"
      " WHERE OWNER = 'TALVO_FIN'\n   AND TABLE_NAME = 'TITULO_PAGAR_MODALIDADE'");
  // The statement has a single column, which is the result, and no word parameter, so WordSearch
  // is switched off; the form is shared and could still have it on from another lookup.
  p.ResultField = 1;
  p.WordSearch = false;
  const Variant escolha = p.Open();
  if (escolha.IsClear()) return;
  platform::db::TQuery& q = *m_tipo.Q_Config_Boleto;
  // Assigning a field needs insert or edit state, so a row that is only being browsed is put into
  // edit first; a cancelled lookup has already returned.
  if (q.State() != TDataSetState::dsInsert && q.State() != TDataSetState::dsEdit) q.Edit();
  // The exit is not called here. The focus was moved to "Campo" before the search, so the name is
  // checked and the description filled when the user leaves that field.
  q.FieldByName("NOME_CAMPO").SetValue(escolha);
}

}  // namespace banking
