// U_TipoCodBar.cpp - the barcode-type editor: its controls on the bank
// editor's DS_TipoCodBar, the layout query and its statements, the field
// buttons, a new field's order and the field-name check before a post.
//
// The field name reaches the data-dictionary query as a bound value.
#include "banking/cadastro/U_TipoCodBar.h"

#include "banking/cadastro/Controles.h"
#include "banking/cadastro/U_Banco_Detalhe.h"
#include "banking/cadastro/U_Config_Boleto.h"
#include "core/RotinasBanco.h"
#include "platform/Exception.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/cxGrid.h"

#include <string>

namespace banking {

using namespace platform::vcl;
using cadastro::CriaControle;
using cadastro::CriaBotao;
using cadastro::CampoDe;
using cadastro::CriaRotulo;
using platform::Variant;
using platform::db::TDataSet;
using platform::db::TDataSetState;
using platform::db::TQuery;

// Edits one barcode type of the bank editor together with the fields of its layout. Showing the
// form reads the layout for the current type; the three buttons share one handler, which for
// adding and changing saves the type, runs the field editor and reads the layout again. Inserting
// a field fires the handler that fills its key, type and order, and posting one fires the check
// that its name is an existing column, answered by the data dictionary. FormCreate has to run
// before a button is used, since it makes the field editor.
bool CampoModalidadeValido(const std::string& nome, const char* tag) {
  try {
    auto q = core::NovaQuery();
    q->SQL.SetText(std::string("SELECT ") + tag +
                   " 1 FROM ALL_TAB_COLUMNS  WHERE OWNER       = 'TALVO_FIN'    AND TABLE_NAME  = "
                   "'TITULO_PAGAR_MODALIDADE'   AND COLUMN_NAME = :COLUMN_NAME");
    // The comparison is exact, so "valor" does not match a column listed as VALOR, and an empty
    // name matches nothing.
    q->ParamByName("COLUMN_NAME").SetAsString(nome);
    q->Open();
    return !q->IsEmpty();
  } catch (const platform::Exception&) {
    // A dictionary that cannot be read counts as an unknown name, so the caller stops the post
    // with the same message.
    return false;
  }
}

struct TF_TipoCodBar::Impl {
  TQuery campos;
  platform::db::TUpdateSQL upd;
  // Needs the address of campos, hence its place after it.
  platform::db::TDataSource ds{&campos};
};

TF_TipoCodBar::TF_TipoCodBar(TComponent* owner, TF_Banco_Detalhe& banco)
    : TF_DetailGrid2(owner), d(std::make_unique<Impl>()), m_banco(banco) {
  SetName("F_TipoCodBar");
  SetCaption("Tipo de CodBar");
  SetBounds(0, 0, 620, 460);
  platform::db::TDataSource* ds = banco.DS_TipoCodBar;
  CriaRotulo(this, this, "Label1", "Código", 8, 44);  // made first: a display-only text is no focus control
  DBText1 = CampoDe<TDBText>(this, this, "DBText1", ds, "ID_TIPO_CODBAR", 8, 60, 60);
  DBEdit1 = CampoDe<TDBEdit>(this, this, "DBEdit1", ds, "DESCRICAO", 76, 60, 300);
  CriaRotulo(this, this, "Label2", "Descrição", 76, 44, DBEdit1);
  DBCheckBox1 = CampoDe<TDBCheckBox>(this, this, "DBCheckBox1", ds, "CODIGO_BARRA_PADRAO", 392, 60, 100);
  DBCheckBox1->SetCaption("Padrão");
  DBCheckBox1->ValueChecked = "1";
  DBCheckBox1->ValueUnchecked = "0";

  // These three pointers are aliases of objects that Impl owns and releases with the form.
  Q_Config_Boleto = &d->campos;
  UPD_Config_Boleto = &d->upd;
  DS_Config_Boleto = &d->ds;
  TQuery& q = *Q_Config_Boleto;
  q.Name = "Q_Config_Boleto";
  q.DatabaseName = "Data_Base";
  // Reading goes through the view and writing through the table statements below, so a view column
  // such as DESCRICAO_TIPO can be shown without being stored.
  q.SQL.SetText(
      "Select /*PRG# 3467*/ *\n  From TALVO_FIN.V_CONFIG_BOLETO\n Where ID_TIPO_CODBAR = :ID_TIPO_CODBAR\n"
      " Order by Tipo, Ordem");
  // The names must keep the order of the VALUES list below; a new column has to be added here, in
  // VALUES and in the UPDATE.
  const char* colunas =
      "SEQUENCIAL_CONFIG_BOLETO, CODIGO_BANCO, ID_TIPO_CODBAR, TIPO, ORDEM, DESCRICAO, NOME_CAMPO, POSICAO, TAMANHO";
  // The line break after the "--" mark ends the SQL comment; without it the rest of the statement
  // would be commented out.
  UPD_Config_Boleto->InsertSQL.SetText(
      std::string("INSERT --PRG# 3467\n INTO TALVO_FIN.CONFIG_BOLETO (") + colunas +
      ")\nVALUES (:SEQUENCIAL_CONFIG_BOLETO, :CODIGO_BANCO, :ID_TIPO_CODBAR, :TIPO, :ORDEM, :DESCRICAO, "
      ":NOME_CAMPO, :POSICAO, :TAMANHO)");
  // The OLD_ parameter carries the key as it was read, so the row is still found if its key field
  // was changed in memory.
  UPD_Config_Boleto->ModifySQL.SetText(
      "UPDATE --PRG# 3467\n TALVO_FIN.CONFIG_BOLETO\n"
      "   SET SEQUENCIAL_CONFIG_BOLETO = :SEQUENCIAL_CONFIG_BOLETO, CODIGO_BANCO = :CODIGO_BANCO,\n"
      "       ID_TIPO_CODBAR = :ID_TIPO_CODBAR, TIPO = :TIPO, ORDEM = :ORDEM, DESCRICAO = :DESCRICAO,\n"
      "       NOME_CAMPO = :NOME_CAMPO, POSICAO = :POSICAO, TAMANHO = :TAMANHO\n"
      " WHERE SEQUENCIAL_CONFIG_BOLETO = :OLD_SEQUENCIAL_CONFIG_BOLETO");
  UPD_Config_Boleto->DeleteSQL.SetText(
      "DELETE --PRG# 3467\n FROM TALVO_FIN.CONFIG_BOLETO WHERE SEQUENCIAL_CONFIG_BOLETO = "
      ":OLD_SEQUENCIAL_CONFIG_BOLETO");
  q.UpdateObject = UPD_Config_Boleto;
  // A posted row stays in the cache until the updates are applied.
  q.SetCachedUpdates(true);
  q.AfterInsert = [this](TDataSet& t) { Q_Config_BoletoAfterInsert(t); };
  q.BeforePost = [this](TDataSet& t) { Q_Config_BoletoBeforePost(t); };

  // the layout, grouped by its kind ("Tipo", hidden), in its order
  cxGrid1 = CriaControle<TcxGrid>(this, this, "cxGrid1", 8, 96, 500, 350);
  cxGrid1DBTableView1 = new TcxGridDBTableView(this);
  cxGrid1DBTableView1->SetName("cxGrid1DBTableView1");
  cxGrid1DBTableView1->DataController.DataSource = DS_Config_Boleto;
  cxGrid1DBTableView1->DataController.KeyFieldNames = "SEQUENCIAL_CONFIG_BOLETO";
  // The grid only displays: with editing, inserting and deleting off, changes go through the three
  // buttons and their handler.
  cxGrid1DBTableView1->OptionsData.Editing = false;
  cxGrid1DBTableView1->OptionsData.Inserting = false;
  cxGrid1DBTableView1->OptionsData.Deleting = false;
  cxGrid1DBTableView1->OptionsView.GroupByBox = false;
  TcxGridDBColumn* tipo =
      cxGrid1DBTableView1->CreateColumn("cxGrid1DBTableView1DESCRICAO_TIPO", "Tipo", "DESCRICAO_TIPO");
  tipo->Visible = false;
  // The column is hidden but still forms the first grouping level, so its text appears as the
  // group heading.
  tipo->GroupIndex = 0;
  // Each entry is a field, its heading and its width: ORDEM becomes the column
  // cxGrid1DBTableView1ORDEM, headed "Ordem", 50 wide.
  const std::pair<const char*, std::pair<const char*, int>> grade[] = {
      {"ORDEM", {"Ordem", 50}},      {"NOME_CAMPO", {"Campo", 160}}, {"DESCRICAO", {"Descrição Campo", 160}},
      {"POSICAO", {"Posição", 60}}, {"TAMANHO", {"Tamanho", 60}}};
  for (const auto& [campo, def] : grade)
    cxGrid1DBTableView1->CreateColumn(std::string("cxGrid1DBTableView1") + campo, def.first, campo)->Width =
        def.second;
  cxGrid1->AddLevel(cxGrid1DBTableView1);
  b_adiciona = CriaBotao(this, this, "b_adiciona", "Adiciona", 516, 96);
  b_modifica = CriaBotao(this, this, "b_modifica", "Modifica", 516, 128);
  b_exclui = CriaBotao(this, this, "b_exclui", "Exclui", 516, 160);
  for (TSpeedButton* b : {b_adiciona, b_modifica, b_exclui})
    b->OnClick = [this](TObject* s) { ChamaCadastroConfigBoleto(s); };
  // Goes through the button's Click so that the shared handler sees b_modifica as the sender; a
  // disabled button blocks the double click too.
  cxGrid1->OnDblClick = [this](TObject*) {
    if (b_modifica->Enabled()) b_modifica->Click();
  };
  OnDestroy = [this](TObject* s) { FormDestroy(s); };
}

TF_TipoCodBar::~TF_TipoCodBar() = default;

void TF_TipoCodBar::FormCreate(TObject* Sender) {
  TF_DetailGrid2::FormCreate(Sender);
  F_Config_Boleto = Create<TF_Config_Boleto>(this, *this);
}

void TF_TipoCodBar::FormDestroy(TObject*) {
  if (F_Config_Boleto) F_Config_Boleto->Free();
  // Cleared so that a second call finds nothing left to free.
  F_Config_Boleto = nullptr;
}

void TF_TipoCodBar::AbreCampos() {
  TQuery& q = *Q_Config_Boleto;
  q.Close();
  // The type comes from the bank editor's current row, so that query must already stand on the
  // type being edited. The new value takes effect with the Open below.
  q.ParamByName("ID_TIPO_CODBAR").SetValue(m_banco.Q_TipoCodBar->FieldByName("ID_TIPO_CODBAR").Value());
  q.Open();
  // every kind's group open, so a field just added shows
  if (!q.IsEmpty()) cxGrid1DBTableView1->FullExpand();
}

void TF_TipoCodBar::FormShow(TObject* Sender) {
  FirstTabField = DBEdit1;
  TF_DetailGrid2::FormShow(Sender);
  AbreCampos();
}

void TF_TipoCodBar::ChamaCadastroConfigBoleto(TObject* Sender) {
  TQuery& tipo = *m_banco.Q_TipoCodBar;
  TQuery& campos = *Q_Config_Boleto;
  // Deleting takes its own path: the type is not saved first and the layout is not read again, but
  // the type still ends up in edit state.
  if (Sender == b_exclui) {
    if (campos.IsEmpty()) return;
    F_Config_Boleto->ExcluiRegistro(campos);
    if (tipo.State() == TDataSetState::dsBrowse) tipo.Edit();
    return;
  }
  // Pending changes of an existing type are saved here too, before the field editor opens and
  // whatever the user then does in it.
  if (tipo.State() == TDataSetState::dsInsert || tipo.State() == TDataSetState::dsEdit) {
    MainTable = &tipo;
    Grava();
  }
  if (tipo.State() == TDataSetState::dsBrowse) tipo.Edit();
  if (Sender == b_modifica && campos.IsEmpty()) return;
  // Remembered before the editor runs, because reopening the query loses the position. After
  // "Adiciona" the cursor therefore goes back to the row that was current before, not to the new
  // one.
  const Variant atual = campos.IsEmpty() ? Variant::Null() : campos.FieldByName("SEQUENCIAL_CONFIG_BOLETO").Value();
  if (Sender == b_adiciona) F_Config_Boleto->NovoRegistro(campos);
  else F_Config_Boleto->AlteraRegistro(campos);
  AbreCampos();
  if (!atual.IsClear()) {
    try {
      // Restoring the position is a convenience: if it fails, the cursor stays where the reopen
      // left it.
      campos.Locate("SEQUENCIAL_CONFIG_BOLETO", atual);
    } catch (const platform::Exception&) {
    }
  }
}

void TF_TipoCodBar::Q_Config_BoletoAfterInsert(TDataSet& q) {
  // The number is drawn at insert, so an abandoned insert leaves a gap in the keys.
  q.FieldByName("SEQUENCIAL_CONFIG_BOLETO").SetAsFloat(core::BuscaSequencia("TALVO_FIN.SQ_CONFIG_BOLETO"));
  const Variant tipo = m_banco.Q_TipoCodBar->FieldByName("ID_TIPO_CODBAR").Value();
  q.FieldByName("ID_TIPO_CODBAR").SetValue(tipo);
  q.FieldByName("TIPO").SetAsInteger(0);
  auto ordem = core::NovaQuery();
  // The next order within type 0: with orders 1, 2 and 5 stored it gives 6, and with none nvl
  // turns the null maximum into 0, giving 1. It reads the table, so rows still in the cache are
  // not counted.
  ordem->SQL.SetText(
      "Select /*PRG# 3467*/ nvl(max(ordem),0)+1 ordem\n  From Talvo_Fin.Config_Boleto\n"
      " Where id_tipo_codbar = :ID_TIPO_CODBAR\n   And tipo = :TIPO");
  ordem->ParamByName("ID_TIPO_CODBAR").SetValue(tipo);
  ordem->ParamByName("TIPO").SetAsInteger(0);
  ordem->Open();
  q.FieldByName("ORDEM").SetValue(ordem->FieldByName("ORDEM").Value());
}

void TF_TipoCodBar::Q_Config_BoletoBeforePost(TDataSet& q) {
  if (!CampoModalidadeValido(q.FieldByName("NOME_CAMPO").AsString(), "/*PRG# 3467*/")) {
    MessageDlg("Nome de Campo Inválido!", TMsgDlgType::mtError, mbOK);
    // Raises the silent exception that stops the post; the user has already seen the message.
    platform::Abort();
  }
}

}  // namespace banking
